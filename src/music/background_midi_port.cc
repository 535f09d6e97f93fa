#include "music/background_midi_port.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace zorella {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

struct BackgroundMidiPort::Shared {
  enum class Kind { kOpen, kSend, kClose };
  struct Call {
    Kind kind;
    ShortMessage message = 0;
    unsigned opening = 0;          // the Open this call belongs to
    Clock::time_point deadline{};  // of an Open: when the device must have answered
  };

  Shared(std::unique_ptr<MidiPort> port, std::chrono::milliseconds bound)
      : device(std::move(port)), open_bound(bound) {}

  // The device's thread: does the calls in order until told to stop.
  void Work() {
    std::unique_lock lock(mutex);
    for (;;) {
      work.wait(lock, [&] { return !queue.empty() || stopping; });
      if (queue.empty()) break;
      const Call call = queue.front();
      queue.pop_front();
      busy = true;
      busy_since = Clock::now();
      switch (call.kind) {
        case Kind::kOpen: {
          lock.unlock();
          const bool open = device->Open();
          lock.lock();
          answered = call.opening;
          if (!open || silent_opening == call.opening || Clock::now() > call.deadline) {
            silent_opening = call.opening;
            if (open) {
              lock.unlock();
              device->Close();
              lock.lock();
            }
          }
          break;
        }
        case Kind::kSend:
          if (silent_opening != call.opening) {
            lock.unlock();
            device->Send(call.message);
            lock.lock();
          }
          break;
        case Kind::kClose:
          lock.unlock();
          device->Close();
          lock.lock();
          break;
      }
      busy = false;
      idle.notify_all();
    }
    busy = false;
    idle.notify_all();
  }

  // True when the newest Open has gone unanswered past its bound; it is then
  // taken as silent, and its waiting messages are dropped. REQUIRES: mutex.
  bool OpenTimedOut() {
    if (answered == opening || silent_opening == opening || Clock::now() <= open_deadline) {
      return false;
    }
    silent_opening = opening;
    std::erase_if(queue, [&](const Call& call) {
      return call.kind == Kind::kSend && call.opening == opening;
    });
    return true;
  }

  void Push(const Call& call) {
    queue.push_back(call);
    work.notify_one();
  }

  std::mutex mutex;
  std::condition_variable work;
  std::condition_variable idle;
  std::deque<Call> queue;
  const std::unique_ptr<MidiPort> device;
  const std::chrono::milliseconds open_bound;
  bool busy = false;
  Clock::time_point busy_since;
  bool stopping = false;
  unsigned opening = 0;         // the newest Open
  unsigned answered = 0;        // the newest Open the device has answered
  unsigned silent_opening = 0;  // the newest Open that gave no device
  Clock::time_point open_deadline;
  std::thread thread;
};

BackgroundMidiPort::BackgroundMidiPort(std::unique_ptr<MidiPort> device,
                                       std::chrono::milliseconds open_bound)
    : shared_(std::make_shared<Shared>(std::move(device), open_bound)) {
  // The thread holds the shared state too, so a device left hanging at the
  // end keeps what it uses.
  shared_->thread = std::thread([shared = shared_] { shared->Work(); });
}

BackgroundMidiPort::~BackgroundMidiPort() {
  Close();
  std::unique_lock lock(shared_->mutex);
  shared_->stopping = true;
  shared_->work.notify_one();
  const bool finished = shared_->idle.wait_for(
      lock, kFinishBound, [&] { return shared_->queue.empty() && !shared_->busy; });
  std::thread thread = std::move(shared_->thread);
  lock.unlock();
  if (finished) {
    thread.join();
  } else {
    thread.detach();
  }
}

bool BackgroundMidiPort::Open() {
  std::lock_guard lock(shared_->mutex);
  Shared& shared = *shared_;
  shared.OpenTimedOut();
  ++shared.opening;
  // A device still stuck in an earlier call is not asked again.
  if (shared.busy && Clock::now() - shared.busy_since > shared.open_bound) {
    shared.silent_opening = shared.opening;
    return false;
  }
  shared.open_deadline = Clock::now() + shared.open_bound;
  shared.Push({Shared::Kind::kOpen, 0, shared.opening, shared.open_deadline});
  return true;
}

void BackgroundMidiPort::Send(ShortMessage message) {
  std::lock_guard lock(shared_->mutex);
  Shared& shared = *shared_;
  if (shared.OpenTimedOut() || shared.silent_opening == shared.opening) return;
  shared.Push({Shared::Kind::kSend, message, shared.opening, {}});
}

void BackgroundMidiPort::Close() {
  std::lock_guard lock(shared_->mutex);
  shared_->OpenTimedOut();
  shared_->Push({Shared::Kind::kClose, 0, shared_->opening, {}});
}

bool BackgroundMidiPort::Drain(std::chrono::milliseconds limit) {
  std::unique_lock lock(shared_->mutex);
  return shared_->idle.wait_for(lock, limit,
                                [&] { return shared_->queue.empty() && !shared_->busy; });
}

bool BackgroundMidiPort::silent() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->OpenTimedOut() || shared_->silent_opening == shared_->opening;
}

}  // namespace zorella
