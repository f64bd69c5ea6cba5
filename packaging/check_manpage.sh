#!/bin/sh
# The manual page renders without a warning and shows every option that --help lists.
#   check_manpage.sh PAGE.6 PROGRAM
# Exits with 77 (a skip) when groff is missing, except under CI, where that is a failure.
page=$1 program=$2
if ! command -v groff >/dev/null; then
  echo "groff (Debian: groff-base) is not available"
  case "${CI:-}" in "" | false | 0) exit 77 ;; *) exit 1 ;; esac
fi
warnings=$(groff -man -Tutf8 -ww "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "groff warns about $page:"
  echo "$warnings"
  exit 1
fi
# Plain text: no overstrikes, and the hyphens of options as the minus signs typed.
text=$(groff -man -Tutf8 -P-cbou "$page" 2>/dev/null)
options=$("$program" --help | sed -n 's/^  \(-[-a-z0-9]*\).*/\1/p')
[ -n "$options" ] || { echo "$program --help lists no options"; exit 1; }
missing=0
for option in $options; do
  if ! printf '%s\n' "$text" | grep -q -- "^ *$option\( \|$\)"; then
    echo "the manual page has no entry for $option"
    missing=1
  fi
  # Written with minus signs, not hyphens, or some systems show a dash that cannot be typed.
  escaped=$(printf '%s' "$option" | sed 's/-/\\-/g')
  if ! grep -qF -- "$escaped" "$page"; then
    echo "the manual page writes $option with hyphens, not minus signs (\\-)"
    missing=1
  fi
done
[ $missing -eq 0 ] && echo "$page: no warnings, $(echo $options | wc -w) options"
exit $missing
