#include "gif/compact_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "generation/synthesis.h"
#include "gif/compact_clear_points.h"
#include "gif/compact_parse.h"
#include "support/compact_trials.h"
#include "support/gif_compact.h"
#include "support/gif_stream.h"
#include "support/picture_frames.h"

namespace zorella {
namespace {

using test_support::Bytes;

struct Frame {
  int width = 0;
  int height = 0;
  Bytes pixels;
};

Frame Synthesized(int size, int count, int frame, bool carpet, PatternParameters parameters) {
  PixelField field;
  test_support::SynthesizeFrame(parameters, size, count, frame, carpet, field);
  return {size, size, Bytes(field.pixels().begin(), field.pixels().end())};
}

// Pixels from a small fixed generator, values below `values`.
Frame Noise(int width, int height, int values, std::uint32_t seed) {
  Frame f{width, height, Bytes(static_cast<std::size_t>(width) * height)};
  for (auto& p : f.pixels) {
    seed = seed * 1664525u + 1013904223u;
    p = static_cast<std::uint8_t>((seed >> 24) % values);
  }
  return f;
}

// Noise whose values change every 20 rows (four values of their own per
// band): what the table learnt in one band is of no use in the next, so
// clearing pays again and again.
Frame BandedNoise(int width, int height, std::uint32_t seed) {
  Frame f = Noise(width, height, 4, seed);
  for (std::size_t i = 0; i < f.pixels.size(); ++i) {
    f.pixels[i] = static_cast<std::uint8_t>((i / width / 20 % 32) * 4 + f.pixels[i]);
  }
  return f;
}

Frame Filled(int width, int height, const std::function<int(int, int)>& value) {
  Frame f{width, height, Bytes(static_cast<std::size_t>(width) * height)};
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) f.pixels[static_cast<std::size_t>(r) * width + c] = value(r, c);
  }
  return f;
}

Bytes Encode(const Frame& frame, CompactLzwEncoder& encoder) {
  MemorySink sink;
  encoder.EncodeFrame(frame.pixels, frame.width, sink);
  return sink.bytes();
}

struct FrameCase {
  std::string name;
  std::function<Frame()> make;
};

const PatternParameters kPlain{1, 2, 3, 30, 1, 0, 0};
const PatternParameters kCarpet{2, 0, 1, 45, 0, 1, 2};

std::vector<FrameCase> FrameCases() {
  return {
      {"plain_10_still", [] { return Synthesized(10, 1, 1, false, kPlain); }},
      {"plain_11_still",
       [] {
         return Synthesized(11, 1, 1, false, {5, 1, 2, 58, 2, 0, 0});
       }},
      {"carpet_10_frame44",
       [] {
         return Synthesized(10, 100, 44, true, {0, 0, 0, 10, 0, 1, 2});
       }},
      {"plain_100_frame1", [] { return Synthesized(100, 100, 1, false, kPlain); }},
      {"carpet_257_frame30", [] { return Synthesized(257, 50, 30, true, kCarpet); }},
      {"plain_500_still",
       [] {
         return Synthesized(500, 1, 1, false, {3, 3, 3, 58, 2, 0, 0});
       }},
      {"plain_1000_frame1", [] { return Synthesized(1000, 100, 1, false, kPlain); }},
      {"plain_1000_frame64_constant", [] { return Synthesized(1000, 100, 64, false, kPlain); }},
      {"plain_1000_frame100", [] { return Synthesized(1000, 100, 100, false, kPlain); }},
      {"carpet_1000_frame1", [] { return Synthesized(1000, 100, 1, true, kCarpet); }},
      {"carpet_1000_frame50", [] { return Synthesized(1000, 100, 50, true, kCarpet); }},
      {"carpet_999_still",
       [] {
         return Synthesized(999, 1, 1, true, {7, 1, 4, 40, 2, 2, 1});
       }},
      {"noise_128_values_300", [] { return Noise(300, 300, 128, 1); }},
      {"noise_128_values_1000", [] { return Noise(1000, 1000, 128, 2); }},
      {"noise_4_values_1000", [] { return Noise(1000, 1000, 4, 3); }},
      {"banded_noise_1000", [] { return BandedNoise(1000, 1000, 5); }},
      {"noise_2_values_narrow", [] { return Noise(7, 20000, 2, 4); }},
      {"constant_127_1000", [] { return Filled(1000, 1000, [](int, int) { return 127; }); }},
      {"constant_0_one_pixel", [] { return Filled(1, 1, [](int, int) { return 0; }); }},
      {"two_pixels", [] { return Filled(2, 1, [](int, int c) { return c == 0 ? 5 : 127; }); }},
      {"one_row_5000", [] { return Filled(5000, 1, [](int, int c) { return (c / 3) % 128; }); }},
      {"one_column_3000", [] { return Filled(1, 3000, [](int r, int) { return (r * r) % 128; }); }},
      {"products_400", [] { return Filled(400, 400, [](int r, int c) { return (r * c) % 128; }); }},
      {"repeating_rows_1000",
       [] { return Filled(1000, 600, [](int r, int c) { return ((r / 7) * 31 + c / 5) % 128; }); }},
  };
}

struct Setting {
  std::string name;
  CompactOptions options;
  bool on_large_noise;  // slow settings skip the largest noise frame
};

std::vector<Setting> Settings() {
  CompactOptions greedy;
  greedy.lookahead = 0;
  greedy.clear_candidates = 0;
  CompactOptions lookahead_only;
  lookahead_only.clear_candidates = 0;
  // Clear points tried around the full table: a few, with greedy trials
  // side by side, and many.
  CompactOptions clear_points;
  clear_points.clear_candidates = 4;
  clear_points.lookahead_gain = 3;
  CompactOptions wide_clear_points;
  wide_clear_points.clear_candidates = 16;
  wide_clear_points.clear_stride = 4;
  wide_clear_points.clear_horizon = 10000;
  CompactOptions greedy_clear_points = clear_points;
  greedy_clear_points.lookahead = 0;
  // Clear points priced with the lookahead parse itself.
  CompactOptions thorough;
  thorough.clear_candidates = 16;
  thorough.clear_stride = 1;
  thorough.lookahead = 8;
  thorough.lookahead_gain = 0;
  thorough = test_support::WithLookaheadTrials(thorough);
  return {{"default", CompactOptions{}, true},
          {"greedy", greedy, true},
          {"lookahead_only", lookahead_only, true},
          {"clear_points", clear_points, true},
          {"wide_clear_points", wide_clear_points, true},
          {"greedy_clear_points", greedy_clear_points, false},
          {"thorough", thorough, false}};
}

struct CompactCase {
  FrameCase frame;
  Setting setting;
};

std::vector<CompactCase> AllCases() {
  std::vector<CompactCase> cases;
  for (const Setting& s : Settings()) {
    for (const FrameCase& f : FrameCases()) {
      if (!s.on_large_noise && f.name == "noise_128_values_1000") continue;
      cases.push_back({f, s});
    }
  }
  return cases;
}

// gtest shows a case by its name, not by its bytes.
void PrintTo(const CompactCase& c, std::ostream* out) {
  *out << c.setting.name << " " << c.frame.name;
}

class CompactFrameTest : public ::testing::TestWithParam<CompactCase> {};

// Every frame comes back pixel for pixel from our strict decoder and from
// giflib, whatever the options.
TEST_P(CompactFrameTest, DecodesToTheFrame) {
  const Frame frame = GetParam().frame.make();
  CompactLzwEncoder encoder(GetParam().setting.options);
  const Bytes data = Encode(frame, encoder);

  const test_support::CompactDecoded decoded = test_support::DecodeCompactData(data);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_TRUE(decoded.pixels == frame.pixels) << "our decoder: pixels differ";
  EXPECT_EQ(static_cast<int>(decoded.clear_bits.size()), encoder.last_clear_count());

  const test_support::GifPicture picture =
      test_support::DecodeGif(test_support::WrapFrame(data, frame.width, frame.height));
  ASSERT_TRUE(picture.ok) << "giflib error " << picture.error;
  ASSERT_EQ(picture.frames.size(), 1u);
  EXPECT_TRUE(picture.frames[0] == frame.pixels) << "giflib: pixels differ";
}

// The bytes depend on the frame alone: the same with a fresh encoder as
// with one that has encoded other frames before.
TEST_P(CompactFrameTest, SameBytesFromAUsedEncoder) {
  const Frame frame = GetParam().frame.make();
  CompactLzwEncoder fresh(GetParam().setting.options);
  const Bytes once = Encode(frame, fresh);
  CompactLzwEncoder used(GetParam().setting.options);
  Encode(Noise(300, 300, 128, 99), used);
  Encode(Filled(50, 50, [](int, int) { return 3; }), used);
  EXPECT_TRUE(Encode(frame, used) == once);
}

INSTANTIATE_TEST_SUITE_P(Frames, CompactFrameTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<CompactCase>& info) {
                           return info.param.setting.name + "_" + info.param.frame.name;
                         });

// Walks side by side are only faster: each walk of the parse finds the
// string a walk alone finds, a string shortened along its prefixes is the
// string of its first pixels, and two greedy counts stepped side by side,
// or one stepped alone, count what each counts one code after another.
// The table is the one a stream has made by the end of the frame.
class CompactParseTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(CompactParseTest, SideBySideFindsWhatOneAfterTheOtherFinds) {
  const Frame frame = GetParam().make();
  const std::uint8_t* const px = frame.pixels.data();
  const std::size_t n = frame.pixels.size();
  const std::uint8_t* const end = px + n;
  compact::CodeTable table;
  compact::Encode(table, CompactOptions{}, px, n, 0, n, compact::kNone, false, {});
  const std::size_t last =
      n > compact::kMaxStringLength + 1 ? n - compact::kMaxStringLength - 1 : 0;
  const std::size_t stride = std::max<std::size_t>(1, last / 1500);
  for (std::size_t b = 3; b < last; b += stride) {
    compact::Found walks[compact::CodeTable::kWalks];
    table.MatchSideBySide(px + b, compact::CodeTable::kWalks, walks);
    for (int j = 0; j < compact::CodeTable::kWalks; ++j) {
      int code = 0;
      const std::size_t length = table.Match(px + b - j, end, &code);
      ASSERT_EQ(walks[j].length, length) << "at " << b << " - " << j;
      ASSERT_EQ(walks[j].code, code) << "at " << b << " - " << j;
      for (std::size_t drop = 1; drop < std::min<std::size_t>(length, 4); ++drop) {
        ASSERT_EQ(table.Shortened(code, drop), table.CodeOf(px + b - j, length - drop));
      }
    }
  }
  if (n < 4) return;
  for (const std::size_t a : {std::size_t{0}, n / 3}) {
    const std::size_t b = std::min(n - 2, a + 1 + n / 5);
    const std::uint8_t* const stop = px + std::min(n, b + 30000);
    compact::GreedyCount x;
    compact::GreedyCount y;
    compact::GreedyCount alone;
    x.Start(px + a);
    y.Start(px + b);
    compact::GreedyCount::StepSideBySide(x, y, static_cast<std::size_t>(stop - (px + b + 1)));
    alone.Start(px + a);
    EXPECT_EQ(x.Finish(stop, end, compact::kNone), alone.Finish(stop, end, compact::kNone));
    alone.Start(px + b);
    EXPECT_EQ(y.Finish(stop, end, compact::kNone), alone.Finish(stop, end, compact::kNone));
    // Stepped alone without a branch, then finished: the same count.
    compact::GreedyCount stepped;
    stepped.Start(px + a);
    stepped.StepAlone(static_cast<std::size_t>(stop - (px + a + 1)));
    alone.Start(px + a);
    EXPECT_EQ(stepped.Finish(stop, end, compact::kNone), alone.Finish(stop, end, compact::kNone));
  }
}

void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Frames, CompactParseTest, ::testing::ValuesIn(FrameCases()),
                         [](const ::testing::TestParamInfo<FrameCase>& info) {
                           return info.param.name;
                         });

// Clearing when full or at chosen points.
std::vector<Setting> ClearSettings() {
  std::vector<Setting> settings;
  for (const Setting& s : Settings()) {
    if (s.name == "default" || s.name == "clear_points") settings.push_back(s);
  }
  return settings;
}

// Frames that fill the table many times clear it many times, and each clear
// is read at the width the decoder expects.
TEST(CompactEncoderTest, ClearsTheTableManyTimes) {
  const Frame frame = BandedNoise(1000, 1000, 7);
  for (const Setting& setting : ClearSettings()) {
    CompactLzwEncoder encoder(setting.options);
    const Bytes data = Encode(frame, encoder);
    const test_support::CompactDecoded decoded = test_support::DecodeCompactData(data);
    ASSERT_TRUE(decoded.ok) << setting.name << ": " << decoded.error;
    EXPECT_GT(decoded.clear_bits.size(), 40u) << setting.name;
    EXPECT_TRUE(decoded.pixels == frame.pixels) << setting.name;
  }
}

// Frames that fill the table but do better with one table throughout are
// written with it, no clear code after the first, whether the stream would
// clear when full or at chosen points.
TEST(CompactEncoderTest, SmallFramesThatFillTheTableMayKeepIt) {
  for (const Setting& setting : ClearSettings()) {
    for (int frame_number : {1, 6, 12}) {
      const Frame frame = Synthesized(200, 12, frame_number, false, kPlain);
      CompactLzwEncoder encoder(setting.options);
      const Bytes data = Encode(frame, encoder);
      const test_support::CompactDecoded decoded = test_support::DecodeCompactData(data);
      ASSERT_TRUE(decoded.ok) << setting.name << " " << frame_number << ": " << decoded.error;
      EXPECT_GT(decoded.codes, static_cast<std::size_t>(4096 - 130)) << setting.name;
      EXPECT_EQ(encoder.last_clear_count(), 0) << setting.name << " " << frame_number;
      EXPECT_TRUE(decoded.clear_bits.empty()) << setting.name << " " << frame_number;
      EXPECT_TRUE(decoded.pixels == frame.pixels) << setting.name << " " << frame_number;
    }
  }
}

// A clear code that starts exactly where a sub-block starts, and end codes
// at every position in the last byte: the frames are searched for among
// small noise frames, so the case stays covered whatever the encoder picks.
// Clearing only when the table is full puts the clear codes at the same
// bits in every frame, so only chosen clear points can be looked for.
void CheckClearAndEndCodesAtSubBlockBoundaries(const CompactOptions& options, bool clear_wanted) {
  bool clear_on_boundary = !clear_wanted;
  bool end_on_boundary = false;
  CompactLzwEncoder encoder(options);
  for (std::uint32_t seed = 0; seed < 20000 && !(clear_on_boundary && end_on_boundary); ++seed) {
    const Frame frame = Noise(100, 45 + static_cast<int>(seed % 40), 128, seed);
    const Bytes data = Encode(frame, encoder);
    const test_support::CompactDecoded decoded = test_support::DecodeCompactData(data);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    bool interesting = false;
    for (std::size_t bit : decoded.clear_bits) {
      if (bit % (255 * 8) == 0) interesting = clear_on_boundary = true;
    }
    if (encoder.last_code_bits() % (255 * 8) == 0) interesting = end_on_boundary = true;
    if (!interesting) continue;
    ASSERT_TRUE(decoded.pixels == frame.pixels) << "seed " << seed;
    const test_support::GifPicture picture =
        test_support::DecodeGif(test_support::WrapFrame(data, frame.width, frame.height));
    ASSERT_TRUE(picture.ok) << "seed " << seed;
    EXPECT_TRUE(picture.frames[0] == frame.pixels) << "seed " << seed;
  }
  EXPECT_TRUE(clear_on_boundary);
  EXPECT_TRUE(end_on_boundary);
}

TEST(CompactEncoderTest, ClearAndEndCodesAtSubBlockBoundaries) {
  for (const Setting& setting : Settings()) {
    if (setting.name != "default" && setting.name != "wide_clear_points") continue;
    SCOPED_TRACE(setting.name);
    CheckClearAndEndCodesAtSubBlockBoundaries(setting.options, setting.name != "default");
  }
}

// Row by row or the whole frame at once: the same bytes.
TEST(CompactEncoderTest, RowsAndWholeFrameGiveTheSameBytes) {
  for (const FrameCase& c : FrameCases()) {
    const Frame frame = c.make();
    CompactLzwEncoder encoder;
    MemorySink rows;
    encoder.BeginImageData(rows);
    for (int r = 0; r < frame.height; ++r) {
      encoder.EncodeRow(std::span<const std::uint8_t>(frame.pixels)
                            .subspan(static_cast<std::size_t>(r) * frame.width, frame.width));
    }
    encoder.EndImageData();
    EXPECT_TRUE(rows.bytes() == Encode(frame, encoder)) << c.name;
  }
}

// The indexes are 7-bit: higher bits are dropped, as the default encoder
// drops them, instead of reaching outside the table; row by row as well as
// a whole frame at once.
TEST(CompactEncoderTest, IgnoresBitsAbove127) {
  Frame high = Filled(200, 200, [](int r, int c) { return 128 + (r * 200 + c) % 128; });
  Frame low = high;
  for (auto& p : low.pixels) p &= 127;
  CompactLzwEncoder encoder;
  const Bytes whole = Encode(high, encoder);
  const test_support::CompactDecoded decoded = test_support::DecodeCompactData(whole);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_TRUE(decoded.pixels == low.pixels);
  EXPECT_TRUE(whole == Encode(low, encoder));
  MemorySink rows;
  encoder.BeginImageData(rows);
  for (int r = 0; r < high.height; ++r) {
    encoder.EncodeRow(std::span<const std::uint8_t>(high.pixels).subspan(r * 200, 200));
  }
  encoder.EndImageData();
  EXPECT_TRUE(rows.bytes() == whole);
}

// A frame without pixels is still a well-formed code stream: clear, end.
TEST(CompactEncoderTest, EmptyFrame) {
  CompactLzwEncoder encoder;
  MemorySink sink;
  encoder.BeginImageData(sink);
  encoder.EndImageData();
  EXPECT_EQ(sink.bytes(), (Bytes{0x02, 0x80, 0x81, 0x00}));
}

// The frame of 64s of the default encoder's worked example: the same codes
// as the default stream (there is nothing to choose), in one short
// sub-block instead of a padded one.
TEST(CompactEncoderTest, ConstantTenByTenGreedy) {
  CompactOptions greedy;
  greedy.lookahead = 0;
  greedy.clear_candidates = 0;
  CompactLzwEncoder encoder(greedy);
  const Bytes data = Encode(Filled(10, 10, [](int, int) { return 64; }), encoder);
  EXPECT_EQ(data, (Bytes{0x10, 0x80, 0x40, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A,
                         0x8B, 0x8C, 0x8D, 0x89, 0x81, 0x00}));
}

}  // namespace
}  // namespace zorella
