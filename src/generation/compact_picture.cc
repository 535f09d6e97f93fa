#include "generation/compact_picture.h"

namespace zorella {

void WriteCompactFrame(const RunSettings& settings, const PixelField& field,
                       CompactLzwEncoder& encoder, ByteSink& sink) {
  WriteCompactFrameHead(settings.geometry.width, settings.geometry.height, settings.frame_delay,
                        sink);
  EncodeCompactFrame(field.pixels(), static_cast<std::size_t>(field.width()), encoder, sink);
}

bool WriteCompactPicture(const RunSettings& settings, PatternParameters& parameters,
                         const PictureOptions& options, ByteSink& sink,
                         const RowProgress& progress) {
  // The writer's head, trailer and rules for the frames (an animation's
  // wave index); the frames themselves are made here.
  PictureWriter writer(settings, parameters, sink);
  writer.BeginStream(options.brightness, options.contrast);
  FrameSynthesizer synthesizer;
  CompactLzwEncoder encoder;
  PixelField field;
  for (int frame = 1; frame <= settings.picture_count; ++frame) {
    synthesizer.Synthesize(parameters, settings.geometry, settings.picture_count, frame,
                           options.carpet, field);
    WriteCompactFrameHead(settings.geometry.width, settings.geometry.height, settings.frame_delay,
                          sink);
    encoder.BeginImageData(sink);
    for (int row = 0; row < field.height(); ++row) {
      encoder.EncodeRow(field.Row(row));
      if (progress && !progress(frame, row + 1)) return false;
    }
    encoder.EndImageData();
  }
  writer.Finish();
  return true;
}

}  // namespace zorella
