// zorella-gen as a shell and a terminal meet it: signals and the loops of
// scripts, the exit statuses and their real causes, the limits of the
// machine (memory, free space), the progress bar in a narrow terminal and
// the temporary files of killed runs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/gen_test_support.h"
#include "support/address_space.h"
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

// "SIGINT" and the like, from the C library's own abbreviations.
std::string SignalName(int number) { return std::string("SIG") + ::sigabbrev_np(number); }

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

// --- Memory ------------------------------------------------------------------------------

// Under an address-space limit (ulimit -v) that holds a few workers of
// this picture, --jobs 256 is lowered, said once, and makes the bytes of one
// thread; under one that holds not even one frame's pixels, the run ends
// with one line that says so.
TEST_F(GenShellTest, AMemoryLimitLowersTheJobsOrIsNamed) {
  if (!test_support::kAddressSpaceBoundable) {
    GTEST_SKIP() << "SKIPPED: a sanitizer's runtime cannot run under an address-space limit";
  }
  // Frames this large are written by the workers at their places.
  const std::vector<std::string> picture = {"--count",   "12",        "--size",
                                            "2100x2100", "--pattern", "1,2,3,4,0,1,2"};
  std::vector<std::string> one = picture;
  one.insert(one.end(), {"--jobs", "1", "--output", "one.gif"});
  ASSERT_EQ(Gen(one).status, 0);

  std::vector<std::string> many = picture;
  many.insert(many.end(), {"--jobs", "256", "--output", "many.gif"});
  const Outcome lowered = Gen(many, {.address_space_limit = rlim_t{700} << 20});
  ASSERT_EQ(lowered.status, 0) << lowered.err;
  ASSERT_EQ(Lines(lowered.err).size(), 1u) << lowered.err;
  EXPECT_TRUE(lowered.err.starts_with(kTool + "--jobs 256 is lowered to ")) << lowered.err;
  EXPECT_EQ(Slurp(At("many.gif")), Slurp(At("one.gif")));

  many.push_back("--quiet");
  fs::remove(At("many.gif"));
  const Outcome quiet = Gen(many, {.address_space_limit = rlim_t{700} << 20});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");

  const Outcome none = Gen({"--count", "2", "--size", "8192x8192", "--output", "huge.gif"},
                           {.address_space_limit = rlim_t{60} << 20});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, kTool +
                          "not enough memory for a picture of 8192 x 8192 pixels; \"huge.gif\" "
                          "was not saved\n");
  EXPECT_FALSE(fs::exists(At("huge.gif")));
}

// --- The progress bar in a real terminal ------------------------------------------------

// A tmux server of its own (a socket name no other test uses), whose one
// window runs a command; tmux's own commands drive it and read its screen.
class TmuxTerminal {
 public:
  explicit TmuxTerminal(const fs::path& scratch)
      : socket_("zorella-gen-" + std::to_string(::getpid()) + "-" + scratch.filename().string()) {}
  ~TmuxTerminal() { Run({"kill-server"}); }

  // Runs `tmux -L socket arguments...` to its end; its exit status.
  int Run(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv = {"tmux", "-L", socket_, "-f", "/dev/null"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::execvp("tmux", pointers.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The tmux command that a shell in the window runs, as a shell word list.
  std::string Command() const { return "tmux -L '" + socket_ + "' -f /dev/null"; }

  // The lines of the window's screen, trailing blanks dropped by tmux.
  std::vector<std::string> Screen(const fs::path& scratch) const {
    const fs::path file = scratch / "screen";
    std::vector<std::string> argv = {"sh", "-c",
                                     "tmux -L \"$0\" -f /dev/null capture-pane -p -t bar > \"$1\"",
                                     socket_, file.string()};
    ChildProcess capture;
    if (!capture.Start(argv, scratch / "capture-output") || capture.Wait() != 0) return {"?"};
    std::vector<std::string> lines;
    for (std::string& line : Lines(Slurp(file))) {
      if (!line.empty()) lines.push_back(line);
    }
    return lines;
  }

 private:
  std::string socket_;
};

TEST_F(GenShellTest, TheBarFitsANarrowTerminalAndLeavesNothingBehind) {
  if (!OnPath("tmux")) GTEST_SKIP() << "SKIPPED: tmux is not installed";
  const std::string gen = kGen + " --count 40 --size 400 --compact --jobs 1 --output";
  for (const bool narrowed : {false, true}) {
    SCOPED_TRACE(narrowed ? "60 columns, narrowed to 30 while the bar shows" : "30 columns");
    const TmuxTerminal tmux(Scratch(narrowed ? "n" : "w"));
    const fs::path fifo = Scratch(narrowed ? "n.fifo" : "w.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string picture = narrowed ? "narrowed.gif" : "narrow.gif";
    // The window waits for "go", so that its output is piped out from the
    // start; it keeps its screen after the run until the test has read it.
    const std::string script = "cd '" + folder_.path().string() + "' && " + tmux.Command() +
                               " wait-for go && echo before && " + gen + " " + picture +
                               " >/dev/null; echo after; " + tmux.Command() +
                               " wait-for -S done; read line";
    ASSERT_EQ(tmux.Run({"new-session", "-d", "-s", "bar", "-x", narrowed ? "60" : "30", "-y", "12",
                        script}),
              0);
    ASSERT_EQ(tmux.Run({"pipe-pane", "-t", "bar", "cat > '" + fifo.string() + "'"}), 0);
    const int from_pane = ::open(fifo.c_str(), O_RDONLY);  // opened once cat runs
    ASSERT_GE(from_pane, 0);
    ASSERT_EQ(tmux.Run({"wait-for", "-S", "go"}), 0);
    // What the window's program writes, as it comes, up to the first bar.
    std::string shown;
    char block[4096];
    while (shown.find(" %") == std::string::npos) {
      const ssize_t got = ::read(from_pane, block, sizeof block);
      if (got <= 0) break;
      shown.append(block, static_cast<std::size_t>(got));
    }
    ::close(from_pane);
    ASSERT_NE(shown.find(" %"), std::string::npos) << shown;
    if (narrowed) {
      EXPECT_EQ(tmux.Run({"resize-window", "-t", "bar", "-x", "30"}), 0);
    }
    ASSERT_EQ(tmux.Run({"wait-for", "done"}), 0);
    EXPECT_EQ(tmux.Screen(scratch_.path()), (std::vector<std::string>{"before", "after"}));
    EXPECT_TRUE(DecodeGifFile(At(picture)).ok);
  }
}

// --- Temporary files of killed runs on a file system without unnamed files ---------------

// A bindfs (FUSE) view of a folder, in this process's own mount namespace;
// FUSE mounts have no unnamed temporary files, so a picture is written under
// a hidden .part name there.
class BindfsMount {
 public:
  BindfsMount(const fs::path& folder, const fs::path& view, const fs::path& log) : view_(view) {
    fs::create_directory(view);
    if (!OnPath("bindfs") || !PrivateMounts()) return;
    ChildProcess bindfs;  // it goes to the background once the view is mounted
    mounted_ = bindfs.Start({"bindfs", folder.string(), view.string()}, log) && bindfs.Wait() == 0;
  }
  ~BindfsMount() {
    if (!mounted_) return;
    ChildProcess unmount;
    if (!unmount.Start({"fusermount", "-u", view_.string()}, view_.string() + ".log") ||
        unmount.Wait() != 0) {
      Unmount(view_.string());
    }
  }
  bool mounted() const { return mounted_; }

 private:
  fs::path view_;
  bool mounted_ = false;
};

std::vector<std::string> PartFiles(const fs::path& folder) {
  std::vector<std::string> parts;
  for (const std::string& name : Entries(folder)) {
    if (name.starts_with(".zorella-") && name.ends_with(".part")) parts.push_back(name);
  }
  return parts;
}

TEST_F(GenShellTest, ThePartFileOfAKilledRunOnAFuseMountIsRemovedByTheNextRun) {
  fs::create_directory(At("disk"));
  const BindfsMount mount(At("disk"), At("view"), Scratch("bindfs.log"));
  if (!mount.mounted()) {
    GTEST_SKIP() << "SKIPPED: no bindfs (FUSE) mount here: " << Slurp(Scratch("bindfs.log"));
  }
  std::vector<std::string> slow = kSlowPicture;
  slow.insert(slow.end(), {"--output", "view"});
  for (int kill = 1; kill <= 2; ++kill) {
    SCOPED_TRACE(::testing::Message() << "kill " << kill);
    TerminalRun run(GenCommand(slow), folder_.path(), Scratch("out"));
    ASSERT_TRUE(run.WaitFor(" %")) << run.received();
    ::kill(run.pid(), SIGKILL);
    EXPECT_EQ(run.Finish().status, -SIGKILL);
    // Each run has removed the file of the run killed before it.
    EXPECT_EQ(PartFiles(At("view")).size(), 1u) << ::testing::PrintToString(Entries(At("view")));
  }
  WriteText(At("view/.zorella-mine.part.txt"), "not a run's");
  const Outcome next = Gen({"--size", "10", "--output", "view"});
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(Entries(At("view")),
            (std::vector<std::string>{".zorella-mine.part.txt", "Phone_1.GIF"}));
  EXPECT_EQ(Entries(At("disk")), Entries(At("view")));
}

}  // namespace
}  // namespace zorella
