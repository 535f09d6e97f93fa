#!/bin/sh
# The window under a virtual X server.
#   window_xvfb_test.sh ZORELLA SCREENS_TEST SCREENSHOT_DIR
# 1. SCREENS_TEST (the window over test doubles) runs under the openbox
#    window manager five times: at 96 dpi, at Xft.dpi 144 (as Qt's scale
#    and as logical dpi) and at QT_SCALE_FACTOR 1.5 and 2. Each time it checks the caption with xdotool
#    and the whole frame on the screen, measures every caption against its
#    control, photographs both screens and a run at its frame 100 into
#    SCREENSHOT_DIR/<setting>/ and compares START's face and (at scale 1) the
#    progress bar's pixels with what they must be.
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

# Runs "$@" as openbox's start-up command, once the window manager manages
# the screen, and ends openbox afterwards; exits with the command's status.
# XFT_DPI, when set, goes into the server's resources first (from inside the
# session: the server forgets its resources when its last client leaves).
cat >"$home/startup.sh" <<'STARTUP'
if [ -n "${XFT_DPI:-}" ]; then echo "Xft.dpi: $XFT_DPI" | xrdb -nocpp -merge; fi
"$@" >"$HOME/managed.log" 2>&1
echo $? >"$HOME/managed.status"
openbox --exit
STARTUP
cat >"$home/managed.sh" <<'MANAGED'
set -eu
rm -f "$HOME/managed.status"
openbox --startup "sh $HOME/startup.sh $*"
cat "$HOME/managed.log"
[ -f "$HOME/managed.status" ] || { echo "openbox did not run the test" >&2; exit 1; }
exit "$(cat "$HOME/managed.status")"
MANAGED

if command -v openbox >/dev/null 2>&1 && command -v xrdb >/dev/null 2>&1; then
  # dpi144: Qt turns the 144 dpi into a scale of 1.5; dpi144-logical keeps
  # them as 144 logical dots per inch (Qt's scaling off), so that the window
  # itself scales its twips and fonts.
  for setting in dpi96 dpi144 dpi144-logical scale1.5 scale2; do
    qt_scaling=1
    case $setting in
      dpi96) dpi="" scale="" ;;
      dpi144) dpi=144 scale="" ;;
      dpi144-logical) dpi=144 scale="" qt_scaling=0 ;;
      scale1.5) dpi="" scale=1.5 ;;
      scale2) dpi="" scale=2 ;;
    esac
    echo "== $setting"
    if ! ZORELLA_SCREENSHOT_DIR="$shots/$setting" XFT_DPI="$dpi" QT_SCALE_FACTOR="${scale:-1}" \
      QT_ENABLE_HIGHDPI_SCALING=$qt_scaling \
      xvfb-run -a -s "-screen 0 1280x1024x24" sh "$home/managed.sh" "$screens_test"; then
      echo "the window under openbox failed at $setting" >&2
      exit 1
    fi
  done
else
  echo "openbox or xrdb missing: the window is not tested under a window manager" >&2
  exit 1
fi

cat >"$home/session.sh" <<'SESSION'
set -eu
cd "$HOME"
"$1" &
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

xvfb-run -a -s "-screen 0 1280x1024x24" sh "$home/session.sh" "$zorella"

store="$XDG_CONFIG_HOME/tavrenol/tavrenol.conf"
[ -f "$store" ] || { echo "no settings were stored at exit" >&2; exit 1; }
for key in put col px mob lef top ope; do
  grep -q "^$key=" "$store" || { echo "key $key was not stored" >&2; cat "$store" >&2; exit 1; }
done
grep -q '^col=1$' "$store"
grep -q '^px=200$' "$store"
echo "screenshots in $shots"
