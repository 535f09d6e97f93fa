#!/bin/sh
# Runs every test of the build tree given as $1; fails when any fails.
# The fuzz run of the number reader (1,000,000 inputs, built with clang in
# $1/fuzz) is one of them, the ctest entry number_reader_fuzz (label fuzz),
# and runs beside the others.
set -eu
build=${1:-build}
ctest --test-dir "$build" --output-on-failure -j "$(nproc 2>/dev/null || echo 2)"
