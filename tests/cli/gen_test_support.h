#pragma once

// Helpers for the tests that run zorella-gen as a process.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace zorella::gen_test {

namespace fs = std::filesystem;

using test_support::Entries;
using test_support::Slurp;
using test_support::WriteText;

// A scratch folder named zorella_gen_test_XXXXXX.
class TempFolder : public test_support::TempFolder {
 public:
  TempFolder() : test_support::TempFolder("zorella_gen_test_") {}
};

struct Outcome {
  int status = -1;  // exit status, or -signal number
  std::string out;
  std::string err;
};

// Starts zorella-gen in `folder` with `arguments`; its standard output and
// error go to files in a scratch folder of their own. Returns the child's id.
inline pid_t Start(const std::vector<std::string>& arguments, const fs::path& folder,
                   const fs::path& scratch) {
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
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return child;
}

inline Outcome Finish(pid_t child, const fs::path& scratch) {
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
inline Outcome RunIn(const std::vector<std::string>& arguments, const fs::path& folder) {
  TempFolder scratch;
  return Finish(Start(arguments, folder, scratch.path()), scratch.path());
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

}  // namespace zorella::gen_test
