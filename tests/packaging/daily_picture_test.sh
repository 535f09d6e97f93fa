#!/bin/sh
# The daily picture's service as it runs: its ExecStartPre and ExecStart
# lines, taken from the unit in the unpacked package $1 with %h set to a
# scratch home, run nine times on a virtual X server of 1366 x 768 (Xvfb on a
# display number it picks). The folder must be made, every picture must be a
# PNG of the screen's size, and --keep must leave the newest seven. The
# background setter is left out here (it has tests of its own, against the
# desktops' tools); the program is the package's, by its path in $1.
set -eu
root=$1
unit=$root/usr/lib/systemd/user/zorella-daily-picture.service
work=$(mktemp -d "${TMPDIR:-/tmp}/daily_picture_XXXXXX")
. "$(dirname "$0")/../support/script_checks.sh"
trap 'stop_xvfb; rm -rf "$work"' EXIT
start_xvfb -screen 0 1366x768x24

home=$work/home
mkdir "$home"
line() {
  sed -n "s/^$1=//p" "$unit" | sed -e "s|%h|$home|g" -e "s|^zorella-gen |$root/usr/bin/zorella-gen |" \
    -e 's/ --set-wallpaper//'
}
pre=$(line ExecStartPre)
start=$(line ExecStart)
folder=$home/.local/share/zorella/daily
last=
for run in 1 2 3 4 5 6 7 8 9; do
  # The lines hold no quotes, and the scratch path no blank: plain words.
  # shellcheck disable=SC2086
  env -u WAYLAND_DISPLAY DISPLAY="$display" HOME="$home" sh -c "$pre && exec $start" \
    >"$work/out" 2>"$work/err" || { echo "run $run failed: $(cat "$work/err")" >&2; exit 1; }
  last=$(head -n 1 "$work/out")
done
# The sides in the PNG's header, bytes 16 to 23.
sides=$(od -An -tu1 -j16 -N8 "$last" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 "x" $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
[ "$sides" = 1366x768 ] || { echo "the picture is $sides, not the screen's 1366x768" >&2; fail=1; }
kept=$(ls "$folder" | paste -sd ' ' -)
# Run 8 took Phone_8 and removed Phone_1, run 9 took the free Phone_1 and
# removed Phone_2.
[ "$kept" = "Phone_1.PNG Phone_3.PNG Phone_4.PNG Phone_5.PNG Phone_6.PNG Phone_7.PNG Phone_8.PNG" ] ||
  { echo "kept: $kept" >&2; fail=1; }
[ "$last" = "$folder/Phone_1.PNG" ] || { echo "the last picture is $last" >&2; fail=1; }
[ $fail -eq 0 ] && echo "nine runs of the daily picture: $kept"
exit $fail
