#pragma once

// The double of the MIDI port.

#include <functional>
#include <vector>

#include "music/midi_port.h"

namespace zorella::test_support {

// Records every call. `device_available` decides what Open returns;
// `on_event`, when set, runs with each event just recorded. Not thread-safe:
// used from one thread at a time.
class RecordingMidiPort final : public MidiPort {
 public:
  enum class Call { kOpen, kOpenFailed, kSend, kSendWhileClosed, kClose, kCloseWhileClosed };
  struct Event {
    Call call;
    ShortMessage message = 0;  // for kSend and kSendWhileClosed

    friend bool operator==(const Event&, const Event&) = default;
  };

  explicit RecordingMidiPort(bool device_available = true) : device_available_(device_available) {}

  bool Open() override {
    if (open_) Close();
    open_ = device_available_;
    Record({open_ ? Call::kOpen : Call::kOpenFailed});
    return open_;
  }
  void Send(ShortMessage message) override {
    Record({open_ ? Call::kSend : Call::kSendWhileClosed, message});
  }
  void Close() override {
    Record({open_ ? Call::kClose : Call::kCloseWhileClosed});
    open_ = false;
  }

  void set_device_available(bool available) { device_available_ = available; }
  bool is_open() const { return open_; }
  const std::vector<Event>& events() const { return events_; }
  void clear_events() { events_.clear(); }

  // The messages of the kSend events, in order.
  std::vector<ShortMessage> sent() const {
    std::vector<ShortMessage> messages;
    for (const Event& event : events_) {
      if (event.call == Call::kSend) messages.push_back(event.message);
    }
    return messages;
  }

  std::function<void(const Event&)> on_event;

 private:
  void Record(Event event) {
    events_.push_back(event);
    if (on_event) on_event(events_.back());
  }

  bool device_available_;
  bool open_ = false;
  std::vector<Event> events_;
};

}  // namespace zorella::test_support
