#include "shell/window/exit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace zorella {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
int signal_pipe[2] = {-1, -1};
// Set once the event loop takes the signals; before, the handler ends the
// process itself.
volatile sig_atomic_t delivered_to_loop = 0;

void WriteSignal(int number) {
  if (delivered_to_loop == 0) _exit(128 + number);
  const int saved_errno = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  // A full pipe already holds a signal to act on.
  [[maybe_unused]] const ssize_t written = write(signal_pipe[1], &byte, 1);
  errno = saved_errno;
}

}  // namespace

ExitSignals::ExitSignals(std::function<void(int)> on_signal) : on_signal_(std::move(on_signal)) {
  delivered_to_loop = 0;
  if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = &WriteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : kSignals) sigaction(number, &action, nullptr);
  installed_ = true;
}

void ExitSignals::DeliverToEventLoop() {
  if (!installed_ || notifier_) return;
  notifier_ = std::make_unique<QSocketNotifier>(signal_pipe[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    unsigned char byte = 0;
    if (read(signal_pipe[0], &byte, 1) == 1 && on_signal_) on_signal_(byte);
  });
  delivered_to_loop = 1;
}

ExitSignals::~ExitSignals() {
  for (int number : kSignals) signal(number, SIG_DFL);
  delivered_to_loop = 0;
  notifier_.reset();
  for (int& fd : signal_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

}  // namespace zorella
