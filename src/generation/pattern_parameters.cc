#include "generation/pattern_parameters.h"

#include <charconv>
#include <cmath>

namespace zorella {
namespace {

// floor(k * r) for r in [0, 1), kept within 0..k-1 whatever r is.
std::uint8_t Draw(RandomSource& random, int k) {
  const double value = std::floor(k * random.Next());
  if (!(value >= 0)) return 0;
  if (value > k - 1) return static_cast<std::uint8_t>(k - 1);
  return static_cast<std::uint8_t>(value);
}

}  // namespace

void NewPatternParameters(PatternParameters& parameters, std::uint8_t symmetry_choices,
                          RandomSource& random) {
  random.Reseed();
  parameters.RedExponent = Draw(random, 4);
  parameters.GreenExponent = Draw(random, 4);
  parameters.BlueExponent = Draw(random, 4);
  parameters.AmplitudeBase = Draw(random, 59);
  parameters.WaveIndex = Draw(random, symmetry_choices < 1 ? 1 : symmetry_choices);
  parameters.CarpetIndexX = Draw(random, 3);
  parameters.CarpetIndexY = Draw(random, 3);
}

std::string FormatPatternCode(const PatternParameters& p) {
  std::string code;
  for (int value : {p.RedExponent, p.GreenExponent, p.BlueExponent, p.AmplitudeBase, p.WaveIndex,
                    p.CarpetIndexX, p.CarpetIndexY}) {
    if (!code.empty()) code += ',';
    code += std::to_string(value);
  }
  return code;
}

std::optional<PatternParameters> ParsePatternCode(std::string_view code) {
  static constexpr int kLimits[7] = {kMaxExponent,      kMaxExponent,  kMaxExponent,
                                     kMaxAmplitudeBase, kMaxWaveIndex, kMaxCarpetIndex,
                                     kMaxCarpetIndex};
  std::uint8_t values[7];
  const char* cursor = code.data();
  const char* const end = code.data() + code.size();
  for (int field = 0; field < 7; ++field) {
    if (field > 0) {
      if (cursor == end || *cursor != ',') return std::nullopt;
      ++cursor;
    }
    if (cursor == end || *cursor < '0' || *cursor > '9') return std::nullopt;
    unsigned value = 0;
    const auto [next, error] = std::from_chars(cursor, end, value);
    if (error != std::errc() || value > static_cast<unsigned>(kLimits[field])) return std::nullopt;
    values[field] = static_cast<std::uint8_t>(value);
    cursor = next;
  }
  if (cursor != end) return std::nullopt;
  return PatternParameters{values[0], values[1], values[2], values[3],
                           values[4], values[5], values[6]};
}

}  // namespace zorella
