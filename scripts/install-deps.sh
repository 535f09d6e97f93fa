#!/bin/sh
# Installs the Debian packages that building, testing and running Zorella-1 need.
# As root it installs what is missing with apt-get (updating the package lists
# first when they are empty); as any other user it prints the command to run
# and fails, so that nothing is built against a half-installed system.
set -eu

PACKAGES="
  build-essential cmake ninja-build pkg-config make time
  qt6-base-dev libglib2.0-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core fonts-dejavu-extra
  librtmidi-dev libjack-jackd2-dev jackd2 libasound2-dev
  libgif-dev giflib-tools gifsicle python3 python3-pil
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool openbox x11-xserver-utils
  weston qt6-wayland libxcb1-dev
  stress-ng
  chromium
  desktop-file-utils appstream
  dpkg-dev lintian man-db groff-base bash-completion gzip debootstrap
  fluidsynth timgm6mb-soundfont sox
"

missing=""
for p in $PACKAGES; do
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
