#include "generation/synthesis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/reference_synthesis.h"

namespace zorella {
namespace {

std::vector<int> RowOf(const PixelField& field, int row) {
  const auto pixels = field.Row(row);
  return std::vector<int>(pixels.begin(), pixels.end());
}

PixelField Synthesized(const PatternParameters& parameters, PictureGeometry geometry, int count,
                       int frame, bool carpet) {
  PixelField field;
  FrameSynthesizer().Synthesize(parameters, geometry, count, frame, carpet, field);
  return field;
}

PixelField Synthesized(const PatternParameters& parameters, int size, int count, int frame,
                       bool carpet) {
  return Synthesized(parameters, PictureGeometry::Square(size), count, frame, carpet);
}

TEST(SynthesisTest, StillPictureWorkedExample) {
  PatternParameters p;
  p.AmplitudeBase = 58;  // amplitude 63
  const PixelField field = Synthesized(p, 10, 1, 1, false);
  ASSERT_EQ(field.width(), 10);
  ASSERT_EQ(field.height(), 10);
  EXPECT_EQ(RowOf(field, 0), (std::vector<int>{115, 83, 32, 1, 1, 0, 32, 83, 114, 114}));
  EXPECT_EQ(RowOf(field, 9), (std::vector<int>{114, 82, 44, 12, 0, 12, 44, 82, 114, 126}));
}

TEST(SynthesisTest, CarpetAnimationWorkedExample) {
  PatternParameters p;
  p.WaveIndex = 0;  // an animation's (the picture writer's rule)
  p.CarpetIndexX = 1;
  p.CarpetIndexY = 2;
  const PixelField field = Synthesized(p, 10, 100, 44, true);  // amplitude 20
  EXPECT_EQ(RowOf(field, 0), (std::vector<int>{1, 4, 65, 68, 68, 68, 65, 4, 1, 1}));
  EXPECT_EQ(RowOf(field, 4), (std::vector<int>{44, 40, 4, 0, 0, 0, 4, 40, 44, 44}));
}

TEST(SynthesisTest, FrameSixtyFourIsFlat) {
  for (bool carpet : {false, true}) {
    const PatternParameters p{1, 2, 3, 40, 1, 2, 1};
    const PixelField field = Synthesized(p, 37, 64, 64, carpet);
    for (std::uint8_t v : field.pixels()) ASSERT_EQ(v, 64);
  }
}

TEST(SynthesisTest, AmplitudeOfEachFrame) {
  const PatternParameters p{0, 0, 0, 58, 0, 0, 0};
  EXPECT_EQ(FrameAmplitude(p, 1, 1), 63);
  EXPECT_EQ(FrameAmplitude(PatternParameters{}, 1, 1), 5);
  EXPECT_EQ(FrameAmplitude(p, 2, 1), 63);
  EXPECT_EQ(FrameAmplitude(p, 100, 2), 62);
  EXPECT_EQ(FrameAmplitude(p, 100, 64), 0);
  EXPECT_EQ(FrameAmplitude(p, 100, 100), 36);
}

// The fast synthesizer against the pixel-by-pixel definition, over many
// parameter sets, sizes and frames, one synthesizer reused throughout (as a
// run reuses it) with the size changing in between.
TEST(SynthesisTest, MatchesThePixelByPixelDefinition) {
  FrameSynthesizer synthesizer;
  PixelField field;
  int checked = 0;
  const int sizes[] = {10, 11, 17, 64, 99, 127, 128, 129, 255, 256, 333, 500, 777, 1000};
  for (int size : sizes) {
    for (int set = 0; set < 12; ++set) {
      const PatternParameters drawn{static_cast<std::uint8_t>(set % 4),
                                    static_cast<std::uint8_t>((set / 2) % 4),
                                    static_cast<std::uint8_t>((set * 3) % 4),
                                    static_cast<std::uint8_t>((set * 17 + size) % 59),
                                    static_cast<std::uint8_t>(set % 3),
                                    static_cast<std::uint8_t>((set / 3) % 3),
                                    static_cast<std::uint8_t>((set / 4 + size) % 3)};
      const bool carpet = set % 2 == 1;
      // Large sizes on a few sets only, to keep the test quick.
      if (size >= 500 && set % 4 != 1 && set % 4 != 2) continue;
      const int count = set < 6 ? 1 : 100;
      const int frame = count == 1 ? 1 : 1 + (set * 29 + size) % 100;
      synthesizer.Synthesize(drawn, size, count, frame, carpet, field);
      const std::vector<std::uint8_t> expected =
          test_support::ReferenceFrame(drawn, size, count, frame, carpet);
      ASSERT_EQ(field.width(), size);
      ASSERT_EQ(field.height(), size);
      const auto pixels = field.pixels();
      ASSERT_TRUE(std::equal(pixels.begin(), pixels.end(), expected.begin(), expected.end()))
          << "size " << size << " set " << set;
      for (std::uint8_t v : pixels) ASSERT_LE(v, 127);
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
}

// Pictures that are not square: the row wave and the carpet factors run
// over the height, the column wave over the width. One synthesizer serves
// the whole table, so the sides change between frames (and swap: a wave
// kept for the wrong side would show).
struct GeometryCase {
  std::string label;
  PictureGeometry geometry;
  int count;
  int frame;
  bool carpet;
  PatternParameters parameters;
};

TEST(SynthesisTest, WideAndTallMatchThePixelByPixelDefinition) {
  const GeometryCase cases[] = {
      {"wide_10_rows_still", {1000, 10}, 1, 1, false, {1, 2, 3, 58, 2, 0, 0}},
      {"tall_10_columns_still", {10, 1000}, 1, 1, false, {1, 2, 3, 58, 2, 0, 0}},
      {"wide_10_rows_carpet", {1000, 10}, 1, 1, true, {0, 1, 2, 40, 1, 2, 1}},
      {"tall_10_columns_carpet", {10, 1000}, 1, 1, true, {0, 1, 2, 40, 1, 2, 1}},
      {"screen_still", {1920, 1080}, 1, 1, false, {3, 0, 1, 33, 1, 1, 2}},
      {"screen_carpet_still", {1920, 1080}, 1, 1, true, {3, 0, 1, 33, 2, 1, 2}},
      {"screen_animated", {1920, 1080}, 100, 7, false, {2, 2, 2, 10, 2, 0, 1}},
      {"screen_carpet_animated", {1920, 1080}, 100, 90, true, {2, 2, 2, 10, 2, 2, 0}},
      {"portrait_carpet_animated", {1080, 1920}, 5, 2, true, {1, 1, 1, 1, 1, 1, 1}},
      {"wide_animated", {1000, 10}, 3, 3, true, {0, 0, 0, 0, 0, 0, 2}},
      {"square_between", {333, 333}, 1, 1, true, {1, 3, 2, 21, 2, 2, 2}},
      {"largest_row", {8192, 10}, 1, 1, true, {1, 3, 2, 58, 2, 1, 2}},
      {"largest_column", {10, 8192}, 1, 1, true, {1, 3, 2, 58, 2, 1, 2}},
  };
  FrameSynthesizer synthesizer;
  PixelField field;
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.label);
    synthesizer.Synthesize(c.parameters, c.geometry, c.count, c.frame, c.carpet, field);
    const std::vector<std::uint8_t> expected = test_support::ReferenceFrame(
        c.parameters, c.geometry.width, c.geometry.height, c.count, c.frame, c.carpet);
    ASSERT_EQ(field.width(), c.geometry.width);
    ASSERT_EQ(field.height(), c.geometry.height);
    const auto pixels = field.pixels();
    ASSERT_TRUE(std::equal(pixels.begin(), pixels.end(), expected.begin(), expected.end()));
    ASSERT_EQ(field.Row(c.geometry.height - 1).size(), static_cast<std::size_t>(c.geometry.width));
  }
}

// A square geometry is the square of that side, pixel for pixel.
TEST(SynthesisTest, ASquareGeometryIsTheSquare) {
  for (int size : {10, 200, 1000}) {
    for (bool carpet : {false, true}) {
      const PatternParameters parameters{1, 2, 3, 44, 2, 1, 2};
      const PixelField square = Synthesized(parameters, size, 1, 1, carpet);
      const PixelField geometry =
          Synthesized(parameters, PictureGeometry{size, size}, 1, 1, carpet);
      const auto a = square.pixels();
      const auto b = geometry.pixels();
      EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << size;
    }
  }
}

}  // namespace
}  // namespace zorella
