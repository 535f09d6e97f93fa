#!/bin/sh
# The daily picture's systemd user units as the package installs them, in the
# unpacked package $1: systemd-analyze verify --user must pass them without a
# word, and must refuse each fault planted in a copy. The package is not
# installed on this machine, so the copies that verify reads start the
# package's own zorella-gen by its path in $1 instead of from the search path,
# and man finds the page named by Documentation= in $1 too.
set -eu
root=$1
units=$root/usr/lib/systemd/user
work=$(mktemp -d "${TMPDIR:-/tmp}/systemd_units_XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
fail=0

for unit in zorella-daily-picture.service zorella-daily-picture.timer; do
  [ -f "$units/$unit" ] || { echo "the package lacks $units/$unit" >&2; exit 1; }
done
grep -q '^ExecStart=zorella-gen --size screen --format png --set-wallpaper --keep [1-9][0-9]* .*--output %h/.local/share/zorella/daily$' \
  "$units/zorella-daily-picture.service" ||
  { echo "ExecStart is not the screen-sized picture set as the background" >&2; fail=1; }

# Copies the units into $work/$1 with the program's path pointed into the
# package, then applies the sed expression $2 (a planted fault) to both.
prepare() {
  mkdir -p "$work/$1"
  for unit in zorella-daily-picture.service zorella-daily-picture.timer; do
    sed -e "s|^ExecStart=zorella-gen |ExecStart=$root/usr/bin/zorella-gen |" -e "$2" \
      "$units/$unit" >"$work/$1/$unit"
  done
}

# Verifies the units in $work/$1; prints what verify says, fails when it
# fails or says anything at all.
verify() {
  messages=$(XDG_RUNTIME_DIR=$work/runtime MANPATH=$root/usr/share/man \
    systemd-analyze verify --user "$work/$1/zorella-daily-picture.service" \
    "$work/$1/zorella-daily-picture.timer" 2>&1) && [ -z "$messages" ]
}

prepare as-packaged ''
if verify as-packaged; then
  echo "ok   the units as packaged"
else
  echo "FAIL the units as packaged: $messages" >&2
  fail=1
fi

n=0
# name | sed expression that plants the fault
while IFS='|' read -r name fault; do
  [ -z "$name" ] && continue
  n=$((n + 1))
  prepare "fault$n" "$fault"
  if verify "fault$n"; then
    echo "FAIL not refused: $name" >&2
    fail=1
  else
    echo "ok   refused: $name ($(echo "$messages" | head -n 1))"
  fi
done <<'FAULTS'
a misspelt service type|s/^Type=oneshot/Type=oneshoot/
a misspelt key instead of ExecStart|s/^ExecStart=/ExecStrat=/
a program that is not there|s|/usr/bin/zorella-gen |/usr/bin/zorella-gem |
a calendar that does not parse|s/^OnCalendar=daily/OnCalendar=dayly/
a section that does not exist|s/^\[Timer\]/[Timers]/
a manual page that is not there|s/^Documentation=man:zorella-gen(1)/Documentation=man:zorella-gen-daily(1)/
FAULTS
exit $fail
