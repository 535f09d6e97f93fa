# Shared by the test scripts, sourced with ". tests/support/script_checks.sh"
# after they have made their scratch folder $work:
#   check NAME GOT EXPECTED   prints "ok" or a FAIL line, and sets fail=1
#   start_xvfb SCREEN...      starts Xvfb on a display number it picks
#                             (-displayfd) with the -screen options given,
#                             and sets $display (":N") and $server once the
#                             server is ready
#   stop_xvfb                 ends it
fail=0
server=

check() {
  if [ "$2" = "$3" ]; then
    echo "ok   $1"
  else
    echo "FAIL $1: '$2', expected '$3'" >&2
    fail=1
  fi
}

start_xvfb() {
  rm -f "$work/xvfb-ready"
  mkfifo "$work/xvfb-ready"
  Xvfb -displayfd 3 -nolisten tcp -noreset "$@" 3>"$work/xvfb-ready" >"$work/xvfb.log" 2>&1 &
  server=$!
  read -r number <"$work/xvfb-ready"
  display=:$number
}

stop_xvfb() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  server=
}
