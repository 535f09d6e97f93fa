#pragma once

#include <string>

#include "generation/pattern_parameters.h"
#include "generation/picture_writer.h"
#include "generation/run_checks.h"
#include "shared/byte_sink.h"

namespace zorella {

// The keywords of the PNG picture's two text chunks: the comment text of the
// GIF pictures (CommentText) and the pattern code that repeats the picture.
inline constexpr char kPngCommentKeyword[] = "Comment";
inline constexpr char kPngPatternKeyword[] = "Pattern";

// A still picture as a palette PNG (PngWriter): the pixels of the one frame
// and the colour table of the GIF that WritePicture makes with the same
// arguments, 128 palette entries, and the comment and the pattern code as
// text chunks. The same arguments give the same bytes. `progress` is asked
// after each row has gone into the encoder (frame 1), as WritePicture does;
// false stops the picture and leaves an incomplete stream to discard.
// REQUIRES: settings.picture_count == 1.
bool WritePngPicture(const RunSettings& settings, PatternParameters& parameters,
                     const PictureOptions& options, ByteSink& sink,
                     const RowProgress& progress = {});

}  // namespace zorella
