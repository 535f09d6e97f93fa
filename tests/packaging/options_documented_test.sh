#!/bin/sh
# The options of zorella-gen ($1) as its --help lists them must be the
# entries of the OPTIONS section of its manual page ($2, in the same order)
# and the options its bash completion ($3) offers.
set -eu
gen=$1
page=$2
completion=$3

# "  --count N   number of ..." and "  -h, --help ..." : the long options of
# the option lines of the help text.
help=$("$gen" --help | sed -n 's/^  \(-[a-z], \)\{0,1\}\(--[a-z0-9][a-z0-9-]*\).*/\2/p')
# The long options that head the paragraphs (.B/.BI/.BR after .TP) of the
# OPTIONS section.
manual=$(awk '
  /^\.SH / { in_options = ($2 == "OPTIONS") }
  in_options && head && /^\.B/ {
    for (i = 2; i <= NF; i++) {
      gsub(/\\-/, "-", $i)
      if ($i ~ /^--[a-z0-9]/) { print $i; break }
    }
  }
  { head = ($0 == ".TP") }' "$page")
# The word list offered for "--".
offered=$(sed -n 's/.*local opts="\([^"]*\)".*/\1/p' "$completion" | tr -s ' ' '\n' | grep '^--' || true)

fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "$help" >"$work/help"
echo "$manual" >"$work/manual"
if ! diff "$work/help" "$work/manual" >"$work/diff"; then
  echo "--help and the manual page's OPTIONS differ (< --help, > manual page):" >&2
  cat "$work/diff" >&2
  fail=1
fi
if [ "$(echo "$help" | sort)" != "$(echo "$offered" | sort)" ]; then
  echo "--help and the completion's options differ:" >&2
  echo "  --help:     $(echo "$help" | sort | tr '\n' ' ')" >&2
  echo "  completion: $(echo "$offered" | sort | tr '\n' ' ')" >&2
  fail=1
fi
[ $fail -eq 0 ] && echo "$(echo "$help" | wc -l) options, the same in --help, the manual page and the completion"
exit $fail
