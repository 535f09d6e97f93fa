// zorella-gen as a shell and a terminal meet it: signals and the loops of
// scripts, the exit statuses and their real causes, the limits of the
// machine (memory, free space), the progress bar in a narrow terminal and
// the temporary files of killed runs.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/gen_test_support.h"
#include "support/child_process.h"
#include "support/gif_decoder.h"
#include "support/private_mounts.h"
#include "support/temp_folder.h"

namespace zorella {
namespace {

namespace fs = std::filesystem;

using namespace zorella::test_support;

const std::string kTool = "zorella-gen: ";
const std::string kGen = ZORELLA_GEN_PATH;

// A picture that takes a second or more to make, so that it is still being
// written when a test that has seen its progress bar acts; and then stopped
// long before it is complete.
const std::vector<std::string> kSlowPicture = {"--count",   "100",    "--size", "2000x2000",
                                               "--compact", "--jobs", "1"};

std::vector<std::string> GenCommand(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), kGen);
  return arguments;
}

std::string SignalName(int number) {
  switch (number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
  }
  return std::to_string(number);
}

class GenShellTest : public GenFolderTest {
 protected:
  fs::path Scratch(const std::string& name) const { return scratch_.path() / name; }

  TempFolder scratch_{"zorella-gen-shell-"};
};

// --- Signals ---------------------------------------------------------------------------

TEST_F(GenShellTest, ASignalDiscardsTheFileAndEndsTheToolByThatSignal) {
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(SignalName(number));
    TerminalRun run(GenCommand(kSlowPicture), folder_.path(), Scratch("out"));
    ASSERT_TRUE(run.WaitFor(" %")) << run.received();
    ::kill(run.pid(), number);
    const Outcome outcome = run.Finish();
    EXPECT_EQ(outcome.status, -number);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find(kTool + "interrupted by " + SignalName(number) +
                               "; \"./Phone_1.GIF\" was not saved\r\n"),
              std::string::npos)
        << outcome.err;
    EXPECT_TRUE(Entries(folder_.path()).empty());
  }
}

// One Ctrl-C on the terminal reaches the shell and the tool alike; as the
// tool ends by SIGINT, the shell knows that its child did not handle it and
// stops the loop.
TEST_F(GenShellTest, OneCtrlCStopsAShellLoop) {
  ASSERT_TRUE(OnPath("bash"));
  const std::string loop = "for i in 1 2 3; do \"$0\" \"$@\"; echo \"after run $i\"; done";
  std::vector<std::string> command = {"/bin/bash", "-c", loop, kGen};
  command.insert(command.end(), kSlowPicture.begin(), kSlowPicture.end());
  TerminalRun run(command, folder_.path(), Scratch("out"));
  ASSERT_TRUE(run.WaitFor(" %")) << run.received();
  run.Type("\x03");
  const Outcome outcome = run.Finish();
  EXPECT_EQ(outcome.status, -SIGINT);
  EXPECT_EQ(outcome.out, "") << "the loop went on";
  EXPECT_TRUE(Entries(folder_.path()).empty());
}

// nohup sets SIGHUP to be ignored before it starts the tool: the tool keeps
// it so and finishes its picture through a hang-up.
TEST_F(GenShellTest, UnderNohupAHangUpDoesNotEndTheRun) {
  ASSERT_TRUE(OnPath("nohup"));
  // nohup points a terminal's standard error at standard output; the shell
  // gives the tool the terminal again, so that its progress bar shows.
  std::vector<std::string> command = {
      "/usr/bin/env", "nohup",   "/bin/sh", "-c",       "exec \"$0\" \"$@\" 2>/dev/tty",
      kGen,           "--count", "20",      "--size",   "1000",
      "--compact",    "--jobs",  "1",       "--output", "kept.gif"};
  TerminalRun run(command, folder_.path(), Scratch("out"));
  ASSERT_TRUE(run.WaitFor(" %")) << run.received() << Slurp(Scratch("out"));
  ::kill(run.pid(), SIGHUP);
  const Outcome outcome = run.Finish();
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(outcome.out.starts_with("kept.gif\n")) << outcome.out;
  const GifPicture picture = DecodeGifFile(At("kept.gif"));
  ASSERT_TRUE(picture.ok) << "giflib error " << picture.error;
  EXPECT_EQ(picture.frames.size(), 20u);
}

// --- Each exit status from a real cause ------------------------------------------------

TEST_F(GenShellTest, EachDocumentedExitStatusHasARealCause) {
  // As root the permission bits do not count: that case runs as nobody, who
  // must reach the scratch folder.
  fs::permissions(folder_.path(),
                  fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::create_directory(At("unwritable"));
  fs::permissions(At("unwritable"),
                  fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::create_directory(At("read-only"));
  const bool mounted = PrivateMounts() && BindReadOnly(At("read-only").string()) == 0;
  WriteText(At("taken.gif"), "taken");
  const bool as_nobody = ::geteuid() != 0 || Gen({"--version"}, {.drop_root = true}).status == 0;

  struct Case {
    std::string cause;
    std::vector<std::string> arguments;
    ChildSetup setup;
    int status;
    std::string message;  // without "zorella-gen: "; empty for none
  };
  const std::vector<Case> cases = {
      {"done", {"--size", "10", "--output", "done.gif"}, {}, 0, ""},
      {"an existing entry",
       {"--size", "10", "--output", "taken.gif"},
       {},
       1,
       "the output \"taken.gif\" already exists and is left as it is"},
      {"the file-size limit",
       {"--size", "300", "--output", "big.gif"},
       {.file_size_limit = 4096},
       1,
       "cannot write \"big.gif\": file too large: " + std::string(std::strerror(EFBIG))},
      {"a malformed number",
       {"--count", "5,5"},
       {},
       2,
       "--count takes a whole number from 1 to 100, not \"5,5\""},
      {"a folder without write permission",
       {"--size", "10", "--output", "unwritable"},
       {.drop_root = true},
       2,
       "the output \"unwritable\" cannot be used: " + std::string(std::strerror(EACCES))},
      {"a file in a folder without write permission",
       {"--size", "10", "--output", "unwritable/x.gif"},
       {.drop_root = true},
       2,
       "the output \"unwritable\" cannot be used: " + std::string(std::strerror(EACCES))},
      {"a read-only file system",
       {"--size", "10", "--output", "read-only"},
       {},
       2,
       "the output \"read-only\" cannot be used: " + std::string(std::strerror(EROFS))},
      {"standard output closed",
       {"--size", "10", "--output", "unprinted.gif"},
       {.out = ChildSetup::Output::kClosed},
       3,
       "the picture is saved as \"unprinted.gif\", but its path could not be printed: " +
           std::string(std::strerror(EBADF))},
  };
  std::vector<std::string> skipped;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    if ((c.setup.drop_root && !as_nobody) || (c.cause == "a read-only file system" && !mounted)) {
      skipped.push_back(c.cause);
      continue;
    }
    const Outcome outcome = Gen(c.arguments, c.setup);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_EQ(outcome.err, c.message.empty() ? "" : kTool + c.message + "\n");
  }
  if (mounted) Unmount(At("read-only").string());
  EXPECT_TRUE(fs::is_empty(At("unwritable")));
  EXPECT_TRUE(fs::is_empty(At("read-only")));
  EXPECT_EQ(Slurp(At("taken.gif")), "taken");
  EXPECT_FALSE(fs::exists(At("big.gif")));
  if (!skipped.empty()) {
    GTEST_SKIP() << "SKIPPED (" << ::testing::PrintToString(skipped)
                 << "): no user nobody or no private mounts here";
  }
}

}  // namespace
}  // namespace zorella
