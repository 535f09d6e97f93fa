#!/bin/bash
# Tries the Debian package as a user of a new Debian 12 system would: in a new
# minimal root made by debootstrap it installs the package with apt, without
# its recommendations (nothing else is installed by hand), runs zorella-gen
# from PATH, shows its manual page, starts the window the way its desktop
# entry says: in a Wayland-only session (weston, headless) without Qt's
# Wayland plugin, where it must say so in one line and end with status 1;
# under a virtual X server in a Wayland session, where it must map quietly
# with its icon and its desktop entry's class and, as root, store a default
# output folder outside /usr; then, with qt6-wayland added, on Wayland,
# where it must map. The servers run on this machine. Then it removes the
# package again and lists any file of it that is left. Takes a few minutes; needs root and the network's Debian
# packages.
# Usage, from the project root, as root:
#   scripts/check-package.sh [PACKAGE.deb]     (default: make package, then the package it names)
set -u
cd "$(dirname "$0")/.." || exit 2
[ "$(id -u)" -eq 0 ] || { echo "check-package.sh: run it as root (debootstrap and chroot need it)" >&2; exit 2; }
sh scripts/install-deps.sh build test || exit 2

if [ $# -ge 1 ]; then
  deb=$1
else
  made=$(make package 2>&1) || { echo "$made" | tail -n 30; echo "make package failed" >&2; exit 2; }
  # The package that cpack has just made, which it names.
  deb=$(echo "$made" | sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' | tail -n 1)
fi
[ -f "$deb" ] || { echo "no package ${deb:-in build-package/}" >&2; exit 2; }
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")

R=$(mktemp -d "${TMPDIR:-/tmp}/package-root.XXXXXX")
chmod 755 "$R"  # the root of a system: its service users (man, _apt) must get in
log=$R.log
W=$R.work  # what the steps write down; removed at the end, the log stays
mkdir -p "$W"
xvfb_pid=""
weston_pid=""
window_pid=""
cleanup() {
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null
  for m in dev/pts dev proc sys; do umount -l "$R/$m" 2>/dev/null; done
  rm -rf --one-file-system "$R" "$W"
}
trap cleanup EXIT
: >"$log"
failures=0
step() { printf '\n=== %s\n' "$*"; }
ok() { echo "ok: $*"; }
failed() { echo "FAILED: $*"; failures=$((failures + 1)); }
in_root() {
  chroot "$R" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

step "a new Debian 12 root (debootstrap minbase, with man-db as on a standard system)"
# A standard Debian system has man-db (priority important); minbase leaves it
# out, and without it no manual page can be shown.
debootstrap --variant=minbase --include=man-db bookworm "$R" >>"$log" 2>&1 ||
  { echo "debootstrap failed (see $log)"; exit 2; }
cp /etc/apt/sources.list.d/debian.sources "$R/etc/apt/sources.list.d/" 2>/dev/null && rm -f "$R/etc/apt/sources.list"
mount -t proc proc "$R/proc"
mount --rbind /dev "$R/dev"
mount -t sysfs sys "$R/sys"
cp /etc/resolv.conf "$R/etc/resolv.conf" 2>/dev/null
in_root dpkg-query -W -f='${Package}\n' >"$W/before"
echo "$(wc -l <"$W/before") packages"

step "apt-get install --no-install-recommends ./$(basename "$deb")"
cp "$deb" "$R/root/"
in_root apt-get update -q >>"$log" 2>&1
if in_root sh -c "cd /root && apt-get install -y -q --no-install-recommends ./$(basename "$deb")" >>"$log" 2>&1; then
  in_root dpkg-query -W -f='${Package}\n' >"$W/after"
  ok "installed $(in_root dpkg-query -W -f='${Package} ${Version}' zorella)," \
    "with $(($(wc -l <"$W/after") - $(wc -l <"$W/before") - 1)) dependencies"
  echo "recommended: $(in_root dpkg-query -W -f='${Recommends}' zorella)"
  if in_root dpkg-query -W -f='${Status}' qt6-wayland 2>/dev/null | grep -q 'ok installed'; then
    failed "qt6-wayland came in without the recommendations"
  else
    ok "qt6-wayland is not installed"
  fi
else
  tail -n 20 "$log"
  failed "apt-get install"
  exit 1
fi
in_root dpkg -L zorella | sort >"$W/files"

step "zorella-gen --count 2 --size 50, from PATH"
in_root sh -c 'mkdir -p /root/pictures && cd /root/pictures && command -v zorella-gen && zorella-gen --count 2 --size 50' \
  >"$W/gen" 2>&1
cat "$W/gen"
picture=$R/root/pictures/$(sed -n 2p "$W/gen")
if [ "$(sed -n 1p "$W/gen")" = /usr/bin/zorella-gen ] && [ -f "$picture" ]; then
  size=$(giftext "$picture" | sed -n 's/.*Screen Size - Width = \([0-9]*\), Height = \([0-9]*\)\./\1x\2/p')
  frames=$(giftext "$picture" | grep -c '^Image #')
  if [ "$size" = 50x50 ] && [ "$frames" = 2 ] && gif2rgb -1 -o "$W/rgb" "$picture" 2>>"$log"; then
    ok "$(basename "$picture"): GIF $size, $frames frames, decodes ($(stat -c %s "$picture") bytes)"
  else
    failed "the picture: size ${size:-?}, ${frames:-?} frames, or it does not decode"
  fi
else
  failed "zorella-gen from PATH"
fi

step "man zorella-gen"
if in_root sh -c 'MANPAGER=cat MANWIDTH=80 man zorella-gen' >"$W/man" 2>&1 && grep -q '^NAME' "$W/man"; then
  head -n 24 "$W/man"
  echo "[... $(wc -l <"$W/man") lines]"
  ok "man zorella-gen shows the page"
else
  cat "$W/man"
  failed "man zorella-gen"
fi
in_root sh -c 'MANPAGER=cat man zorella' >/dev/null 2>&1 && ok "man zorella shows the page" || failed "man zorella"
apropos=$(in_root apropos zorella 2>&1)
echo "$apropos"
{ echo "$apropos" | grep -q '^zorella (1)' && echo "$apropos" | grep -q '^zorella-gen (1)'; } && ok "apropos finds both pages" || failed "apropos zorella"

# The servers run on this machine; the root shares its network, so the window
# reaches the X server through its abstract socket, and the Wayland
# compositor through its socket in the root's runtime folder.
mkdir -p -m 700 "$R/run/user/0"
display=""
for n in $(seq 90 130); do
  [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -fbdir "$W" >>"$log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1 && { display=":$n"; break; }
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$display" ] && break
  kill "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
done
[ -n "$display" ] || failed "no virtual X server could be started"
wayland=wayland-check-$$
XDG_RUNTIME_DIR=$R/run/user/0 weston --backend=headless-backend.so --socket="$wayland" --idle-time=0 \
  >>"$log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
  [ -S "$R/run/user/0/$wayland" ] && break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.1
done
[ -S "$R/run/user/0/$wayland" ] || failed "weston did not start (see $log)"
entry=$R/usr/share/applications/org.example.zorella.desktop
exec_line=$(sed -n 's/^Exec=//p' "$entry" | sed 's/ *%[fFuUdDnNickvm]//g')
[ -n "$exec_line" ] || failed "no Exec line in the desktop entry"
echo "Exec=$exec_line"

# Starts the desktop entry's command in the background in the root, as root
# in /root, with the variables "$@" (a session's DISPLAY, WAYLAND_DISPLAY...);
# its messages go to $W/window.
start_window() {
  chroot "$R" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    XDG_RUNTIME_DIR=/run/user/0 "$@" sh -c "cd /root && exec $exec_line" >"$W/window" 2>&1 &
  window_pid=$!
}
# Waits until the window has ended (at most 20 s) and sets status to its
# exit status ("running" when it has not ended).
window_status() {
  for _ in $(seq 100); do kill -0 "$window_pid" 2>/dev/null || break; sleep 0.2; done
  if kill -0 "$window_pid" 2>/dev/null; then status=running; return; fi
  status=0
  wait "$window_pid" || status=$?
  window_pid=""
}
messages() { [ -s "$W/window" ] && { echo "the window's messages:"; sed 's/^/  /' "$W/window"; }; }

step "without qt6-wayland, in a Wayland-only session (weston, no DISPLAY)"
rm -rf "$R/root/.config/tavrenol"
start_window WAYLAND_DISPLAY="$wayland" XDG_SESSION_TYPE=wayland
window_status
line="zorella: the Wayland display needs Qt's Wayland platform plugin, which is not installed (install the package qt6-wayland), and there is no X display to use instead"
if [ "$status" = 1 ] && [ "$(cat "$W/window")" = "$line" ]; then
  ok "status 1 and one line: $(cat "$W/window")"
else
  messages
  failed "status $status; expected 1 and the line naming qt6-wayland"
fi
[ "$status" = running ] && { kill "$window_pid"; window_pid=""; }

step "without qt6-wayland, in a Wayland session with an X display: the window on X, quietly"
rm -rf "$R/root/.config/tavrenol"
start_window DISPLAY="$display" WAYLAND_DISPLAY="$wayland" XDG_SESSION_TYPE=wayland
id=$(DISPLAY=$display timeout 30 xdotool search --sync --onlyvisible --name '^Зорелла-1$' 2>/dev/null | head -n 1)
if [ -n "$id" ]; then
  ok "a window named \"$(DISPLAY=$display xdotool getwindowname "$id")\" is shown," \
    "$(DISPLAY=$display xdotool getwindowgeometry "$id" | sed -n 's/ *Geometry: //p') pixels"
  if DISPLAY=$display xprop -id "$id" -len 8 _NET_WM_ICON | grep -q '^_NET_WM_ICON(CARDINAL) = '; then
    ok "its icon is set: $(DISPLAY=$display xprop -id "$id" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | paste -sd ' ' -)"
  else
    failed "no _NET_WM_ICON on the window"
  fi
  class=$(DISPLAY=$display xprop -id "$id" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
  wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
  if [ -n "$class" ] && [ "$class" = "$wm_class" ]; then
    ok "its class \"$class\" is the desktop entry's StartupWMClass"
  else
    failed "its class \"$class\" is not the desktop entry's StartupWMClass \"$wm_class\""
  fi
  sleep 1
  cp "$W/Xvfb_screen0" "$R.screen.xwd" && echo "the screen as the window left it: $R.screen.xwd (XWD)"
  # Its exit button ("Выход") lies at 480,192, 49 x 25 pixels at 96 dpi;
  # the window stores its settings when it ends.
  DISPLAY=$display xdotool mousemove --window "$id" 504 204 click 1
  window_status
  if [ "$status" = 0 ]; then
    conf=$R/root/.config/tavrenol/tavrenol.conf
    if [ -f "$conf" ]; then
      ok "ended by its exit button; it stored its settings in ~/.config/tavrenol/tavrenol.conf"
      put=$(sed -n 's/^put=//p' "$conf")
      case $put in
        /usr | /usr/*) failed "the default output folder, as root, is $put" ;;
        "") failed "no output folder stored" ;;
        *) ok "the default output folder, as root, is $put (not under /usr)" ;;
      esac
    else
      failed "ended, but no settings stored"
    fi
  else
    failed "the exit button did not end the window (status $status)"
  fi
  [ -s "$W/window" ] && { messages; failed "the window was not quiet"; }
else
  messages
  failed "no window named Зорелла-1 within 30 s"
fi
[ -n "$window_pid" ] && { kill "$window_pid" 2>/dev/null; window_pid=""; }

step "apt-get install qt6-wayland (the recommendation)"
if in_root apt-get install -y -q qt6-wayland >>"$log" 2>&1; then
  ok "installed $(in_root dpkg-query -W -f='${Package} ${Version}' qt6-wayland)"
else
  failed "apt-get install qt6-wayland"
fi

step "with qt6-wayland, in a Wayland-only session: the window maps"
# The client's protocol log shows the window's first picture attached to its
# surface, which the compositor then maps.
start_window WAYLAND_DISPLAY="$wayland" XDG_SESSION_TYPE=wayland WAYLAND_DEBUG=client
if timeout 30 sh -c 'tail -n +1 -f "$1" | grep -q -m 1 "wl_surface@[0-9]*\.attach(wl_buffer@"' sh "$W/window"; then
  ok "the window's surface got its first picture: $(grep -o 'xdg_toplevel@[0-9]*\.set_title("[^"]*")' "$W/window" | head -n 1)"
  kill -TERM "$window_pid"
  window_status
  [ "$status" = 143 ] && ok "SIGTERM ended it with status 143" || failed "SIGTERM: status $status"
else
  grep -v '^\[' "$W/window" | sed 's/^/  /'
  failed "no picture attached to the window's surface within 30 s"
fi
[ -n "$window_pid" ] && { kill "$window_pid" 2>/dev/null; window_pid=""; }
kill "$weston_pid" 2>/dev/null
weston_pid=""
[ -n "$xvfb_pid" ] && { kill "$xvfb_pid" 2>/dev/null; xvfb_pid=""; }

step "apt-get remove zorella"
if in_root apt-get remove -y -q zorella >>"$log" 2>&1; then
  status=$(in_root dpkg-query -W -f='${db:Status-Abbrev}' zorella 2>/dev/null) || status="unknown to dpkg (nothing kept)"
  ok "removed; the package is now $status"
else
  failed "apt-get remove"
fi
left=""
while read -r path; do
  [ -e "$R$path" ] || [ -L "$R$path" ] || continue
  # A folder that other packages share stays, as it should.
  if [ -d "$R$path" ] && [ ! -L "$R$path" ] && in_root dpkg-query -S "$path" >/dev/null 2>&1; then continue; fi
  if [ -d "$R$path" ] && [ ! -L "$R$path" ] && [ -n "$(ls -A "$R$path")" ]; then continue; fi
  left="$left $path"
done <"$W/files"
if [ -z "$left" ]; then
  ok "none of its $(grep -c . "$W/files") paths is left (folders other packages use stay)"
else
  failed "left behind:$left"
fi
echo "its user's files, not the package's: /root/pictures ($(ls "$R/root/pictures" | tr '\n' ' ')), /root/.config/tavrenol"

printf '\n=== check-package: %s\n' "$([ $failures -eq 0 ] && echo "all passed" || echo "$failures FAILED")"
echo "log: $log"
[ $failures -eq 0 ]
