#!/bin/sh
# The manual page renders without a single warning and has every section a
# player looks for, and its header names this release.
#   manpage_test.sh PAGE VERSION
page=$1
version=$2
command -v groff >/dev/null 2>&1 || { echo "groff is not installed"; exit 77; }
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
status=0

# As man renders it in a UTF-8 locale and in one without (where a glyph
# groff has no ASCII form for is dropped, with a warning). -P-cbou: plain
# text, no bold or underline, so headings read as they are.
for locale_device in C.UTF-8:utf8 C:ascii; do
  locale=${locale_device%:*}
  LC_ALL=$locale groff -man -T"${locale_device#*:}" -ww -P-cbou "$page" >"$work/text" \
    2>"$work/warnings"
  if [ -s "$work/warnings" ]; then
    echo "FAIL: in the $locale locale groff warns about $page:"
    cat "$work/warnings"
    status=1
  fi
  for heading in NAME SYNOPSIS DESCRIPTION OPTIONS "HOW A SESSION GOES" KEYS SCORING FILES \
    SOUND TERMINAL "EXIT STATUS" ENVIRONMENT "SEE ALSO"; do
    grep -qx "$heading" "$work/text" || { echo "FAIL: in the $locale locale no section $heading"; status=1; }
  done
done
grep -q "^\.TH VELOX 6 .* \"velox $version\"" "$page" ||
  { echo "FAIL: the page's header does not name velox $version"; status=1; }
[ $status -eq 0 ] && echo "manual page: renders without warnings in UTF-8 and in ASCII, every section there"
exit $status
