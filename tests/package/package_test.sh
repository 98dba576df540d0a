#!/bin/sh
# The release as a user gets it: the Debian package built from this build
# tree (its metadata, its files with their owners and modes, the hardening of
# its binary, what lintian says of it, installed into an empty root and run
# there), and `cmake --install` into a prefix.
#   package_test.sh BUILD_DIR SOURCE_DIR VERSION CMAKE CPACK STATIC_RUNTIME [ALSA]
# ALSA is 0 for a build without sound, which links no audio library.
build=$1
source=$2
version=$3
cmake=$4
cpack=$5
static_runtime=$6
alsa=${7:-1}

# Run as a normal user runs it, whoever runs it: root's sbin folders are
# not on a normal user's PATH.
PATH=$(printf '%s' "$PATH" | tr : '\n' | grep -v 'sbin/*$' | paste -sd : -)
for tool in dpkg-deb dpkg-shlibdeps dpkg file readelf; do  # file: CPack reads the binary's libraries with it
  command -v $tool >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
# shellcheck source=test_start.sh
. "$(dirname "$0")/test_start.sh"

# The usage text and its exit status from a binary: the first check of any
# install, since it needs no terminal.
check_runs() {
  "$1" -? >"$work/usage.crlf" 2>&1
  code=$?
  tr -d '\r' <"$work/usage.crlf" >"$work/usage"  # console lines end in CR LF
  [ $code -eq 1 ] || fail "$1 -? exits with $code, not 1"
  head -n 1 "$work/usage" | grep -qx 'VELOX ver1.07h for HP95/100/200LX' ||
    fail "$1 -? does not start with the usage text: $(head -n 1 "$work/usage")"
  grep -qx 'Usage: velox \[yourname\] \[options\]' "$work/usage" ||
    fail "$1 -? shows no usage line"
}

# --- the Debian package ---
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/pack" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack could not build the package"; exit 1; }
arch=$(dpkg --print-architecture)
deb="$work/pack/velox_${version}_${arch}.deb"
[ -f "$deb" ] || { ls "$work/pack"; fail "no $deb"; exit 1; }

field() { dpkg-deb --field "$deb" "$1"; }
for expected in "Package=velox" "Version=$version" "Architecture=$arch" "Section=games" \
  "Priority=optional"; do
  name=${expected%%=*}
  [ "$(field "$name")" = "${expected#*=}" ] ||
    fail "control field $name is \"$(field "$name")\", not \"${expected#*=}\""
done
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
# Every library the game links must be a dependency, and the C++ runtime
# only when it is not linked in.
depends=$(field Depends)
libraries="libc6 libtinfo6"
[ "$alsa" = 1 ] && libraries="$libraries libasound2"
for library in $libraries; do
  echo "$depends" | grep -q "\b$library\b" || fail "Depends lacks $library: $depends"
done
if [ "$static_runtime" = ON ]; then
  echo "$depends" | grep -q 'libstdc++' && fail "Depends has libstdc++ though it is linked in"
fi

# The files, their owners and modes: exactly these, nothing else.
dpkg-deb --contents "$deb" | awk '$6 !~ /\/$/ { print $1, $2, $6 }' | sort >"$work/files"
cat >"$work/expected" <<EOF
-rw-r--r-- root/root ./usr/share/doc/velox/NEWS.gz
-rw-r--r-- root/root ./usr/share/doc/velox/README.md.gz
-rw-r--r-- root/root ./usr/share/doc/velox/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/velox/copyright
-rw-r--r-- root/root ./usr/share/doc/velox/faithfulness.md.gz
-rw-r--r-- root/root ./usr/share/man/man6/velox.6.gz
-rwxr-xr-x root/root ./usr/games/velox
EOF
sort -o "$work/expected" "$work/expected"
diff "$work/expected" "$work/files" >"$work/diff" || { fail "the package's files differ:"; cat "$work/diff"; }
dpkg-deb --contents "$deb" | awk '$6 ~ /\/$/ && $1 != "drwxr-xr-x" { print }' >"$work/dirs"
[ -s "$work/dirs" ] && { fail "directories not 0755:"; cat "$work/dirs"; }

# Installed by dpkg into an empty root, it runs there; its documents are
# those of this release.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# dpkg looks for ldconfig and start-stop-daemon on PATH before it installs
# anything; the sbin folders are not on a normal user's PATH.
PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin" \
  dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless \
  --log=/dev/null -i "$deb" >"$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log"; fail "dpkg could not install the package"; }
if [ -x "$root/usr/games/velox" ]; then
  check_runs "$root/usr/games/velox"
else
  fail "the installed package has no /usr/games/velox"
fi
gzip -dc "$root/usr/share/doc/velox/changelog.gz" | head -n 1 | grep -q "^velox ($version) " ||
  fail "the changelog's first entry is not velox ($version)"
grep -q '^Copyright: .* the VELOX developers$' "$root/usr/share/doc/velox/copyright" ||
  fail "the copyright file names no copyright holder"
grep -q '^License: Expat$' "$root/usr/share/doc/velox/copyright" ||
  fail "the copyright file names no licence"
for packed in share/man/man6/velox.6.gz=docs/velox.6 share/doc/velox/README.md.gz=README.md \
  share/doc/velox/NEWS.gz=NEWS share/doc/velox/faithfulness.md.gz=docs/faithfulness.md; do
  gzip -dc "$root/usr/${packed%=*}" | cmp -s - "$source/${packed#*=}" ||
    fail "the packaged /usr/${packed%=*} is not ${packed#*=}"
done
grep -q "^velox $version " "$source/NEWS" || fail "NEWS has no entry for $version"

# The binary hardened as Debian's are: position-independent, its relocations
# read-only once bound, all bound at start-up, the stack protected and the
# C library's checked functions called.
binary="$root/usr/games/velox"
if [ -f "$binary" ]; then
  readelf -hW "$binary" | grep -q 'Type: *DYN' || fail "the binary is not position-independent"
  readelf -lW "$binary" | grep -q GNU_RELRO || fail "the binary has no read-only relocations (RELRO)"
  readelf -dW "$binary" | grep -Eq 'BIND_NOW|FLAGS_1.* NOW' || fail "the binary is not bound now"
  readelf --dyn-syms -W "$binary" >"$work/symbols"
  grep -q ' __stack_chk_fail' "$work/symbols" || fail "the binary's stack is not protected"
  grep -E ' __[a-z]+_chk' "$work/symbols" | grep -vq __stack_chk ||
    fail "the binary calls none of the C library's checked functions (_FORTIFY_SOURCE)"
  readelf -SW "$binary" | grep -q '\.comment' && fail "the packaged binary keeps its .comment section"
  # The C++ library linked in brings only what the game calls: its streams
  # would bring their locale code too, doubling the binary's code.
  if [ "$static_runtime" = ON ] && grep -aq 'St8ios_base' "$binary"; then
    fail "the binary carries the C++ library's stream code"
  fi
fi

# lintian, pedantic and with the informational tags, may say only what is
# listed here, one tag a line with the reason it stays. None stays today.
cat >"$work/lintian-allowed" <<EOF
EOF
if command -v lintian >/dev/null 2>&1; then
  # lintian leaves its caches of the ELF files in the temporary folder.
  TMPDIR="$work" lintian -I --pedantic "$deb" >"$work/lintian" 2>"$work/lintian.err"
  code=$?
  if [ $code -gt 1 ]; then
    cat "$work/lintian.err"
    fail "lintian could not check the package (exit $code)"
  fi
  awk '{ print $3 }' "$work/lintian" | sort -u | while read -r tag; do
    awk -v tag="$tag" '$1 == tag { found = 1 } END { exit !found }' "$work/lintian-allowed" ||
      echo "$tag"
  done >"$work/lintian-new"
  [ -s "$work/lintian-new" ] && { fail "lintian says what is not listed as staying:"; cat "$work/lintian"; }
else
  echo "lintian is not installed: what it says of the package is not checked"
fi

# --- cmake --install into a prefix of its own ---
"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install failed"; }
if [ -x "$work/prefix/games/velox" ]; then
  check_runs "$work/prefix/games/velox"
else
  fail "cmake --install put no velox in PREFIX/games"
fi
[ -f "$work/prefix/share/man/man6/velox.6.gz" ] ||
  fail "cmake --install put no manual page in PREFIX/share/man/man6"

[ $status -eq 0 ] && echo "package $(basename "$deb"): metadata, files, install and run all right"
exit $status
