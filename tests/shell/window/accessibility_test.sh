#!/bin/sh
# The window as a screen reader sees it: the real program ZORELLA on an X
# server of the test's own (own_x_server.sh) and a private session bus,
# with Qt's accessibility bridge on, walked through at-spi2 by
# accessibility_walk.py (see there). The program must end by its exit button,
# pressed through at-spi2.
#   accessibility_test.sh ZORELLA
set -eu
zorella=$1
here=$(cd "$(dirname "$0")" && pwd)
command -v dbus-run-session >/dev/null 2>&1 || { echo "dbus-run-session missing" >&2; exit 1; }
# Debian's own Python, where python3-pyatspi installs.
/usr/bin/python3 -c 'import pyatspi' || { echo "python3-pyatspi missing" >&2; exit 1; }

. "$here/scratch_home.sh"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

cat >"$home/session.sh" <<'SESSION'
set -eu
cd "$HOME"
# The program ends by itself at the latest after two minutes.
timeout 120 "$ZORELLA" 2>"$HOME/zorella.log" &
pid=$!
status=0
/usr/bin/python3 "$WALK" || status=$?
if [ $status -ne 0 ]; then
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exit $status
fi
ended=0
wait "$pid" || ended=$?
[ $ended -eq 0 ] || { echo "the program ended with status $ended" >&2; cat "$HOME/zorella.log" >&2; exit 1; }
SESSION

ZORELLA="$zorella" WALK="$here/accessibility_walk.py" \
  sh "$here/own_x_server.sh" dbus-run-session -- sh "$home/session.sh"
