#!/bin/sh
# The window under a virtual X server of the test's own (own_x_server.sh).
#   window_xvfb_test.sh ZORELLA SCREENS_TEST SCREENSHOT_DIR DESKTOP_ENTRY
# 1. SCREENS_TEST (the window over test doubles) runs under the openbox
#    window manager five times: at 96 dpi, at Xft.dpi 144 (as Qt's scale and
#    as logical dpi) and at QT_SCALE_FACTOR 1.5 and 2. Each time it checks
#    the caption with xdotool and the whole frame on the screen, measures
#    every caption against its control, photographs both screens and a run
#    at its frame 100 into SCREENSHOT_DIR/<setting>/, and compares START's
#    face and (at scale 1) the progress bar's pixels with what they must be;
#    at 96 dpi it writes where the window's controls lie.
# 2. The real program ZORELLA starts with an empty settings store in a
#    temporary home, must map a window named "Зорелла-1" with an icon and
#    the class that DESKTOP_ENTRY's StartupWMClass names, and is ended with a
#    click on its exit button, at the place step 1 read from the same window,
#    after which its store holds the seven keys.
# Every step waits for what it needs (a mapped window, the pointer in place,
# the program's end), never for a time.
set -eu
zorella=$1
screens_test=$2
shots=$3
desktop_entry=$4
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$shots"

. "$here/scratch_home.sh"
export ZORELLA_SCREENSHOT_DIR="$shots"
export ZORELLA_CONTROL_PLACES="$home/places.txt"

# dpi144: Qt turns the 144 dpi into a scale of 1.5; dpi144-logical keeps them
# as 144 logical dots per inch (Qt's scaling off), so that the window itself
# scales its twips and fonts.
for setting in dpi96 dpi144 dpi144-logical scale1.5 scale2; do
  qt_scaling=1 dpi="" scale=1 places=""
  case $setting in
    dpi96) places="$ZORELLA_CONTROL_PLACES" ;;
    dpi144) dpi=144 ;;
    dpi144-logical) dpi=144 qt_scaling=0 ;;
    scale1.5) scale=1.5 ;;
    scale2) scale=2 ;;
  esac
  echo "== $setting"
  if ! ZORELLA_SCREENSHOT_DIR="$shots/$setting" ZORELLA_CONTROL_PLACES="$places" XFT_DPI="$dpi" \
    QT_SCALE_FACTOR=$scale QT_ENABLE_HIGHDPI_SCALING=$qt_scaling \
    sh "$here/own_x_server.sh" sh "$here/under_openbox.sh" "$screens_test"; then
    echo "the window under openbox failed at $setting" >&2
    exit 1
  fi
done

cat >"$home/session.sh" <<'SESSION'
set -eu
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
# Task bars and docks show the window's icon and group it with its desktop
# entry by its class, the entry's StartupWMClass.
if ! xprop -id "$id" -len 8 _NET_WM_ICON | grep -q '^_NET_WM_ICON(CARDINAL) = '; then
  echo "the window has no icon (_NET_WM_ICON): $(xprop -id "$id" -len 8 _NET_WM_ICON)" >&2
  kill "$pid"
  exit 1
fi
class=$(xprop -id "$id" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
wm_class=$(sed -n 's/^StartupWMClass=//p' "$ZORELLA_DESKTOP_ENTRY")
if [ -z "$class" ] || [ "$class" != "$wm_class" ]; then
  echo "the window's class \"$class\" is not the desktop entry's StartupWMClass \"$wm_class\"" >&2
  kill "$pid"
  exit 1
fi

xdotool mousemove --sync --window "$id" "$2" "$3" click 1
status=0
wait "$pid" || status=$?
if [ $status -eq 124 ]; then
  echo "the exit button did not end the program" >&2
  exit 1
fi
[ $status -eq 0 ] || { echo "the program ended with status $status" >&2; exit 1; }
SESSION

ZORELLA="$zorella" ZORELLA_DESKTOP_ENTRY="$desktop_entry" sh "$here/own_x_server.sh" sh "$home/session.sh"

store="$XDG_CONFIG_HOME/tavrenol/tavrenol.conf"
[ -f "$store" ] || { echo "no settings were stored at exit" >&2; exit 1; }
for key in put col px mob lef top ope; do
  grep -q "^$key=" "$store" || { echo "key $key was not stored" >&2; cat "$store" >&2; exit 1; }
done
grep -q '^col=1$' "$store"
grep -q '^px=200$' "$store"
echo "screenshots in $shots"
