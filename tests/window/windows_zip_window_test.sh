#!/bin/sh
# The window build in the Windows zip: veloxw.exe beside velox.exe, a GUI
# program (no console window opens on a double-click) that needs no DLL
# beyond the ones every Windows has, with the game's icon and its version
# resource.
#
#   sh windows_zip_window_test.sh ZIP VERSION OBJDUMP
set -e
zip=$1
version=$2
objdump=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
unzip -q "$zip" -d "$dir"
exe="$dir/velox-$version-win64/veloxw.exe"
fail() {
  echo "windows zip: $*" >&2
  exit 1
}

[ -f "$exe" ] || fail "no veloxw.exe in the zip"
"$objdump" -p "$exe" | grep -q "^Subsystem[[:space:]]*00000002" || fail "veloxw.exe is no GUI program"
dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
for dll in $dlls; do
  case "$dll" in
    advapi32.dll | gdi32.dll | imm32.dll | kernel32.dll | msvcrt.dll | ole32.dll | oleaut32.dll | \
      setupapi.dll | shell32.dll | user32.dll | version.dll | winmm.dll) ;;
    *) fail "veloxw.exe needs $dll" ;;
  esac
done
# The resource types at the top of the resource directory: 3 (icons) and
# 14 (the icon group Explorer shows) among them.
types=$("$objdump" -x "$exe" | sed -n '/Resource Directory section/,$p' |
  sed -n 's/^0[0-9a-f]*   Entry: ID: 0x0000\([0-9a-f]*\),.*/\1/p')
for type in 03 0e; do
  echo "$types" | grep -qx "$type" || fail "veloxw.exe has no resource of type $type (icons)"
done
for key in FileVersion ProductVersion; do
  found=$(strings -el "$exe" | sed -n "/^$key\$/{n;p;q}")
  [ "$found" = "$version" ] || fail "veloxw.exe: $key is \"$found\", not $version"
done
strings -el "$exe" | grep -q "^veloxw.exe$" || fail "veloxw.exe: no OriginalFilename"
echo "windows zip: veloxw.exe, $(echo $dlls | tr ' ' ','), version $version"
