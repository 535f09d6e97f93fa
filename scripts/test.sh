#!/bin/sh
# Runs every test of the build tree given as $1; fails when any fails.
set -eu
build=${1:-build}
ctest --test-dir "$build" --output-on-failure -j "$(nproc 2>/dev/null || echo 2)"
