#!/bin/sh
# Runs a command under the openbox window manager, inside an X server that is
# already running (own_x_server.sh), and ends openbox afterwards.
#   under_openbox.sh COMMAND [ARGUMENT...]
# COMMAND runs as openbox's start-up command, so it starts once the window
# manager manages the screen. XFT_DPI, when set, goes into the server's
# resources first (from inside the session: the server forgets its resources
# when its last client leaves). Exits with COMMAND's status.
set -eu
[ $# -ge 1 ] || { echo "usage: under_openbox.sh COMMAND [ARGUMENT...]" >&2; exit 2; }
command -v openbox >/dev/null 2>&1 && command -v xrdb >/dev/null 2>&1 ||
  { echo "openbox or xrdb missing" >&2; exit 1; }

session=$(mktemp -d)
trap 'rm -rf "$session"' EXIT
# The command and its arguments, each quoted for the start-up shell.
quoted=""
for word in "$@"; do
  quoted="$quoted '$(printf '%s' "$word" | sed "s/'/'\\\\''/g")'"
done
cat >"$session/startup.sh" <<STARTUP
if [ -n "\${XFT_DPI:-}" ]; then echo "Xft.dpi: \$XFT_DPI" | xrdb -nocpp -merge; fi
$quoted >"$session/log" 2>&1
echo \$? >"$session/status"
openbox --exit
STARTUP
openbox --startup "sh $session/startup.sh"
cat "$session/log"
[ -f "$session/status" ] || { echo "openbox did not run the command" >&2; exit 1; }
exit "$(cat "$session/status")"
