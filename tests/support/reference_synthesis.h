#pragma once

// The pattern computed pixel by pixel, straight from its definition, to
// check the fast synthesizer against.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "generation/pattern_parameters.h"

namespace zorella::test_support {

// Rows top to bottom, row-major: `height` rows of `width` pixels. The row
// wave and the carpet factors run over the height H, the column wave over
// the width W. The wave index is that of `parameters` (an animation's is 0:
// ApplyAnimationRule).
inline std::vector<std::uint8_t> ReferenceFrame(const PatternParameters& parameters, int width,
                                                int height, int picture_count, int current_frame,
                                                bool carpet) {
  const int amplitude =
      picture_count == 1 ? parameters.AmplitudeBase + 5 : std::abs(64 - current_frame);
  const double w = width;
  const double h = height;
  const int k = parameters.WaveIndex;
  std::vector<std::uint8_t> field(static_cast<std::size_t>(width) * height);
  for (int i = 1; i <= height; ++i) {
    for (int j = 1; j <= width; ++j) {
      double first = 1.0;
      double second = 1.0;
      if (carpet) {
        first = std::sin(i / h * 6.28 * (parameters.CarpetIndexX + 1) + 1.57);
        second = std::sin(i / h * 6.28 * (parameters.CarpetIndexY + 1) + 1.57);
      }
      const double u = std::sin(i / h * 6.28 * (k + 1) + 1.57);
      const double v = std::sin(j / w * 6.28 * (k + 1) + 1.57);
      const int a = static_cast<int>(std::floor(amplitude * u * first + 64));
      const int b = static_cast<int>(std::floor(amplitude * v * second + 64));
      field[static_cast<std::size_t>(i - 1) * width + (j - 1)] = static_cast<std::uint8_t>(a & b);
    }
  }
  return field;
}

// The square of side S = size.
inline std::vector<std::uint8_t> ReferenceFrame(const PatternParameters& parameters, int size,
                                                int picture_count, int current_frame, bool carpet) {
  return ReferenceFrame(parameters, size, size, picture_count, current_frame, carpet);
}

}  // namespace zorella::test_support
