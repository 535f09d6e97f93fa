#include "support/child_process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

namespace zorella::test_support {

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::filesystem::path& output,
                         const std::filesystem::path& error,
                         const std::optional<std::vector<std::string>>& environment) {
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

bool ChildProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    Ended(status);
    return false;
  }
  return true;
}

int ChildProcess::Wait() {
  if (pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, 0) == pid_) Ended(status);
  }
  return exit_code_;
}

bool ChildProcess::Stop(std::chrono::milliseconds grace, int signal) {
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

void ChildProcess::Ended(int status) {
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  pid_ = -1;
}

}  // namespace zorella::test_support
