#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "generation/pattern_parameters.h"
#include "generation/picture_geometry.h"

namespace zorella {

// The colour indexes (0..127) of one frame, row-major, row 0 at the top.
// Rows and columns here count from 0: row r is picture row r + 1.
// Owned by the caller and reused from frame to frame: Resize keeps the
// storage, so a run allocates once.
class PixelField {
 public:
  PixelField() = default;
  explicit PixelField(int size) { Resize(size); }
  PixelField(int width, int height) { Resize(width, height); }

  // Makes the field width x height (size x size); the contents are
  // unspecified until the next synthesis. REQUIRES: 0 <= width, height.
  void Resize(int width, int height) {
    width_ = width;
    height_ = height;
    pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  }
  void Resize(int size) { Resize(size, size); }

  int width() const { return width_; }
  int height() const { return height_; }

  // The pixels of row `row` (0-based, below height()), left to right.
  std::span<const std::uint8_t> Row(int row) const {
    return std::span<const std::uint8_t>(pixels_).subspan(Offset(row), width_);
  }
  std::span<std::uint8_t> Row(int row) {
    return std::span<std::uint8_t>(pixels_).subspan(Offset(row), width_);
  }

  std::uint8_t at(int row, int column) const { return pixels_[Offset(row) + column]; }
  std::uint8_t& at(int row, int column) { return pixels_[Offset(row) + column]; }

  // All pixels, row after row.
  std::span<const std::uint8_t> pixels() const { return pixels_; }

 private:
  std::size_t Offset(int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(width_);
  }

  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
};

// Wave amplitude of a frame: AmplitudeBase + 5 for a still picture,
// |64 - current_frame| in an animation.
int FrameAmplitude(const PatternParameters& parameters, int picture_count, int current_frame);

// Fills frames. Keeps the waves of the last picture sides it saw, so that
// a run computes each distinct sine once: the column waves once per run, the
// row waves and carpet factors once per row. The bytes are exactly those of
// computing, for every pixel (i, j) counted from 1 (row i of H, column j of
// W) with k the wave index, in double precision left to right:
//   factor1 = sin(i / H * 6.28 * (CarpetIndexX + 1) + 1.57) (1.0 without
//   carpet), factor2 the same with CarpetIndexY, u = sin(i / H * 6.28 *
//   (k + 1) + 1.57), v = sin(j / W * 6.28 * (k + 1) + 1.57),
//   a = floor(amplitude * u * factor1 + 64), b = floor(amplitude * v *
//   factor2 + 64), pixel = a AND b.
// The row terms run over the height and the column wave over the width; a
// square picture of side S has W = H = S.
// Not thread-safe; use one per thread.
class FrameSynthesizer {
 public:
  // Fills `field` (resized to the geometry) with frame `current_frame`
  // (1..picture_count) of a run of `picture_count` frames, with the wave
  // index of `parameters` as it stands (an animation's is 0: see
  // ApplyAnimationRule). `carpet` is the Persian-carpet box as it stands for
  // this frame.
  // REQUIRES: 10 <= width, height <= 8192 (any sides >= 1 work),
  // 1 <= current_frame <= picture_count <= 100, parameters within range.
  void Synthesize(const PatternParameters& parameters, PictureGeometry geometry, int picture_count,
                  int current_frame, bool carpet, PixelField& field);

  // The square of side `picture_size`.
  void Synthesize(const PatternParameters& parameters, int picture_size, int picture_count,
                  int current_frame, bool carpet, PixelField& field) {
    Synthesize(parameters, PictureGeometry::Square(picture_size), picture_count, current_frame,
               carpet, field);
  }

 private:
  // One side's waves: wave[m][i - 1] = sin(i / N * 6.28 * m + 1.57) for
  // m = 1..3, i = 1..N.
  struct Waves {
    int length = 0;
    std::vector<double> wave[4];
  };
  static void Prepare(Waves& waves, int length);

  Waves rows_;                         // over the height: the row wave and the carpet factors
  Waves columns_;                      // over the width: the column wave
  std::vector<double> column_;         // amplitude * v per column
  std::vector<std::uint8_t> indexes_;  // floor(amplitude * v + 64) per column
};

}  // namespace zorella
