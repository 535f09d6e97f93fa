// The run of zorella-gen in the process: the final link that finds its name
// taken moves on, with either kind of temporary file, and the sink's
// CommitTo beneath it.

#include "cli/gen_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "cli/string_output.h"
#include "platform/file_sink.h"
#include "platform/next_free_name.h"
#include "platform/random_source.h"
#include "support/faulty_file_system.h"
#include "support/temp_folder.h"

namespace zorella {
namespace {

namespace fs = std::filesystem;

using test_support::Entries;
using test_support::Slurp;
using test_support::TempFolder;
using test_support::WriteText;

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

RunResult RunBlind(const std::vector<std::string_view>& arguments, FileSinkTemporary temporary) {
  test_support::StringOutput out;
  std::ostringstream err;
  ClockSeededRandom random;
  // Every name looks free, as it does to a run whose lookup came just
  // before other writers linked their files.
  test_support::FaultyFileSystem files({.temporary = temporary});
  files.HideEntries();
  GenEnvironment env{.out = out,
                     .err = err,
                     .files = files,
                     .random = random,
                     .err_is_terminal = false,
                     .cores = 2,
                     .interrupted = nullptr};
  const int status = RunGen(arguments, env);
  return {status, out.str(), err.str()};
}

class FinalLinkTest : public ::testing::TestWithParam<FileSinkTemporary> {
 protected:
  TempFolder folder_{"gen_run_test_"};
};

TEST_P(FinalLinkTest, ANameTakenAtTheLinkMovesOnToTheNextFreeOne) {
  // Phone_4 is free; the blind search offers 1, then 2, 3 and 4.
  for (int n : {1, 2, 3, 5}) WriteText(folder_.path() / PictureName(n), "taken " + PictureName(n));
  const std::string folder = folder_.path().string();
  const RunResult run =
      RunBlind({"--size", "16", "--pattern", "1,2,3,4,1,2,0", "--output", folder}, GetParam());
  ASSERT_EQ(run.status, kExitDone) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, JoinPath(folder, "Phone_4.GIF") + "\n1,2,3,4,1,2,0\n");
  EXPECT_TRUE(Slurp(folder_.path() / "Phone_4.GIF").starts_with("GIF89a"));
  for (int n : {1, 2, 3, 5}) {
    EXPECT_EQ(Slurp(folder_.path() / PictureName(n)), "taken " + PictureName(n));
  }
  EXPECT_EQ(Entries(folder_.path()).size(), 5u) << "a temporary file is left";
}

TEST_P(FinalLinkTest, TheTriesAreBoundedAndTheLastOneIsNamed) {
  for (int n = 1; n <= kMaxNameAttempts; ++n) WriteText(folder_.path() / PictureName(n), "x");
  const std::string folder = folder_.path().string();
  const RunResult run = RunBlind({"--size", "10", "--output", folder}, GetParam());
  EXPECT_EQ(run.status, kExitNotWritten);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "zorella-gen: the output \"" +
                         JoinPath(folder, PictureName(kMaxNameAttempts)) +
                         "\" already exists and is left as it is\n");
  EXPECT_EQ(Entries(folder_.path()).size(), static_cast<std::size_t>(kMaxNameAttempts));
}

TEST_P(FinalLinkTest, AnExplicitPathIsNeverMovedToAnotherName) {
  // The search misses the file; the link refuses it, and the run says so.
  const std::string target = folder_.file("mine.gif");
  WriteText(target, "kept");
  const RunResult run = RunBlind({"--size", "10", "--output", target}, GetParam());
  EXPECT_EQ(run.status, kExitNotWritten);
  EXPECT_EQ(run.err,
            "zorella-gen: the output \"" + target + "\" already exists and is left as it is\n");
  EXPECT_EQ(Slurp(target), "kept");
  EXPECT_EQ(Entries(folder_.path()), std::vector<std::string>{"mine.gif"});
}

TEST_P(FinalLinkTest, CommitToKeepsTheStreamWhenTheNameIsTaken) {
  WriteText(folder_.path() / "a.GIF", "old");
  FileSink sink(folder_.file("first.GIF"), {.temporary = GetParam()});
  sink.Append(std::vector<std::uint8_t>{'n', 'e', 'w'});
  FileSinkStatus status = sink.CommitTo(folder_.file("a.GIF"));
  EXPECT_EQ(status.error, FileSinkError::kExists);
  EXPECT_EQ(status.system_error, EEXIST);
  EXPECT_TRUE(sink.status().ok());
  sink.Append(std::vector<std::uint8_t>{'!'});  // ignored: the stream is complete
  status = sink.CommitTo(folder_.file("b.GIF"));
  ASSERT_TRUE(status.ok()) << status.Describe();
  EXPECT_EQ(sink.target_path(), folder_.file("b.GIF"));
  EXPECT_EQ(Slurp(folder_.path() / "b.GIF"), "new");
  EXPECT_EQ(Slurp(folder_.path() / "a.GIF"), "old");
  EXPECT_EQ(sink.CommitTo(folder_.file("c.GIF")).error, FileSinkError::kDiscarded);
  EXPECT_EQ(Entries(folder_.path()), (std::vector<std::string>{"a.GIF", "b.GIF"}));
}

TEST_P(FinalLinkTest, CommitToAnotherFolderIsRefusedAndLeavesNothing) {
  fs::create_directory(folder_.path() / "other");
  FileSink sink(folder_.file("first.GIF"), {.temporary = GetParam()});
  sink.Append(std::vector<std::uint8_t>{1, 2, 3});
  const FileSinkStatus status = sink.CommitTo(folder_.file("other/first.GIF"));
  EXPECT_EQ(status.error, FileSinkError::kLink);
  EXPECT_EQ(status.system_error, EXDEV);
  EXPECT_TRUE(fs::is_empty(folder_.path() / "other"));
  EXPECT_EQ(Entries(folder_.path()), std::vector<std::string>{"other"});
}

TEST_P(FinalLinkTest, CommitStillGivesUpOnATakenName) {
  WriteText(folder_.path() / "a.GIF", "old");
  FileSink sink(folder_.file("a.GIF"), {.temporary = GetParam()});
  sink.Append(std::vector<std::uint8_t>{1});
  EXPECT_EQ(sink.Commit().error, FileSinkError::kExists);
  EXPECT_EQ(sink.status().error, FileSinkError::kExists);
  EXPECT_EQ(sink.CommitTo(folder_.file("b.GIF")).error, FileSinkError::kDiscarded);
  EXPECT_EQ(Entries(folder_.path()), std::vector<std::string>{"a.GIF"});
}

// An output the system cannot tell about (EACCES: a folder on the way that
// may not be searched; EIO) is named with the reason, and nothing is
// written; the folder of a new file name is examined too. The real
// examination of such paths is the process tests' (as user nobody).
TEST(UnusableOutputTest, IsNamedWithTheReasonAndNothingIsWritten) {
  struct Case {
    std::string label;
    std::vector<std::string> arguments;
    std::string unusable;  // the path whose examination fails
    int error;
    std::string named;  // the path the message names
  };
  TempFolder folder("gen_run_test_");
  const std::string locked = folder.file("locked");
  fs::create_directory(locked);
  const std::string inner = locked + "/inner";
  const Case cases[] = {
      {"a folder", {"--size", "10", "--output", inner}, inner, EACCES, inner},
      {"a file",
       {"--size", "10", "--output", inner + "/x.gif"},
       inner + "/x.gif",
       EACCES,
       inner + "/x.gif"},
      {"the folder of a new file",
       {"--size", "10", "--output", locked + "/x.gif"},
       locked,
       EIO,
       locked},
      {"a tune", {"--midi", inner + "/t.mid"}, inner + "/t.mid", EACCES, inner + "/t.mid"},
      {"the folder of a new tune", {"--midi", locked + "/t.mid"}, locked, EACCES, locked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test_support::StringOutput out;
    std::ostringstream err;
    ClockSeededRandom random;
    test_support::FaultyFileSystem files;
    files.ExamineFails(c.unusable, c.error);
    GenEnvironment env{.out = out, .err = err, .files = files, .random = random};
    const std::vector<std::string_view> arguments(c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(RunGen(arguments, env), kExitBadInput);
    EXPECT_EQ(err.str(), "zorella-gen: the output \"" + c.named +
                             "\" cannot be used: " + std::strerror(c.error) + "\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(files.files_made, 0);
  }
  EXPECT_TRUE(fs::is_empty(locked));
}

INSTANTIATE_TEST_SUITE_P(Temporaries, FinalLinkTest,
                         ::testing::Values(FileSinkTemporary::kAuto,
                                           FileSinkTemporary::kHiddenName),
                         [](const ::testing::TestParamInfo<FileSinkTemporary>& info) {
                           return info.param == FileSinkTemporary::kAuto ? "Unnamed" : "Hidden";
                         });

}  // namespace
}  // namespace zorella
