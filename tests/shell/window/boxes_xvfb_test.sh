#!/bin/sh
# The window's boxes on virtual X servers of the test's own (own_x_server.sh)
# under openbox (under_openbox.sh).
#   boxes_xvfb_test.sh BOX_SCREENS_TEST SCREENSHOT_DIR placement|cpu
# placement: BOX_SCREENS_TEST on a 1024 x 768 and a 1280 x 1024 screen, each
#   at 96 dpi, at Xft.dpi 144 and at QT_SCALE_FACTOR 1.5 and 2: every box lies
#   wholly on the screen with its default button.
# cpu: once, at 96 dpi on 1280 x 1024, each box also left open while the
#   process's processor time is measured.
set -eu
test_program=$1
shots=$2
mode=$3
here=$(cd "$(dirname "$0")" && pwd)

. "$here/scratch_home.sh"

run() {  # run SCREEN SETTING [VARIABLE=VALUE...]
  screen=$1 setting=$2
  shift 2
  echo "== $screen $setting"
  if ! env ZORELLA_XVFB_SCREEN="${screen}x24" ZORELLA_SCREENSHOT_DIR="$shots/$screen-$setting" "$@" \
    sh "$here/own_x_server.sh" sh "$here/under_openbox.sh" "$test_program"; then
    echo "the boxes failed on $screen at $setting" >&2
    exit 1
  fi
}

case $mode in
  cpu)
    run 1280x1024 dpi96 ZORELLA_BOX_CPU=1
    ;;
  placement)
    for screen in 1024x768 1280x1024; do
      run "$screen" dpi96
      run "$screen" dpi144 XFT_DPI=144
      run "$screen" scale1.5 QT_SCALE_FACTOR=1.5
      run "$screen" scale2 QT_SCALE_FACTOR=2
    done
    ;;
  *)
    echo "usage: boxes_xvfb_test.sh BOX_SCREENS_TEST SCREENSHOT_DIR placement|cpu" >&2
    exit 2
    ;;
esac
echo "screenshots in $shots"
