#include "gif/picture_writer.h"

#include "generation/palette.h"
#include "generation/synthesis.h"
#include "gif/lzw_encoder.h"
#include "gif/stream_writer.h"

namespace zorella {

bool WritePicture(const RunSettings& settings, PatternParameters& parameters,
                  const PictureOptions& options, ByteSink& sink, const RowProgress& progress) {
  WriteStreamHead(settings, ComputeColourTable(parameters, options.brightness, options.contrast),
                  sink);
  FrameSynthesizer synthesizer;
  LzwEncoder encoder;
  PixelField field;
  for (int frame = 1; frame <= settings.picture_count; ++frame) {
    WriteFrameHead(settings, sink);
    encoder.BeginImageData(sink);
    synthesizer.Synthesize(parameters, settings.picture_size, settings.picture_count, frame,
                           options.carpet, field);
    for (int row = 0; row < field.size(); ++row) {
      encoder.EncodeRow(field.Row(row));
      if (progress && !progress(frame, row + 1)) return false;
    }
    encoder.EndImageData();
  }
  WriteTrailer(sink);
  return true;
}

}  // namespace zorella
