#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace zorella {

// What a finished command left behind.
struct ProcessResult {
  bool started = false;    // false: the program could not be started at all
  int exit_code = -1;      // the exit status; -1 when it died of a signal or was stopped
  bool timed_out = false;  // stopped after the runner's time limit
  std::string out = {};    // everything it wrote on standard output
  std::string err = {};    // everything it wrote on standard error
};

// Runs other programs with an argument vector, never through a shell, so no
// character of an argument has a meaning to anyone but the program itself.
// Behind an interface so that the desktop methods are tested with a double.
class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;

  // True when `program` (a name without '/') is an executable file in a
  // folder of PATH, or, given with a '/', is an executable file.
  virtual bool Installed(const std::string& program) const = 0;

  // Runs argv[0] (looked up on PATH) with the rest as its arguments and this
  // process's environment, standard input from /dev/null, and waits for its
  // end. REQUIRES: argv is not empty.
  virtual ProcessResult Run(const std::vector<std::string>& argv) = 0;

  // Starts a program that keeps running (a background drawer such as
  // swaybg) in a session of its own, its standard streams on /dev/null, and
  // does not wait for it. True when it was started.
  virtual bool Start(const std::vector<std::string>& argv) = 0;
};

// The real one: posix_spawnp(3). A command still running after `limit` is
// killed and reported as timed out.
class SpawnProcessRunner final : public ProcessRunner {
 public:
  explicit SpawnProcessRunner(std::chrono::milliseconds limit = std::chrono::seconds(30))
      : limit_(limit) {}

  bool Installed(const std::string& program) const override;
  ProcessResult Run(const std::vector<std::string>& argv) override;
  bool Start(const std::vector<std::string>& argv) override;

 private:
  std::chrono::milliseconds limit_;
};

}  // namespace zorella
