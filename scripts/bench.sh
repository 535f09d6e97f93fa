#!/bin/sh
# Runs the benchmarks of the build tree given as $1.
set -eu
build=${1:-build}
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] && "$b"
done
