#pragma once

#include <vector>

#include "music/short_message.h"

namespace zorella {

// The system's MIDI output: the first output device. Implementations never
// throw, never print and never show anything; failures only make the port
// silent. Not thread-safe: used from the thread that owns the player.
class MidiPort {
 public:
  virtual ~MidiPort() = default;

  // Opens the first MIDI output device. True when it is open and takes
  // messages; false when there is none or it cannot be opened (the port then
  // stays closed). Opening an open port closes it first.
  virtual bool Open() = 0;

  // Sends one message at once. Ignored while the port is closed. A value that
  // carries no status byte (such as kRestMarker) is accepted and dropped.
  virtual void Send(ShortMessage message) = 0;

  // Releases the device; nothing more is sent until the next Open. Closing a
  // closed port does nothing.
  virtual void Close() = 0;
};

// Records every call, for tests. `device_available` decides what Open returns.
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
    events_.push_back({open_ ? Call::kOpen : Call::kOpenFailed});
    return open_;
  }
  void Send(ShortMessage message) override {
    events_.push_back({open_ ? Call::kSend : Call::kSendWhileClosed, message});
  }
  void Close() override {
    events_.push_back({open_ ? Call::kClose : Call::kCloseWhileClosed});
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

 private:
  bool device_available_;
  bool open_ = false;
  std::vector<Event> events_;
};

}  // namespace zorella
