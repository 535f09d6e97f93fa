#include "gif/lzw_encoder.h"

#include <gtest/gtest.h>

#include <random>

#include "generation/palette.h"
#include "generation/picture_writer.h"
#include "generation/synthesis.h"
#include "gif/gif_test_support.h"
#include "gif/stream_writer.h"

namespace zorella {
namespace {

using testing::Bytes;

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
  EncodeFrame(field, encoder, sink);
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
    EXPECT_EQ(Encode(field, encoder), testing::LiteralEncode(field.pixels())) << name;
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
  const testing::DecodedFrame frame = testing::DecodeCodeStream(JoinBlocks(Encode(field), &sizes));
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
  const testing::DecodedFrame frame = testing::DecodeCodeStream(JoinBlocks(Encode(field)));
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
  EncodeFrame(field, encoder, stream);
  WriteTrailer(stream);
  const testing::GiflibPicture picture = testing::DecodeWithGiflib(stream.bytes());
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
    const Bytes literal = testing::LiteralEncode(field.pixels(), &raw);
    if (raw % 254 != 0) continue;
    const Bytes data = Encode(field);
    ASSERT_EQ(data, literal);
    // n bytes of codes, then the size byte of an empty last sub-block, 254
    // zeros and the terminator.
    ASSERT_EQ(data.size(), raw + raw / 254 + 255);
    EXPECT_EQ(data[data.size() - 256], 0xFE);
    for (std::size_t i = data.size() - 255; i < data.size(); ++i) ASSERT_EQ(data[i], 0) << i;
    const testing::DecodedFrame frame = testing::DecodeCodeStream(JoinBlocks(data));
    ASSERT_TRUE(frame.ok) << frame.error;
    EXPECT_EQ(frame.code_bytes, raw);
    return;
  }
  FAIL() << "no field with whole sub-blocks found";
}

}  // namespace
}  // namespace zorella
