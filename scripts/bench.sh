#!/bin/sh
# Runs every benchmark of the build tree given as $1: the core (synthesis and
# encoders against giflib), zorella-gen's whole process (the largest job in
# both forms, and a 4096 x 4096 picture on disk and in memory), the window's
# run on the offscreen platform and, where xvfb-run exists, under a virtual X
# server, and the compact stream against giflib, gifsicle and Pillow.
# Medians are the figures to quote; `ratio` counters compare with the
# baseline measured in the same run.
#
# Every benchmark runs pinned (taskset) to the same cores, printed first:
# BENCH_CORES when set (a taskset list, "10-14"), else the last five cores
# this shell may use, so that the figures do not depend on how many cores
# the machine has or on what runs on the others.
set -eu
build=${1:-build}
allowed=$(taskset -pc $$ | sed 's/.*: //')
# The allowed list ("0-3,8,10-14") one core a line.
expand() {
  echo "$1" | tr ',' '\n' | awk -F- '{ last = (NF > 1 ? $2 : $1); for (c = $1; c <= last; c++) print c }'
}
if [ -n "${BENCH_CORES:-}" ]; then
  cores=$BENCH_CORES
else
  cores=$(expand "$allowed" | tail -n 5 | paste -sd, -)
fi
count=$(expand "$cores" | wc -l)
echo "machine: $(nproc --all) cores; pinned to cores $cores ($count cores)"
pin() { taskset -c "$cores" "$@"; }
for b in core_bench process_bench; do
  [ -x "$build/bench/$b" ] && pin "$build/bench/$b"
done
if [ -x "$build/bench/window_run_bench" ]; then
  echo "--- the window's run, offscreen"
  QT_QPA_PLATFORM=offscreen pin "$build/bench/window_run_bench"
  if command -v xvfb-run >/dev/null 2>&1; then
    echo "--- the window's run, under a virtual X server"
    QT_QPA_PLATFORM=xcb pin xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/window_run_bench"
  fi
fi
if [ -x "$build/bench/compact_bench" ]; then
  echo "--- the compact stream"
  pin "$build/bench/compact_bench"
fi
