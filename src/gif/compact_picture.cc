#include "gif/compact_picture.h"

#include "generation/palette.h"
#include "gif/gif_format.h"
#include "gif/stream_writer.h"

namespace zorella {

void WriteCompactFrameHead(const RunSettings& settings, ByteSink& sink) {
  MemorySink head;
  WriteFrameHead(settings, head);
  // Everything but the size byte of a 254-byte first sub-block.
  sink.Append(std::span<const std::uint8_t>(head.bytes()).first(gif::kFrameHeadSize - 1));
}

void WriteCompactFrame(const RunSettings& settings, const PixelField& field,
                       CompactLzwEncoder& encoder, ByteSink& sink) {
  WriteCompactFrameHead(settings, sink);
  EncodeCompactFrame(field.pixels(), static_cast<std::size_t>(field.size()), encoder, sink);
}

bool WriteCompactPicture(const RunSettings& settings, PatternParameters& parameters,
                         const PictureOptions& options, ByteSink& sink,
                         const RowProgress& progress) {
  WriteStreamHead(settings, ComputeColourTable(parameters, options.brightness, options.contrast),
                  sink);
  FrameSynthesizer synthesizer;
  CompactLzwEncoder encoder;
  PixelField field;
  for (int frame = 1; frame <= settings.picture_count; ++frame) {
    synthesizer.Synthesize(parameters, settings.picture_size, settings.picture_count, frame,
                           options.carpet, field);
    WriteCompactFrameHead(settings, sink);
    encoder.BeginImageData(sink);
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
