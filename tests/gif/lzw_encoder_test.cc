#include "gif/lzw_encoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "generation/palette.h"
#include "generation/picture_writer.h"
#include "generation/synthesis.h"
#include "gif/stream_writer.h"
#include "support/case_names.h"
#include "support/gif_stream.h"
#include "support/picture_frames.h"

namespace zorella {
namespace {

using test_support::Bytes;

PixelField RandomField(int size, std::uint32_t seed, int values = 128) {
  std::mt19937 engine(seed);
  PixelField field(size);
  for (int r = 0; r < size; ++r) {
    for (auto& v : field.Row(r)) v = static_cast<std::uint8_t>(engine() % values);
  }
  return field;
}

PixelField FlatField(int size, std::uint8_t value) {
  PixelField field(size);
  for (int r = 0; r < size; ++r) std::fill(field.Row(r).begin(), field.Row(r).end(), value);
  return field;
}

Bytes Encode(const PixelField& field, LzwEncoder& encoder) {
  MemorySink sink;
  test_support::EncodeFrame(field, encoder, sink);
  return sink.bytes();
}

Bytes Encode(const PixelField& field) {
  LzwEncoder encoder;
  return Encode(field, encoder);
}

// Joins the sub-blocks of image data that follow the first size byte.
Bytes JoinBlocks(const Bytes& data, std::vector<int>* sizes = nullptr) {
  Bytes joined;
  std::size_t at = 0;
  int size = 254;
  for (;;) {
    joined.insert(joined.end(), data.begin() + at, data.begin() + at + size);
    at += size;
    size = data.at(at++);
    if (size == 0) break;
    if (sizes != nullptr) sizes->push_back(size);
  }
  EXPECT_EQ(at, data.size()) << "bytes after the terminator";
  return joined;
}

TEST(LzwEncoderTest, WorkedExampleFlatTenByTen) {
  Bytes expected = {0x80, 0x40, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
                    0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x89, 0x81};
  expected.resize(16 + 238 + 1, 0x00);
  EXPECT_EQ(Encode(FlatField(10, 64)), expected);
}

TEST(LzwEncoderTest, EveryFrameStartsWithTheClearCode) {
  LzwEncoder encoder;
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    EXPECT_EQ(Encode(RandomField(50, seed), encoder).front(), 0x80);
  }
}

// The fast encoder gives the bytes of the literal one, for patterns,
// noise, flat fields and sizes small to large, one encoder reused across
// frames.
TEST(LzwEncoderTest, MatchesTheLiteralRules) {
  LzwEncoder encoder;
  std::vector<std::pair<std::string, PixelField>> fields;
  for (int size : {1, 2, 10, 13, 127, 128, 256}) {
    fields.emplace_back("random " + std::to_string(size), RandomField(size, size));
    fields.emplace_back("few values " + std::to_string(size), RandomField(size, size + 7, 3));
    fields.emplace_back("flat " + std::to_string(size), FlatField(size, 127));
  }
  fields.emplace_back("random 1000", RandomField(1000, 99));
  FrameSynthesizer synthesizer;
  const PatternParameters sets[] = {
      {0, 0, 0, 58, 0, 0, 0}, {1, 2, 3, 10, 1, 2, 1}, {3, 3, 3, 30, 2, 1, 0}};
  for (int size : {10, 100, 333, 1000}) {
    for (PatternParameters p : sets) {
      for (bool carpet : {false, true}) {
        PixelField field;
        synthesizer.Synthesize(p, size, 1, 1, carpet, field);
        fields.emplace_back(
            "pattern " + std::to_string(size) + FormatPatternCode(p) + (carpet ? " carpet" : ""),
            std::move(field));
      }
    }
  }
  for (const auto& [name, field] : fields) {
    EXPECT_EQ(Encode(field, encoder), test_support::LiteralEncode(field.pixels())) << name;
  }
}

TEST(LzwEncoderTest, RowsAreOneCodeStream) {
  const PixelField field = RandomField(60, 5, 4);
  const Bytes whole = Encode(field);
  // The same pixels fed in pieces of other lengths give the same bytes.
  for (std::size_t piece : {1u, 7u, 59u, 61u, 3600u}) {
    LzwEncoder encoder;
    MemorySink sink;
    encoder.BeginImageData(sink);
    const auto pixels = field.pixels();
    for (std::size_t at = 0; at < pixels.size(); at += piece) {
      encoder.EncodeRow(pixels.subspan(at, std::min(piece, pixels.size() - at)));
    }
    encoder.EndImageData();
    EXPECT_EQ(sink.bytes(), whole) << piece;
  }
}

TEST(LzwEncoderTest, CodeWidthsGrowAfterTheCodesTwoFiveSixToTwoOFourEight) {
  const PixelField field = RandomField(100, 11);
  std::vector<int> sizes;
  const test_support::DecodedFrame frame =
      test_support::DecodeCodeStream(JoinBlocks(Encode(field), &sizes));
  ASSERT_TRUE(frame.ok) << frame.error;
  EXPECT_TRUE(std::equal(frame.pixels.begin(), frame.pixels.end(), field.pixels().begin(),
                         field.pixels().end()));
  // The code written right after the assignment of 2^w is the first one of
  // w + 1 bits: code 129 + p is assigned after code number p.
  ASSERT_GT(frame.widths.size(), 2000u);
  for (auto [position, width] : {std::pair{127, 8},
                                 {128, 9},
                                 {383, 9},
                                 {384, 10},
                                 {895, 10},
                                 {896, 11},
                                 {1919, 11},
                                 {1920, 12}}) {
    EXPECT_EQ(frame.widths[position], width) << position;
  }
  for (int size : sizes) EXPECT_EQ(size, 254);
}

TEST(LzwEncoderTest, FullTableGoesOnWithoutClearing) {
  const PixelField field = RandomField(300, 3);
  const test_support::DecodedFrame frame =
      test_support::DecodeCodeStream(JoinBlocks(Encode(field)));
  ASSERT_TRUE(frame.ok) << frame.error;
  EXPECT_EQ(frame.highest_code, 4095);
  EXPECT_GT(frame.codes.size(), 3 * 4096u);  // long after the table is full
  EXPECT_TRUE(std::equal(frame.pixels.begin(), frame.pixels.end(), field.pixels().begin(),
                         field.pixels().end()));
  for (std::size_t i = 1920; i < frame.widths.size(); ++i) ASSERT_EQ(frame.widths[i], 12);
  // A standard decoder reads it too.
  const RunSettings settings = MakeRunSettings(1, 300);
  MemorySink stream;
  WriteStreamHead(settings.picture_size, settings.picture_size, ColourTable{}.bytes(), stream);
  WriteFrameHead(settings.picture_size, settings.picture_size, settings.frame_delay, stream);
  LzwEncoder encoder;
  test_support::EncodeFrame(field, encoder, stream);
  WriteTrailer(stream);
  const test_support::GifPicture picture = test_support::DecodeGif(stream.bytes());
  ASSERT_TRUE(picture.ok) << picture.error;
  ASSERT_EQ(picture.frames.size(), 1u);
  EXPECT_TRUE(std::equal(picture.frames[0].begin(), picture.frames[0].end(), field.pixels().begin(),
                         field.pixels().end()));
}

TEST(LzwEncoderTest, DataOfAnExactMultipleOfTheBlockSize) {
  // Find a small field whose code bytes fill whole sub-blocks.
  for (std::uint32_t seed = 1; seed < 20000; ++seed) {
    const PixelField field = RandomField(24, seed, 1 + seed % 128);
    std::size_t raw = 0;
    const Bytes literal = test_support::LiteralEncode(field.pixels(), &raw);
    if (raw % 254 != 0) continue;
    const Bytes data = Encode(field);
    ASSERT_EQ(data, literal);
    // n bytes of codes, then the size byte of an empty last sub-block, 254
    // zeros and the terminator.
    ASSERT_EQ(data.size(), raw + raw / 254 + 255);
    EXPECT_EQ(data[data.size() - 256], 0xFE);
    for (std::size_t i = data.size() - 255; i < data.size(); ++i) ASSERT_EQ(data[i], 0) << i;
    const test_support::DecodedFrame frame = test_support::DecodeCodeStream(JoinBlocks(data));
    ASSERT_TRUE(frame.ok) << frame.error;
    EXPECT_EQ(frame.code_bytes, raw);
    return;
  }
  FAIL() << "no field with whole sub-blocks found";
}

// The encoder once its table is full: the frozen-table loop, the replay of
// rows seen before in the frame, and the switch between them, against a
// reference written straight from the rules.

// One frame as the encoder is fed: the pixels of each EncodeRow call.
using Rows = std::vector<Bytes>;

// The reference: the rules one step at a time (support/gif_stream.h), and
// what it saw on the way.
using Reference = test_support::LiteralFrame;
Reference ReferenceEncode(const Rows& rows) { return test_support::LiteralEncodeRows(rows); }

Bytes EncodeRows(const Rows& rows, LzwEncoder& encoder) {
  MemorySink sink;
  encoder.BeginImageData(sink);
  for (const Bytes& row : rows) encoder.EncodeRow(row);
  encoder.EndImageData();
  return sink.bytes();
}

Rows FieldRows(const PixelField& field) {
  Rows rows;
  for (int r = 0; r < field.height(); ++r)
    rows.emplace_back(field.Row(r).begin(), field.Row(r).end());
  return rows;
}

Rows Synthesized(PatternParameters p, int size, int count, int frame, bool carpet) {
  PixelField field;
  test_support::SynthesizeFrame(p, size, count, frame, carpet, field);
  return FieldRows(field);
}

Bytes Noise(std::size_t n, std::mt19937& engine, int values = 128) {
  Bytes pixels(n);
  for (auto& v : pixels) v = static_cast<std::uint8_t>(engine() % values);
  return pixels;
}

// Noise enough to fill the table, in rows of `width`.
Rows FullTable(std::mt19937& engine, std::size_t width = 200) {
  Rows rows;
  for (std::size_t n = 0; n < 6000; n += width) rows.push_back(Noise(width, engine));
  return rows;
}

// Where the table of `pixels` fed as one stream becomes full.
long LastCodePixel(const Bytes& pixels) { return ReferenceEncode({pixels}).last_code_pixel; }

// Noise whose table becomes full at pixel `offset` from the end of the
// first row (0: its last pixel, 1: the one before it, -1: the first pixel
// of the second row), then rows of 150 noise pixels and repeats of three
// rows.
Rows FullAroundRowEnd(int offset, std::uint32_t seed) {
  std::mt19937 engine(seed);
  const Bytes stream = Noise(20000, engine);
  const long last = LastCodePixel(stream);
  const auto first_length = static_cast<std::size_t>(last + 1 + offset);
  Rows rows{Bytes(stream.begin(), stream.begin() + first_length)};
  for (std::size_t at = first_length; at + 150 <= stream.size() && rows.size() < 12; at += 150) {
    rows.emplace_back(stream.begin() + at, stream.begin() + at + 150);
  }
  const Bytes a = Noise(150, engine, 3);
  const Bytes b = Noise(150, engine, 3);
  const Bytes c = Noise(150, engine, 3);
  for (int i = 0; i < 30; ++i) rows.push_back(i % 3 == 0 ? a : i % 5 == 0 ? b : c);
  return rows;
}

// Rows from a few repeated ones after a full table, the whole frame's code
// bytes ending `end_offset` bytes past a multiple of 254 (searched over the
// row width).
Rows CodeBytesAroundBlockEnd(int end_offset, std::uint32_t seed) {
  for (std::size_t width = 130; width < 1200; ++width) {
    std::mt19937 engine(seed);
    Rows rows = FullTable(engine, width);
    const Bytes a = Noise(width, engine, 5);
    const Bytes b = Noise(width, engine, 5);
    for (int i = 0; i < 40; ++i) rows.push_back(i % 4 == 3 ? b : a);
    const std::size_t bytes = ReferenceEncode(rows).code_bytes;
    if (static_cast<int>((bytes + 254 - end_offset) % 254) == 0) return rows;
  }
  ADD_FAILURE() << "no width found for block end offset " << end_offset;
  return {};
}

struct FullTableCase {
  std::string label;
  std::function<std::vector<Rows>()> frames;  // encoded in turn by one encoder
  std::function<void(const std::vector<Reference>&)> check_setup = nullptr;
};

void PrintTo(const FullTableCase& c, std::ostream* os) { *os << c.label; }

class LzwFullTableTest : public ::testing::TestWithParam<FullTableCase> {};

TEST_P(LzwFullTableTest, GivesTheReferenceBytes) {
  const std::vector<Rows> frames = GetParam().frames();
  ASSERT_FALSE(frames.empty());
  std::vector<Reference> refs;
  for (const Rows& rows : frames) refs.push_back(ReferenceEncode(rows));
  if (GetParam().check_setup) GetParam().check_setup(refs);
  LzwEncoder encoder;
  for (std::size_t f = 0; f < frames.size(); ++f) {
    ASSERT_EQ(EncodeRows(frames[f], encoder), refs[f].data) << "frame " << f;
  }
  // The same frames once more, last first: nothing of one frame stays.
  for (std::size_t f = frames.size(); f-- > 0;) {
    ASSERT_EQ(EncodeRows(frames[f], encoder), refs[f].data) << "frame " << f << " again";
  }
}

// Checks that the case reaches a full table and has rows that start full.
void ExpectFullRows(const std::vector<Reference>& refs) {
  for (const Reference& ref : refs) {
    ASSERT_GE(ref.last_code_pixel, 0);
    EXPECT_GT(std::count(ref.starts_full.begin(), ref.starts_full.end(), true), 10);
  }
}

std::vector<FullTableCase> FullTableCases() {
  std::vector<FullTableCase> cases;
  const PatternParameters sets[] = {
      {1, 2, 3, 30, 1, 0, 0}, {2, 0, 1, 45, 0, 1, 2}, {0, 1, 2, 12, 2, 2, 1}};
  for (bool carpet : {false, true}) {
    const std::string kind = carpet ? "Carpet" : "Plain";
    cases.push_back({"Synthesis" + kind + "LargestJobFrames", [=] {
                       std::vector<Rows> frames;
                       for (PatternParameters p : {sets[0], sets[1]}) {
                         for (int frame : {1, 20, 50, 61, 64, 67, 100}) {
                           frames.push_back(Synthesized(p, 1000, 100, frame, carpet));
                         }
                       }
                       return frames;
                     }});
    cases.push_back({"Synthesis" + kind + "Sizes", [=] {
                       std::vector<Rows> frames;
                       for (int size : {64, 100, 127, 128, 129, 200, 255, 256, 333, 640, 999}) {
                         frames.push_back(Synthesized(sets[2], size, 1, 1, carpet));
                         frames.push_back(Synthesized(sets[0], size, 100, 30, carpet));
                       }
                       return frames;
                     }});
  }
  cases.push_back({"Noise",
                   [] {
                     std::vector<Rows> frames;
                     std::mt19937 engine(7);
                     for (int values : {128, 40, 4, 2}) {
                       Rows rows;
                       for (int r = 0; r < 400; ++r) rows.push_back(Noise(400, engine, values));
                       frames.push_back(rows);
                     }
                     return frames;
                   },
                   ExpectFullRows});
  for (auto [name, offset] : {std::pair{"FullTwoBeforeRowEnd", 2},
                              {"FullOneBeforeRowEnd", 1},
                              {"FullAtRowEnd", 0},
                              {"FullAtFirstPixelOfNextRow", -1},
                              {"FullAtSecondPixelOfNextRow", -2}}) {
    cases.push_back(
        {name,
         [offset = offset] {
           return std::vector<Rows>{FullAroundRowEnd(offset, 3), FullAroundRowEnd(offset, 4)};
         },
         [offset = offset](const std::vector<Reference>& refs) {
           for (const Reference& ref : refs) {
             // Row 1 starts with the full table when the last code
             // was assigned in row 0.
             EXPECT_EQ(ref.starts_full[1], offset >= 0);
             EXPECT_TRUE(ref.starts_full[2]);
           }
         }});
  }
  for (auto [name, offset] : {std::pair{"CodeBytesOneShortOfBlockEnd", -1},
                              {"CodeBytesFillWholeBlocks", 0},
                              {"CodeBytesOnePastBlockEnd", 1}}) {
    cases.push_back({name,
                     [offset = offset] {
                       return std::vector<Rows>{CodeBytesAroundBlockEnd(offset, 5),
                                                CodeBytesAroundBlockEnd(offset, 6)};
                     },
                     ExpectFullRows});
  }
  // One row, again and again and between others: each time from the code
  // the row before left, so some repeats start from a code seen before and
  // some do not.
  cases.push_back({"RowRepeatedFromOtherCodes",
                   [] {
                     std::mt19937 engine(8);
                     Rows rows = FullTable(engine);
                     const Bytes a = Noise(300, engine, 6);
                     for (int i = 0; i < 60; ++i) {
                       rows.push_back(a);
                       if (i % 3 == 1) rows.push_back(Noise(300, engine, 6));
                       if (i % 7 == 2) rows.push_back(Noise(1 + i, engine, 6));
                     }
                     return std::vector<Rows>{rows};
                   },
                   [](const std::vector<Reference>& refs) {
                     // Row `a` (300 pixels) must come with repeated and with
                     // new start codes.
                     std::map<int, int> starts;
                     for (std::size_t r = 0; r < refs[0].start_codes.size(); ++r) {
                       if (refs[0].starts_full[r]) ++starts[refs[0].start_codes[r]];
                     }
                     EXPECT_GT(starts.size(), 5u);
                     EXPECT_TRUE(std::any_of(starts.begin(), starts.end(),
                                             [](auto s) { return s.second > 2; }));
                   }});
  // One row after hundreds of others, each time from another code, among
  // flat rows that repeat: many rows kept with the same pixels and other
  // start codes, so a lookup meets rows of its pixels kept from other codes.
  cases.push_back({"RowKeptFromManyCodes",
                   [] {
                     std::mt19937 engine(12);
                     Rows rows = FullTable(engine);
                     const Bytes a = Noise(200, engine, 5);
                     const Bytes flat(200, 3);
                     for (int i = 0; i < 500; ++i) {
                       rows.push_back(Noise(1 + engine() % 30, engine));
                       rows.push_back(a);
                       for (int j = 0; j < 6; ++j) rows.push_back(flat);
                     }
                     return std::vector<Rows>{rows};
                   },
                   [](const std::vector<Reference>& refs) {
                     // 30 rows fill the table; row `a` is the second of every 8.
                     std::set<int> starts;
                     for (std::size_t r = 31; r < refs[0].start_codes.size(); r += 8) {
                       ASSERT_TRUE(refs[0].starts_full[r]);
                       starts.insert(refs[0].start_codes[r]);
                     }
                     EXPECT_GT(starts.size(), 60u);
                   }});
  // Rows that stop repeating, so replay turns off, then repeat again, then
  // stop: replay goes off and comes back within the frame.
  cases.push_back({"ReplayOffAndOnAgain",
                   [] {
                     std::mt19937 engine(9);
                     Rows rows = FullTable(engine);
                     const Bytes a = Noise(250, engine, 4);
                     const Bytes b = Noise(250, engine, 4);
                     for (int round = 0; round < 3; ++round) {
                       for (int i = 0; i < 50; ++i) rows.push_back(a);
                       for (int i = 0; i < 100; ++i) rows.push_back(Noise(250, engine, 4));
                       for (int i = 0; i < 200; ++i) rows.push_back(i % 2 ? a : b);
                     }
                     return std::vector<Rows>{rows};
                   },
                   ExpectFullRows});
  // Row lengths around the encoder's internal passes and stretches:
  // single pixels, short rows, rows longer than a pass.
  cases.push_back({"RowLengths",
                   [] {
                     std::vector<Rows> frames;
                     std::mt19937 engine(10);
                     for (std::size_t length :
                          {1u, 2u, 7u, 127u, 128u, 129u, 4095u, 4096u, 4097u, 8192u, 10000u}) {
                       Rows rows = FullTable(engine);
                       const Bytes a = Noise(length, engine, 3);
                       const Bytes b = Noise(length, engine, 3);
                       for (int i = 0; i < 60; ++i) rows.push_back(i % 5 == 4 ? b : a);
                       frames.push_back(rows);
                     }
                     return frames;
                   },
                   ExpectFullRows});
  // Two frames alike after different starts: rows of the first frame must
  // not be replayed into the second, whose table differs.
  cases.push_back({"SameRowsOtherTable",
                   [] {
                     std::mt19937 engine(11);
                     const Bytes a = Noise(300, engine, 8);
                     std::vector<Rows> frames;
                     for (int f = 0; f < 3; ++f) {
                       Rows rows = FullTable(engine);
                       for (int i = 0; i < 40; ++i) rows.push_back(a);
                       frames.push_back(rows);
                     }
                     return frames;
                   },
                   ExpectFullRows});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Frames, LzwFullTableTest, ::testing::ValuesIn(FullTableCases()),
                         test_support::LabelName<FullTableCase>);

// Frames of the largest job, replayed rows and all, in one stream that
// giflib decodes to the synthesised pixels.
TEST(LzwEncoderTest, GiflibDecodesLargestJobFrames) {
  const RunSettings settings = MakeRunSettings(4, 1000);
  MemorySink stream;
  WriteStreamHead(settings.picture_size, settings.picture_size, ColourTable{}.bytes(), stream);
  LzwEncoder encoder;
  FrameSynthesizer synthesizer;
  std::vector<PixelField> fields(4);
  const int frames[] = {1, 30, 61, 100};
  for (int i = 0; i < 4; ++i) {
    PatternParameters p{1, 2, 3, 30, 1, 0, 0};
    ApplyAnimationRule(p, 100);
    synthesizer.Synthesize(p, 1000, 100, frames[i], i % 2 == 1, fields[i]);
    WriteFrameHead(settings.picture_size, settings.picture_size, settings.frame_delay, stream);
    test_support::EncodeFrame(fields[i], encoder, stream);
  }
  WriteTrailer(stream);
  const test_support::GifPicture picture = test_support::DecodeGif(stream.bytes());
  ASSERT_TRUE(picture.ok) << picture.error;
  ASSERT_EQ(picture.frames.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(std::equal(picture.frames[i].begin(), picture.frames[i].end(),
                           fields[i].pixels().begin(), fields[i].pixels().end()))
        << "frame " << frames[i];
  }
}

}  // namespace
}  // namespace zorella
