#!/bin/sh
# The window under a virtual X server.
#   window_xvfb_test.sh ZORELLA SCREENS_TEST SCREENSHOT_DIR
# 1. SCREENS_TEST (the window over test doubles) checks the caption with
#    xdotool, photographs both screens into SCREENSHOT_DIR and compares the
#    progress bar's pixels with the bitmap.
# 2. The real program ZORELLA starts with an empty settings store in a
#    temporary home, must map a window named "Зорелла-1", and is ended with a
#    click on its exit button, after which its store holds the seven keys.
set -eu
zorella=$1
screens_test=$2
shots=$3
mkdir -p "$shots"

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home"
export XDG_CONFIG_HOME="$home/config"
export XDG_RUNTIME_DIR="$home/runtime"
export ZORELLA_SCREENSHOT_DIR="$shots"
export QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

cat >"$home/session.sh" <<'SESSION'
set -eu
"$1"

cd "$HOME"
"$2" &
pid=$!
id=""
tries=0
while [ -z "$id" ] && [ $tries -lt 100 ]; do
  sleep 0.2
  id=$(xdotool search --name '^Зорелла-1$' 2>/dev/null | head -n 1 || true)
  tries=$((tries + 1))
done
if [ -z "$id" ]; then
  echo "no window named Зорелла-1" >&2
  kill "$pid" 2>/dev/null || true
  exit 1
fi
name=$(xdotool getwindowname "$id")
[ "$name" = "Зорелла-1" ] || { echo "caption: $name" >&2; kill "$pid"; exit 1; }

# Command4 ("Выход") lies at 480,192 and is 49 x 25 pixels at 96 dpi.
sleep 0.5
xdotool mousemove --window "$id" 504 204 click 1
tries=0
while kill -0 "$pid" 2>/dev/null && [ $tries -lt 50 ]; do
  sleep 0.2
  tries=$((tries + 1))
done
if kill -0 "$pid" 2>/dev/null; then
  echo "the exit button did not end the program" >&2
  kill "$pid"
  exit 1
fi
wait "$pid"
SESSION

xvfb-run -a -s "-screen 0 1280x1024x24" sh "$home/session.sh" "$screens_test" "$zorella"

store="$XDG_CONFIG_HOME/tavrenol/tavrenol.conf"
[ -f "$store" ] || { echo "no settings were stored at exit" >&2; exit 1; }
for key in put col px mob lef top ope; do
  grep -q "^$key=" "$store" || { echo "key $key was not stored" >&2; cat "$store" >&2; exit 1; }
done
grep -q '^col=1$' "$store"
grep -q '^px=200$' "$store"
echo "screenshots in $shots"
