#pragma once

#include <cstdint>
#include <span>

#include "gif/gif_format.h"
#include "shared/byte_sink.h"

namespace zorella {

// The fixed parts of a picture stream. Each call appends its bytes to
// `sink` and nothing else; the calls of one picture are, in this order:
// WriteStreamHead; per frame WriteFrameHead, then the frame's image data
// (LzwEncoder or CompactLzwEncoder); WriteTrailer. The writer knows nothing of how the colours or
// the pixels were made: it takes the colour table as its 384 bytes.

// The 128 entries of a global colour table: red, green, blue per entry.
using ColourTableBytes = std::span<const std::uint8_t, gif::kColourTableSize>;

// Appends the 128 entries of `colours`, 384 bytes.
void WritePalette(ColourTableBytes colours, ByteSink& sink);

// Appends the head: signature, screen descriptor of `width` x `height`
// pixels, the colour table, the loop extension and the comment
// (416 + comment size bytes). REQUIRES: 0 <= width, height <= 65535.
void WriteStreamHead(int width, int height, ColourTableBytes colours, ByteSink& sink);

// Who writes the size byte of a frame's first data sub-block.
enum class FirstSubBlock {
  kInHead,  // the frame head: the sub-blocks of exactly 254 bytes (LzwEncoder)
  kInData,  // the image data, whose sub-blocks have sizes of their own (CompactLzwEncoder)
};

// Appends a frame head: graphic control extension with `frame_delay`
// (1/100 s), image descriptor of a full `width` x `height` frame, minimum
// code size 7 and, with kInHead, the size byte 254 of the first data
// sub-block (kFrameHeadSize bytes; one fewer with kInData).
void WriteFrameHead(int width, int height, std::uint8_t frame_delay, ByteSink& sink,
                    FirstSubBlock first = FirstSubBlock::kInHead);

// Appends the trailer 0x3B.
void WriteTrailer(ByteSink& sink);

}  // namespace zorella
