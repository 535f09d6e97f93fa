// zorella-gen as a user runs it: a process with arguments, a folder, an exit
// status, standard output and standard error.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <sstream>
#include <thread>

#include "cli/gen_run.h"
#include "cli/gen_test_support.h"
#include "cli/string_output.h"
#include "generation/palette.h"
#include "generation/pattern_parameters.h"
#include "generation/picture_writer.h"
#include "generation/run_checks.h"
#include "generation/synthesis.h"
#include "music/instrument_rotation.h"
#include "music/midi_file.h"
#include "music/song_table.h"
#include "platform/next_free_name.h"
#include "platform/random_source.h"
#include "support/case_names.h"
#include "support/faulty_file_system.h"
#include "support/gif_decoder.h"

namespace zorella {
namespace {

namespace fs = std::filesystem;

using namespace zorella::test_support;

const std::string kTool = "zorella-gen: ";

std::string Message(std::string_view text) { return kTool + std::string(text) + "\n"; }

std::string ExistingMessage(const std::string& path) {
  return Message("the output \"" + path + "\" already exists and is left as it is");
}

class GenTest : public GenFolderTest {};

// --- Numbers are read strictly --------------------------------------------------

// What a numeric option wants, as its refusal says it.
struct NumericOption {
  std::string option;
  std::string wanted;
  std::vector<std::string> before;  // other arguments it needs
};

const std::vector<NumericOption> kNumericOptions = {
    {"--count", "a whole number from 1 to 100", {}},
    {"--size",
     "a side from 10 to 1000 or WIDTHxHEIGHT with sides from 10 to 8192 (such as 1920x1080), or "
     "screen",
     {}},
    {"--brightness", "a whole number from -100 to 100", {}},
    {"--contrast", "a whole number from 9 to 200", {}},
    {"--jobs", "a whole number from 1 to 256", {}},
    {"--instruments", "three counter values SOL,FON,BAS, each 0 to 255", {"--midi", "t.mid"}},
};

// Texts that are not a plain decimal number, each refused by every numeric
// option (for --instruments as its first counter).
const std::vector<std::string> kMalformed = {
    "",     "12abc", "12px", "1,5", "1.5",  "12.",  "1e2",   "1E2",  "0x10", "&H10",
    "&O17", " 12",   "12 ",  "1 2", "\t12", "++12", "+-12",  "12-",  "--12", "twelve",
    "١٢",   "12\n",  "+",    "-",   "x12",  "12x",  "1_000", "0b11", "12e0", "inf",
};

TEST_F(GenTest, EveryNumericOptionRefusesWhatIsNotAPlainNumber) {
  for (const NumericOption& numeric : kNumericOptions) {
    for (const std::string& text : kMalformed) {
      // The instruments take three numbers; the others one.
      const std::string value =
          numeric.option == "--instruments" && !text.empty() ? text + ",1,1" : text;
      // "12x" and "x12" are a malformed pair of sides for --size, refused all the same.
      SCOPED_TRACE(numeric.option + " \"" + value + "\"");
      std::vector<std::string> arguments = numeric.before;
      arguments.insert(arguments.end(), {numeric.option, value});
      const Outcome outcome = Gen(arguments);
      EXPECT_EQ(outcome.status, 2);
      EXPECT_EQ(outcome.err,
                Message(numeric.option + " takes " + numeric.wanted + ", not \"" + value + "\""));
      EXPECT_EQ(outcome.out, "");
    }
  }
  EXPECT_TRUE(Entries(folder_.path()).empty());
}

TEST_F(GenTest, SignsOnlyWhereNegativeValuesExistAndRangesAreChecked) {
  const std::vector<std::vector<std::string>> refused = {
      {"--count", "+5"},
      {"--count", "-5"},
      {"--count", "0"},
      {"--count", "101"},
      {"--count", "99999999999999999999"},
      {"--size", "+20"},
      {"--size", "9"},
      {"--size", "1001"},
      {"--contrast", "+100"},
      {"--contrast", "8"},
      {"--contrast", "201"},
      {"--jobs", "+2"},
      {"--jobs", "0"},
      {"--jobs", "257"},
      {"--brightness", "101"},
      {"--brightness", "-101"},
      {"--brightness", "-99999999999"},
      {"--midi", "t.mid", "--instruments", "+1,0,0"},
      {"--midi", "t.mid", "--instruments", "0,0,256"},
  };
  for (const auto& arguments : refused) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const Outcome outcome = Gen(arguments);
    EXPECT_EQ(outcome.status, 2);
    const std::string& option = arguments[arguments.size() - 2];
    EXPECT_TRUE(outcome.err.starts_with(kTool + option + " takes ")) << outcome.err;
    EXPECT_TRUE(outcome.err.ends_with(", not \"" + arguments.back() + "\"\n")) << outcome.err;
  }
  EXPECT_TRUE(Entries(folder_.path()).empty());
}

// A number the window reads the same way makes the same picture: leading
// zeros and an explicit sign change nothing.
TEST_F(GenTest, TheSameNumberWrittenOtherwiseMakesTheSameFile) {
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> pairs = {
      {{"--count", "3", "--size", "40", "--brightness", "5"},
       {"--count", "003", "--size", "040", "--brightness", "+5"}},
      {{"--count", "2", "--size", "30", "--brightness", "0", "--contrast", "90"},
       {"--count=2", "--size=30", "--brightness=-0", "--contrast=090"}},
  };
  for (const auto& [plain, other] : pairs) {
    SCOPED_TRACE(::testing::PrintToString(other));
    std::vector<std::string> a = plain;
    a.insert(a.end(), {"--pattern", "1,2,3,4,0,1,2", "--output", "a.gif"});
    std::vector<std::string> b = other;
    b.insert(b.end(), {"--pattern", "1,2,3,4,0,1,2", "--output", "b.gif"});
    ASSERT_EQ(Gen(a).status, 0);
    const Outcome second = Gen(b);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(Slurp(At("a.gif")), Slurp(At("b.gif")));
    fs::remove(At("a.gif"));
    fs::remove(At("b.gif"));
  }
}

TEST_F(GenTest, TheLimitsThemselvesAreTaken) {
  for (const auto& [count, size] :
       {std::pair{"1", "10"}, std::pair{"100", "10"}, std::pair{"1", "1000"}}) {
    SCOPED_TRACE(std::string(count) + " x " + size);
    const Outcome outcome = Gen({"--count", count, "--size", size, "--output", "p.gif"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const GifPicture gif = DecodeGifFile(At("p.gif"));
    ASSERT_TRUE(gif.ok) << "giflib error " << gif.error;
    EXPECT_EQ(static_cast<int>(gif.frames.size()), std::stoi(count));
    EXPECT_EQ(gif.width, std::stoi(size));
    fs::remove(At("p.gif"));
  }
}

TEST_F(GenTest, MobileMakesTheFixedPhoneSize) {
  ASSERT_EQ(Gen({"--mobile", "--size", "999"}).status, 0);
  EXPECT_EQ(DecodeGifFile(At("Phone_1.GIF")).width, 128);
}

// --- Other refusals: a clear line, status 2, nothing written ----------------

// Each refusal is one English line that names what it is about: the
// option, the text given or the argument.
struct Refusal {
  std::vector<std::string> arguments;
  std::vector<std::string> named;  // each in the message
};

TEST_F(GenTest, WrongInputIsRefusedWithStatus2AndNothingWritten) {
  const std::vector<Refusal> cases = {
      {{"--pattern", "4,0,0,0,0,0,0"}, {"--pattern", "\"4,0,0,0,0,0,0\""}},
      {{"--pattern", "0,0,0,59,0,0,0"}, {"--pattern", "\"0,0,0,59,0,0,0\""}},
      {{"--pattern", "0,0,0,0,3,0,0"}, {"--pattern", "\"0,0,0,0,3,0,0\""}},
      {{"--pattern", "0,0,0,0,0,0,3"}, {"--pattern", "\"0,0,0,0,0,0,3\""}},
      {{"--pattern", "1,2,3"}, {"--pattern", "\"1,2,3\""}},
      {{"--pattern", "0,0,0,0,0,0,0,0"}, {"--pattern"}},
      {{"--pattern", " 0,0,0,0,0,0,0"}, {"--pattern", "\" 0,0,0,0,0,0,0\""}},
      {{"--brightness", "5x"}, {"--brightness", "\"5x\""}},
      {{"--output", "missing/x.GIF"}, {"\"missing\""}},
      {{"--output", "missing/"}, {"\"missing/\""}},
      {{"--output", "missing"}, {"\"missing\""}},
      {{"--output", ""}, {"--output"}},
      {{"--print0", "--json"}, {"--print0", "--json"}},
      {{"--json", "--output", "\xff.gif"}, {"--json"}},
      {{"--count"}, {"--count"}},
      {{"--colour", "red"}, {"\"--colour\""}},
      {{"stray"}, {"\"stray\""}},
      {{"--quiet=yes"}, {"--quiet", "\"yes\""}},
      {{"--instruments", "1,2,3"}, {"--instruments", "--midi"}},
      {{"--midi", "tune.mid", "--instruments", "1,2"}, {"--instruments", "\"1,2\""}},
      {{"--midi", "tune.mid", "--count", "3"}, {"--count", "--midi"}},
      {{"--midi", "tune.mid", "--jobs", "2"}, {"--jobs", "--midi"}},
      {{"--midi", "tune.mid", "--quiet"}, {"--quiet", "--midi"}},
      {{"--compact", "--midi", "tune.mid", "--carpet"}, {"--compact", "--midi"}},
      {{"--midi", "missing/tune.mid"}, {"\"missing\""}},
      {{"--midi="}, {"--midi"}},
      {{"--", "--count"}, {"\"--count\""}},
      {{"--count", "2", "--", "3"}, {"\"3\""}},
      {{"-c"}, {"\"-c\""}},
      {{"-hv"}, {"\"-hv\""}},
      {{"-"}, {"\"-\""}},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Outcome outcome = Gen(c.arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    ASSERT_EQ(Lines(outcome.err).size(), 1u) << outcome.err;
    EXPECT_TRUE(outcome.err.starts_with(kTool)) << outcome.err;
    for (const std::string& named : c.named) {
      EXPECT_NE(outcome.err.find(named), std::string::npos) << named << " in " << outcome.err;
    }
    EXPECT_TRUE(Entries(folder_.path()).empty());
  }
}

TEST_F(GenTest, TheEndOfTheOptionsAndTheShortHelp) {
  const Outcome ended = Gen({"--size", "10", "--output", "e.gif", "--"});
  ASSERT_EQ(ended.status, 0) << ended.err;
  EXPECT_EQ(Lines(ended.out)[0], "e.gif");
  const Outcome help = Gen({"-h"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, Gen({"--help"}).out);
  // After "--" even "-h" is an argument, which the tool does not take.
  EXPECT_EQ(Gen({"--", "-h"}).err,
            Message("unexpected argument \"-h\" (zorella-gen takes options only; see --help)"));
}

TEST_F(GenTest, InputChecksComeBeforeTheOutputChecks) {
  WriteText(At("Phone_1.GIF"), "old");
  Outcome outcome = Gen({"--count", "0", "--output", "Phone_1.GIF"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, Message("--count takes a whole number from 1 to 100, not \"0\""));
  outcome = Gen({"--output", "missing/x.GIF", "--size", "5"});
  EXPECT_TRUE(outcome.err.starts_with(kTool + "--size takes ")) << outcome.err;
  EXPECT_EQ(Slurp(At("Phone_1.GIF")), "old");
}

TEST_F(GenTest, HelpAndVersion) {
  Outcome outcome = Gen({"--help"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(outcome.out.starts_with("Usage: zorella-gen")) << outcome.out;
  for (const char* option : {"--count", "--size", "--mobile", "--carpet", "--brightness",
                             "--contrast", "--pattern", "--output", "--jobs", "--quiet", "--print0",
                             "--json", "--midi", "--instruments", "--version"}) {
    EXPECT_NE(outcome.out.find(option), std::string::npos) << option;
  }
  outcome = Gen({"--version"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "zorella-gen (Zorella-1) 1.0.0\n");
  EXPECT_TRUE(Entries(folder_.path()).empty());
}

// --- Never over an existing entry -------------------------------------------

TEST_F(GenTest, AnExistingTargetIsRefusedAndLeftByteForByte) {
  WriteText(At("Phone_1.GIF"), "precious picture");
  WriteText(At(".hidden.GIF"), "hidden picture");
  WriteText(At("data.bin"), "linked file");
  fs::create_symlink("data.bin", At("link.GIF"));
  fs::create_symlink("nowhere.GIF", At("dangling.GIF"));
  fs::create_directory(At("folder.mid"));
  const std::vector<std::string> before = Entries(folder_.path());

  const std::vector<std::vector<std::string>> cases = {
      {"--output", "Phone_1.GIF"}, {"--output", ".hidden.GIF"},
      {"--output", "link.GIF"},    {"--output", "dangling.GIF"},
      {"--midi", "Phone_1.GIF"},   {"--count", "3", "--output", "./data.bin"},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const Outcome outcome = Gen(arguments);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, ExistingMessage(arguments[arguments.size() - 1]));
    EXPECT_EQ(outcome.out, "");
  }
  // A folder is no file for the tune: the wrong input, said as such.
  for (const std::string folder : {"folder.mid", "folder.mid/"}) {
    const Outcome outcome = Gen({"--midi", folder});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, Message("--midi takes a file path, and \"" + folder +
                                   "\" is a folder (name a file in it, such as \"" +
                                   JoinPath(folder, "tune.mid") + "\")"));
  }
  EXPECT_EQ(Entries(folder_.path()), before);
  EXPECT_EQ(Slurp(At("Phone_1.GIF")), "precious picture");
  EXPECT_EQ(Slurp(At(".hidden.GIF")), "hidden picture");
  EXPECT_EQ(Slurp(At("data.bin")), "linked file");
  EXPECT_EQ(fs::read_symlink(At("link.GIF")), "data.bin");
  EXPECT_EQ(fs::read_symlink(At("dangling.GIF")), "nowhere.GIF");
  EXPECT_FALSE(fs::exists(At("nowhere.GIF")));
  EXPECT_TRUE(fs::is_empty(At("folder.mid")));
}

// --- The lowest free name in a folder ----------------------------------------

struct NamingCase {
  const char* label;
  std::vector<std::string> files;
  std::vector<std::string> folders;
  std::vector<std::string> links;  // dangling links
  std::string expected;
};

class FolderNamingTest : public GenTest, public ::testing::WithParamInterface<NamingCase> {};

TEST_P(FolderNamingTest, TakesTheLowestFreeNumber) {
  const NamingCase& c = GetParam();
  const fs::path pictures = At("pictures");
  fs::create_directory(pictures);
  for (const std::string& name : c.files) WriteText(pictures / name, "x");
  for (const std::string& name : c.folders) fs::create_directory(pictures / name);
  for (const std::string& name : c.links) fs::create_symlink("nowhere", pictures / name);
  std::vector<std::string> expected = Entries(pictures);
  expected.push_back(c.expected);
  std::sort(expected.begin(), expected.end());

  const Outcome outcome = Gen({"--output", "pictures", "--size", "10", "--quiet"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  ASSERT_EQ(Lines(outcome.out).size(), 2u);
  EXPECT_EQ(Lines(outcome.out)[0], "pictures/" + c.expected);
  EXPECT_EQ(Entries(pictures), expected);
  EXPECT_TRUE(DecodeGifFile(pictures / c.expected).ok);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, FolderNamingTest,
    ::testing::Values(
        NamingCase{"empty", {}, {}, {}, "Phone_1.GIF"},
        NamingCase{"one and two", {"Phone_1.GIF", "Phone_2.GIF"}, {}, {}, "Phone_3.GIF"},
        NamingCase{"only two", {"Phone_2.GIF"}, {}, {}, "Phone_1.GIF"},
        NamingCase{"one and three", {"Phone_1.GIF", "Phone_3.GIF"}, {}, {}, "Phone_2.GIF"},
        NamingCase{"leading zero", {"Phone_01.GIF"}, {}, {}, "Phone_1.GIF"},
        NamingCase{"no extension", {"Phone_1"}, {}, {}, "Phone_1.GIF"},
        NamingCase{"dot file is another name", {".Phone_1.GIF"}, {}, {}, "Phone_1.GIF"},
        NamingCase{"other case on a case sensitive disk", {"Phone_1.gif"}, {}, {}, "Phone_1.GIF"},
        // Any entry of that name takes its number: a folder, a
        // dangling link.
        NamingCase{"folder takes its number", {}, {"Phone_1.GIF"}, {}, "Phone_2.GIF"},
        NamingCase{"folder and dangling link take their numbers",
                   {"Phone_2.GIF"},
                   {"Phone_1.GIF"},
                   {"Phone_3.GIF"},
                   "Phone_4.GIF"}),
    LabelName<NamingCase>);

TEST_F(GenTest, TheDefaultOutputIsTheCurrentFolder) {
  const Outcome outcome = Gen({"--size", "10"});
  ASSERT_EQ(outcome.status, 0);
  EXPECT_EQ(Lines(outcome.out)[0], "./Phone_1.GIF");
  EXPECT_EQ(Entries(folder_.path()), std::vector<std::string>{"Phone_1.GIF"});
}

// --- Reproducible pictures -----------------------------------------------------

// In either form of the image data.
TEST_F(GenTest, ThePrintedPatternCodeMakesTheSameFileAgain) {
  const std::vector<std::vector<std::string>> settings = {
      {"--count", "1", "--size", "120"},
      {"--count", "5", "--size", "64", "--carpet"},
      {"--count", "2", "--size", "33", "--brightness", "-40", "--contrast", "150"},
      {"--mobile", "--carpet", "--brightness", "100", "--contrast", "9"},
      {"--count", "10", "--size", "300", "--carpet", "--compact"},
      {"--mobile", "--carpet", "--brightness", "100", "--compact"},
  };
  for (const auto& arguments : settings) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    TempFolder first_folder;
    std::vector<std::string> first_arguments = arguments;
    first_arguments.insert(first_arguments.end(), {"--output", "first.GIF"});
    const Outcome first = RunIn(first_arguments, first_folder.path());
    ASSERT_EQ(first.status, 0) << first.err;
    const std::vector<std::string> lines = Lines(first.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "first.GIF");
    ASSERT_TRUE(ParsePatternCode(lines[1])) << lines[1];

    for (int again = 0; again < 2; ++again) {
      TempFolder second_folder;
      std::vector<std::string> second_arguments = arguments;
      second_arguments.insert(second_arguments.end(), {"--pattern", lines[1]});
      const Outcome second = RunIn(second_arguments, second_folder.path());
      ASSERT_EQ(second.status, 0) << second.err;
      EXPECT_EQ(Lines(second.out)[1], lines[1]);
      EXPECT_EQ(Slurp(second_folder.path() / "Phone_1.GIF"),
                Slurp(first_folder.path() / "first.GIF"));
    }
  }
}

// The window keeps the parameters as the run leaves them: an animation
// stores wave index 0, and a later repeat, also a still picture, draws with
// 0. The printed code is that stored set.
TEST_F(GenTest, AnAnimationPrintsTheCodeAsItLeavesItAndRepeatsTheWindowsWay) {
  const Outcome animation =
      Gen({"--count", "3", "--size", "40", "--pattern", "1,2,3,10,1,0,2", "--output", "given.GIF"});
  ASSERT_EQ(animation.status, 0) << animation.err;
  EXPECT_EQ(animation.out, "given.GIF\n1,2,3,10,0,0,2\n");
  ASSERT_EQ(
      Gen({"--count", "3", "--size", "40", "--pattern", "1,2,3,10,0,0,2", "--output", "zero.GIF"})
          .status,
      0);
  EXPECT_EQ(Slurp(At("given.GIF")), Slurp(At("zero.GIF")));

  // The window's way: the same stored set through an animation, then a
  // still picture repeated from it.
  PatternParameters stored = *ParsePatternCode("1,2,3,10,1,0,2");
  MemorySink ignored;
  ASSERT_TRUE(WritePicture(std::get<RunSettings>(CheckRunValues(3, 40)), stored, {}, ignored));
  MemorySink repeat;
  ASSERT_TRUE(WritePicture(std::get<RunSettings>(CheckRunValues(1, 40)), stored, {}, repeat));
  const Outcome still = Gen({"--count", "1", "--size", "40", "--pattern", Lines(animation.out)[1],
                             "--output", "still.GIF"});
  ASSERT_EQ(still.status, 0) << still.err;
  EXPECT_EQ(Slurp(At("still.GIF")), std::string(repeat.bytes().begin(), repeat.bytes().end()));

  // A still picture keeps the wave index it was given or drew.
  EXPECT_EQ(
      Gen({"--carpet", "--size", "20", "--pattern", "1,2,3,10,2,0,2", "--output", "w2.GIF"}).out,
      "w2.GIF\n1,2,3,10,2,0,2\n");
  // Drawn at random, an animation always prints wave index 0.
  for (int run = 0; run < 8; ++run) {
    const Outcome drawn = Gen({"--count", "2", "--size", "10", "--carpet"});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    const std::optional<PatternParameters> code = ParsePatternCode(Lines(drawn.out)[1]);
    ASSERT_TRUE(code) << drawn.out;
    EXPECT_EQ(code->WaveIndex, 0) << drawn.out;
  }
}

// --- The bytes do not depend on the number of threads ---------------------------

// In either form of the image data.
TEST_F(GenTest, AnyNumberOfJobsWritesTheBytesOfOneThread) {
  const std::vector<std::vector<std::string>> pictures = {
      {"--count", "7", "--size", "150", "--pattern", "3,1,2,58,0,1,2"},
      {"--count", "12", "--size", "97", "--carpet", "--pattern", "0,3,1,20,0,2,0"},
      {"--count", "1", "--size", "400", "--carpet", "--pattern", "2,2,0,30,2,1,1"},
      {"--count", "100", "--size", "20", "--brightness", "30", "--pattern", "1,0,3,5,1,2,2"},
      {"--count", "7", "--size", "150", "--pattern", "3,1,2,58,0,1,2", "--compact"},
      {"--count", "12", "--size", "97", "--carpet", "--pattern", "0,3,1,20,0,2,0", "--compact"},
      {"--count", "100", "--size", "64", "--contrast", "9", "--pattern", "0,1,2,7,1,1,2",
       "--compact"},
      // Frames that fill the code table many times over.
      {"--count", "3", "--size", "1000", "--carpet", "--pattern", "1,0,2,17,0,2,1", "--compact"},
      {"--size", "1920x1080", "--carpet", "--pattern", "3,0,1,33,2,1,2", "--compact"},
  };
  for (const auto& arguments : pictures) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    std::vector<std::string> one = arguments;
    one.insert(one.end(), {"--jobs", "1", "--output", "one.GIF"});
    ASSERT_EQ(Gen(one).status, 0);
    const std::string expected = Slurp(At("one.GIF"));
    for (const char* jobs : {"2", "3", "16"}) {
      std::vector<std::string> many = arguments;
      const std::string name = std::string("jobs") + jobs + ".GIF";
      many.insert(many.end(), {"--jobs", jobs, "--output", name});
      ASSERT_EQ(Gen(many).status, 0);
      EXPECT_EQ(Slurp(At(name)), expected) << "--jobs " << jobs;
    }
    std::vector<std::string> all = arguments;
    all.insert(all.end(), {"--output", "all.GIF"});
    ASSERT_EQ(Gen(all).status, 0);
    EXPECT_EQ(Slurp(At("all.GIF")), expected) << "one job per core";
    for (const std::string& name : Entries(folder_.path())) fs::remove(At(name));
  }
}

// --- An independent decoder sees the picture the core computes ------------------

TEST_F(GenTest, GiflibDecodesThePixelsAndColoursOfTheCore) {
  const std::string code = "2,1,3,40,2,1,2";
  const Outcome outcome = Gen({"--count", "4", "--size", "77", "--carpet", "--brightness", "-20",
                               "--contrast", "130", "--pattern", code, "--output", "p.GIF"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;

  const GifPicture gif = DecodeGifFile(At("p.GIF"));
  ASSERT_TRUE(gif.ok) << "giflib error " << gif.error;
  EXPECT_EQ(gif.width, 77);
  EXPECT_EQ(gif.frames.size(), 4u);
  ASSERT_EQ(gif.colour_count(), 128);

  PatternParameters parameters = *ParsePatternCode(code);
  const ColourTable colours = ComputeColourTable(parameters, -20, 130);
  for (int i = 0; i < 128; ++i) {
    EXPECT_EQ(gif.colours[3 * i], colours.red(i));
    EXPECT_EQ(gif.colours[3 * i + 1], colours.green(i));
    EXPECT_EQ(gif.colours[3 * i + 2], colours.blue(i));
  }
  parameters.WaveIndex = 0;  // an animation draws with wave index 0
  FrameSynthesizer synthesizer;
  PixelField field;
  for (int frame = 1; frame <= 4; ++frame) {
    synthesizer.Synthesize(parameters, 77, 4, frame, true, field);
    ASSERT_EQ(gif.widths[frame - 1], 77);
    ASSERT_EQ(gif.heights[frame - 1], 77);
    const std::span<const std::uint8_t> pixels = field.pixels();
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), gif.frames[frame - 1].begin(),
                           gif.frames[frame - 1].end()))
        << "frame " << frame;
  }
}

// --- The tune as a MIDI file ------------------------------------------------------

TEST_F(GenTest, MidiWritesTheTuneOfTheChosenInstruments) {
  for (const auto& [counters, solo, chords, bass] :
       {std::tuple{std::string(), 0, 0, 0}, std::tuple{std::string("9,10,6"), 9, 10, 6},
        std::tuple{std::string("255,0,17"), 255, 0, 17}}) {
    SCOPED_TRACE(counters);
    std::vector<std::string> arguments = {"--midi", "tune.mid"};
    if (!counters.empty()) arguments.insert(arguments.end(), {"--instruments", counters});
    const Outcome outcome = Gen(arguments);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "tune.mid\n");
    SongTable table;
    FillSong(table,
             ChooseInstruments(static_cast<std::uint8_t>(solo), static_cast<std::uint8_t>(chords),
                               static_cast<std::uint8_t>(bass)));
    const std::vector<std::uint8_t> expected = ExportMidiFile(table);
    EXPECT_EQ(Slurp(At("tune.mid")), std::string(expected.begin(), expected.end()));
    EXPECT_EQ(Entries(folder_.path()), std::vector<std::string>{"tune.mid"});
    fs::remove(At("tune.mid"));
  }
}

// --- Interruptions, kills and failing media ------------------------------------------

// Waits until `child` holds a file in `folder` open that already has bytes
// in it, that is until it is in the middle of writing its picture. False if
// the child ends first.
bool WaitUntilWriting(pid_t child, const fs::path& folder) {
  const fs::path descriptors = "/proc/" + std::to_string(child) + "/fd";
  const std::string inside = fs::canonical(folder).string() + "/";
  for (int poll = 0; poll < 20'000; ++poll) {
    siginfo_t ended{};
    if (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        ended.si_pid == child) {
      return false;  // ended (and left for Finish to collect)
    }
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(descriptors, error)) {
      std::error_code ignored;
      const std::string file = fs::read_symlink(entry.path(), ignored).string();
      struct stat info;
      if (file.starts_with(inside) && ::stat(entry.path().c_str(), &info) == 0 &&
          info.st_size > 0) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return false;
}

// A job large enough that it is still writing when the test catches it.
const std::vector<std::string> kLargeJob = {"--count", "100", "--size", "1000", "--output", "."};

TEST_F(GenTest, Kill9InTheMiddleOfALargeJobLeavesNoFile) {
  bool killed_while_writing = false;
  for (int attempt = 0; attempt < 5 && !killed_while_writing; ++attempt) {
    TempFolder scratch;
    std::vector<std::string> arguments = kLargeJob;
    arguments.insert(arguments.end(), {"--jobs", "1"});
    const pid_t child = Start(arguments, folder_.path(), scratch.path());
    const bool writing = WaitUntilWriting(child, folder_.path());
    if (writing) ::kill(child, SIGKILL);
    const Outcome outcome = Finish(child, scratch.path());
    if (outcome.status == 0) {  // it finished before the kill landed: try again
      for (const std::string& name : Entries(folder_.path())) fs::remove(At(name));
      continue;
    }
    ASSERT_TRUE(writing);
    killed_while_writing = true;
    EXPECT_EQ(outcome.status, -SIGKILL);
    EXPECT_EQ(outcome.out, "");
    // The file was unnamed until complete: nothing at all is left.
    EXPECT_TRUE(Entries(folder_.path()).empty());
  }
  EXPECT_TRUE(killed_while_writing) << "every job ended before it could be killed";
}

// The tool's reaction to a file system that fails, through the file system
// seam: RunGen in this process, in the test's folder, on a file system that
// fails on purpose. (The sink itself meets real full and read-only mounts in
// file_sink_test.)
class InFolder {
 public:
  explicit InFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~InFolder() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

Outcome GenOn(FileSystem& files, const std::vector<std::string>& arguments,
              const fs::path& folder) {
  const InFolder in(folder);
  StringOutput out;
  std::ostringstream err;
  ClockSeededRandom random;
  GenEnvironment env{.out = out, .err = err, .files = files, .random = random, .cores = 4};
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  Outcome outcome;
  outcome.status = RunGen(views, env);
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

TEST_F(GenTest, AFullDiskIsReportedAndLeavesNothing) {
  const fs::path small = At("small");
  fs::create_directory(small);
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    FaultyFileSystem files;
    files.FailAfter(256 * 1024, FileSinkError::kDiskFull, ENOSPC);
    const Outcome outcome = GenOn(files,
                                  {"--count", "10", "--size", "500", "--jobs", jobs, "--output",
                                   "small", "--pattern", "3,3,3,58,1,2,2"},
                                  folder_.path());
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, Message("cannot write \"small/Phone_1.GIF\": disk full: " +
                                   std::string(std::strerror(ENOSPC))));
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(Entries(small).empty());
  }
}

TEST_F(GenTest, AFolderThatRefusesNewFilesIsAnOutputThatCannotBeUsed) {
  const fs::path locked = At("locked");
  fs::create_directory(locked);
  WriteText(locked / "Phone_1.GIF", "kept");
  for (const int error : {EROFS, EACCES}) {
    FaultyFileSystem files;
    files.FailCreate(FileSinkError::kCreate, error);
    const Outcome outcome = GenOn(files, {"--output", "locked", "--size", "10"}, folder_.path());
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, Message("the output \"locked\" cannot be used: " +
                                   std::string(std::strerror(error))));
  }
  // Other failures to create the file are failures to write.
  FaultyFileSystem files;
  files.FailCreate(FileSinkError::kCreate, EMFILE);
  const Outcome outcome = GenOn(files, {"--output", "locked", "--size", "10"}, folder_.path());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, Message("cannot write \"locked/Phone_2.GIF\": cannot create the file: " +
                                 std::string(std::strerror(EMFILE))));
  EXPECT_EQ(Entries(locked), std::vector<std::string>{"Phone_1.GIF"});
  EXPECT_EQ(Slurp(locked / "Phone_1.GIF"), "kept");
}

TEST_F(GenTest, AFileAppearingWhileWritingIsNotReplaced) {
  FaultyFileSystem files;
  files.TargetAppearsAtCommit("someone else's");
  const Outcome outcome = GenOn(files, {"--size", "30", "--output", "Phone_7.GIF"}, folder_.path());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, ExistingMessage("Phone_7.GIF"));
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(Entries(folder_.path()), std::vector<std::string>{"Phone_7.GIF"});
  EXPECT_EQ(Slurp(At("Phone_7.GIF")), "someone else's");
}

// --- The progress bar belongs to a terminal ---------------------------------------------

// Runs zorella-gen with its standard error on a pseudo-terminal and returns
// what the terminal received.
std::string RunOnTerminal(const std::vector<std::string>& arguments, const fs::path& folder) {
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "no pty";
  std::vector<std::string> copies = arguments;
  std::string program = ZORELLA_GEN_PATH;
  std::vector<char*> argv{program.data()};
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(master);
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    const int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, 0);
    ::dup2(null_fd, 1);
    ::dup2(slave, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(slave);
  std::string received;
  char block[4096];
  for (;;) {
    const ssize_t got = ::read(master, block, sizeof block);
    if (got <= 0) break;  // EIO once the child has closed the terminal
    received.append(block, static_cast<std::size_t>(got));
  }
  ::close(master);
  ::waitpid(child, nullptr, 0);
  return received;
}

TEST_F(GenTest, AProgressBarOnlyOnATerminalAndNotWithQuiet) {
  const std::string shown =
      RunOnTerminal({"--count", "4", "--size", "300", "--jobs", "1"}, folder_.path());
  EXPECT_NE(shown.find("[###############################] 100 %"), std::string::npos) << shown;
  EXPECT_NE(shown.find("50 %"), std::string::npos);
  EXPECT_EQ(RunOnTerminal({"--count", "4", "--size", "300", "--quiet"}, folder_.path()), "");
  const Outcome piped = Gen({"--count", "4", "--size", "300"});
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(Entries(folder_.path()).size(), 3u);
}

}  // namespace
}  // namespace zorella
