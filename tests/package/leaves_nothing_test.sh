#!/bin/sh
# A program leaves nothing in the temporary folder: run with TMPDIR set to an
# empty folder of its own, the folder must be empty when it has ended. Its
# output and exit status are its own (77, skipped, included).
#   leaves_nothing_test.sh PROGRAM [ARGUMENT...]
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp"
TMPDIR="$work/tmp" "$@"
status=$?
left=$(ls -A "$work/tmp")
[ -z "$left" ] || { echo "FAIL: left in the temporary folder: $(echo "$left" | tr "\n" " ")"; exit 1; }
exit $status
