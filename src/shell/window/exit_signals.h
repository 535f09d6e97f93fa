#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace zorella {

// Turns SIGTERM, SIGHUP and SIGINT (the session ending, the terminal closing,
// Ctrl+C) into the end of the program, at any moment from this object's
// making. Until DeliverToEventLoop, while the program is still starting (its
// settings perhaps still being read), a signal ends the process at once with
// status 128 + the signal's number, from the handler itself, storing nothing.
// After it, the handler only writes the signal's number into a pipe; a
// socket notifier on the other end calls `on_signal` with it on the
// user-interface thread from the event loop, also from the nested loops of a
// generation run or a message box. At most one object of this class at a
// time (the handlers are the process's); the handlers are reset to the
// default when it goes.
class ExitSignals final : public QObject {
  Q_OBJECT
 public:
  // May be made before the application object; the signals end the
  // process at once until DeliverToEventLoop.
  explicit ExitSignals(std::function<void(int signal)> on_signal);
  ~ExitSignals() override;

  // From now on a signal goes to `on_signal` from the event loop. Needs the
  // application object; call it right before the event loop runs.
  void DeliverToEventLoop();

  // False when the pipe or the handlers could not be set up (the signals
  // then keep their default action).
  bool installed() const { return installed_; }

 private:
  std::function<void(int)> on_signal_;
  std::unique_ptr<QSocketNotifier> notifier_;
  bool installed_ = false;
};

}  // namespace zorella
