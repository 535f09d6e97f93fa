#include "shell/window/event_loop_watch.h"

#include <glib.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace zorella {

// Polls a list of descriptors on a thread of its own and raises a flag when
// one of them is ready; then waits until it is given a list again.
class EventLoopWatch::Watcher {
 public:
  Watcher() : control_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    thread_ = std::thread([this] { Run(); });
  }

  ~Watcher() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    Interrupt();
    given_.notify_one();
    thread_.join();
    if (control_ >= 0) ::close(control_);
  }

  // Watches `descriptors` from now on: the flag is down until one of them is
  // ready. A list the thread is still polling costs nothing more.
  void Watch(const std::vector<pollfd>& descriptors) {
    std::lock_guard lock(mutex_);
    const bool same = std::equal(
        descriptors.begin(), descriptors.end(), watched_.begin(), watched_.end(),
        [](const pollfd& a, const pollfd& b) { return a.fd == b.fd && a.events == b.events; });
    if (!reported_ && given_once_ && same) return;
    watched_ = descriptors;
    ++generation_;
    seen_.store(false, std::memory_order_relaxed);
    if (reported_ || !given_once_) {
      reported_ = false;
      given_once_ = true;
      given_.notify_one();
    } else {
      Interrupt();  // it polls the old list
    }
  }

  bool seen() const { return seen_.load(std::memory_order_acquire); }

 private:
  void Interrupt() {
    const std::uint64_t one = 1;
    if (control_ >= 0 && ::write(control_, &one, sizeof one) < 0) {
      // A full counter still wakes the poll.
    }
  }

  void Run() {
    std::unique_lock lock(mutex_);
    std::vector<pollfd> polled;
    for (;;) {
      given_.wait(lock, [this] { return stopping_ || (given_once_ && !reported_); });
      if (stopping_) return;
      polled = watched_;
      polled.push_back({control_, POLLIN, 0});
      const std::uint64_t generation = generation_;
      lock.unlock();
      const int result = ::poll(polled.data(), polled.size(), -1);
      lock.lock();
      if (stopping_) return;
      if (polled.back().revents != 0) {
        std::uint64_t count = 0;
        if (::read(control_, &count, sizeof count) < 0) {
          // Drained already.
        }
      }
      if (generation != generation_) continue;  // a new list meanwhile
      const bool ready = std::any_of(polled.begin(), polled.end() - 1,
                                     [](const pollfd& fd) { return fd.revents != 0; });
      if (ready || (result < 0 && errno != EINTR)) {
        reported_ = true;
        seen_.store(true, std::memory_order_release);
      }
    }
  }

  const int control_;  // written to interrupt the poll
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable given_;
  std::vector<pollfd> watched_;
  std::uint64_t generation_ = 0;
  bool given_once_ = false;
  bool reported_ = false;  // the flag is up; waiting for a new list
  bool stopping_ = false;
  std::atomic<bool> seen_{false};
};

EventLoopWatch::EventLoopWatch() {
  const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  // Qt runs the application thread's loop on GLib's default context; the
  // xcb, Wayland and offscreen dispatchers all derive from its GLib one.
  readable_ = dispatcher != nullptr && dispatcher->inherits("QEventDispatcherGlib") &&
              QCoreApplication::instance() != nullptr &&
              QThread::currentThread() == QCoreApplication::instance()->thread();
}

EventLoopWatch::~EventLoopWatch() = default;

void EventLoopWatch::Refresh() {
  known_ = false;
  if (!readable_) return;
  GMainContext* context = g_main_context_default();
  // Ours already when called from inside a pass of the loop (the run's
  // yield is one); the count of acquisitions is given back below.
  if (!g_main_context_acquire(context)) return;
  gint priority = G_MAXINT;
  const bool ready = g_main_context_prepare(context, &priority) != FALSE;
  std::vector<GPollFD> polled(descriptors_.size() + 4);
  gint timeout_ms = -1;
  for (;;) {
    const gint count = g_main_context_query(context, G_MAXINT, &timeout_ms, polled.data(),
                                            static_cast<gint>(polled.size()));
    const bool fits = count <= static_cast<gint>(polled.size());
    polled.resize(static_cast<std::size_t>(count));
    if (fits) break;
  }
  g_main_context_release(context);

  descriptors_.clear();
  for (const GPollFD& fd : polled) {
    descriptors_.push_back({fd.fd, static_cast<short>(fd.events), 0});
  }
  ready_ = ready || timeout_ms == 0;
  due_ = timeout_ms < 0 ? Clock::time_point::max()
                        : Clock::now() + std::chrono::milliseconds(timeout_ms);
  if (!watcher_) watcher_ = std::make_unique<Watcher>();
  watcher_->Watch(descriptors_);
  known_ = true;
}

bool EventLoopWatch::MayHaveEvents(Clock::time_point now) const {
  return !known_ || ready_ || now >= due_ || watcher_->seen();
}

}  // namespace zorella
