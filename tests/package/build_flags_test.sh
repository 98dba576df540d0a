#!/bin/sh
# The game's build as configured, before anything is compiled: hardened by
# default (the flags Debian builds with), the flags dpkg-buildflags gives
# honoured on top, and the package's maintainer and home page as set.
#   build_flags_test.sh SOURCE_DIR CMAKE
source=$1
cmake=$2
command -v dpkg-buildflags >/dev/null 2>&1 || { echo "dpkg-buildflags is not installed"; exit 77; }
# shellcheck source=test_start.sh
. "$(dirname "$0")/test_start.sh"

# configure NAME [CMAKE-ARGUMENT...]: a release configuration in $work/NAME,
# with the environment's build flags as they are when this runs.
configure() {
  tree="$work/$1"
  shift
  "$cmake" -S "$source" -B "$tree" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release "$@" \
    >"$tree.log" 2>&1 || { cat "$tree.log"; fail "cmake could not configure $tree"; }
}
compile_line() { grep -F '"command"' "$work/$1/compile_commands.json" | grep -F /src/main.cpp; }
link_line() { cat "$work/$1/CMakeFiles/velox.dir/link.txt"; }
# has WHAT LINE FLAG...: every FLAG is a word of LINE.
has() {
  what=$1 line=$2
  shift 2
  for flag in "$@"; do
    case " $line " in
      *" $flag "*) ;;
      *) fail "the $what has no $flag: $line" ;;
    esac
  done
}

# Hardened with no flags given.
unset CPPFLAGS CXXFLAGS LDFLAGS
configure plain
has "compile line" "$(compile_line plain)" -fPIE -fstack-protector-strong -D_FORTIFY_SOURCE=2
has "link line" "$(link_line plain)" -pie -Wl,-z,relro -Wl,-z,now
grep -q 'CPACK_DEBIAN_PACKAGE_MAINTAINER "The VELOX developers <velox@example.org>"' \
  "$work/plain/CPackConfig.cmake" || fail "the maintainer is not the placeholder by default"
grep -q CPACK_DEBIAN_PACKAGE_HOMEPAGE "$work/plain/CPackConfig.cmake" &&
  fail "a home page is set though none was given"

# dpkg-buildflags' flags, each word of them, reach the compiler and the
# linker, and its _FORTIFY_SOURCE is the only one.
eval "$(dpkg-buildflags --export=sh)"
configure debian "-DVELOX_MAINTAINER=Ann Smith <ann@example.net>" \
  -DVELOX_HOMEPAGE=https://velox.example.net/
# shellcheck disable=SC2086 # the flags are words
has "compile line with dpkg-buildflags" "$(compile_line debian)" $CXXFLAGS $CPPFLAGS
# shellcheck disable=SC2086
has "link line with dpkg-buildflags" "$(link_line debian)" $LDFLAGS -Wl,-z,now
fortified=$(compile_line debian | tr ' ' '\n' | grep -c _FORTIFY_SOURCE)
[ "$fortified" -eq 1 ] || fail "the compile line names _FORTIFY_SOURCE $fortified times: $(compile_line debian)"
grep -q 'CPACK_DEBIAN_PACKAGE_MAINTAINER "Ann Smith <ann@example.net>"' \
  "$work/debian/CPackConfig.cmake" || fail "the maintainer set is not the package's"
grep -q 'CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://velox.example.net/"' \
  "$work/debian/CPackConfig.cmake" || fail "the home page set is not the package's"

[ $status -eq 0 ] && echo "build flags: hardened by default, dpkg-buildflags honoured, maintainer and home page as set"
exit $status
