#!/bin/sh
# The layering check ($1, scripts/check-layers.sh) itself: quiet on a clean
# tree, and failing on each kind of forbidden include alone.
set -eu
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

fresh() {
  rm -rf "$tree/src"
  mkdir -p "$tree/src/gif" "$tree/src/generation" "$tree/src/music" "$tree/src/platform" \
    "$tree/src/shared" "$tree/src/cli" "$tree/src/shell/window" "$tree/src/png" "$tree/src/display" \
    "$tree/src/desktop"
  echo '#include "shared/byte_sink.h"' > "$tree/src/gif/stream_writer.h"
  echo '#include "gif/lzw_encoder.h"' > "$tree/src/generation/picture_writer.h"
  echo '#include "generation/generation_run.h"' > "$tree/src/cli/gen_run.cc"
  echo '#include <QWidget>' > "$tree/src/shell/window/main_window.h"
  echo '#include "desktop/process_runner.h"' > "$tree/src/desktop/wallpaper.h"
}

fresh
sh "$check" "$tree/src" || { echo "a clean tree was refused" >&2; exit 1; }

expect_refused() {
  if sh "$check" "$tree/src" 2>/dev/null; then
    echo "not refused: $1" >&2
    exit 1
  fi
  fresh
}

echo '#include "generation/synthesis.h"' >> "$tree/src/gif/stream_writer.h"
expect_refused "a gif header including generation"
echo '#include "generation/palette.h"' > "$tree/src/png/png_writer.cc"
expect_refused "the PNG writer including generation"
echo '#include <QScreen>' > "$tree/src/display/screen_size.cc"
expect_refused "the display reader including Qt"
echo '#include <QString>' >> "$tree/src/music/music_player.cc"
expect_refused "music including Qt"
echo '#  include <QtCore/QObject>' >> "$tree/src/platform/file_sink.cc"
expect_refused "platform including Qt"
echo '#include <QSaveFile>' >> "$tree/src/generation/picture_writer.h"
expect_refused "generation including Qt"
echo '#include "shell/services/message_box.h"' >> "$tree/src/cli/gen_run.cc"
expect_refused "the command-line tool including a window service"
echo '#include "shell/window/main_window.h"' >> "$tree/src/cli/gen_run.cc"
expect_refused "the command-line tool including the window"
echo '#include <QProcess>' >> "$tree/src/desktop/wallpaper.h"
expect_refused "the desktop's background including Qt"
echo '#include "shell/services/message_box.h"' >> "$tree/src/desktop/wallpaper.h"
expect_refused "the desktop's background including a window service"
echo '#include "gif/compact_encoder.h"' >> "$tree/src/cli/parallel_picture.cc"
expect_refused "the command-line tool including the GIF writer"
echo 'ok'
