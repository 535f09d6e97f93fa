#pragma once

#include "generation/palette.h"
#include "generation/run_checks.h"
#include "gif/byte_sink.h"

namespace zorella {

// The fixed parts of a picture stream. Each call appends its bytes to
// `sink` and nothing else; the calls of one picture are, in this order:
// WriteStreamHead; per frame WriteFrameHead, then the frame's image data
// (LzwEncoder); WriteTrailer.

// Appends the 128 entries of `colours`, 384 bytes.
void WritePalette(const ColourTable& colours, ByteSink& sink);

// Appends the head: signature, screen descriptor with the size bytes of
// `settings`, the colour table, the loop extension and the comment
// (416 + comment size bytes).
void WriteStreamHead(const RunSettings& settings, const ColourTable& colours, ByteSink& sink);

// Appends the 20 bytes of a frame head: graphic control extension with the
// frame delay of `settings`, image descriptor, minimum code size 7 and the
// size byte of the first data sub-block.
void WriteFrameHead(const RunSettings& settings, ByteSink& sink);

// Appends the trailer 0x3B.
void WriteTrailer(ByteSink& sink);

}  // namespace zorella
