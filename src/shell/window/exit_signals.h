#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace zorella {

// Turns SIGTERM, SIGHUP and SIGINT (the session ending, the terminal closing,
// Ctrl+C) into a call on the user-interface thread. The signal handler only
// writes the signal's number into a pipe; a socket notifier on the other end
// calls `on_signal` with it from the event loop, also from the nested loops
// of a generation run or a message box. At most one object of this class at
// a time (the handlers are the process's); the handlers are reset to the
// default when it goes.
class ExitSignals final : public QObject {
  Q_OBJECT
 public:
  explicit ExitSignals(std::function<void(int signal)> on_signal);
  ~ExitSignals() override;

  // False when the pipe or the handlers could not be set up (the signals
  // then keep their default action).
  bool installed() const { return notifier_ != nullptr; }

 private:
  std::function<void(int)> on_signal_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zorella
