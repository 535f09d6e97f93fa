#!/bin/sh
# The layout check ($1, scripts/check-format.sh, with the clang-format $2 and
# the project's .clang-format $3) itself: quiet on a tree laid out as
# .clang-format says, and failing on a file of each folder that is not.
set -eu
check=$1
format=$2
style=$3
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cp "$style" "$tree/.clang-format"

fresh() {
  rm -rf "$tree/src" "$tree/tests" "$tree/bench" "$tree/fuzz"
  mkdir -p "$tree/src/gif" "$tree/tests/gif" "$tree/bench" "$tree/fuzz"
  for file in src/gif/a.h src/gif/a.cc tests/gif/a_test.cc bench/a_bench.cc fuzz/a_fuzz.cc; do
    printf 'int Answer() { return 42; }\n' > "$tree/$file"
  done
}

fresh
sh "$check" "$format" "$tree" || { echo "a tree laid out right was refused" >&2; exit 1; }

for file in src/gif/a.h src/gif/a.cc tests/gif/a_test.cc bench/a_bench.cc fuzz/a_fuzz.cc; do
  printf 'int  Answer( ) {return 42;}\n' > "$tree/$file"
  if sh "$check" "$format" "$tree" 2>/dev/null; then
    echo "not refused: $file laid out otherwise" >&2
    exit 1
  fi
  fresh
done
echo ok
