// zorella-gen's --size screen over a display double, --format png's names
// and refusals, and --keep in a real folder among entries it must leave
// alone.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "cli/gen_run.h"
#include "cli/picture_pruning.h"
#include "cli/string_output.h"
#include "generation/picture_identity.h"
#include "platform/file_sink.h"
#include "platform/random_source.h"
#include "support/case_names.h"
#include "support/display_double.h"
#include "support/faulty_file_system.h"
#include "support/temp_folder.h"

namespace zorella {
namespace {

namespace fs = std::filesystem;

using test_support::FixedDisplay;
using test_support::Slurp;
using test_support::TempFolder;
using test_support::WriteText;

const std::string kTool = "zorella-gen: ";

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

RunResult RunTool(const std::vector<std::string>& arguments, DisplayServer* display = nullptr,
                  FileSystem* files = nullptr) {
  test_support::StringOutput out;
  std::ostringstream err;
  ClockSeededRandom random;
  RealFileSystem real;
  GenEnvironment env{.out = out,
                     .err = err,
                     .files = files ? *files : real,
                     .random = random,
                     .display = display,
                     .cores = 2};
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  const int status = RunGen(views, env);
  return {status, out.str(), err.str()};
}

// --- --size screen ---------------------------------------------------------------

struct ScreenCase {
  std::string label;
  MonitorsOrProblem monitors;
  std::string sides;    // "WxH" of the picture, or empty for a refusal
  std::string message;  // the refusal, after "zorella-gen: --size screen: "
};

class ScreenSizeTest : public ::testing::TestWithParam<ScreenCase> {
 protected:
  TempFolder folder_{"gen_screen_test_"};
};

TEST_P(ScreenSizeTest, TheLargestMonitorGivesTheSidesOrTheRunIsRefused) {
  const ScreenCase& c = GetParam();
  FixedDisplay display(c.monitors);
  const RunResult run = RunTool({"--size", "screen", "--pattern", "1,2,3,4,1,2,0", "--output",
                                 folder_.file("s.gif"), "--json"},
                                &display);
  EXPECT_EQ(display.asked(), 1);
  if (c.sides.empty()) {
    EXPECT_EQ(run.status, kExitBadInput);
    EXPECT_EQ(run.err, kTool + "--size screen: " + c.message + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(folder_.Entries().empty());
    return;
  }
  ASSERT_EQ(run.status, kExitDone) << run.err;
  const std::size_t x = c.sides.find('x');
  EXPECT_NE(run.out.find("\"width\":" + c.sides.substr(0, x) +
                         ",\"height\":" + c.sides.substr(x + 1) + ","),
            std::string::npos)
      << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Monitors, ScreenSizeTest,
    ::testing::Values(
        ScreenCase{"landscape", std::vector<Monitor>{{"HDMI-A-1", 1920, 1080}}, "1920x1080", ""},
        ScreenCase{"portrait_is_tall", std::vector<Monitor>{{"DP-1", 1080, 1920}}, "1080x1920", ""},
        ScreenCase{"the_largest_of_three",
                   std::vector<Monitor>{{"a", 1280, 1024}, {"b", 1440, 2560}, {"c", 1920, 1200}},
                   "1440x2560", ""},
        ScreenCase{"the_first_of_equal_ones",
                   std::vector<Monitor>{{"a", 1000, 600}, {"b", 600, 1000}}, "1000x600", ""},
        ScreenCase{"no_monitor", std::vector<Monitor>{}, "", "the display shows no monitor"},
        ScreenCase{"too_large", std::vector<Monitor>{{"wall", 10240, 4320}}, "",
                   "the monitor \"wall\" is 10240x4320 pixels; a picture's sides are 10 to 8192"},
        ScreenCase{"too_small", std::vector<Monitor>{{"tiny", 8, 600}}, "",
                   "the monitor \"tiny\" is 8x600 pixels; a picture's sides are 10 to 8192"},
        ScreenCase{"unreachable", DisplayProblem{"cannot reach the X display \":7\""}, "",
                   "cannot reach the X display \":7\""}),
    test_support::LabelName<ScreenCase>);

TEST(ScreenSizeOrderTest, TheCountComesFirstAndMobileOrALaterSizeLeavesTheDisplayAlone) {
  TempFolder folder("gen_screen_order_");
  FixedDisplay display(std::vector<Monitor>{{"m", 640, 480}});
  RunResult run = RunTool({"--count", "0", "--size", "screen", "--output", folder.str()}, &display);
  EXPECT_EQ(run.status, kExitBadInput);
  EXPECT_EQ(display.asked(), 0);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--size", "screen", "--mobile"},
        std::vector<std::string>{"--size", "screen", "--size", "64x32"}}) {
    std::vector<std::string> all = arguments;
    all.insert(all.end(), {"--output", folder.str(), "--json"});
    run = RunTool(all, &display);
    ASSERT_EQ(run.status, kExitDone) << run.err;
    EXPECT_EQ(display.asked(), 0);
    EXPECT_EQ(run.out.find("\"width\":640"), std::string::npos) << run.out;
  }
  run = RunTool({"--size", "screen", "--output", folder.str()}, nullptr);
  EXPECT_EQ(run.status, kExitBadInput);
  EXPECT_EQ(run.err, kTool + "--size screen: there is no display\n");
}

// --- --format png ------------------------------------------------------------------

TEST(PngFormatTest, NamesFollowTheirOwnNumbersAndTheOutputNameMustEndInPng) {
  TempFolder folder("gen_png_test_");
  WriteText(folder.path() / "Phone_1.PNG", "someone's");
  RunResult run = RunTool({"--format", "png", "--size", "20", "--output", folder.str()});
  ASSERT_EQ(run.status, kExitDone) << run.err;
  EXPECT_TRUE(run.out.starts_with(folder.file("Phone_2.PNG") + "\n")) << run.out;
  EXPECT_TRUE(Slurp(folder.path() / "Phone_2.PNG").starts_with("\x89PNG\r\n\x1a\n"));
  EXPECT_EQ(Slurp(folder.path() / "Phone_1.PNG"), "someone's");
  // GIF pictures count their own numbers.
  run = RunTool({"--size", "20", "--output", folder.str()});
  ASSERT_EQ(run.status, kExitDone) << run.err;
  EXPECT_TRUE(run.out.starts_with(folder.file("Phone_1.GIF") + "\n")) << run.out;
  run = RunTool({"--format=png", "--size", "20", "--output", folder.file("new.PnG")});
  ASSERT_EQ(run.status, kExitDone) << run.err;
  EXPECT_EQ(folder.Entries(),
            (std::vector<std::string>{"Phone_1.GIF", "Phone_1.PNG", "Phone_2.PNG", "new.PnG"}));
}

TEST(PngFormatTest, RefusalsSayWhyInOneLineAndWriteNothing) {
  TempFolder folder("gen_png_refusal_");
  const std::string out = folder.str();
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"--format", "png", "--count", "2", "--output", out},
       "--format png makes a still picture (--count 1); an animation is written as GIF"},
      {{"--format", "jpeg"}, "--format takes gif or png, not \"jpeg\""},
      {{"--format", "PNG"}, "--format takes gif or png, not \"PNG\""},
      {{"--format", "png", "--compact"},
       "--compact makes GIF image data; leave it out with --format png"},
      {{"--format", "png", "--output", folder.file("x.gif")},
       "the output folder \"" + folder.file("x.gif") +
           "\" does not exist (make it first; a new file name must end in \".png\")"},
      {{"--output", folder.file("x.png")},
       "the output folder \"" + folder.file("x.png") +
           "\" does not exist (make it first; a new file name must end in \".gif\")"},
  };
  for (const Case& c : cases) {
    const RunResult run = RunTool(c.arguments);
    EXPECT_EQ(run.status, kExitBadInput) << c.message;
    EXPECT_EQ(run.err, kTool + c.message + "\n");
  }
  EXPECT_TRUE(folder.Entries().empty());
}

TEST(PngFormatTest, AFullDiskLeavesNoPicture) {
  TempFolder folder("gen_png_full_");
  test_support::FaultyFileSystem files;
  files.FailAfter(1000, FileSinkError::kDiskFull, ENOSPC);
  const RunResult run =
      RunTool({"--format", "png", "--size", "500", "--output", folder.str()}, nullptr, &files);
  EXPECT_EQ(run.status, kExitNotWritten);
  EXPECT_NE(run.err.find("disk full"), std::string::npos) << run.err;
  EXPECT_TRUE(folder.Entries().empty());
}

// --- --keep ------------------------------------------------------------------------

// Sets the modification time of `path` (a link itself, not its target) to
// `seconds` after the epoch.
void SetTime(const fs::path& path, long seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class KeepTest : public ::testing::Test {
 protected:
  // A picture of this program under `name`, last changed at `seconds`.
  void Picture(const std::string& name, long seconds, const std::string& format = "gif") {
    const RunResult run = RunTool({"--size", "10", "--format", format, "--output", scratch_.str()});
    ASSERT_EQ(run.status, kExitDone) << run.err;
    const std::string made = run.out.substr(0, run.out.find('\n'));
    fs::rename(made, folder_.path() / name);
    SetTime(folder_.path() / name, seconds);
  }

  TempFolder folder_{"gen_keep_test_"};
  TempFolder scratch_{"gen_keep_made_"};
};

TEST_F(KeepTest, OnlyTheOldestOfTheProgramsOwnPicturesGo) {
  // Ours, oldest first: Phone_3.GIF, Phone_1.PNG, Phone_2.GIF, Phone_4.GIF.
  Picture("Phone_3.GIF", 1000);
  Picture("Phone_1.PNG", 2000, "png");
  Picture("Phone_2.GIF", 3000);
  Picture("Phone_4.GIF", 4000);
  // Everything else, older still, must stay: pictures of ours under other
  // names, a foreign file under our name, a link to one of ours, a folder,
  // a link to a folder, a dangling link, a fifo.
  Picture("Phone_05.GIF", 10);
  Picture("phone_6.gif", 10);
  Picture("Phone_7.GIF.bak", 10);
  Picture("mine.gif", 10);
  WriteText(folder_.path() / "Phone_8.GIF", "GIF89a not ours");
  fs::create_symlink(folder_.path() / "mine.gif", folder_.path() / "Phone_9.GIF");
  fs::create_directory(folder_.path() / "Phone_10.GIF");
  fs::create_directory_symlink(folder_.path() / "Phone_10.GIF", folder_.path() / "Phone_11.GIF");
  fs::create_symlink(folder_.path() / "gone", folder_.path() / "Phone_12.GIF");
  ASSERT_EQ(::mkfifo((folder_.path() / "Phone_13.GIF").c_str(), 0600), 0);
  for (const char* name : {"Phone_8.GIF", "Phone_9.GIF", "Phone_10.GIF", "Phone_11.GIF",
                           "Phone_12.GIF", "Phone_13.GIF"}) {
    SetTime(folder_.path() / name, 10);
  }
  // A picture of ours in a folder below is not in the folder.
  Picture("Phone_10.GIF/Phone_1.GIF", 10);

  const RunResult run = RunTool({"--size", "10", "--keep", "3", "--output", folder_.str()});
  ASSERT_EQ(run.status, kExitDone) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out.starts_with(folder_.file("Phone_1.GIF") + "\n")) << run.out;
  EXPECT_EQ(folder_.Entries(),
            (std::vector<std::string>{"Phone_05.GIF", "Phone_1.GIF", "Phone_10.GIF", "Phone_11.GIF",
                                      "Phone_12.GIF", "Phone_13.GIF", "Phone_2.GIF", "Phone_4.GIF",
                                      "Phone_7.GIF.bak", "Phone_8.GIF", "Phone_9.GIF", "mine.gif",
                                      "phone_6.gif"}));
  EXPECT_EQ(test_support::Entries(folder_.path() / "Phone_10.GIF"),
            std::vector<std::string>{"Phone_1.GIF"});
  EXPECT_EQ(Slurp(folder_.path() / "Phone_8.GIF"), "GIF89a not ours");

  // The new picture always stays, whatever the times say.
  SetTime(folder_.path() / "Phone_1.GIF", 1);
  const RunResult png =
      RunTool({"--format", "png", "--size", "10", "--keep", "1", "--output", folder_.str()});
  ASSERT_EQ(png.status, kExitDone) << png.err;
  for (const char* gone : {"Phone_1.GIF", "Phone_2.GIF", "Phone_4.GIF"}) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder_.path() / gone))) << gone;
  }
  EXPECT_TRUE(fs::is_regular_file(folder_.path() / "Phone_1.PNG"));
  EXPECT_TRUE(fs::is_regular_file(folder_.path() / "mine.gif"));
}

TEST(KeepRefusalTest, KeepWantsAFolderAndAWholeNumber) {
  TempFolder folder("gen_keep_refusal_");
  RunResult run = RunTool({"--keep", "2", "--output", folder.file("one.gif")});
  EXPECT_EQ(run.status, kExitBadInput);
  EXPECT_EQ(run.err, kTool + "--keep N goes with an output folder, not the file \"" +
                         folder.file("one.gif") + "\"\n");
  for (const char* value : {"0", "-1", "1.5", "x", "1000001"}) {
    run = RunTool({"--keep", value, "--output", folder.str()});
    EXPECT_EQ(run.status, kExitBadInput) << value;
    EXPECT_EQ(run.err,
              kTool + "--keep takes a whole number from 1 to 1000000, not \"" + value + "\"\n");
  }
  EXPECT_TRUE(folder.Entries().empty());
}

TEST(PictureHeadTest, OnlyTheProgramsOwnHeadsAreRecognised) {
  TempFolder folder("gen_head_test_");
  RunResult gif = RunTool({"--size", "10", "--output", folder.file("a.gif")});
  RunResult png = RunTool({"--format", "png", "--size", "10", "--output", folder.file("a.png")});
  ASSERT_EQ(gif.status + png.status, 0) << gif.err << png.err;
  const auto head = [](std::vector<std::uint8_t> bytes) { return bytes; };
  const std::vector<std::uint8_t> own_gif = head(test_support::ReadBytes(folder.path() / "a.gif"));
  const std::vector<std::uint8_t> own_png = head(test_support::ReadBytes(folder.path() / "a.png"));
  EXPECT_TRUE(IsOwnPictureHead(own_gif));
  EXPECT_TRUE(IsOwnPictureHead(own_png));
  // One changed letter of the comment, or a head cut before it, is foreign.
  for (const std::vector<std::uint8_t>& own : {own_gif, own_png}) {
    const std::string text(own.begin(), own.end());
    std::vector<std::uint8_t> changed = own;
    changed[text.find("Zorella-1")] = 'z';
    EXPECT_FALSE(IsOwnPictureHead(changed));
    EXPECT_FALSE(IsOwnPictureHead(std::span(own).first(text.find("Zorella-1"))));
  }
  EXPECT_FALSE(IsOwnPictureHead({}));

  EXPECT_EQ(PictureNumber("Phone_12.GIF"), 12);
  EXPECT_EQ(PictureNumber("Phone_1.PNG"), 1);
  for (const char* name :
       {"Phone_0.GIF", "Phone_01.GIF", "Phone_.GIF", "Phone_1.gif", "phone_1.GIF", "Phone_1.GIF ",
        "Phone_+1.PNG", "Phone_99999999999.GIF", "Phone_1.GIF.part"}) {
    EXPECT_EQ(PictureNumber(name), std::nullopt) << name;
  }
}

}  // namespace
}  // namespace zorella
