#!/bin/sh
# The fuzz targets, in a tree of their own built with clang (libFuzzer needs
# it). Run by ctest: the entry fuzz_build makes the tree, and one entry per
# target runs it, beside the other tests (label fuzz).
#   run_fuzz.sh build SOURCE_ROOT FUZZ_TREE
#     configures (once) and builds the tree; fails when the build fails.
#   run_fuzz.sh run SOURCE_ROOT FUZZ_TREE TARGET RUNS MAX_LEN [SEEDS]
#     runs TARGET on RUNS inputs of up to MAX_LEN bytes, starting from the
#     tree's own corpus of the target and the seed folder SEEDS of the
#     sources; fails when it finds a crash, a leak or a time-out.
set -eu
mode=$1
root=$2
fuzz=$3

case $mode in
  build)
    if [ ! -f "$fuzz/build.ninja" ]; then
      CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$fuzz" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    cmake --build "$fuzz"
    ;;
  run)
    target=$4
    runs=$5
    max_len=$6
    seeds=${7:-}
    # New inputs go into the tree's own corpus; the seeds in fuzz/corpus stay
    # as they are.
    mkdir -p "$fuzz/corpus/$target"
    if ! "$fuzz/$target" -runs="$runs" -max_len="$max_len" -timeout=10 -print_final_stats=0 \
      -artifact_prefix="$fuzz/$target-" "$fuzz/corpus/$target" ${seeds:+"$root/$seeds"} \
      2>"$fuzz/$target.log"; then
      tail -n 40 "$fuzz/$target.log"
      echo "$target failed" >&2
      exit 1
    fi
    echo "$target: $runs inputs, no failure"
    ;;
  *)
    echo "run_fuzz.sh: unknown mode $mode" >&2
    exit 2
    ;;
esac
