#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "generation/pattern_parameters.h"

namespace zorella {

inline constexpr int kColourCount = 128;

// The 128-colour table of a picture: entries 0..127, each red, green, blue.
struct ColourTable {
  std::array<std::uint8_t, 3 * kColourCount> rgb{};  // entry i at 3i, 3i+1, 3i+2

  std::uint8_t red(int index) const { return rgb[3 * index]; }
  std::uint8_t green(int index) const { return rgb[3 * index + 1]; }
  std::uint8_t blue(int index) const { return rgb[3 * index + 2]; }
  std::span<const std::uint8_t, 3 * kColourCount> bytes() const { return rgb; }

  friend bool operator==(const ColourTable&, const ColourTable&) = default;
};

// Computes the colour table from the three palette exponents of
// `parameters`, the brightness L and the contrast K. For each entry i and
// channel (phase 0, 128/3, 2*128/3 for red, green, blue), in double
// precision and in this order of operations: q = 128 / 6.28; angle =
// 2^e * ((phase + i) / q) (red: 2^e * (i / q)); s = sin(angle);
// w = ((s * 127) / 100) * K; v = floor(w) + 128 + L, clamped to 0..255.
// Any brightness and contrast give a defined table (values far outside the
// sliders' ranges, shared/limits.h, simply clamp).
ColourTable ComputeColourTable(const PatternParameters& parameters, int brightness, int contrast);

}  // namespace zorella
