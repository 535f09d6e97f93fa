#!/bin/sh
# Runs every test of the build tree given as $1; fails when any fails. The
# arguments after it go to ctest (make test-sanitize leaves out the label
# fuzz). The fuzz targets, built with clang in $1/fuzz, are tests like the
# others (label fuzz) and run beside them.
set -eu
build=${1:-build}
[ $# -gt 0 ] && shift
ctest --test-dir "$build" --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" "$@"
