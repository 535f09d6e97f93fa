#!/bin/sh
# `make bench` runs every benchmark the README's Benchmarks section lists:
# each bench/NAME named there is a program that scripts/bench.sh ($2) runs
# and that the build tree ($3) holds.
#   bench_listed_test.sh README BENCH_SCRIPT BUILD_TREE
set -eu
readme=$1
script=$2
build=$3
listed=$(sed -n '/^## Benchmarks/,/^## /p' "$readme" | grep -o 'bench/[a-z_]*' | sed 's#bench/##' | sort -u)
[ -n "$listed" ] || { echo "the README's Benchmarks section lists no bench/ program" >&2; exit 1; }
status=0
for name in $listed; do
  grep -q "$name" "$script" || { echo "$script does not run $name" >&2; status=1; }
  [ -x "$build/bench/$name" ] || { echo "$build/bench/$name is not built" >&2; status=1; }
done
exit $status
