#pragma once

// Helpers for tests that run other programs: finding a program, a child
// process with its output in a file.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zorella::test_support {

// True when `program` is an executable file in a folder of PATH.
bool OnPath(const std::string& program);

// A program run with standard input from /dev/null and standard output and
// error into `output` (both into the same file unless `error` is given). The
// destructor stops it if it still runs. An exec failure shows as exit code 127.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the program (found on PATH). `environment`, when given, replaces
  // the environment, and the program must then be given by its full path.
  // The program gets SIGTERM should this process end without stopping it.
  bool Start(const std::vector<std::string>& argv, const std::filesystem::path& output,
             const std::filesystem::path& error = {},
             const std::optional<std::vector<std::string>>& environment = std::nullopt);

  // True while the program runs (collects it once it has ended).
  bool Running();

  // The program's process id; -1 before Start.
  pid_t pid() const { return pid_; }

  // Waits for the end; the exit code, or -1 when it died of a signal.
  int Wait();

  // Asks the program to end with `signal`, waits for its end, and kills it
  // when it has not ended after `grace`. True when it ended by itself (or
  // did not run), false when it had to be killed.
  bool Stop(std::chrono::milliseconds grace = std::chrono::milliseconds(3000),
            int signal = SIGTERM);

 private:
  void Ended(int status);

  pid_t pid_ = -1;
  int exit_code_ = -1;
};

}  // namespace zorella::test_support
