#pragma once

// Small helpers for tests that run other programs: a child process with its
// output in a file, a scratch folder, reading a file.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zorella::testing_support {

// True when `program` is an executable file in a folder of PATH.
inline bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A folder of its own under the system's temporary folder, removed with
// everything in it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zorella-music-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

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
             const std::optional<std::vector<std::string>>& environment = std::nullopt) {
    // Everything the child needs is made before the fork: only system calls
    // run between fork and exec.
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    if (environment) {
      for (const std::string& entry : *environment) env.push_back(const_cast<char*>(entry.c_str()));
      env.push_back(nullptr);
    }
    const std::string output_path = output.string();
    const std::string error_path = error.string();
    const pid_t parent = getpid();

    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(127);
      const int in = open("/dev/null", O_RDONLY);
      const int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err =
          error_path.empty() ? out : open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0 || err < 0) _exit(127);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      if (environment) {
        execve(args[0], args.data(), env.data());
      } else {
        execvp(args[0], args.data());
      }
      _exit(127);
    }
    return pid_ > 0;
  }

  // True while the program runs (collects it once it has ended).
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      Ended(status);
      return false;
    }
    return true;
  }

  // Waits for the end; the exit code, or -1 when it died of a signal.
  int Wait() {
    if (pid_ > 0) {
      int status = 0;
      if (waitpid(pid_, &status, 0) == pid_) Ended(status);
    }
    return exit_code_;
  }

  // Asks the program to end with `signal`, waits for its end, and kills it
  // when it has not ended after `grace`. True when it ended by itself (or
  // did not run), false when it had to be killed.
  bool Stop(std::chrono::milliseconds grace = std::chrono::milliseconds(3000),
            int signal = SIGTERM) {
    if (!Running()) return true;
    kill(pid_, signal);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (Running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!Running()) return true;
    kill(pid_, SIGKILL);
    Wait();
    return false;
  }

 private:
  void Ended(int status) {
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
  }

  pid_t pid_ = -1;
  int exit_code_ = -1;
};

}  // namespace zorella::testing_support
