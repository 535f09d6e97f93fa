#include "gif/stream_writer.h"

#include <array>

#include "gif/comment.h"

namespace zorella {
namespace {

// A number of two bytes as the stream stores it: low byte first.
struct LittleEndian16 {
  std::uint8_t low;
  std::uint8_t high;
};

LittleEndian16 ToLittleEndian(int value) {
  return {static_cast<std::uint8_t>(value % 256), static_cast<std::uint8_t>(value / 256)};
}

}  // namespace

void WritePalette(ColourTableBytes colours, ByteSink& sink) { sink.Append(colours); }

void WriteStreamHead(int width, int height, ColourTableBytes colours, ByteSink& sink) {
  sink.Append(gif::kSignature);
  const LittleEndian16 w = ToLittleEndian(width);
  const LittleEndian16 h = ToLittleEndian(height);
  const std::array<std::uint8_t, 7> screen = {
      w.low, w.high, h.low, h.high, gif::kScreenPacked, gif::kBackgroundIndex, gif::kAspectRatio};
  sink.Append(screen);
  WritePalette(colours, sink);
  sink.Append(gif::kLoopExtension);
  WriteComment(sink);
}

void WriteFrameHead(int width, int height, std::uint8_t frame_delay, ByteSink& sink,
                    FirstSubBlock first) {
  const LittleEndian16 w = ToLittleEndian(width);
  const LittleEndian16 h = ToLittleEndian(height);
  const std::array<std::uint8_t, gif::kFrameHeadSize> head = {
      // Graphic control extension.
      gif::kExtensionIntroducer, gif::kGraphicControlLabel, gif::kGraphicControlSize,
      gif::kGraphicControlPacked, frame_delay, 0x00, 0x00, gif::kBlockTerminator,
      // Image descriptor: left 0, top 0, width, height, no local table.
      gif::kImageSeparator, 0x00, 0x00, 0x00, 0x00, w.low, w.high, h.low, h.high, gif::kImagePacked,
      // Image data start.
      gif::kMinCodeSize, gif::kSubBlockSizeByte};
  sink.Append(first == FirstSubBlock::kInHead
                  ? std::span<const std::uint8_t>(head)
                  : std::span<const std::uint8_t>(head).first(gif::kFrameHeadSize - 1));
}

void WriteTrailer(ByteSink& sink) { sink.Append(gif::kTrailer); }

}  // namespace zorella
