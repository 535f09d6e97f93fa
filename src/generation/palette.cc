#include "generation/palette.h"

#include <algorithm>
#include <cmath>

namespace zorella {
namespace {

// One channel value, operation by operation.
std::uint8_t Channel(int index, double phase, bool has_phase, int exponent, int brightness,
                     int contrast) {
  const double q = 128.0 / 6.28;
  const double scale = static_cast<double>(1 << exponent);
  const double angle = has_phase ? scale * ((phase + index) / q) : scale * (index / q);
  const double s = std::sin(angle);
  const double w = ((s * 127.0) / 100.0) * contrast;
  // Kept in double before the clamp so that any slider values stay defined.
  const double v = std::floor(w) + 128.0 + brightness;
  if (v > 255) return 255;
  if (v < 0) return 0;
  return static_cast<std::uint8_t>(v);
}

}  // namespace

ColourTable ComputeColourTable(const PatternParameters& parameters, int brightness, int contrast) {
  const double p = 128.0 / 3.0;
  const int red = std::min<int>(parameters.RedExponent, kMaxExponent);
  const int green = std::min<int>(parameters.GreenExponent, kMaxExponent);
  const int blue = std::min<int>(parameters.BlueExponent, kMaxExponent);
  ColourTable table;
  for (int i = 0; i < kColourCount; ++i) {
    table.rgb[3 * i] = Channel(i, 0.0, false, red, brightness, contrast);
    table.rgb[3 * i + 1] = Channel(i, p, true, green, brightness, contrast);
    table.rgb[3 * i + 2] = Channel(i, p + p, true, blue, brightness, contrast);
  }
  return table;
}

}  // namespace zorella
