#!/bin/sh
# Runs Windows programs under wine in a prefix of their own:
#
#   sh tools/wine-run.sh PREFIX PROGRAM.exe [ARGUMENT...]
#   sh tools/wine-run.sh PREFIX --start     before a run of tests
#   sh tools/wine-run.sh PREFIX --stop      after it
#
# Wine's own messages are off, and the Mono and Gecko installers, which a
# console program never needs, are never offered.
#
# --start makes the prefix (wine's slowest start, ten seconds or more) and
# starts its server and system processes, with nothing of the caller's
# environment that a test adds (libfaketime) and with their output going
# nowhere. Started by a test's program instead, they would keep its clock
# for every later program, and hold its terminal or its output pipe open
# long after it ended. The server stays until --stop, or ten minutes after
# the last program if a run is cut short.
prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# Nor is its PulseAudio driver loaded: with no sound server to find, it
# would leave an empty folder in the system's temporary folder each time
# before wine turns to ALSA.
export WINEDLLOVERRIDES="mscoree,mshtml,winepulse.drv="
# Under libfaketime only the wall clock is faked: wine turns a program's
# waits into deadlines on the monotonic clock and its server keeps them on
# its own, so a faked monotonic clock (years ahead) would make every wait
# last for ever.
export FAKETIME_DONT_FAKE_MONOTONIC=1
# A test may have cleared the environment: wine still needs its own path.
export PATH="${PATH:-/usr/local/bin:/usr/bin:/bin}"
# And fontconfig, which wine loads, a cache folder it may write: with no
# HOME it finds only the system's, which only root may write, and says so on
# the program's terminal at every start.
export XDG_CACHE_HOME="${XDG_CACHE_HOME:-$prefix/cache}"
server=$(command -v wineserver || echo /usr/lib/wine/wineserver)
# One server holds the files, pipes and mapped images of every program of
# the prefix: the many sessions of the shared-folder tests need more than a
# user's usual 1024 descriptors. Raising the soft limit up to the hard one
# needs no privilege.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

case "$1" in
  --start)
    mkdir -p "$prefix"
    env -u LD_PRELOAD -u FAKETIME "$server" -p600 </dev/null >/dev/null 2>&1
    env -u LD_PRELOAD -u FAKETIME wine wineboot </dev/null >/dev/null 2>&1
    # Ready once a program runs through to its end.
    exec env -u LD_PRELOAD -u FAKETIME wine cmd /c exit </dev/null >/dev/null 2>&1
    ;;
  --stop)
    # Nothing to stop is no failure: the server may have ended by itself.
    "$server" -k 2>/dev/null
    # The server's folder in the temporary folder (the prefix names it) stays
    # behind it: removed once the server has gone, with the name.
    "$server" -w 2>/dev/null
    folder=$(cat "$prefix/wineserver" 2>/dev/null)
    case "$folder" in
      wine-*) rm -rf "${TMPDIR:-/tmp}/$folder" "$prefix/wineserver" ;;
    esac
    exit 0
    ;;
esac
exec wine "$@"
