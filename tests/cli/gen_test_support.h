#pragma once

// Helpers for the tests that run zorella-gen as a process (its path is
// ZORELLA_GEN_PATH).

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_folder.h"

namespace zorella::test_support {

struct Outcome {
  int status = -1;  // exit status, or -signal number
  std::string out;
  std::string err;
};

// What the child gets besides its arguments.
struct ChildSetup {
  enum class Output {
    kFile,        // standard output into a file of the scratch folder
    kClosed,      // no standard output at all
    kFull,        // /dev/full
    kClosedPipe,  // a pipe that nobody reads any more
  };
  Output out = Output::kFile;
  rlim_t file_size_limit = RLIM_INFINITY;      // ulimit -f, in bytes
  rlim_t address_space_limit = RLIM_INFINITY;  // ulimit -v, in bytes
  bool drop_root = false;                      // as root: run as nobody (65534)
};

// Starts zorella-gen in `folder` with `arguments`; its standard output (as
// `setup` says) and error go to files in a scratch folder of their own.
// SIGPIPE and SIGXFSZ are at their defaults in the child, as in a shell.
// Returns the child's id.
inline pid_t Start(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                   const std::filesystem::path& scratch, const ChildSetup& setup = {}) {
  const std::string out = (scratch / "out").string();
  const std::string err = (scratch / "err").string();
  std::vector<char*> argv;
  std::string program = ZORELLA_GEN_PATH;
  argv.push_back(program.data());
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null_fd = ::open("/dev/null", O_RDONLY);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    ::dup2(null_fd, 0);
    switch (setup.out) {
      case ChildSetup::Output::kFile:
        break;
      case ChildSetup::Output::kClosed:
        ::close(1);
        break;
      case ChildSetup::Output::kFull:
        ::dup2(::open("/dev/full", O_WRONLY), 1);
        break;
      case ChildSetup::Output::kClosedPipe: {
        int ends[2];
        if (::pipe(ends) != 0) ::_exit(127);
        ::dup2(ends[1], 1);
        ::close(ends[0]);
        ::close(ends[1]);
        break;
      }
    }
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    if (setup.file_size_limit != RLIM_INFINITY) {
      const rlimit limit{setup.file_size_limit, setup.file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
    }
    if (setup.address_space_limit != RLIM_INFINITY) {
      const rlimit limit{setup.address_space_limit, setup.address_space_limit};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(127);
    }
    if (setup.drop_root && ::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
        ::_exit(127);
      }
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return child;
}

// Waits for `child` (made by Start with `scratch`) to end; its status and
// what it wrote.
inline Outcome Finish(pid_t child, const std::filesystem::path& scratch) {
  int raw = 0;
  Outcome outcome;
  if (::waitpid(child, &raw, 0) == child) {
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
  }
  outcome.out = Slurp(scratch / "out");
  outcome.err = Slurp(scratch / "err");
  return outcome;
}

// Runs zorella-gen to its end in `folder`.
inline Outcome RunIn(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                     const ChildSetup& setup = {}) {
  TempFolder scratch("zorella-gen-run-");
  return Finish(Start(arguments, folder, scratch.path(), setup), scratch.path());
}

// The lines of a text, without their line feeds.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

// A program run on a pseudo-terminal of its own, as from a terminal
// window: a new session whose controlling terminal it is, standard input
// and error on it, standard output into a file. What the terminal receives
// is read as it comes, so a test can wait for a text (the progress bar, say)
// instead of for a time. The test keeps the terminal open too (as a
// terminal window does), so that it stays while the program lets go of it
// for a moment (nohup does); the program's end is seen through a pidfd.
class TerminalRun {
 public:
  // Starts `argv` (argv[0] a full path) in `folder` on a terminal of
  // `columns` columns; standard output goes to `out`.
  TerminalRun(const std::vector<std::string>& argv, const std::filesystem::path& folder,
              const std::filesystem::path& out, int columns = 80)
      : out_(out) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    int terminal = -1;
    if (::openpty(&master_, &terminal, nullptr, nullptr, &size) != 0) return;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    std::vector<std::string> copies = argv;
    std::vector<char*> pointers;
    for (std::string& argument : copies) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(master_);
      if (::setsid() < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0) ::_exit(127);
      if (::chdir(folder.c_str()) != 0) ::_exit(127);
      const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(terminal, 0);
      ::dup2(out_fd, 1);
      ::dup2(terminal, 2);
      if (terminal > 2) ::close(terminal);
      for (int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(number, SIG_DFL);
      ::execv(pointers[0], pointers.data());
      ::_exit(127);
    }
    terminal_ = terminal;
    if (pid_ > 0) pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  }
  ~TerminalRun() {
    if (pid_ > 0 && !finished_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {master_, terminal_, pidfd_}) {
      if (fd >= 0) ::close(fd);
    }
  }
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  pid_t pid() const { return pid_; }

  // Reads what the terminal receives until `text` has come (true) or the
  // program has ended without it (false).
  bool WaitFor(std::string_view text) {
    while (received_.find(text) == std::string::npos) {
      pollfd events[2] = {{master_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
      if (::poll(events, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (events[0].revents & POLLIN) {
        ReadSome();
      } else if (events[1].revents != 0) {
        ReadSome();  // what came just before the end
        return received_.find(text) != std::string::npos;
      }
    }
    return true;
  }

  // Types `keys` on the terminal's keyboard ("\x03" is Ctrl-C).
  void Type(std::string_view keys) {
    if (::write(master_, keys.data(), keys.size()) < 0) ADD_FAILURE() << "cannot type";
  }

  // Changes the terminal's width; the program gets SIGWINCH.
  void Resize(int columns) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_, TIOCSWINSZ, &size);
  }

  // Waits for the end: the status (or -signal), standard output, and in
  // `err` all that the terminal received.
  Outcome Finish() {
    Outcome outcome;
    int raw = 0;
    if (pid_ > 0 && ::waitpid(pid_, &raw, 0) == pid_) {
      outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
    }
    while (ReadSome()) {
    }
    finished_ = true;
    outcome.out = Slurp(out_);
    outcome.err = received_;
    return outcome;
  }

  const std::string& received() const { return received_; }

 private:
  // Reads what the terminal holds now, without waiting; false when it
  // holds nothing.
  bool ReadSome() {
    char block[4096];
    for (;;) {
      const ssize_t got = ::read(master_, block, sizeof block);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      received_.append(block, static_cast<std::size_t>(got));
      return true;
    }
  }

  std::filesystem::path out_;
  int master_ = -1;
  int terminal_ = -1;  // the test's own hold on the terminal
  int pidfd_ = -1;
  pid_t pid_ = -1;
  bool finished_ = false;
  std::string received_;
};

// A test with a scratch folder of its own, in which zorella-gen runs.
class GenFolderTest : public ::testing::Test {
 protected:
  // Runs zorella-gen to its end in the folder.
  Outcome Gen(const std::vector<std::string>& arguments, const ChildSetup& setup = {}) {
    return RunIn(arguments, folder_.path(), setup);
  }
  // The folder joined with `name`.
  std::filesystem::path At(const std::string& name) const { return folder_.path() / name; }

  TempFolder folder_{"zorella-gen-test-"};
};

}  // namespace zorella::test_support
