#!/bin/sh
# Runs every benchmark of the build tree given as $1: the core (synthesis and
# encoders against giflib), zorella-gen's whole process, the window's run on
# the offscreen platform and, where xvfb-run exists, under a virtual X
# server, and the compact stream against giflib, gifsicle and Pillow.
# Medians are the figures to quote; `ratio` counters compare with the
# baseline measured in the same run.
set -eu
build=${1:-build}
echo "cores: $(nproc)"
for b in core_bench process_bench; do
  [ -x "$build/bench/$b" ] && "$build/bench/$b"
done
if [ -x "$build/bench/window_run_bench" ]; then
  echo "--- the window's run, offscreen"
  QT_QPA_PLATFORM=offscreen "$build/bench/window_run_bench"
  if command -v xvfb-run >/dev/null 2>&1; then
    echo "--- the window's run, under a virtual X server"
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/window_run_bench"
  fi
fi
if [ -x "$build/bench/compact_bench" ]; then
  echo "--- the compact stream"
  "$build/bench/compact_bench"
fi
