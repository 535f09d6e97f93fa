#include "gif/stream_writer.h"

#include <array>

#include "gif/comment.h"
#include "gif/gif_format.h"

namespace zorella {

void WritePalette(const ColourTable& colours, ByteSink& sink) { sink.Append(colours.bytes()); }

void WriteStreamHead(const RunSettings& settings, const ColourTable& colours, ByteSink& sink) {
  sink.Append(gif::kSignature);
  const std::uint8_t lo = settings.size_low;
  const std::uint8_t hi = settings.size_high;
  const std::array<std::uint8_t, 7> screen = {
      lo, hi, lo, hi, gif::kScreenPacked, gif::kBackgroundIndex, gif::kAspectRatio};
  sink.Append(screen);
  WritePalette(colours, sink);
  sink.Append(gif::kLoopExtension);
  WriteComment(sink);
}

void WriteFrameHead(const RunSettings& settings, ByteSink& sink) {
  const std::uint8_t lo = settings.size_low;
  const std::uint8_t hi = settings.size_high;
  const std::array<std::uint8_t, gif::kFrameHeadSize> head = {
      // Graphic control extension.
      gif::kExtensionIntroducer, gif::kGraphicControlLabel, gif::kGraphicControlSize,
      gif::kGraphicControlPacked, settings.frame_delay, 0x00, 0x00, gif::kBlockTerminator,
      // Image descriptor: left 0, top 0, width, height, no local table.
      gif::kImageSeparator, 0x00, 0x00, 0x00, 0x00, lo, hi, lo, hi, gif::kImagePacked,
      // Image data start.
      gif::kMinCodeSize, gif::kSubBlockSizeByte};
  sink.Append(head);
}

void WriteTrailer(ByteSink& sink) { sink.Append(gif::kTrailer); }

}  // namespace zorella
