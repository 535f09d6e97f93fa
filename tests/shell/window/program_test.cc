// The program as a user's desktop starts and ends it: the real zorella with
// no display, and the program (the probe: RunProgram with a recording MIDI
// device and boxes that report instead of waiting) ended by signals, with
// HOME unset, under a headless Wayland compositor and with a MIDI server
// that does not answer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "shell/window/startup_environment.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

namespace zorella {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using test_support::OnPath;
using test_support::Slurp;
using test_support::TempFolder;

// A program with its standard input and output on pipes and its standard
// error in a file; its lines are read as they come.
class Program {
 public:
  Program(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
          const fs::path& error_file) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<char*> args, env;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);
    const std::string error_path = error_file.string();
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      const int err = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(in[0], 0);
      dup2(out[1], 1);
      if (err >= 0) dup2(err, 2);
      execve(args[0], args.data(), env.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }
  ~Program() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      Wait(10s);
    }
    if (input_ >= 0) close(input_);
    if (output_ >= 0) close(output_);
  }

  pid_t pid() const { return pid_; }

  void Tell(const std::string& command) {
    const std::string line = command + "\n";
    ASSERT_EQ(write(input_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }

  // Reads lines until one equals `line` (or starts with it when `prefix`);
  // returns it, or nothing when the program ended or `limit` passed first.
  std::optional<std::string> WaitForLine(const std::string& line, std::chrono::milliseconds limit,
                                         bool prefix = false) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
      while (next_ < lines_.size()) {
        const std::string& candidate = lines_[next_++];
        if (prefix ? candidate.rfind(line, 0) == 0 : candidate == line) return candidate;
      }
      if (!ReadMore(deadline)) return std::nullopt;
    }
  }

  // Waits for the program to end (reading what it still says); its wait
  // status, or nothing after `limit`.
  std::optional<int> Wait(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!status_) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        break;
      }
      if (!ReadMore(deadline) && Clock::now() >= deadline) break;
    }
    return status_;
  }

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  // Reads what is there, waiting for it until `deadline`; false at the end
  // of the output or the deadline.
  bool ReadMore(Clock::time_point deadline) {
    if (output_ < 0) {
      // Nothing more to read: wait for the exit in small steps.
      if (Clock::now() >= deadline) return false;
      pollfd none{};
      poll(&none, 0, 20);
      return true;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{output_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t got = read(output_, buffer, sizeof buffer);
    if (got <= 0) {
      close(output_);
      output_ = -1;
      return true;
    }
    partial_.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = partial_.find('\n')) != std::string::npos;) {
      lines_.push_back(partial_.substr(0, end));
      partial_.erase(0, end + 1);
    }
    return true;
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::optional<int> status_;
  std::string partial_;
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

// An environment of the test's own: a home, a settings folder and a runtime
// folder in `root`, PATH, and `extra` ("NAME=value").
std::vector<std::string> Environment(const fs::path& root, const std::vector<std::string>& extra) {
  fs::create_directories(root / "home");
  fs::create_directories(root / "config");
  fs::create_directories(root / "runtime");
  fs::permissions(root / "runtime", fs::perms::owner_all);
  std::vector<std::string> env = {
      "HOME=" + (root / "home").string(),
      "XDG_CONFIG_HOME=" + (root / "config").string(),
      "XDG_RUNTIME_DIR=" + (root / "runtime").string(),
      std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
  };
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// The stored settings of the program whose settings folder is `root`/config.
std::map<std::string, std::string> StoredValues(const fs::path& root) {
  std::map<std::string, std::string> values;
  std::ifstream in(root / "config" / "tavrenol" / "tavrenol.conf");
  for (std::string line; std::getline(in, line);) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

// A store as the user left it last time: 7 pictures of 300 pixels into
// `output`, the window at 1500 x 1200 twips, no preview page at the end.
void StoreSettings(const fs::path& root, const fs::path& output, const std::string& count = "7",
                   const std::string& size = "300") {
  fs::create_directories(root / "config" / "tavrenol");
  std::ofstream out(root / "config" / "tavrenol" / "tavrenol.conf");
  out << "[tem1]\nput=" << output.string() << "\ncol=" << count << "\npx=" << size
      << "\nmob=0\nlef=1500\ntop=1200\n\n[met1]\nope=0\n";
}

const std::string kZorella = ZORELLA_PROGRAM;
const std::string kProbe = ZORELLA_PROBE;

// ---------------------------------------------------------------- no display

struct NoDisplayCase {
  const char* name;
  std::vector<std::string> environment;

  friend void PrintTo(const NoDisplayCase& value, std::ostream* out) { *out << value.name; }
};

class NoDisplayTest : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplayTest, SaysSoInOneLineAndEndsWithStatusOne) {
  const TempFolder scratch("zorella-program-");
  Program program({kZorella}, Environment(scratch.path(), GetParam().environment),
                  scratch.path() / "error.txt");
  const std::optional<int> status = program.Wait(60s);
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  EXPECT_EQ(Slurp(scratch.path() / "error.txt"), std::string(kNoDisplayLine) + "\n");
  EXPECT_TRUE(program.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Displays, NoDisplayTest,
    testing::Values(NoDisplayCase{"NothingSet", {}},
                    NoDisplayCase{"DeadXServer", {"DISPLAY=:9471"}},
                    NoDisplayCase{"XcbChosenDeadXServer", {"QT_QPA_PLATFORM=xcb", "DISPLAY=:9471"}},
                    NoDisplayCase{"WaylandChosenNoCompositor",
                                  {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=zorella-none"}},
                    NoDisplayCase{"BothListedNeitherThere",
                                  {"QT_QPA_PLATFORM=wayland;xcb", "DISPLAY=:9471"}}),
    [](const testing::TestParamInfo<NoDisplayCase>& info) { return info.param.name; });

// Qt's own arguments choose the platform and the X server as the
// environment does.
TEST(NoDisplayTest, QtArgumentsChooseThePlatform) {
  const TempFolder scratch("zorella-program-");
  {
    Program program({kZorella, "-platform", "xcb"},
                    Environment(scratch.path(), {"QT_QPA_PLATFORM=offscreen"}),
                    scratch.path() / "error.txt");
    const std::optional<int> status = program.Wait(60s);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_EQ(Slurp(scratch.path() / "error.txt"), std::string(kNoDisplayLine) + "\n");
  }
  Program program({kProbe, "--memory-store", "-platform", "offscreen"},
                  Environment(scratch.path(), {}), scratch.path() / "error.txt");
  EXPECT_TRUE(program.WaitForLine("shown", 60s)) << Slurp(scratch.path() / "error.txt");
}

TEST(WithQtOptionsTest, ArgumentsStandForTheirVariables) {
  const auto environment = [](const char* name) -> std::optional<std::string> {
    if (std::string(name) == "DISPLAY") return ":0";
    if (std::string(name) == "HOME") return "/home/someone";
    return std::nullopt;
  };
  const char* const argv[] = {"zorella", "--platform", "wayland", "-display",
                              ":3",      "-display",   ":4",      "-platform"};
  const EnvironmentReader seen = WithQtOptions(8, argv, environment);
  EXPECT_EQ(seen("QT_QPA_PLATFORM"), "wayland");
  EXPECT_EQ(seen("DISPLAY"), ":4");
  EXPECT_EQ(seen("HOME"), "/home/someone");
  const char* const none[] = {"zorella"};
  EXPECT_EQ(WithQtOptions(1, none, environment)("DISPLAY"), ":0");
  EXPECT_EQ(WithQtOptions(1, none, environment)("QT_QPA_PLATFORM"), std::nullopt);
}

// ------------------------------------------------- the Wayland plugin

TEST(WaylandPluginTest, IsFoundInEveryFolderQtLoadsPlatformsFrom) {
  const TempFolder scratch("zorella-plugins-");
  const std::string root = scratch.str();
  for (const char* file : {"qt/platforms/libqxcb.so", "qt-wayland/platforms/libqwayland-generic.so",
                           "extra/platforms/libqwayland-egl.so", "direct/libqwayland-egl.so"}) {
    scratch.MakeFolder(fs::path(file).parent_path().string());
    scratch.MakeFile(file);
  }
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    std::string qt_folder;
    bool installed;
  };
  const std::vector<Case> cases = {
      {"only the X11 plugin", {}, root + "/qt", false},
      {"in Qt's own folder", {}, root + "/qt-wayland", true},
      {"in a folder of QT_PLUGIN_PATH",
       {{"QT_PLUGIN_PATH", "/no-such-folder:" + root + "/extra"}},
       root + "/qt",
       true},
      {"in QT_QPA_PLATFORM_PLUGIN_PATH",
       {{"QT_QPA_PLATFORM_PLUGIN_PATH", root + "/direct"}},
       root + "/qt",
       true},
      {"a relative folder is not looked at", {{"QT_PLUGIN_PATH", "extra"}}, root + "/qt", false},
  };
  for (const Case& c : cases) {
    const auto environment = [&](const char* name) -> std::optional<std::string> {
      const auto found = c.environment.find(name);
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(WaylandPluginInstalled(environment, c.qt_folder), c.installed) << c.name;
  }
}

// A compositor that hands its connection down (WAYLAND_SOCKET) answers
// without a socket to connect to; there is no X server.
TEST(DisplayProbeTest, AWaylandDisplayWithoutThePluginIsNoDisplay) {
  struct Case {
    const char* name;
    std::optional<std::string> platform;  // QT_QPA_PLATFORM
    bool plugin;
    bool reachable;
    bool missing_plugin;
  };
  const std::vector<Case> cases = {
      {"Qt chooses, the plugin is there", std::nullopt, true, true, false},
      {"Qt chooses, no plugin", std::nullopt, false, false, true},
      {"Wayland chosen, no plugin", "wayland", false, false, true},
      {"Wayland chosen, the plugin is there", "wayland-egl", true, true, false},
      {"no plugin, another platform listed after it", "wayland;offscreen", false, true, false},
      {"X11 chosen, no X server", "xcb", false, false, false},
  };
  for (const Case& c : cases) {
    const auto environment = [&](const char* name) -> std::optional<std::string> {
      const std::string key = name;
      if (key == "WAYLAND_SOCKET") return "3";
      if (key == "QT_QPA_PLATFORM") return c.platform;
      return std::nullopt;
    };
    int asked = 0;
    const DisplayProbe probe(environment, [&] {
      ++asked;
      return c.plugin;
    });
    EXPECT_EQ(probe.reachable(), c.reachable) << c.name;
    EXPECT_EQ(probe.missing_wayland_plugin(), c.missing_plugin) << c.name;
    EXPECT_EQ(probe.platform(), "") << c.name;  // no X server to choose instead
    EXPECT_LE(asked, 1) << c.name;
  }
}

// ---------------------------------------------------------------- HOME

struct HomeCase {
  const char* name;
  std::optional<std::string> home;  // none: unset

  friend void PrintTo(const HomeCase& value, std::ostream* out) { *out << value.name; }
};

class HomeTest : public testing::TestWithParam<HomeCase> {};

TEST_P(HomeTest, SettingsGoToTheUsersOwnHomeFolder) {
  const TempFolder scratch("zorella-program-");
  std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen",
                                  "XDG_RUNTIME_DIR=" + scratch.path().string(),
                                  std::string("PATH=") + std::getenv("PATH")};
  if (GetParam().home) env.push_back("HOME=" + *GetParam().home);
  // The store stays in memory: only where it would be is read.
  Program program({kProbe, "--memory-store", "--print-settings-location"}, env,
                  scratch.path() / "error.txt");
  const std::optional<std::string> line = program.WaitForLine("settings-location ", 60s, true);
  ASSERT_TRUE(line) << Slurp(scratch.path() / "error.txt");
  const passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(*line,
            "settings-location " + std::string(user->pw_dir) + "/.config/tavrenol/tavrenol.conf");
}

INSTANTIATE_TEST_SUITE_P(Homes, HomeTest,
                         testing::Values(HomeCase{"Unset", std::nullopt}, HomeCase{"Empty", ""}),
                         [](const testing::TestParamInfo<HomeCase>& info) {
                           return info.param.name;
                         });

TEST(UserHomeFolderTest, TakesHomeWhenSetElseTheUserDatabase) {
  const passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  auto with_home = [](std::optional<std::string> home) {
    return [home](const char* name) -> std::optional<std::string> {
      if (std::string(name) == "HOME") return home;
      return std::nullopt;
    };
  };
  EXPECT_EQ(UserHomeFolder(with_home("/home/someone")), "/home/someone");
  EXPECT_EQ(UserHomeFolder(with_home("")), user->pw_dir);
  EXPECT_EQ(UserHomeFolder(with_home(std::nullopt)), user->pw_dir);
}

// ---------------------------------------------------------------- settings file

// A named pipe in place of the settings file: the window starts with the
// defaults, as without a file, and the pipe is left as it is at the end.
TEST(SettingsFileTest, APipeInItsPlaceIsNotReadAndTheWindowStarts) {
  const TempFolder scratch("zorella-program-");
  const std::vector<std::string> environment =
      Environment(scratch.path(), {"QT_QPA_PLATFORM=offscreen"});
  const fs::path store = scratch.path() / "config" / "tavrenol" / "tavrenol.conf";
  fs::create_directories(store.parent_path());
  ASSERT_EQ(mkfifo(store.c_str(), 0600), 0);
  Program program({kProbe}, environment, scratch.path() / "error.txt");
  const bool shown = program.WaitForLine("shown", 60s).has_value();
  if (!shown) close(open(store.c_str(), O_WRONLY | O_NONBLOCK));  // lets a reader go
  ASSERT_TRUE(shown) << "the window did not start";
  program.Tell("close");
  const std::optional<int> status = program.Wait(60s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_TRUE(fs::is_fifo(store));
}

// ---------------------------------------------------------------- signals

struct SignalCase {
  const char* name;
  int signal;

  friend void PrintTo(const SignalCase& value, std::ostream* out) { *out << value.name; }
};

// Each case starts the program over a folder of pictures of its own, brings
// it to a state, sends the case's signal and looks at what the end left.
class SignalTest : public testing::TestWithParam<SignalCase> {
 protected:
  SignalTest() { fs::create_directories(output_); }

  // Starts the probe with `options` over stored settings of `count` pictures
  // of size `size`, and waits until its window is shown.
  void Start(std::vector<std::string> options, const std::string& count = "7",
             const std::string& size = "300") {
    StoreSettings(scratch_.path(), output_, count, size);
    options.insert(options.begin(), kProbe);
    program_.emplace(options, Environment(scratch_.path(), {"QT_QPA_PLATFORM=offscreen"}),
                     scratch_.path() / "error.txt");
    ASSERT_TRUE(program_->WaitForLine("shown", 60s)) << Slurp(scratch_.path() / "error.txt");
  }

  // Removes the settings file, so that what the end stores shows.
  void ForgetStoredSettings() {
    fs::remove(scratch_.path() / "config" / "tavrenol" / "tavrenol.conf");
  }

  // Sends the case's signal; the program must end by itself with 128 + its
  // number.
  void SignalAndExpectTheEnd() {
    ASSERT_EQ(kill(program_->pid(), GetParam().signal), 0);
    const std::optional<int> status = program_->Wait(60s);
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 128 + GetParam().signal);
  }

  const TempFolder scratch_{"zorella-program-"};
  const fs::path output_ = scratch_.path() / "pictures";
  std::optional<Program> program_;
};

// On the About screen with the tune playing: the signal stores the settings
// (the texts as they stood, the position as it was), closes the MIDI device
// and ends the program with 128 + the signal's number.
TEST_P(SignalTest, OnTheAboutScreenStoresTheSettingsAndClosesTheDevice) {
  ASSERT_NO_FATAL_FAILURE(Start({"--record-midi"}));
  program_->Tell("about");
  ASSERT_TRUE(program_->WaitForLine("midi open", 60s));
  ASSERT_TRUE(program_->WaitForLine("midi send ", 60s, true));
  ForgetStoredSettings();

  ASSERT_NO_FATAL_FAILURE(SignalAndExpectTheEnd());
  EXPECT_TRUE(program_->WaitForLine("midi close", 0ms)) << "the MIDI device was not closed";
  const std::map<std::string, std::string> stored = StoredValues(scratch_.path());
  EXPECT_EQ(stored.count("put"), 1u);
  for (const auto& [key, value] : std::map<std::string, std::string>{{"col", "7"},
                                                                     {"px", "300"},
                                                                     {"mob", "0"},
                                                                     {"lef", "1500"},
                                                                     {"top", "1200"},
                                                                     {"ope", "0"}}) {
    EXPECT_EQ(stored.count(key) ? stored.at(key) : "<absent>", value) << key;
  }
}

// During a run: the signal leaves no file, and still stores the settings.
TEST_P(SignalTest, DuringARunLeavesNoFile) {
  ASSERT_NO_FATAL_FAILURE(Start({"--record-midi"}, "100", "1000"));
  ForgetStoredSettings();
  program_->Tell("start");
  ASSERT_TRUE(program_->WaitForLine("running", 60s));
  ASSERT_NO_FATAL_FAILURE(SignalAndExpectTheEnd());
  EXPECT_TRUE(fs::is_empty(output_)) << fs::directory_iterator(output_)->path();
  EXPECT_EQ(StoredValues(scratch_.path())["col"], "100");
}

// With the help box open and nobody to press OK.
TEST_P(SignalTest, DoesNotWaitForAnOpenBox) {
  ASSERT_NO_FATAL_FAILURE(Start({"--record-midi", "--real-boxes"}));
  ForgetStoredSettings();
  program_->Tell("help");
  ASSERT_TRUE(program_->WaitForLine("help", 60s));
  ASSERT_NO_FATAL_FAILURE(SignalAndExpectTheEnd());
  EXPECT_EQ(StoredValues(scratch_.path())["col"], "7");
}

// While the program starts, before its event loop runs: its settings being
// read from a home folder that does not answer, the signal ends it at once,
// and the store is left as it was.
TEST_P(SignalTest, WhileTheSettingsAreReadEndsAtOnceStoringNothing) {
  StoreSettings(scratch_.path(), output_);
  const std::string stored_before =
      Slurp(scratch_.path() / "config" / "tavrenol" / "tavrenol.conf");
  program_.emplace(std::vector<std::string>{kProbe, "--hanging-store"},
                   Environment(scratch_.path(), {"QT_QPA_PLATFORM=offscreen"}),
                   scratch_.path() / "error.txt");
  ASSERT_TRUE(program_->WaitForLine("reading settings", 60s))
      << Slurp(scratch_.path() / "error.txt");
  ASSERT_NO_FATAL_FAILURE(SignalAndExpectTheEnd());
  EXPECT_FALSE(program_->WaitForLine("shown", 0ms));
  EXPECT_EQ(Slurp(scratch_.path() / "config" / "tavrenol" / "tavrenol.conf"), stored_before);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest,
                         testing::Values(SignalCase{"Term", SIGTERM}, SignalCase{"Hangup", SIGHUP},
                                         SignalCase{"Interrupt", SIGINT}),
                         [](const testing::TestParamInfo<SignalCase>& info) {
                           return info.param.name;
                         });

// Waits until `path` exists, at most `limit`; another program makes it.
bool WaitForPath(const fs::path& path, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!fs::exists(path)) {
    if (Clock::now() >= deadline) return false;
    pollfd none{};
    poll(&none, 0, 20);
  }
  return true;
}

// ---------------------------------------------------------------- Wayland

// Under a headless Wayland compositor (weston): the window maps, shows both
// screens, plays the tune, a run writes Phone_1.GIF, and the exit stores the
// settings, with the window position as it was stored (Wayland does not let a
// window place itself).
TEST(WaylandTest, TheWindowRunsAndStoresItsSettings) {
  if (!OnPath("weston")) GTEST_SKIP() << "weston is not installed";
  const TempFolder scratch("zorella-program-");
  const std::vector<std::string> env = Environment(scratch.path(), {});
  const std::string socket = "zorella-test-" + std::to_string(getpid());
  Program weston({"/usr/bin/weston", "--backend=headless-backend.so", "--socket=" + socket,
                  "--idle-time=0", "--width=1280", "--height=1024"},
                 env, scratch.path() / "weston.txt");
  if (!WaitForPath(scratch.path() / "runtime" / socket, 60s)) {
    GTEST_SKIP() << "weston does not start here:\n" << Slurp(scratch.path() / "weston.txt");
  }

  const fs::path output = scratch.path() / "pictures";
  fs::create_directories(output);
  StoreSettings(scratch.path(), output, "1", "40");
  std::vector<std::string> program_env = env;
  program_env.push_back("WAYLAND_DISPLAY=" + socket);
  program_env.push_back("QT_QPA_PLATFORM=wayland");
  Program program({kProbe, "--record-midi"}, program_env, scratch.path() / "error.txt");
  ASSERT_TRUE(program.WaitForLine("shown", 60s)) << Slurp(scratch.path() / "error.txt");
  program.Tell("about");
  ASSERT_TRUE(program.WaitForLine("about", 60s));
  ASSERT_TRUE(program.WaitForLine("midi send ", 60s, true));
  program.Tell("program");
  ASSERT_TRUE(program.WaitForLine("program", 60s));
  program.Tell("start");
  ASSERT_TRUE(program.WaitForLine("run returned", 120s));
  EXPECT_EQ(Slurp(output / "Phone_1.GIF").substr(0, 6), "GIF89a");
  fs::remove(scratch.path() / "config" / "tavrenol" / "tavrenol.conf");

  program.Tell("close");
  const std::optional<int> status = program.Wait(60s);
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 0) << Slurp(scratch.path() / "error.txt");
  const std::map<std::string, std::string> stored = StoredValues(scratch.path());
  for (const auto& [key, value] : std::map<std::string, std::string>{
           {"col", "1"}, {"px", "40"}, {"lef", "1500"}, {"top", "1200"}, {"ope", "0"}}) {
    EXPECT_EQ(stored.count(key) ? stored.at(key) : "<absent>", value) << key;
  }
}

// ---------------------------------------------------------------- MIDI

// A JACK server of this test program's own: dummy driver, its clients run in
// step (--sync, so a late client on a loaded machine loses nothing), a fixed
// name (JACK reclaims a dead server's slot only for a server of the same
// name), runs of this program waiting for each other on a lock. What it
// leaves behind goes with it.
class JackServer {
 public:
  static constexpr const char* kName = "zorella-window-test";

  explicit JackServer(const fs::path& folder) : folder_(folder) {
    lock_ = open((fs::temp_directory_path() / "zorella-window-jack.lock").c_str(),
                 O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock_ < 0 || flock(lock_, LOCK_EX) != 0) return;
    environment_ =
        Environment(folder, {std::string("JACK_DEFAULT_SERVER=") + kName,
                             "JACK_NO_AUDIO_RESERVATION=1", "QT_QPA_PLATFORM=offscreen"});
    jackd_ = std::make_unique<Program>(
        std::vector<std::string>{"/usr/bin/jackd", "--no-realtime", "--sync", "--timeout", "10000",
                                 "-n", kName, "-d", "dummy", "-r", "48000"},
        environment_, folder / "jackd.txt");
    Program wait_for_server({"/usr/bin/jack_wait", "-s", kName, "-w", "-t", "30"}, environment_,
                            folder / "jack_wait.txt");
    const std::optional<int> waited = wait_for_server.Wait(60s);
    running_ = waited && WIFEXITED(*waited) && WEXITSTATUS(*waited) == 0;
  }
  ~JackServer() {
    if (jackd_) {
      kill(jackd_->pid(), SIGCONT);
      kill(jackd_->pid(), SIGTERM);
      jackd_->Wait(20s);
      jackd_.reset();
    }
    // A server that had to be killed leaves its shared memory behind; every
    // name of it carries the server's name.
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/dev/shm", ignored)) {
      if (entry.path().filename().string().find(std::string("_") + kName) != std::string::npos) {
        fs::remove_all(entry.path(), ignored);
      }
    }
    if (lock_ >= 0) close(lock_);
  }
  JackServer(const JackServer&) = delete;
  JackServer& operator=(const JackServer&) = delete;

  static bool Installed() { return OnPath("jackd") && OnPath("jack_wait") && OnPath("jack_lsp"); }
  bool running() const { return running_; }
  pid_t pid() const { return jackd_ ? jackd_->pid() : -1; }
  // The test's environment with this server as the default one.
  const std::vector<std::string>& environment() const { return environment_; }
  std::string log() const { return Slurp(folder_ / "jackd.txt"); }

  // Waits until the server lists a port whose name contains `name`.
  bool WaitForPort(const std::string& name, std::chrono::milliseconds limit) const {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      Program lsp({"/usr/bin/jack_lsp", "-s", kName}, environment_, folder_ / "jack_lsp.txt");
      lsp.Wait(20s);
      for (const std::string& line : lsp.lines()) {
        if (line.find(name) != std::string::npos) return true;
      }
    }
    return false;
  }

 private:
  fs::path folder_;
  int lock_ = -1;
  std::vector<std::string> environment_;
  std::unique_ptr<Program> jackd_;
  bool running_ = false;
};

struct HangingCase {
  const char* name;
  bool by_signal;  // ended by SIGTERM, else by the exit button
  int status;

  friend void PrintTo(const HangingCase& value, std::ostream* out) { *out << value.name; }
};

class HangingMidiTest : public testing::TestWithParam<HangingCase> {};

// A JACK server that stopped answering (SIGSTOP): the About screen comes at
// once and plays silently, the program screen comes back, and the program
// still ends in order, by the exit button or by a signal, without waiting
// for the server.
TEST_P(HangingMidiTest, AStoppedServerDoesNotHoldUpTheWindow) {
  if (!JackServer::Installed()) GTEST_SKIP() << "jackd is not installed";
  const TempFolder scratch("zorella-program-");
  JackServer server(scratch.path());
  if (!server.running()) GTEST_SKIP() << "jackd does not start here:\n" << server.log();
  ASSERT_EQ(kill(server.pid(), SIGSTOP), 0);

  const fs::path output = scratch.path() / "pictures";
  fs::create_directories(output);
  StoreSettings(scratch.path(), output);
  Program program({kProbe}, server.environment(), scratch.path() / "error.txt");
  ASSERT_TRUE(program.WaitForLine("shown", 60s)) << Slurp(scratch.path() / "error.txt");
  program.Tell("about");
  ASSERT_TRUE(program.WaitForLine("about", 30s)) << "the About screen did not come";
  program.Tell("program");
  ASSERT_TRUE(program.WaitForLine("program", 30s)) << "the program screen did not come back";
  fs::remove(scratch.path() / "config" / "tavrenol" / "tavrenol.conf");
  if (GetParam().by_signal) {
    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
  } else {
    program.Tell("close");
  }
  const std::optional<int> status = program.Wait(30s);
  ASSERT_TRUE(status) << "the program did not end";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), GetParam().status) << Slurp(scratch.path() / "error.txt");
  EXPECT_EQ(StoredValues(scratch.path())["col"], "7");
}

INSTANTIATE_TEST_SUITE_P(Endings, HangingMidiTest,
                         testing::Values(HangingCase{"ExitButton", false, 0},
                                         HangingCase{"Term", true, 128 + SIGTERM}),
                         [](const testing::TestParamInfo<HangingCase>& info) {
                           return info.param.name;
                         });

// The messages jack_midi_dump printed, one per line such as
// "   0: 99 24 64 note on  (channel  9): pitch  36, velocity 100".
std::vector<std::vector<int>> DumpedMessages(const std::string& dump) {
  std::vector<std::vector<int>> messages;
  std::istringstream lines(dump);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream words(line.substr(colon + 1));
    std::vector<int> bytes;
    for (std::string word;
         words >> word && word.size() == 2 && std::isxdigit(word[0]) && std::isxdigit(word[1]);) {
      bytes.push_back(std::stoi(word, nullptr, 16));
    }
    if (!bytes.empty()) messages.push_back(bytes);
  }
  return messages;
}

// SIGTERM while the tune plays on a real MIDI stack (the program's own RtMidi
// port on a JACK server, jack_midi_dump receiving): every channel of the tune
// gets its all-notes-off before the program ends.
TEST(SignalOnMidiTest, TheDeviceGetsItsAllNotesOff) {
  if (!JackServer::Installed() || !OnPath("jack_midi_dump")) {
    GTEST_SKIP() << "jackd is not installed";
  }
  const TempFolder scratch("zorella-program-");
  JackServer server(scratch.path());
  if (!server.running()) GTEST_SKIP() << "jackd does not start here:\n" << server.log();
  const fs::path dump_path = scratch.path() / "dump.txt";
  Program dump({"/usr/bin/jack_midi_dump"}, server.environment(),
               scratch.path() / "dump_error.txt");
  ASSERT_TRUE(server.WaitForPort("midi-monitor", 60s));

  const fs::path output = scratch.path() / "pictures";
  fs::create_directories(output);
  StoreSettings(scratch.path(), output);
  Program program({kProbe}, server.environment(), scratch.path() / "error.txt");
  ASSERT_TRUE(program.WaitForLine("shown", 60s)) << Slurp(scratch.path() / "error.txt");
  program.Tell("about");
  ASSERT_TRUE(program.WaitForLine("about", 60s));
  // The tune has reached the receiver.
  ASSERT_TRUE(dump.WaitForLine("", 60s, true)) << Slurp(scratch.path() / "dump_error.txt");
  ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
  const std::optional<int> status = program.Wait(60s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + SIGTERM);

  // jack_midi_dump may hold the last messages back until another one comes:
  // stopping it makes it print what it holds.
  kill(dump.pid(), SIGTERM);
  dump.Wait(20s);
  std::string printed;
  for (const std::string& line : dump.lines()) printed += line + "\n";
  const std::vector<std::vector<int>> received = DumpedMessages(printed);
  for (int channel : {0, 1, 3, 9}) {
    EXPECT_NE(std::find(received.begin(), received.end(), std::vector<int>{0xB0 + channel, 123, 0}),
              received.end())
        << "no all-notes-off on channel " << channel + 1 << "\n"
        << printed;
  }
}

}  // namespace
}  // namespace zorella
