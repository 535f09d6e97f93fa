#!/bin/sh
# Runs every test of the build tree given as $1; fails when any fails.
# Then builds the fuzz targets in a second tree, $1/fuzz, with clang
# (libFuzzer needs it) and runs each for a bounded number of inputs.
set -eu
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
ctest --test-dir "$build" --output-on-failure -j "$(nproc 2>/dev/null || echo 2)"

fuzz="$build/fuzz"
CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$fuzz"
mkdir -p "$fuzz/corpus/number_reader"
# New inputs go into the tree's own corpus; the seeds in fuzz/corpus stay as they are.
"$fuzz/number_reader_fuzz" -runs=1000000 -max_len=512 -timeout=10 -print_final_stats=0 \
  -artifact_prefix="$fuzz/" "$fuzz/corpus/number_reader" "$root/fuzz/corpus" 2>"$fuzz/number_reader.log" ||
  { tail -n 40 "$fuzz/number_reader.log"; echo "number_reader_fuzz failed" >&2; exit 1; }
echo "number_reader_fuzz: 1000000 inputs, no failure"
