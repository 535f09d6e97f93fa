#!/bin/sh
# Starts the window when there is a display to show it on; otherwise makes a
# sample picture into out/ with the command-line generator and prints its path
# (and, on the next line, the pattern code that makes the same picture again).
set -eu
build=${1:-build}
if { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } && [ -x "$build/zorella" ]; then
  exec "$build/zorella"
fi
mkdir -p out
"$build/zorella-gen" --output out --quiet
