#!/bin/sh
# Formats both manual pages in the folder $1 the way man shows them in a UTF-8
# terminal and with the C locale of a new system (plain ASCII, where the
# window's Russian texts are transliterated), and fails on any warning of man
# or groff; checks that each has the NAME line that whatis and apropos read.
set -eu
dir=$1
fail=0
for page in zorella zorella-gen; do
  file=$dir/$page.1.gz
  [ -f "$file" ] || { echo "$page: no $file" >&2; fail=1; continue; }
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    printf '%s:\n%s\n' "$page" "$warnings" >&2
    fail=1
  fi
  warnings=$(env -u LANGUAGE LANG=C LC_ALL=C MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    printf '%s, C locale:\n%s\n' "$page" "$warnings" >&2
    fail=1
  fi
  ascii=$(env -u LANGUAGE LANG=C LC_ALL=C MANWIDTH=80 man -l "$file" 2>/dev/null)
  if printf '%s\n' "$ascii" | LC_ALL=C grep -q '[^ -~]'; then
    echo "$page, C locale: characters outside ASCII in the page as shown" >&2
    fail=1
  fi
  whatis=$(LC_ALL=C.UTF-8 lexgrog "$file" | sed -n 's/^[^:]*: "\(.*\)"$/\1/p')
  case $whatis in
    "$page - "?*) echo "$page: $whatis" ;;
    *) echo "$page: no whatis entry (lexgrog: $whatis)" >&2; fail=1 ;;
  esac
done
exit $fail
