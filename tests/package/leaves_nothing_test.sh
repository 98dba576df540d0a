#!/bin/sh
# A program leaves nothing in the temporary folder: run with TMPDIR set to an
# empty folder of its own, the folder must be empty when it has ended.
#   leaves_nothing_test.sh PROGRAM [ARGUMENT...]
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp"
TMPDIR="$work/tmp" "$@" >"$work/log" 2>&1 || { cat "$work/log"; echo "FAIL: $1 failed"; exit 1; }
left=$(ls -A "$work/tmp")
[ -z "$left" ] || { echo "FAIL: $(basename "$1") left in the temporary folder: $(echo "$left" | tr "\n" " ")"; exit 1; }
echo "$(basename "$1") leaves nothing in the temporary folder"
