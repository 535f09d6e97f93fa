// zorella-gen: makes one picture from the command line (see --help).

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iostream>
#include <string_view>
#include <vector>

#include "cli/gen_run.h"
#include "generation/random_source.h"
#include "platform/file_sink.h"
#include "platform/usable_cores.h"

namespace {

// Set by SIGINT, SIGTERM and SIGHUP: the run then discards its file and ends.
std::atomic<bool> interrupted{false};

extern "C" void OnSignal(int) { interrupted.store(true, std::memory_order_relaxed); }

// A standard descriptor that is closed would be handed out again by the
// next open(), and the picture's temporary file (or a folder) could become
// "standard output". Hold each closed one with /dev/null opened read-only:
// writing to it still fails with EBADF, as to the closed descriptor.
void HoldClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  HoldClosedStandardDescriptors();
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGHUP, OnSignal);
  // A reader that has gone and a file-size limit are failures to report,
  // not reasons to die silently: write(2) then returns EPIPE or EFBIG.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);

  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  zorella::RealFileSystem files;
  zorella::ClockSeededRandom random;
  zorella::DescriptorOutput out(STDOUT_FILENO);
  zorella::GenEnvironment env{.out = out,
                              .err = std::cerr,
                              .files = files,
                              .random = random,
                              .err_is_terminal = ::isatty(STDERR_FILENO) == 1,
                              .cores = zorella::UsableCores(),
                              .interrupted = &interrupted};
  return zorella::RunGen(arguments, env);
}
