#!/bin/sh
# Configures the build folder $1 with the build type $2 for the parts named
# after them ("tests", "bench"), which are switched on; a part not named keeps
# what the folder already has, and is off in a new folder. The remaining
# arguments go to cmake as they are.
# Usage: sh scripts/configure.sh BUILD TYPE [tests] [bench] [CMAKE-ARGUMENT...]
set -eu
build=$1
type=$2
shift 2
tests=""
bench=""
while [ $# -gt 0 ]; do
  case $1 in
    tests) tests=ON ;;
    bench) bench=ON ;;
    *) break ;;
  esac
  shift
done
if [ ! -f "$build/CMakeCache.txt" ]; then
  tests=${tests:-OFF}
  bench=${bench:-OFF}
fi
exec cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
  ${tests:+-DZORELLA_WITH_TESTS=$tests} ${bench:+-DZORELLA_WITH_BENCH=$bench} "$@" >/dev/null
