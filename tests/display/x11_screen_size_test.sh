#!/bin/sh
# --size screen on real X servers: Xvfb servers of several sizes, one of
# them with two screens, each on a display number it picks itself
# (-displayfd). For each, the monitors that the display library reads
# ($2, display_probe) and the picture that zorella-gen ($1) makes must have
# the server's sizes; a Wayland display that cannot be reached falls back to
# X11; a server that has gone is refused with status 2.
# Xvfb has no rotation; turned monitors are tested on sway.
set -eu
gen=$1
probe=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/x11_screen_XXXXXX")
. "$(dirname "$0")/../support/script_checks.sh"
trap 'stop_xvfb; rm -rf "$work"' EXIT

# The sides that --size screen gives on $display (and $1 as WAYLAND_DISPLAY).
screen_sides() {
  mkdir -p "$work/out"
  env -u WAYLAND_DISPLAY ${1:+WAYLAND_DISPLAY=$1} DISPLAY="$display" \
    "$gen" --size screen --json --quiet --output "$work/out" |
    sed -n 's/.*"width":\([0-9]*\),"height":\([0-9]*\),.*/\1x\2/p'
}

# name | Xvfb screens | the monitors read | the picture's sides
while IFS='|' read -r name screens monitors sides; do
  [ -z "$name" ] && continue
  # shellcheck disable=SC2086
  start_xvfb $screens
  check "$name: monitors" "$(env -u WAYLAND_DISPLAY DISPLAY="$display" "$probe" | paste -sd ' ' -)" \
    "$monitors"
  check "$name: picture" "$(screen_sides)" "$sides"
  stop_xvfb
done <<'CASES'
small|-screen 0 640x480x24|screen 640x480|640x480
full HD|-screen 0 1920x1080x24|screen 1920x1080|1920x1080
portrait|-screen 0 1080x1920x24|screen 1080x1920|1080x1920
the larger of two screens|-screen 0 800x600x24 -screen 1 2560x1440x16|screen 800x600 screen 2560x1440|2560x1440
CASES

start_xvfb -screen 0 1366x768x24
check "an unreachable Wayland display falls back to X11" \
  "$(screen_sides "no-such-wayland-$$")" "1366x768"
gone=$display
stop_xvfb
status=0
message=$(env -u WAYLAND_DISPLAY DISPLAY="$gone" "$gen" --size screen --output "$work" 2>&1) ||
  status=$?
check "a server that has gone: status" "$status" 2
check "a server that has gone: message" "$message" \
  "zorella-gen: --size screen: cannot reach the X display \"$gone\""
check "nothing was written" "$(ls "$work" | grep -c Phone_ || true)" 0
exit $fail
