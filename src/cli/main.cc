// zorella-gen: makes one picture from the command line (see --help).

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/gen_run.h"
#include "generation/random_source.h"
#include "platform/file_sink.h"

namespace {

// Set by SIGINT, SIGTERM and SIGHUP: the run then discards its file and ends.
std::atomic<bool> interrupted{false};

extern "C" void OnSignal(int) { interrupted.store(true, std::memory_order_relaxed); }

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGHUP, OnSignal);

  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  zorella::RealFileSystem files;
  zorella::ClockSeededRandom random;
  zorella::GenEnvironment env{.out = std::cout,
                              .err = std::cerr,
                              .files = files,
                              .random = random,
                              .err_is_terminal = ::isatty(STDERR_FILENO) == 1,
                              .cores = static_cast<int>(std::thread::hardware_concurrency()),
                              .interrupted = &interrupted};
  const int status = zorella::RunGen(arguments, env);
  std::cout.flush();
  // A script that cannot learn the path has not got its picture.
  if (status == zorella::kExitDone && !std::cout) {
    std::cerr << "zorella-gen: the file is written, but its path could not be printed\n";
    return zorella::kExitNotWritten;
  }
  return status;
}
