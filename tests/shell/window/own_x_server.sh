#!/bin/sh
# Runs a command under a virtual X server of its own.
#   own_x_server.sh COMMAND [ARGUMENT...]
# Xvfb picks a free display number itself (-displayfd) and reports it once
# it takes clients, so servers started side by side, by this build or any
# other, never race for one display, and COMMAND starts only when the server
# is ready. Only clients holding this run's cookie get in. ZORELLA_XVFB_SCREEN
# sets the screen (default 1280x1024x24). The server ends
# with COMMAND, whose exit status this script returns.
set -eu
[ $# -ge 1 ] || { echo "usage: own_x_server.sh COMMAND [ARGUMENT...]" >&2; exit 2; }

work=$(mktemp -d)
server=""
finish() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 1' INT TERM

cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
# The server loads every cookie of its file, whatever display it names.
xauth -q -f "$work/server.auth" add :0 MIT-MAGIC-COOKIE-1 "$cookie"
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 "${ZORELLA_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -auth "$work/server.auth" \
  3>"$work/display" 2>"$work/xvfb.log" &
server=$!
# Blocks until the server writes its number, or ends without one.
number=""
read -r number <"$work/display" || true
if [ -z "$number" ]; then
  echo "Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi

export DISPLAY=":$number"
export XAUTHORITY="$work/Xauthority"
xauth -q add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie"
status=0
"$@" || status=$?
exit $status
