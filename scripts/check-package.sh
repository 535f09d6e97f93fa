#!/bin/bash
# Tries the Debian package as a user of a new Debian 12 system would: in a new
# minimal root made by debootstrap it installs the package with apt (nothing
# else is installed by hand), runs zorella-gen from PATH, shows its manual
# page, starts the window the way its desktop entry says, under a virtual X
# server of this machine, removes the package again and lists any file of it
# that is left. Takes a few minutes; needs root and the network's Debian
# packages.
# Usage, from the project root, as root:
#   scripts/check-package.sh [PACKAGE.deb]     (default: make package, then build-package/zorella_*.deb)
set -u
cd "$(dirname "$0")/.." || exit 2
[ "$(id -u)" -eq 0 ] || { echo "check-package.sh: run it as root (debootstrap and chroot need it)" >&2; exit 2; }
sh scripts/install-deps.sh build test || exit 2

if [ $# -ge 1 ]; then
  deb=$1
else
  made=$(make package 2>&1) || { echo "$made" | tail -n 30; echo "make package failed" >&2; exit 2; }
  version=$(sed -n 's/^project(Zorella1 VERSION \([^ ]*\).*/\1/p' CMakeLists.txt)
  deb=$(ls build-package/zorella_"$version"_*.deb 2>/dev/null | head -n 1)
fi
[ -f "$deb" ] || { echo "no package ${deb:-in build-package/}" >&2; exit 2; }
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")

R=$(mktemp -d "${TMPDIR:-/tmp}/package-root.XXXXXX")
chmod 755 "$R"  # the root of a system: its service users (man, _apt) must get in
log=$R.log
W=$R.work  # what the steps write down; removed at the end, the log stays
mkdir -p "$W"
xvfb_pid=""
window_pid=""
cleanup() {
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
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

step "apt-get install ./$(basename "$deb")"
cp "$deb" "$R/root/"
in_root apt-get update -q >>"$log" 2>&1
if in_root sh -c "cd /root && apt-get install -y -q ./$(basename "$deb")" >>"$log" 2>&1; then
  in_root dpkg-query -W -f='${Package}\n' >"$W/after"
  ok "installed $(in_root dpkg-query -W -f='${Package} ${Version}' zorella)," \
    "with $(($(wc -l <"$W/after") - $(wc -l <"$W/before") - 1)) dependencies"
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

step "the window, started as its desktop entry says, on a virtual X server"
# The X server runs on this machine; the root shares its network, so the
# window reaches the server through its abstract socket.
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
entry=$R/usr/share/applications/org.example.zorella.desktop
exec_line=$(sed -n 's/^Exec=//p' "$entry" | sed 's/ *%[fFuUdDnNickvm]//g')
if [ -z "$display" ]; then
  failed "no virtual X server could be started"
elif [ -z "$exec_line" ]; then
  failed "no Exec line in the desktop entry"
else
  echo "Exec=$exec_line"
  mkdir -p -m 700 "$R/run/user/0"
  chroot "$R" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    DISPLAY="$display" XDG_RUNTIME_DIR=/run/user/0 sh -c "cd /root && exec $exec_line" >"$W/window" 2>&1 &
  window_pid=$!
  id=$(DISPLAY=$display timeout 30 xdotool search --sync --onlyvisible --name '^Зорелла-1$' 2>/dev/null | head -n 1)
  if [ -n "$id" ]; then
    ok "a window named \"$(DISPLAY=$display xdotool getwindowname "$id")\" is shown," \
      "$(DISPLAY=$display xdotool getwindowgeometry "$id" | sed -n 's/ *Geometry: //p') pixels"
    sleep 1
    cp "$W/Xvfb_screen0" "$R.screen.xwd" && echo "the screen as the window left it: $R.screen.xwd (XWD)"
    # Its exit button ("Выход") lies at 480,192, 49 x 25 pixels at 96 dpi;
    # the window stores its settings when it ends.
    DISPLAY=$display xdotool mousemove --window "$id" 504 204 click 1
    for _ in $(seq 50); do kill -0 "$window_pid" 2>/dev/null || break; sleep 0.2; done
    if kill -0 "$window_pid" 2>/dev/null; then
      failed "the exit button did not end the window"
    else
      window_pid=""
      [ -f "$R/root/.config/tavrenol/tavrenol.conf" ] &&
        ok "ended by its exit button; it stored its settings in ~/.config/tavrenol/tavrenol.conf" ||
        failed "ended, but no settings stored"
    fi
  else
    failed "no window named Зорелла-1 within 30 s"
  fi
  [ -s "$W/window" ] && { echo "the window's messages:"; sed 's/^/  /' "$W/window"; }
fi
[ -n "$window_pid" ] && { kill "$window_pid" 2>/dev/null; window_pid=""; }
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
