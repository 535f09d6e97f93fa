#include "gif/stream_writer.h"

#include <gtest/gtest.h>

#include "generation/palette.h"
#include "generation/run_checks.h"
#include "gif/comment.h"
#include "shared/project_info.h"
#include "support/gif_stream.h"

namespace zorella {
namespace {

using test_support::Bytes;

Bytes Head(const RunSettings& settings, const ColourTable& colours) {
  MemorySink sink;
  WriteStreamHead(settings.picture_size, settings.picture_size, colours.bytes(), sink);
  return sink.bytes();
}

Bytes FrameHead(const RunSettings& settings) {
  MemorySink sink;
  WriteFrameHead(settings.picture_size, settings.picture_size, settings.frame_delay, sink);
  return sink.bytes();
}

TEST(StreamWriterTest, HeadOfAStillPicture) {
  const ColourTable colours = ComputeColourTable(PatternParameters{1, 2, 3, 0, 0, 0, 0}, 5, 80);
  const Bytes head = Head(MakeRunSettings(1, 10), colours);
  const Bytes start = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x0A,
                       0x00, 0x0A, 0x00, 0xF6, 0x00, 0x00};
  ASSERT_EQ(head.size(), 416 + 4 + CommentText().size());
  EXPECT_EQ(Bytes(head.begin(), head.begin() + 13), start);
  EXPECT_EQ(Bytes(head.begin() + 13, head.begin() + 397),
            Bytes(colours.rgb.begin(), colours.rgb.end()));
  const Bytes loop = {0x21, 0xFF, 0x0B, 0x4E, 0x45, 0x54, 0x53, 0x43, 0x41, 0x50,
                      0x45, 0x32, 0x2E, 0x30, 0x03, 0x01, 0x00, 0x00, 0x00};
  EXPECT_EQ(Bytes(head.begin() + 397, head.begin() + 416), loop);
  EXPECT_EQ(head[416], 0x21);
  EXPECT_EQ(head[417], 0xFE);
}

TEST(StreamWriterTest, SizeBytesOfTheScreen) {
  const ColourTable colours;
  for (auto [size, low, high] :
       {std::tuple{1000, 0xE8, 0x03}, {256, 0x00, 0x01}, {255, 0xFF, 0x00}, {513, 0x01, 0x02}}) {
    const Bytes head = Head(MakeRunSettings(1, size), colours);
    EXPECT_EQ(Bytes(head.begin() + 6, head.begin() + 10),
              (Bytes{static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(high),
                     static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(high)}))
        << size;
    const Bytes frame = FrameHead(MakeRunSettings(1, size));
    EXPECT_EQ(frame[13], low);
    EXPECT_EQ(frame[14], high);
    EXPECT_EQ(frame[15], low);
    EXPECT_EQ(frame[16], high);
  }
}

TEST(StreamWriterTest, FrameHeadOfAStillPicture) {
  EXPECT_EQ(FrameHead(MakeRunSettings(1, 10)),
            (Bytes{0x21, 0xF9, 0x04, 0x08, 0x32, 0x00, 0x00, 0x00, 0x2C, 0x00,
                   0x00, 0x00, 0x00, 0x0A, 0x00, 0x0A, 0x00, 0x00, 0x07, 0xFE}));
}

TEST(StreamWriterTest, FrameDelayByte) {
  EXPECT_EQ(FrameHead(MakeRunSettings(4, 10))[4], 0x25);
  EXPECT_EQ(FrameHead(MakeRunSettings(100, 10))[4], 0x05);
  EXPECT_EQ(FrameHead(MakeRunSettings(5, 10))[4], 30);
}

TEST(StreamWriterTest, Trailer) {
  MemorySink sink;
  WriteTrailer(sink);
  EXPECT_EQ(sink.bytes(), Bytes{0x3B});
}

TEST(CommentTest, TextFromTheProjectValues) {
  const std::string text = CommentText();
  const std::string expected = std::string(
                                   " Etot file sozdan programmoj \"Zorella-1\". Razrabotchik "
                                   "programmy - ") +
                               std::string(kDeveloperName) + ". g. " + std::string(kDeveloperTown) +
                               ", " + std::string(kYear) + " g. " + std::string(kWebAddress) +
                               " mailto:" + std::string(kMailAddress) + " ";
  EXPECT_EQ(text, expected);
  EXPECT_LE(text.size(), 255u);
  for (char c : text) {
    EXPECT_GE(c, 0x20);
    EXPECT_LE(c, 0x7E);
  }
}

TEST(CommentTest, Block) {
  MemorySink sink;
  WriteComment(sink);
  const std::string text = CommentText();
  Bytes expected = {0x21, 0xFE, static_cast<std::uint8_t>(text.size())};
  expected.insert(expected.end(), text.begin(), text.end());
  expected.push_back(0x00);
  EXPECT_EQ(sink.bytes(), expected);
}

}  // namespace
}  // namespace zorella
