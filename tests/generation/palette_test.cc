#include "generation/palette.h"

#include <gtest/gtest.h>

#include <array>

#include "support/case_names.h"

namespace zorella {
namespace {

using Rgb = std::array<int, 3>;

Rgb Entry(const ColourTable& t, int i) { return {t.red(i), t.green(i), t.blue(i)}; }

struct PaletteCase {
  const char* label;
  PatternParameters parameters;
  int brightness;
  int contrast;
  int index;
  Rgb expected;
};

class PaletteTest : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(PaletteTest, Entry) {
  const PaletteCase& c = GetParam();
  const ColourTable table = ComputeColourTable(c.parameters, c.brightness, c.contrast);
  EXPECT_EQ(Entry(table, c.index), c.expected) << "entry " << c.index;
}

constexpr PatternParameters kZero{};
constexpr PatternParameters kMixed{3, 1, 2, 0, 0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, PaletteTest,
    ::testing::Values(PaletteCase{"plain entry 0", kZero, 0, 100, 0, {128, 238, 18}},
                      PaletteCase{"plain entry 1", kZero, 0, 100, 1, {134, 234, 15}},
                      PaletteCase{"plain entry 2", kZero, 0, 100, 2, {140, 231, 12}},
                      PaletteCase{"plain entry 32", kZero, 0, 100, 32, {254, 64, 64}},
                      PaletteCase{"plain entry 64", kZero, 0, 100, 64, {128, 17, 237}},
                      PaletteCase{"plain entry 96", kZero, 0, 100, 96, {1, 191, 191}},
                      PaletteCase{"plain entry 127", kZero, 0, 100, 127, {121, 241, 21}},
                      PaletteCase{"brightest entry 0", kZero, 100, 100, 0, {228, 255, 118}},
                      PaletteCase{"brightest entry 32", kZero, 100, 100, 32, {255, 164, 164}},
                      PaletteCase{"darkest entry 0", kZero, -100, 100, 0, {28, 138, 0}},
                      PaletteCase{"darkest entry 32", kZero, -100, 100, 32, {154, 0, 0}},
                      PaletteCase{"mixed entry 0", kMixed, 0, 100, 0, {128, 18, 18}},
                      PaletteCase{"mixed entry 1", kMixed, 0, 100, 1, {176, 12, 8}},
                      PaletteCase{"mixed entry 127", kMixed, 0, 100, 127, {76, 25, 34}}),
    test_support::LabelName<PaletteCase>);

TEST(PaletteRangeTest, LowContrastStaysNearTheMiddle) {
  for (int e = 0; e < 64; ++e) {
    const PatternParameters p{static_cast<std::uint8_t>(e & 3),
                              static_cast<std::uint8_t>((e >> 2) & 3),
                              static_cast<std::uint8_t>(e >> 4),
                              0,
                              0,
                              0,
                              0};
    const ColourTable table = ComputeColourTable(p, 0, 9);
    for (std::uint8_t v : table.rgb) {
      EXPECT_GE(v, 116);
      EXPECT_LE(v, 139);
    }
    // Red at index 0 is exactly 128 + brightness, clamped.
    EXPECT_EQ(ComputeColourTable(p, 37, 100).red(0), 165);
    EXPECT_EQ(ComputeColourTable(p, 200, 100).red(0), 255);
    EXPECT_EQ(ComputeColourTable(p, -200, 100).red(0), 0);
  }
}

TEST(PaletteRangeTest, ExtremeSlidersClamp) {
  const ColourTable bright = ComputeColourTable(kMixed, 32767, 0);
  const ColourTable dark = ComputeColourTable(kMixed, -32768, 0);
  for (int i = 0; i < kColourCount; ++i) {
    EXPECT_EQ(Entry(bright, i), (Rgb{255, 255, 255}));
    EXPECT_EQ(Entry(dark, i), (Rgb{0, 0, 0}));
  }
  // Far beyond what a 16-bit value holds: still clamped, nothing wraps.
  const ColourTable steep = ComputeColourTable(kZero, 0, 1000000);
  EXPECT_EQ(steep.red(32), 255);
  EXPECT_EQ(steep.red(96), 0);
  EXPECT_EQ(steep.red(0), 128);
}

}  // namespace
}  // namespace zorella
