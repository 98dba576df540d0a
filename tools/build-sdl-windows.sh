#!/bin/sh
# Builds a static SDL2 for 64-bit Windows from Debian's own libsdl2 source
# package, once per build folder: Debian has no mingw-w64 build of SDL2.
#
# Usage: build-sdl-windows.sh DIR TOOLCHAIN_FILE
#   DIR             the folder to work in; the library ends in DIR/install
#                   (include/SDL2, lib/libSDL2.a, lib/libSDL2main.a)
#   TOOLCHAIN_FILE  the project's mingw-w64 toolchain (cmake/mingw-w64.cmake)
#
# The source comes from the Debian archive the system's apt already uses:
# its sources, turned into deb-src ones, in a list and state of this folder
# alone, so nothing of the system's apt changes and no root is needed.
set -eu

dir=$1
toolchain=$2
install=$dir/install
if [ -f "$install/lib/libSDL2.a" ] && [ -f "$install/lib/libSDL2main.a" ]; then
  exit 0
fi

apt=$dir/apt
mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$dir/source"
for sources in /etc/apt/sources.list.d/*.sources; do
  [ -f "$sources" ] || continue
  sed 's/^Types:.*/Types: deb-src/' "$sources" >"$apt/sources.list.d/${sources##*/}"
done
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$apt/sources.list.d/sources.list"
fi
set -- -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt/sources.list.d" \
  -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -o Debug::NoLocking=1 -q
apt-get "$@" update >"$dir/apt-update.log" 2>&1 || {
  cat "$dir/apt-update.log" >&2
  echo "build-sdl-windows: cannot read the Debian archive's source lists" >&2
  exit 1
}
(cd "$dir/source" && apt-get "$@" source --download-only libsdl2) >"$dir/apt-source.log" 2>&1 || {
  cat "$dir/apt-source.log" >&2
  echo "build-sdl-windows: cannot download the libsdl2 source package" >&2
  exit 1
}

rm -rf "$dir/SDL2"
mkdir -p "$dir/SDL2"
tar -xzf "$dir"/source/libsdl2_*.orig.tar.gz -C "$dir/SDL2" --strip-components=1
cmake -S "$dir/SDL2" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$install" \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF >"$dir/configure.log" 2>&1 || {
  cat "$dir/configure.log" >&2
  exit 1
}
cmake --build "$dir/build" >"$dir/build.log" 2>&1 || {
  tail -40 "$dir/build.log" >&2
  exit 1
}
cmake --install "$dir/build" >/dev/null
