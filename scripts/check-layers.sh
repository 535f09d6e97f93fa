#!/bin/sh
# Checks the layering of the sources under $1 (default: src) and fails,
# naming every offending line, when
#   - a file of gif/ or png/ includes a header of generation/ (the GIF and
#     PNG writers take rows of colour indexes and a colour table, and know
#     nothing of patterns);
#   - the core (desktop/, display/, generation/, gif/, music/, platform/,
#     png/, shared/) includes Qt;
#   - the desktop's background (desktop/) includes the window (shell/);
#   - the command-line tool (cli/) includes the window or its Qt services
#     (shell/), or Qt, or the GIF writer (gif/: pictures are made through
#     the picture writer of generation/).
set -eu
src=${1:-src}
status=0

# $1 the rule, $2 the folders, $3 the pattern of a forbidden include line.
forbid() {
  rule=$1
  folders=$2
  pattern=$3
  for folder in $folders; do
    [ -d "$src/$folder" ] || continue
    found=$(grep -rnE --include='*.h' --include='*.cc' --include='*.in' "$pattern" "$src/$folder" || true)
    if [ -n "$found" ]; then
      echo "$rule:" >&2
      echo "$found" >&2
      status=1
    fi
  done
}

qt='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Q[A-Za-z]*|Qt[A-Za-z]*/[^>"]*)[>"]'
forbid "a picture format writer includes the generation subsystem" "gif png" \
  '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]generation/'
forbid "the core includes Qt" "desktop display generation gif music platform png shared" "$qt"
forbid "the desktop's background includes the window" "desktop" \
  '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]shell/'
forbid "the command-line tool includes the window or its Qt services" "cli" \
  '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]shell/'
forbid "the command-line tool includes Qt" "cli" "$qt"
forbid "the command-line tool includes the GIF writer" "cli" \
  '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]gif/'
exit $status
