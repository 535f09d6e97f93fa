// zorella-gen's --size: one number read as the window reads its field, or
// WIDTHxHEIGHT for pictures that are not square, up to 8192 x 8192.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/gen_test_support.h"
#include "generation/palette.h"
#include "generation/pattern_parameters.h"
#include "generation/run_checks.h"
#include "support/case_names.h"
#include "support/gif_stream.h"
#include "support/reference_synthesis.h"

namespace zorella {
namespace {

namespace fs = std::filesystem;

using namespace zorella::test_support;

const std::string kTool = "zorella-gen: ";

std::string SizeRefusal(const std::string& value) {
  return kTool +
         "--size takes a side from 10 to 1000 or WIDTHxHEIGHT with sides from 10 to 8192 "
         "(such as 1920x1080), or screen, not \"" +
         value + "\"\n";
}

class GenSizeTest : public GenFolderTest {};

// --- A square given as SxS is the square of --size S, byte for byte -------------

struct SquareCase {
  std::string label;
  std::string single;  // --size as one number
  std::string pair;    // --size as WxH
  std::vector<std::string> more;
};

class SquareSizeTest : public GenSizeTest, public ::testing::WithParamInterface<SquareCase> {};

TEST_P(SquareSizeTest, SxSIsTheSquareOfS) {
  const SquareCase& c = GetParam();
  std::vector<std::string> single = {"--size", c.single, "--output", "single.gif"};
  std::vector<std::string> pair = {"--size", c.pair, "--output", "pair.gif"};
  for (auto* arguments : {&single, &pair}) {
    arguments->insert(arguments->end(), c.more.begin(), c.more.end());
  }
  const Outcome a = Gen(single);
  ASSERT_EQ(a.status, 0) << a.err;
  const Outcome b = Gen(pair);
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(Lines(a.out)[1], Lines(b.out)[1]) << "the printed pattern code";
  const Bytes expected = ReadBytes(At("single.gif"));
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(ReadBytes(At("pair.gif")), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Squares, SquareSizeTest,
    ::testing::Values(
        SquareCase{"side_300", "300", "300x300", {"--pattern", "1,2,3,4,1,2,0"}},
        SquareCase{"smallest", "10", "10x10", {"--pattern", "0,0,0,58,0,0,0"}},
        SquareCase{
            "mobile_side_carpet", "128", "128x128", {"--carpet", "--pattern", "3,1,2,20,2,1,2"}},
        SquareCase{
            "two_size_bytes", "256", "256x256", {"--count", "3", "--pattern", "1,1,1,1,1,1,1"}},
        SquareCase{"leading_zero_side", "0256", "256x256", {"--pattern", "2,0,3,30,2,0,1"}},
        SquareCase{"leading_zeros", "640", "0640x00640", {"--pattern", "0,3,1,12,1,0,2"}},
        SquareCase{"largest_animated_carpet",
                   "1000",
                   "1000x1000",
                   {"--count", "2", "--carpet", "--brightness", "-20", "--contrast", "130",
                    "--pattern", "2,1,3,40,2,1,2"}}),
    test_support::LabelName<SquareCase>);

// --- Wide and tall pictures decode to the pixels of their definition ------------

struct WideCase {
  std::string label;
  int width;
  int height;
  int count;
  bool carpet;
  std::string code;
};

class WideSizeTest : public GenSizeTest, public ::testing::WithParamInterface<WideCase> {};

// giflib reads the file back; every frame is computed here pixel by pixel
// with the row terms over the height and the column wave over the width.
TEST_P(WideSizeTest, GiflibDecodesThePixelsOfTheDefinition) {
  const WideCase& c = GetParam();
  auto arguments = [&](const std::string& code, const std::string& output) {
    std::vector<std::string> list = {
        "--size",       std::to_string(c.width) + "x" + std::to_string(c.height),
        "--count",      std::to_string(c.count),
        "--brightness", "10",
        "--contrast",   "120",
        "--pattern",    code,
        "--output",     output};
    if (c.carpet) list.push_back("--carpet");
    return list;
  };
  const Outcome outcome = Gen(arguments(c.code, "wide.gif"));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const Bytes stream = ReadBytes(At("wide.gif"));

  const test_support::GifPicture picture = test_support::DecodeGif(stream);
  ASSERT_TRUE(picture.ok) << "giflib error " << picture.error;
  EXPECT_EQ(picture.width, c.width);
  EXPECT_EQ(picture.height, c.height);
  PatternParameters parameters = *ParsePatternCode(c.code);
  if (c.count > 1) parameters.WaveIndex = 0;  // an animation draws and prints wave index 0
  const ColourTable colours = ComputeColourTable(parameters, 10, 120);
  EXPECT_EQ(picture.colours, Bytes(colours.rgb.begin(), colours.rgb.end()));
  ASSERT_EQ(picture.frames.size(), static_cast<std::size_t>(c.count));
  for (int frame = 1; frame <= c.count; ++frame) {
    const Bytes expected =
        test_support::ReferenceFrame(parameters, c.width, c.height, c.count, frame, c.carpet);
    ASSERT_EQ(picture.frames[frame - 1], expected) << "frame " << frame;
  }
  EXPECT_EQ(picture.delays, std::vector<int>(c.count, FrameDelay(c.count)));
  const std::string printed = Lines(outcome.out).at(1);
  EXPECT_EQ(printed, FormatPatternCode(parameters)) << "the code as the run left it";

  // Every frame's image descriptor is the full picture.
  const test_support::StreamLayout layout = test_support::WalkStream(stream);
  ASSERT_TRUE(layout.ok) << layout.error;
  for (const test_support::FrameBlocks& frame : layout.frames) {
    EXPECT_EQ(frame.head[13] | frame.head[14] << 8, c.width);
    EXPECT_EQ(frame.head[15] | frame.head[16] << 8, c.height);
  }

  // The printed code makes the same file again, on one thread too.
  std::vector<std::string> again = arguments(printed, "again.gif");
  again.insert(again.end(), {"--jobs", "1"});
  const Outcome repeated = Gen(again);
  ASSERT_EQ(repeated.status, 0) << repeated.err;
  EXPECT_EQ(ReadBytes(At("again.gif")), stream);
}

INSTANTIATE_TEST_SUITE_P(
    Sides, WideSizeTest,
    ::testing::Values(
        WideCase{"tall_10x1000_plain_still", 10, 1000, 1, false, "1,2,3,58,2,0,0"},
        WideCase{"wide_1000x10_plain_still", 1000, 10, 1, false, "1,2,3,58,2,0,0"},
        WideCase{"tall_10x1000_carpet_animated", 10, 1000, 4, true, "0,1,2,30,1,2,1"},
        WideCase{"wide_1000x10_carpet_animated", 1000, 10, 4, true, "0,1,2,30,1,2,1"},
        WideCase{"tall_10x1000_carpet_still", 10, 1000, 1, true, "3,3,0,12,2,1,0"},
        WideCase{"wide_1000x10_plain_animated", 1000, 10, 5, false, "3,3,0,12,2,1,0"},
        WideCase{"screen_1920x1080_plain_still", 1920, 1080, 1, false, "3,0,1,33,1,1,2"},
        WideCase{"screen_1920x1080_carpet_still", 1920, 1080, 1, true, "3,0,1,33,2,1,2"},
        WideCase{"screen_1920x1080_plain_animated", 1920, 1080, 3, false, "2,2,2,10,2,0,1"},
        WideCase{"screen_1920x1080_carpet_animated", 1920, 1080, 3, true, "2,2,2,10,2,2,0"},
        WideCase{"portrait_1080x1920_carpet_still", 1080, 1920, 1, true, "1,0,2,50,1,2,0"}),
    test_support::LabelName<WideCase>);

// --- What --size refuses, and what it keeps from the window -----------------------

struct RefusalCase {
  std::string label;
  std::string value;
};

class SizeRefusalTest : public GenSizeTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SizeRefusalTest, RefusedWithStatus2AndNothingWritten) {
  const RefusalCase& c = GetParam();
  const Outcome outcome = Gen({"--size", c.value});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, SizeRefusal(c.value));
  EXPECT_TRUE(Entries(folder_.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Values, SizeRefusalTest,
    ::testing::Values(
        RefusalCase{"width_too_small", "9x100"}, RefusalCase{"height_too_small", "100x9"},
        RefusalCase{"width_too_large", "8193x100"}, RefusalCase{"height_too_large", "100x8193"},
        RefusalCase{"zero", "0x0"}, RefusalCase{"no_height", "100x"},
        RefusalCase{"three_sides", "10x10x10"}, RefusalCase{"capital_x", "1920X1080"},
        RefusalCase{"blanks", "1920 x 1080"}, RefusalCase{"blanks_before_x", "20 x20"},
        RefusalCase{"leading_blank", " 20x20"}, RefusalCase{"signed", "+20x20"},
        RefusalCase{"negative", "20x-20"}, RefusalCase{"fraction", "20.5x20"},
        RefusalCase{"point", "20.x20"}, RefusalCase{"beyond_int", "99999999999x20"},
        RefusalCase{"no_width", "x100"}, RefusalCase{"x_alone", "x"},
        // One number: a square of the window's sizes.
        RefusalCase{"one_number_above_1000", "1001"}, RefusalCase{"one_number_8192", "8192"},
        RefusalCase{"one_fraction", "9.9"}, RefusalCase{"one_number_below_10", "9"}),
    test_support::LabelName<RefusalCase>);

TEST_F(GenSizeTest, TheCountIsCheckedFirstAndMobileStillWins) {
  Outcome outcome = Gen({"--count", "101", "--size", "1920x1080"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, kTool + "--count takes a whole number from 1 to 100, not \"101\"\n");

  outcome = Gen({"--mobile", "--size", "1920x1080", "--output", "m.gif"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  test_support::GifPicture picture = test_support::DecodeGif(ReadBytes(At("m.gif")));
  EXPECT_EQ(picture.width, 128);
  EXPECT_EQ(picture.height, 128);

  // The last --size given counts, in either form.
  outcome = Gen({"--size", "1920x1080", "--size", "64", "--output", "last.gif"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  picture = test_support::DecodeGif(ReadBytes(At("last.gif")));
  EXPECT_EQ(picture.width, 64);
  EXPECT_EQ(picture.height, 64);
  outcome = Gen({"--size", "64", "--size=40x20", "--output", "pair.gif"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  picture = test_support::DecodeGif(ReadBytes(At("pair.gif")));
  EXPECT_EQ(picture.width, 40);
  EXPECT_EQ(picture.height, 20);
}

TEST_F(GenSizeTest, JsonGivesTheSidesAndTheSizeOfASquare) {
  Outcome outcome =
      Gen({"--size", "40x20", "--pattern", "1,1,1,1,1,1,1", "--output", "w.gif", "--json"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            "{\"path\":\"w.gif\",\"pattern\":\"1,1,1,1,1,1,1\",\"count\":1,"
            "\"width\":40,\"height\":20,\"bytes\":" +
                std::to_string(fs::file_size(At("w.gif"))) + "}\n");
  outcome = Gen({"--size", "30x30", "--pattern", "1,1,1,1,1,1,1", "--output", "s.gif", "--json"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            "{\"path\":\"s.gif\",\"pattern\":\"1,1,1,1,1,1,1\",\"count\":1,"
            "\"size\":30,\"width\":30,\"height\":30,\"bytes\":" +
                std::to_string(fs::file_size(At("s.gif"))) + "}\n");
}

}  // namespace
}  // namespace zorella
