#pragma once

#include "generation/run_checks.h"
#include "generation/synthesis.h"
#include "gif/byte_sink.h"
#include "gif/compact_encoder.h"
#include "gif/picture_writer.h"

namespace zorella {

// The compact form of a picture: the same stream as WritePicture (head,
// colour table, loop, comment, the graphic control extension and image
// descriptor of every frame, trailer, all from stream_writer.h) with every
// frame's image data from CompactLzwEncoder instead of LzwEncoder. The
// frames decode to the same pixels; only the image data differ.

// Appends the 19 bytes of a compact frame head: WriteFrameHead's bytes up to
// and including the minimum code size 7 (the encoder writes every sub-block
// size byte itself).
void WriteCompactFrameHead(const RunSettings& settings, ByteSink& sink);

// Appends one whole frame: its compact head and the image data of `field`.
// Frames are independent, so workers may each write frames into buffers of
// their own with encoders of their own and the buffers be appended in frame
// order.
void WriteCompactFrame(const RunSettings& settings, const PixelField& field,
                       CompactLzwEncoder& encoder, ByteSink& sink);

// WritePicture in compact form, on the calling thread, with the same
// arguments and the same contract. `progress` is asked after each row is
// synthesised into the encoder's frame; the frame's bytes follow its last
// row.
bool WriteCompactPicture(const RunSettings& settings, PatternParameters& parameters,
                         const PictureOptions& options, ByteSink& sink,
                         const RowProgress& progress = {});

}  // namespace zorella
