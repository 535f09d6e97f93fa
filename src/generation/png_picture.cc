#include "generation/png_picture.h"

#include "generation/palette.h"
#include "generation/synthesis.h"
#include "gif/comment.h"
#include "png/png_writer.h"

namespace zorella {

bool WritePngPicture(const RunSettings& settings, PatternParameters& parameters,
                     const PictureOptions& options, ByteSink& sink, const RowProgress& progress) {
  const ColourTable colours = ComputeColourTable(parameters, options.brightness, options.contrast);
  PixelField field;
  FrameSynthesizer().Synthesize(parameters, settings.geometry, settings.picture_count, 1,
                                options.carpet, field);
  PngWriter writer(
      settings.geometry.width, settings.geometry.height, colours.bytes(),
      {{kPngCommentKeyword, CommentText()}, {kPngPatternKeyword, FormatPatternCode(parameters)}},
      sink);
  for (int row = 0; row < field.height(); ++row) {
    writer.EncodeRow(field.Row(row));
    if (progress && !progress(1, row + 1)) return false;
  }
  writer.Finish();
  return true;
}

}  // namespace zorella
