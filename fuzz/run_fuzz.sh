#!/bin/sh
# Builds the fuzz targets in their own tree with clang (libFuzzer needs it)
# and runs the number reader's target for a bounded number of inputs; fails
# when the build fails or the target finds a crash, a leak or a time-out.
#   run_fuzz.sh SOURCE_ROOT FUZZ_TREE RUNS
# Run by ctest as the entry number_reader_fuzz (label fuzz), beside the other
# tests.
set -eu
root=$1
fuzz=$2
runs=$3

if [ ! -f "$fuzz/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$fuzz" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$fuzz"
mkdir -p "$fuzz/corpus/number_reader"
# New inputs go into the tree's own corpus; the seeds in fuzz/corpus stay as
# they are.
if ! "$fuzz/number_reader_fuzz" -runs="$runs" -max_len=512 -timeout=10 -print_final_stats=0 \
  -artifact_prefix="$fuzz/" "$fuzz/corpus/number_reader" "$root/fuzz/corpus" \
  2>"$fuzz/number_reader.log"; then
  tail -n 40 "$fuzz/number_reader.log"
  echo "number_reader_fuzz failed" >&2
  exit 1
fi
echo "number_reader_fuzz: $runs inputs, no failure"
