#!/bin/sh
# The names ctest lists for the build tree are words a newcomer can read and
# select with ctest -R: no gtest dump of a parameter's bytes, no bare case
# number of a table without labels, and no name twice.
#   ctest_names_test.sh CTEST BUILD_TREE
set -eu
ctest=$1
build=$2

names=$("$ctest" --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p')
[ -n "$names" ] || { echo "ctest lists no test in $build" >&2; exit 1; }

status=0
bytes=$(printf '%s\n' "$names" | grep -e 'byte object' -e 'GetParam()' || true)
if [ -n "$bytes" ]; then
  echo "names holding a parameter's bytes (give the table a label):" >&2
  printf '%s\n' "$bytes" >&2
  status=1
fi
numbered=$(printf '%s\n' "$names" | grep -E '/[0-9]+$' || true)
if [ -n "$numbered" ]; then
  echo "cases named by their number only (give the table a label):" >&2
  printf '%s\n' "$numbered" >&2
  status=1
fi
twice=$(printf '%s\n' "$names" | sort | uniq -d)
if [ -n "$twice" ]; then
  echo "names listed more than once:" >&2
  printf '%s\n' "$twice" >&2
  status=1
fi
[ $status -eq 0 ] && echo "$(printf '%s\n' "$names" | wc -l) names, all readable and unique"
exit $status
