#!/bin/sh
# Checks that every C++ file (.cc, .h) under src, tests, bench and fuzz of
# the tree $2 (default: the current folder) is laid out as the tree's
# .clang-format says, using the clang-format program $1 (default:
# clang-format). Fails naming each line of each file that differs;
# `clang-format -i FILE` puts a file right.
set -eu
format=${1:-clang-format}
root=${2:-.}
cd "$root"
files=$(find src tests bench fuzz \( -name '*.cc' -o -name '*.h' \) -type f 2>/dev/null | sort)
[ -n "$files" ] || { echo "no C++ file under $root" >&2; exit 1; }
status=0
for file in $files; do
  "$format" --style=file --dry-run -Werror "$file" || status=1
done
[ $status -eq 0 ] || echo "laid out otherwise than .clang-format says: run clang-format -i on the files above" >&2
exit $status
