#pragma once

#include "generation/pattern_parameters.h"
#include "generation/picture_writer.h"
#include "generation/run_checks.h"
#include "generation/synthesis.h"
#include "gif/compact_encoder.h"
#include "shared/byte_sink.h"

namespace zorella {

// The compact form of a picture: the stream of WritePicture (the head with
// the colour table, loop and comment, the graphic control extension and
// image descriptor of every frame, the trailer, all from the stream writer)
// with every frame's image data from CompactLzwEncoder instead of
// LzwEncoder. The frames decode to the same pixels; only the image data
// differ, and the same settings give the same bytes.

// Appends one whole compact frame of `settings`: its head
// (WriteCompactFrameHead with the geometry and the frame delay) and the image
// data of `field`. Frames are independent, so workers may each write frames
// into buffers of their own with encoders of their own, and the buffers be
// appended in frame order between the head and the trailer of a
// PictureWriter (BeginStream, AppendFrame, Finish).
void WriteCompactFrame(const RunSettings& settings, const PixelField& field,
                       CompactLzwEncoder& encoder, ByteSink& sink);

// WritePicture in compact form, on the calling thread, with the same
// arguments and the same contract; `progress` is asked after each row has
// gone into the encoder, whose frame's bytes follow its last row.
bool WriteCompactPicture(const RunSettings& settings, PatternParameters& parameters,
                         const PictureOptions& options, ByteSink& sink,
                         const RowProgress& progress = {});

}  // namespace zorella
