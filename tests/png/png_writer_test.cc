// The PNG writer: what libspng's decoder reads back from it (the size, the
// colour table, the indexes of every row, the texts), the same bytes for the
// same picture, and the refusals of a misused writer.

#include "png/png_writer.h"

#include <gtest/gtest.h>
#include <spng.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorella {
namespace {

struct Decoded {
  spng_ihdr header{};
  std::vector<std::uint8_t> colours;  // red, green, blue per entry
  std::vector<std::uint8_t> indexes;  // row after row
  std::vector<PngText> texts;
};

Decoded Decode(const std::vector<std::uint8_t>& png) {
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(0), &spng_ctx_free);
  EXPECT_EQ(spng_set_png_buffer(context.get(), png.data(), png.size()), 0);
  Decoded decoded;
  EXPECT_EQ(spng_get_ihdr(context.get(), &decoded.header), 0);
  spng_plte palette{};
  EXPECT_EQ(spng_get_plte(context.get(), &palette), 0);
  for (std::uint32_t i = 0; i < palette.n_entries; ++i) {
    decoded.colours.insert(decoded.colours.end(), {palette.entries[i].red, palette.entries[i].green,
                                                   palette.entries[i].blue});
  }
  std::size_t size = 0;
  EXPECT_EQ(spng_decoded_image_size(context.get(), SPNG_FMT_PNG, &size), 0);
  decoded.indexes.resize(size);
  EXPECT_EQ(spng_decode_image(context.get(), decoded.indexes.data(), size, SPNG_FMT_PNG, 0), 0);
  std::uint32_t count = 0;
  if (spng_get_text(context.get(), nullptr, &count) == 0) {
    std::vector<spng_text> chunks(count);
    EXPECT_EQ(spng_get_text(context.get(), chunks.data(), &count), 0);
    for (const spng_text& chunk : chunks) {
      decoded.texts.push_back({chunk.keyword, std::string(chunk.text, chunk.length)});
    }
  }
  return decoded;
}

struct Picture {
  const char* name;
  int width;
  int height;
  int colours;
};

class PngWriterTest : public ::testing::TestWithParam<Picture> {};

std::vector<std::uint8_t> Write(const Picture& picture, std::vector<std::uint8_t>& colours,
                                std::vector<std::uint8_t>& indexes,
                                const std::vector<PngText>& texts) {
  colours.clear();
  for (int i = 0; i < picture.colours; ++i) {
    colours.insert(colours.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                   static_cast<std::uint8_t>(i * 7)});
  }
  indexes.clear();
  for (int row = 0; row < picture.height; ++row) {
    for (int column = 0; column < picture.width; ++column) {
      indexes.push_back(static_cast<std::uint8_t>((row * 31 + column * column) % picture.colours));
    }
  }
  MemorySink sink;
  PngWriter writer(picture.width, picture.height, colours, texts, sink);
  for (int row = 0; row < picture.height; ++row) {
    writer.EncodeRow(
        std::span(indexes).subspan(static_cast<std::size_t>(row) * picture.width, picture.width));
  }
  writer.Finish();
  return sink.bytes();
}

TEST_P(PngWriterTest, TheDecoderReadsBackEveryIndexTheColoursAndTheTexts) {
  const std::vector<PngText> texts = {{"Comment", " made here, \"quoted\" "}, {"Pattern", "1,2"}};
  std::vector<std::uint8_t> colours, indexes;
  const std::vector<std::uint8_t> png = Write(GetParam(), colours, indexes, texts);
  const Decoded decoded = Decode(png);
  EXPECT_EQ(decoded.header.width, static_cast<std::uint32_t>(GetParam().width));
  EXPECT_EQ(decoded.header.height, static_cast<std::uint32_t>(GetParam().height));
  EXPECT_EQ(decoded.header.color_type, SPNG_COLOR_TYPE_INDEXED);
  EXPECT_EQ(decoded.header.bit_depth, 8);
  EXPECT_EQ(decoded.header.interlace_method, 0);
  EXPECT_EQ(decoded.colours, colours);
  EXPECT_EQ(decoded.indexes, indexes);
  ASSERT_EQ(decoded.texts.size(), 2u);
  for (std::size_t k = 0; k < texts.size(); ++k) {
    EXPECT_EQ(decoded.texts[k].keyword, texts[k].keyword);
    EXPECT_EQ(decoded.texts[k].text, texts[k].text);
  }
  std::vector<std::uint8_t> again_colours, again_indexes;
  EXPECT_EQ(Write(GetParam(), again_colours, again_indexes, texts), png) << "not the same bytes";
}

INSTANTIATE_TEST_SUITE_P(Pictures, PngWriterTest,
                         ::testing::Values(Picture{"one_pixel_one_colour", 1, 1, 1},
                                           Picture{"wide_strip", 997, 3, 128},
                                           Picture{"tall_strip", 2, 700, 128},
                                           Picture{"square_all_colours", 64, 64, 256}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PngWriterRefusalTest, AMisusedWriterThrowsInsteadOfWritingABrokenPicture) {
  const std::vector<std::uint8_t> colours(3 * 4, 0);
  const std::vector<std::uint8_t> row3{0, 1, 2};
  struct Case {
    const char* what;
    std::function<void()> use;
  };
  const Case cases[] = {
      {"no pixels",
       [&] {
         MemorySink s;
         PngWriter(0, 1, colours, {}, s);
       }},
      {"a colour table of no whole entry",
       [&] {
         MemorySink s;
         PngWriter(3, 1, std::span(colours).first(5), {}, s);
       }},
      {"a keyword too long",
       [&] {
         MemorySink s;
         PngWriter(3, 1, colours, {{std::string(80, 'k'), "x"}}, s);
       }},
      {"a short row",
       [&] {
         MemorySink s;
         PngWriter w(3, 1, colours, {}, s);
         w.EncodeRow(std::span(row3).first(2));
       }},
      {"an index beyond the table",
       [&] {
         MemorySink s;
         PngWriter w(3, 1, colours, {}, s);
         const std::vector<std::uint8_t> bad{0, 4, 1};
         w.EncodeRow(bad);
       }},
      {"a row too many",
       [&] {
         MemorySink s;
         PngWriter w(3, 1, colours, {}, s);
         w.EncodeRow(row3);
         w.EncodeRow(row3);
       }},
      {"the end before the last row",
       [&] {
         MemorySink s;
         PngWriter w(3, 2, colours, {}, s);
         w.EncodeRow(row3);
         w.Finish();
       }},
  };
  for (const Case& c : cases) EXPECT_THROW(c.use(), std::runtime_error) << c.what;
}

}  // namespace
}  // namespace zorella
