#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/random_source.h"

namespace zorella {

// The numbers that fix a pattern. All 0 until the first draw.
struct PatternParameters {
  std::uint8_t RedExponent = 0;    // 0..3, palette wave of red: 2^e waves
  std::uint8_t GreenExponent = 0;  // 0..3
  std::uint8_t BlueExponent = 0;   // 0..3
  std::uint8_t AmplitudeBase = 0;  // 0..58, a still picture's amplitude - 5
  std::uint8_t WaveIndex = 0;      // 0..SymmetryChoices-1, wave frequency - 1
  std::uint8_t CarpetIndexX = 0;   // 0..2, first carpet factor frequency - 1
  std::uint8_t CarpetIndexY = 0;   // 0..2, second carpet factor frequency - 1

  friend bool operator==(const PatternParameters&, const PatternParameters&) = default;
};

// Largest value of each field, in field order.
inline constexpr std::uint8_t kMaxExponent = 3;
inline constexpr std::uint8_t kMaxAmplitudeBase = 58;
inline constexpr std::uint8_t kMaxWaveIndex = 2;
inline constexpr std::uint8_t kMaxCarpetIndex = 2;

// SymmetryChoices for the carpet box: 2 when clear, 3 when ticked.
inline constexpr std::uint8_t SymmetryChoicesFor(bool carpet) { return carpet ? 3 : 2; }

// Reseeds `random` once, then replaces every field of `parameters` with
// floor(k * r) for a fresh r per field, drawn in this order: red, green and
// blue exponent (k = 4), amplitude base (k = 59), wave index
// (k = symmetry_choices), carpet index X and Y (k = 3).
// REQUIRES: symmetry_choices is 2 or 3; random.Next() returns values in [0, 1)
// (a value outside is clamped into the field's range).
void NewPatternParameters(PatternParameters& parameters, std::uint8_t symmetry_choices,
                          RandomSource& random);

// The pattern code "R,G,B,A,W,X,Y": the seven fields in decimal, in field
// order, separated by commas, e.g. "3,1,2,58,0,1,2".
std::string FormatPatternCode(const PatternParameters& parameters);

// Reads a pattern code as written by FormatPatternCode: exactly seven
// unsigned decimal numbers separated by single commas, nothing else (no
// blanks, no signs), each within its field's range (the wave index up to
// kMaxWaveIndex). Returns nullopt for anything else.
std::optional<PatternParameters> ParsePatternCode(std::string_view code);

}  // namespace zorella
