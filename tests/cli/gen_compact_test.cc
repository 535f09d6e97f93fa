// zorella-gen --compact: the frames of the default file in a smaller one.
// (The same bytes for any number of workers, and again from the printed
// code, in either form: gen_process_test.cc.)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/gen_test_support.h"
#include "generation/pattern_parameters.h"
#include "generation/run_checks.h"
#include "support/case_names.h"
#include "support/gif_stream.h"

namespace zorella {
namespace {

namespace fs = std::filesystem;

using namespace zorella::test_support;

struct CompactCase {
  std::string label;
  std::vector<std::string> arguments;  // besides --pattern, --output and --jobs
  std::string code;
};

class GenCompactTest : public ::testing::TestWithParam<CompactCase> {
 protected:
  // Runs zorella-gen with the case's arguments and `more`; returns the
  // file's bytes and the printed code through `printed`.
  Bytes Make(const CompactCase& c, const std::string& code, std::vector<std::string> more,
             std::string* printed = nullptr) {
    std::vector<std::string> arguments = c.arguments;
    const std::string name = "p" + std::to_string(++made_) + ".gif";
    arguments.insert(arguments.end(), {"--pattern", code, "--output", name, "--quiet"});
    arguments.insert(arguments.end(), more.begin(), more.end());
    const Outcome outcome = RunIn(arguments, folder_.path());
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<std::string> lines = Lines(outcome.out);
    if (printed != nullptr && lines.size() == 2) *printed = lines[1];
    return ReadBytes(folder_.path() / name);
  }

  TempFolder folder_;
  int made_ = 0;
};

// giflib reads the frames of the default file from the compact one, with
// the same screen, colour table, comment, loop and delays; everything but
// the image data is the default file's byte for byte.
TEST_P(GenCompactTest, GiflibReadsTheDefaultFilesFrames) {
  const CompactCase& c = GetParam();
  std::string printed;
  std::string normal_printed;
  const Bytes normal = Make(c, c.code, {"--jobs", "1"}, &normal_printed);
  const Bytes compact = Make(c, c.code, {"--compact"}, &printed);

  const test_support::GifPicture a = test_support::DecodeGif(normal);
  const test_support::GifPicture b = test_support::DecodeGif(compact);
  ASSERT_TRUE(a.ok) << "giflib error " << a.error;
  ASSERT_TRUE(b.ok) << "giflib error " << b.error;
  EXPECT_EQ(b.width, a.width);
  EXPECT_EQ(b.height, a.height);
  EXPECT_EQ(b.colours, a.colours);
  EXPECT_EQ(b.comments, a.comments);
  EXPECT_EQ(b.application_blocks, a.application_blocks);
  EXPECT_EQ(b.delays, a.delays);
  EXPECT_EQ(b.disposals, a.disposals);
  ASSERT_EQ(b.frames.size(), a.frames.size());
  for (std::size_t f = 0; f < a.frames.size(); ++f) {
    ASSERT_EQ(b.frames[f], a.frames[f]) << "frame " << f + 1;
  }
  const test_support::StreamLayout layout = test_support::WalkStream(normal);
  ASSERT_TRUE(layout.ok) << layout.error;
  ASSERT_GT(compact.size(), layout.head.size());
  EXPECT_TRUE(std::equal(layout.head.begin(), layout.head.end(), compact.begin()))
      << "the stream head";
  EXPECT_EQ(compact.back(), 0x3B);
  EXPECT_LT(compact.size(), normal.size());
  EXPECT_EQ(printed, normal_printed) << "the code printed is the same in either form";
}

INSTANTIATE_TEST_SUITE_P(
    Settings, GenCompactTest,
    ::testing::Values(
        CompactCase{"still 200", {}, "2,0,3,41,1,0,2"},
        CompactCase{"still smallest", {"--size", "10"}, "0,0,0,58,0,0,0"},
        CompactCase{"mobile carpet bright",
                    {"--mobile", "--carpet", "--brightness", "100"},
                    "3,1,2,20,2,1,2"},
        CompactCase{"10 frames 300 carpet",
                    {"--count", "10", "--size", "300", "--carpet"},
                    "1,3,0,12,2,2,1"},
        CompactCase{"100 frames 64 dim",
                    {"--count", "100", "--size", "64", "--contrast", "9"},
                    "0,1,2,7,1,1,2"},
        // Frames that fill the code table many times over.
        CompactCase{"3 frames 1000 carpet",
                    {"--count", "3", "--size", "1000", "--carpet"},
                    "1,0,2,17,0,2,1"},
        CompactCase{"4 frames 1000 plain", {"--count", "4", "--size", "1000"}, "0,2,1,50,1,0,0"},
        CompactCase{
            "screen 1920x1080 carpet", {"--size", "1920x1080", "--carpet"}, "3,0,1,33,2,1,2"},
        CompactCase{
            "tall 10x1000 3 frames", {"--size", "10x1000", "--count", "3"}, "1,2,3,58,2,0,0"},
        CompactCase{"wide 8192x10", {"--size", "8192x10", "--carpet"}, "1,3,2,58,2,1,2"}),
    test_support::LabelName<CompactCase>);

// --compact is a picture's option without a value.
TEST(GenCompactOptionTest, TakesNoValueAndNoTune) {
  TempFolder folder;
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--compact=yes"}, {"--midi", "tune.mid", "--compact"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const Outcome outcome = RunIn(arguments, folder.path());
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(Lines(outcome.err).size(), 1u) << outcome.err;
    EXPECT_TRUE(Entries(folder.path()).empty());
  }
}

}  // namespace
}  // namespace zorella
