// zorella-gen: makes one picture from the command line (see --help).

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/gen_run.h"
#include "platform/file_sink.h"
#include "platform/memory_room.h"
#include "platform/random_source.h"
#include "platform/usable_cores.h"

namespace {

// The number of the first of SIGINT, SIGTERM and SIGHUP that came: the run
// then discards its file, and the program ends by that signal.
std::atomic<int> interrupted{0};

extern "C" void OnSignal(int number) {
  int none = 0;
  interrupted.compare_exchange_strong(none, number, std::memory_order_relaxed);
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Catches the ending signals, except one that the caller has set to be
// ignored (nohup, a shell's background job without job control): that one
// stays ignored.
void CatchEndingSignals() {
  for (const int number : kEndingSignals) {
    struct sigaction previous {};
    if (::sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(number, &action, nullptr);
  }
}

// Ends the process by `number` with its default action, as if it had not
// been caught, so that a shell sees the signal (128 + n) and, for SIGINT,
// stops a loop of runs.
[[noreturn]] void EndBySignal(int number) {
  std::cout.flush();
  std::cerr.flush();
  ::signal(number, SIG_DFL);
  sigset_t only;
  ::sigemptyset(&only);
  ::sigaddset(&only, number);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(number);
  ::_exit(128 + number);  // not reached: the default action of all three ends the process
}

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
  CatchEndingSignals();
  // A reader that has gone and a file-size limit are failures to report,
  // not reasons to die silently: write(2) then returns EPIPE or EFBIG.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);

  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  zorella::RealFileSystem files;
  zorella::ClockSeededRandom random;
  zorella::DescriptorOutput out(STDOUT_FILENO);
  const auto variable = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return value;
  };
  zorella::SessionDisplay display(variable("WAYLAND_DISPLAY"), variable("DISPLAY"));
  zorella::GenEnvironment env{.out = out,
                              .err = std::cerr,
                              .files = files,
                              .random = random,
                              .display = &display,
                              .err_is_terminal = ::isatty(STDERR_FILENO) == 1,
                              .cores = zorella::UsableCores(),
                              .memory_room = zorella::MemoryRoom(),
                              .terminal_columns =
                                  [] {
                                    winsize size{};
                                    return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0
                                               ? static_cast<int>(size.ws_col)
                                               : 0;
                                  },
                              .interrupted = &interrupted};
  const int status = zorella::RunGen(arguments, env);
  if (const int number = interrupted.load(std::memory_order_relaxed); number != 0) {
    EndBySignal(number);
  }
  return status;
}
