#pragma once

// Frames as a picture holds them, made apart from any picture: for tests
// that compare a written file with its frames, or feed an encoder.

#include "generation/picture_writer.h"
#include "generation/synthesis.h"
#include "gif/lzw_encoder.h"
#include "shared/byte_sink.h"

namespace zorella::test_support {

// Frame `current_frame` of a picture of `picture_count` frames drawn from
// `parameters` as the picture writer draws it (an animation with wave index
// 0, ApplyAnimationRule), with a fresh synthesizer.
inline void SynthesizeFrame(PatternParameters parameters, PictureGeometry geometry,
                            int picture_count, int current_frame, bool carpet, PixelField& field) {
  ApplyAnimationRule(parameters, picture_count);
  FrameSynthesizer().Synthesize(parameters, geometry, picture_count, current_frame, carpet, field);
}

inline void SynthesizeFrame(const PatternParameters& parameters, int picture_size,
                            int picture_count, int current_frame, bool carpet, PixelField& field) {
  SynthesizeFrame(parameters, PictureGeometry::Square(picture_size), picture_count, current_frame,
                  carpet, field);
}

// The default image data of `field` (BeginImageData, every row top to
// bottom, EndImageData) with `encoder`: the frame without its head.
inline void EncodeFrame(const PixelField& field, LzwEncoder& encoder, ByteSink& sink) {
  encoder.BeginImageData(sink);
  for (int row = 0; row < field.height(); ++row) encoder.EncodeRow(field.Row(row));
  encoder.EndImageData();
}

}  // namespace zorella::test_support
