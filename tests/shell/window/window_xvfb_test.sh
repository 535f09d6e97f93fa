#!/bin/sh
# The window under a virtual X server of the test's own (own_x_server.sh).
#   window_xvfb_test.sh ZORELLA SCREENS_TEST SCREENSHOT_DIR
# 1. SCREENS_TEST (the window over test doubles) checks the caption with
#    xdotool, photographs both screens into SCREENSHOT_DIR, compares the
#    progress bar's pixels with the bitmap, and writes where the window's
#    controls lie.
# 2. The real program ZORELLA starts with an empty settings store in a
#    temporary home, must map a window named "Зорелла-1", and is ended with a
#    click on its exit button, at the place step 1 read from the same window,
#    after which its store holds the seven keys.
# Every step waits for what it needs (a mapped window, the pointer in place,
# the program's end), never for a time.
set -eu
zorella=$1
screens_test=$2
shots=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$shots"

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home"
export XDG_CONFIG_HOME="$home/config"
export XDG_RUNTIME_DIR="$home/runtime"
export ZORELLA_SCREENSHOT_DIR="$shots"
export ZORELLA_CONTROL_PLACES="$home/places.txt"
export QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

cat >"$home/session.sh" <<'SESSION'
set -eu
"$1"

# "Command4 X Y": the centre of the exit button in the window.
place=$(grep '^Command4 ' "$ZORELLA_CONTROL_PLACES" || true)
[ -n "$place" ] || { echo "no place of the exit button in $ZORELLA_CONTROL_PLACES" >&2; exit 1; }
set -- $place

cd "$HOME"
# The program ends by itself at the latest after a minute.
timeout 60 "$ZORELLA" &
pid=$!
# --sync waits until a window of that name is mapped.
id=$(timeout 30 xdotool search --sync --onlyvisible --name '^Зорелла-1$' 2>/dev/null | head -n 1 || true)
if [ -z "$id" ]; then
  echo "no window named Зорелла-1" >&2
  kill "$pid" 2>/dev/null || true
  exit 1
fi
name=$(xdotool getwindowname "$id")
[ "$name" = "Зорелла-1" ] || { echo "caption: $name" >&2; kill "$pid"; exit 1; }

xdotool mousemove --sync --window "$id" "$2" "$3" click 1
status=0
wait "$pid" || status=$?
if [ $status -eq 124 ]; then
  echo "the exit button did not end the program" >&2
  exit 1
fi
[ $status -eq 0 ] || { echo "the program ended with status $status" >&2; exit 1; }
SESSION

ZORELLA="$zorella" sh "$here/own_x_server.sh" sh "$home/session.sh" "$screens_test"

store="$XDG_CONFIG_HOME/tavrenol/tavrenol.conf"
[ -f "$store" ] || { echo "no settings were stored at exit" >&2; exit 1; }
for key in put col px mob lef top ope; do
  grep -q "^$key=" "$store" || { echo "key $key was not stored" >&2; cat "$store" >&2; exit 1; }
done
grep -q '^col=1$' "$store"
grep -q '^px=200$' "$store"
echo "screenshots in $shots"
