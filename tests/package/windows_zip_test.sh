#!/bin/sh
# The zip a Windows player unpacks (make windows): velox.exe, README.txt,
# LICENSE.txt, NEWS.txt and the manual page as plain text (velox.txt), each
# text in ASCII with CR LF line ends; velox.exe needs no DLL beyond the ones every
# Windows has, its icon and manifest are in its resources, and its version
# resource carries the project's version.
#
#   sh windows_zip_test.sh ZIP VERSION OBJDUMP
set -e
zip=$1
version=$2
objdump=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
unzip -q "$zip" -d "$dir"
top="$dir/velox-$version-win64"
fail() {
  echo "windows zip: $*" >&2
  exit 1
}

for file in velox.exe README.txt LICENSE.txt NEWS.txt velox.txt; do
  [ -f "$top/$file" ] || fail "no $file in the zip"
done
for file in README.txt LICENSE.txt NEWS.txt velox.txt; do
  lines=$(tr -d -c '\n' <"$top/$file" | wc -c)
  returns=$(tr -d -c '\r' <"$top/$file" | wc -c)
  [ "$lines" -gt 0 ] && [ "$lines" -eq "$returns" ] || fail "$file: $returns CRs for $lines lines"
done
# Every text in ASCII, which a console shows in any code page; the README
# the Windows player's, naming no file of the source tree.
for file in README.txt LICENSE.txt NEWS.txt velox.txt; do
  if LC_ALL=C grep -q '[^[:print:][:space:]]' "$top/$file"; then fail "$file is not ASCII"; fi
done
grep -q 'velox.exe' "$top/README.txt" || fail "README.txt does not name velox.exe"
if grep -q '\.md\b' "$top/README.txt"; then fail "README.txt names a file the zip lacks"; fi

# The manual as text: its sections, and no overstrike left of the bold.
grep -q "^SYNOPSIS" "$top/velox.txt" || fail "velox.txt has no SYNOPSIS"
if grep -q "$(printf '\b')" "$top/velox.txt"; then fail "velox.txt has backspaces"; fi

# Only the system's own libraries: no DLL of the compiler's runtime.
dlls=$("$objdump" -p "$top/velox.exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$dlls" ] || fail "velox.exe names no DLL at all"
for dll in $dlls; do
  case "$dll" in
    kernel32.dll | msvcrt.dll | winmm.dll | user32.dll | advapi32.dll | ntdll.dll | shell32.dll) ;;
    *) fail "velox.exe needs $dll" ;;
  esac
done

# The resources: the game's icon (a group icon, type 14) and the manifest
# (type 24), which asks for UTF-8 as the code page and long paths.
resources=$("$objdump" -p "$top/velox.exe" | sed -n '/Resource Directory section/,$p')
for type in 0x00000e 0x000018; do
  echo "$resources" | grep -q "Entry: ID: $type," || fail "velox.exe has no resource of type $type"
done
manifest=$(strings "$top/velox.exe" | sed -n '/<assembly/,/<\/assembly>/p')
for setting in '<activeCodePage[^>]*>UTF-8<' '<longPathAware[^>]*>true<' '<supportedOS Id='; do
  echo "$manifest" | grep -q "$setting" || fail "the manifest has no $setting"
done

# The version resource (UTF-16 strings): FileVersion and ProductVersion.
for key in FileVersion ProductVersion; do
  found=$(strings -el "$top/velox.exe" | sed -n "/^$key\$/{n;p;q}")
  [ "$found" = "$version" ] || fail "$key is \"$found\", not $version"
done
echo "windows zip: $(echo $dlls | tr ' ' ','), version $version"
