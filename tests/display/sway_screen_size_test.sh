#!/bin/sh
# --size screen on a real Wayland compositor: headless sway (no GPU, no
# input; pixman renderer), as an unprivileged user when run as root. Its
# outputs are set with swaymsg (modes, transforms, a scale, a second output)
# and after each change the monitors that the display library reads ($2,
# display_probe) and the picture that zorella-gen ($1) makes must be what
# sway shows: device pixels, turned with the output. The X11 side of the
# library reads sway's own Xwayland (RandR) with only DISPLAY set: turned
# outputs come out turned there too, but Xwayland gives a scaled output's
# logical size, which is why a Wayland session is read through Wayland.
set -eu
gen=$1
probe=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/sway_screen_XXXXXX")
chmod 755 "$work"
as_user=
if [ "$(id -u)" -eq 0 ]; then
  as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
  chown 65534:65534 "$work"
fi
runtime=$work/runtime
$as_user mkdir -m 700 "$runtime" "$work/out"
sway=
cleanup() {
  if [ -n "$sway" ]; then
    $as_user swaymsg -s "$socket" exit >/dev/null 2>&1 || kill "$sway" 2>/dev/null || true
    wait "$sway" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# sway tells its sockets, once it is up, through a fifo.
mkfifo -m 666 "$work/ready"
cat >"$work/config" <<CONFIG
xwayland enable
exec printf '%s %s %s\\n' "\$SWAYSOCK" "\$WAYLAND_DISPLAY" "\$DISPLAY" > $work/ready
CONFIG
env -i PATH=/usr/bin:/bin HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
  WLR_BACKENDS=headless WLR_RENDERER=pixman \
  $as_user sway -c "$work/config" >"$work/sway.log" 2>&1 &
sway=$!
read -r socket wayland x11 <"$work/ready"

session() {
  env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$wayland" $as_user "$@"
}
# The monitors read through Xwayland, once they are $1. Xwayland hears of a
# change over its own Wayland connection, after swaymsg has returned, so
# its RandR may still show the last state: the probe is asked again (a round
# trip each, no pause) until it shows $1, at most 200 times.
xwayland_monitors() {
  tries=0
  while :; do
    seen=$(env -i PATH=/usr/bin:/bin DISPLAY="$x11" $as_user "$probe" | paste -sd ' ' -)
    tries=$((tries + 1))
    [ "$seen" = "$1" ] || [ $tries -ge 200 ] && break
  done
  echo "$seen"
}

. "$(dirname "$0")/../support/script_checks.sh"

# name | swaymsg command (empty: none) | the monitors read | the picture's
# sides | the monitors read through Xwayland
while IFS='|' read -r name command monitors sides x11_monitors; do
  [ -z "$name" ] && continue
  if [ -n "$command" ]; then
    # shellcheck disable=SC2086
    $as_user swaymsg -s "$socket" $command >/dev/null
  fi
  check "$name: monitors" "$(session "$probe" | paste -sd ' ' -)" "$monitors"
  check "$name: picture" "$(session "$gen" --size screen --json --quiet --format png \
    --output "$work/out" | sed -n 's/.*"width":\([0-9]*\),"height":\([0-9]*\),.*/\1x\2/p')" "$sides"
  check "$name: through Xwayland" "$(xwayland_monitors "$x11_monitors")" "$x11_monitors"
done <<'CASES'
the first output|output HEADLESS-1 mode 1280x720|HEADLESS-1 1280x720|1280x720|XWAYLAND0 1280x720
turned to portrait|output HEADLESS-1 mode 1920x1080 transform 90|HEADLESS-1 1080x1920|1080x1920|XWAYLAND0 1080x1920
a scale keeps the device pixels|output HEADLESS-1 scale 2|HEADLESS-1 1080x1920|1080x1920|XWAYLAND0 540x960
upside down stays wide|output HEADLESS-1 transform 180 scale 1|HEADLESS-1 1920x1080|1920x1080|XWAYLAND0 1920x1080
a second output|create_output|HEADLESS-1 1920x1080 HEADLESS-2 1920x1080|1920x1080|XWAYLAND0 1920x1080 XWAYLAND1 1920x1080
the larger output, flipped and turned|output HEADLESS-2 mode 2560x1440 transform flipped-270|HEADLESS-1 1920x1080 HEADLESS-2 1440x2560|1440x2560|XWAYLAND0 1920x1080 XWAYLAND1 1440x2560
CASES
exit $fail
