#!/bin/sh
# Runs a Windows program under wine in a prefix of its own:
#
#   sh tools/wine-run.sh PREFIX PROGRAM.exe [ARGUMENT...]
#
# The prefix is made on the first run (wine's slowest start, ten seconds or
# more); the tests make it once, before any test that needs it. Wine's own
# messages are off, and the Mono and Gecko installers, which a console
# program never needs, are never offered.
prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# A test may have cleared the environment: wine still needs its own path.
export PATH="${PATH:-/usr/local/bin:/usr/bin:/bin}"
mkdir -p "$prefix"
exec wine "$@"
