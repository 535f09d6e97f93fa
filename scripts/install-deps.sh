#!/bin/sh
# Installs the Debian packages of the named sets (default: all three):
#   build  what building the two programs and the Debian package needs, and
#          what the window needs to run (make run, make package)
#   test   what the tests add to it: the test frameworks, the real X, Wayland
#          and JACK servers, the desktops' and Debian's own checkers (make test)
#   bench  what the benchmarks add to it (make bench)
# The build set is always included. As root it installs what is missing with
# apt-get (updating the package lists first when they are empty); as any
# other user it prints the command to run and fails, so that nothing is built
# against a half-installed system.
# Usage: sh scripts/install-deps.sh [build] [test] [bench]
set -eu

BUILD_PACKAGES="
  build-essential cmake ninja-build pkg-config make
  qt6-base-dev libglib2.0-dev qt6-qpa-plugins qt6-wayland libgl-dev libxcb1-dev
  fonts-dejavu-core fonts-dejavu-extra
  librtmidi-dev libjack-jackd2-dev libasound2-dev
  dpkg-dev file gzip librsvg2-bin
  libspng-dev libxcb-randr0-dev libwayland-dev
"

TEST_PACKAGES="
  googletest libgtest-dev libgmock-dev
  libgif-dev giflib-tools gifsicle python3 python3-pil pngcheck
  sway xwayland
  clang libclang-rt-14-dev clang-format-14
  xvfb xauth xdotool x11-utils openbox x11-xserver-utils weston
  at-spi2-core python3-pyatspi dbus
  jackd2 fluidsynth timgm6mb-soundfont sox
  chromium
  desktop-file-utils appstream
  lintian man-db groff-base bash-completion zsh fish debootstrap
  stress-ng
  tmux bindfs fuse3
  libglib2.0-bin gsettings-desktop-schemas cinnamon-desktop-data mate-desktop-common
  dbus-bin dbus-daemon xfconf libxfconf-0-3 python3-dbus python3-gi duktape
  sway swaybg grim xwallpaper feh
"

BENCH_PACKAGES="
  libbenchmark-dev libgif-dev gifsicle python3 python3-pil
  xvfb xauth time
"

[ $# -eq 0 ] && set -- build test bench
PACKAGES=$BUILD_PACKAGES
for set in "$@"; do
  case $set in
    build) ;;
    test) PACKAGES="$PACKAGES $TEST_PACKAGES" ;;
    bench) PACKAGES="$PACKAGES $BENCH_PACKAGES" ;;
    *) echo "install-deps.sh: unknown set \"$set\" (build, test, bench)" >&2; exit 2 ;;
  esac
done

missing=""
for p in $PACKAGES; do
  case " $missing " in *" $p "*) continue ;; esac
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing="$missing $p" ;;
  esac
done

[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages:$missing" >&2
  echo "Install them with:" >&2
  echo "  sudo sh -c 'apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends$missing'" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if [ -z "$(ls -A /var/lib/apt/lists 2>/dev/null | grep -v -e '^lock$' -e '^partial$' || true)" ]; then
  apt-get update -q
fi
if ! apt-get install -y -q --no-install-recommends $missing; then
  # Lists present but stale: refresh them once and try again.
  apt-get update -q
  apt-get install -y -q --no-install-recommends $missing
fi
