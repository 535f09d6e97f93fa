#pragma once

// Helpers for the tests that run zorella-gen as a process (its path is
// ZORELLA_GEN_PATH).

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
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
  rlim_t file_size_limit = RLIM_INFINITY;  // ulimit -f, in bytes
  bool drop_root = false;                  // as root: run as nobody (65534)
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
