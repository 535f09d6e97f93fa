#pragma once

// Starting a program from a benchmark, as a user's shell would.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace zorella::bench {

// Runs `arguments` (the program's path first) with its standard output on
// /dev/null and waits for it to end. True when it exited with status 0;
// `usage`, when given, then holds its resource usage.
inline bool RunQuietly(std::vector<std::string> arguments, struct rusage* usage = nullptr) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = 0;
  struct rusage ignored {};
  const bool ok = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
                  ::wait4(pid, &status, 0, usage != nullptr ? usage : &ignored) == pid &&
                  WIFEXITED(status) && WEXITSTATUS(status) == 0;
  posix_spawn_file_actions_destroy(&actions);
  return ok;
}

}  // namespace zorella::bench
