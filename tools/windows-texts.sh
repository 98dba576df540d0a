#!/bin/sh
# The texts of the Windows zip, as plain text with CR LF line ends:
#
#   sh tools/windows-texts.sh SOURCE_DIR STAGE_DIR GROFF COL
#
# README.txt, the Windows player's and teacher's text (docs/windows-readme.txt),
# LICENSE.txt and NEWS.txt from the tree, and velox.txt, the manual page set
# as plain text (groff, then col -b for its overstrikes). Every text is ASCII,
# which any console shows whatever its code page (`type README.txt`).
set -e
source_dir=$1
stage=$2
groff=$3
col=$4

crlf() {
  sed 's/\r$//; s/$/\r/' "$1" >"$2"
}

crlf "$source_dir/docs/windows-readme.txt" "$stage/README.txt"
crlf "$source_dir/LICENSE" "$stage/LICENSE.txt"
crlf "$source_dir/NEWS" "$stage/NEWS.txt"
LC_ALL=C.UTF-8 "$groff" -man -Tascii -P-c "$source_dir/docs/velox.6" | LC_ALL=C.UTF-8 "$col" -bx \
  >"$stage/velox.man"
crlf "$stage/velox.man" "$stage/velox.txt"
rm "$stage/velox.man"
