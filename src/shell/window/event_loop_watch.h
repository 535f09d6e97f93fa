#pragma once

#include <poll.h>

#include <chrono>
#include <memory>
#include <vector>

namespace zorella {

// Tells cheaply whether the user-interface thread's event loop may have
// something waiting: a look at the clock and at a flag, without the loop's
// own pass over its sources, its locks, its signals and its poll(2).
//
// Refresh reads what the loop waits on from GLib's main context (the one
// Qt's event dispatcher runs on the user-interface thread): its descriptors,
// whether a source is ready already, and when its next timer is due. Every
// event that arrives from elsewhere wakes the loop through one of those
// descriptors: window-system events, events posted from any thread (the
// dispatcher's wake-up, which every posted event writes), socket notifiers.
// A thread of the watch waits on the same descriptors (it only polls them;
// it reads nothing and runs no handler) and raises the flag when one becomes
// ready. So until the loop's sources change, "the flag is up or a timer is
// due" covers every event that can be waiting, seen within the time the
// watch's thread takes to wake. A timer or a source added after Refresh is
// only seen at the next Refresh, so callers refresh after every pass of the
// loop and take a pass every few milliseconds anyway.
//
// With any other dispatcher (QT_NO_GLIB) nothing can be read, and
// MayHaveEvents is always true.
//
// User-interface thread only; needs the application to exist.
class EventLoopWatch {
 public:
  using Clock = std::chrono::steady_clock;

  EventLoopWatch();
  ~EventLoopWatch();
  EventLoopWatch(const EventLoopWatch&) = delete;
  EventLoopWatch& operator=(const EventLoopWatch&) = delete;

  // Reads the loop's sources as they stand now and watches their
  // descriptors from now on. Call right after the loop has processed its
  // events.
  void Refresh();

  // Marks what was read as out of date: MayHaveEvents is true until the next
  // Refresh.
  void Forget() { known_ = false; }

  // False only when nothing can be waiting at `now`: what Refresh read is
  // up to date, no source was ready then, no timer is due at `now` and none
  // of the descriptors has become ready since.
  bool MayHaveEvents(Clock::time_point now) const;

  // Whether the loop's sources can be read at all.
  bool readable() const { return readable_; }

 private:
  class Watcher;

  bool readable_ = false;
  bool known_ = false;
  bool ready_ = false;
  Clock::time_point due_ = Clock::time_point::max();
  std::vector<pollfd> descriptors_;
  std::unique_ptr<Watcher> watcher_;
};

}  // namespace zorella
