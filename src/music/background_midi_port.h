#pragma once

#include <chrono>
#include <memory>

#include "music/midi_port.h"

namespace zorella {

// A MIDI port that hands every call on to another port (the device) on a
// thread of its own, in order, so that a sound system that does not answer
// (a stopped MIDI server) never holds up the caller's thread.
//
// Open() returns at once: true when the device's open was begun, false when
// an earlier open has gone unanswered for longer than `open_bound` and still
// hangs (the device is then taken as absent). Messages sent while the open is
// under way wait for it and follow it in order; when the device turns out to
// be absent, or has not answered within `open_bound` of the Open, they and
// every later message until the next Open are dropped, and a device that
// answers after all is closed again without a message. Close() is handed on
// like the rest.
//
// The caller's calls (Open, Send, Close, Drain) come from one thread; the
// device is used only on the port's own thread.
class BackgroundMidiPort final : public MidiPort {
 public:
  BackgroundMidiPort(std::unique_ptr<MidiPort> device, std::chrono::milliseconds open_bound);
  // Closes, waits at most `kFinishBound` for the device to finish, and then
  // leaves a device that still hangs to its thread (which ends once it
  // answers).
  ~BackgroundMidiPort() override;
  BackgroundMidiPort(const BackgroundMidiPort&) = delete;
  BackgroundMidiPort& operator=(const BackgroundMidiPort&) = delete;

  bool Open() override;
  void Send(ShortMessage message) override;
  void Close() override;

  // Waits until the device has done every call handed on so far, at most
  // `limit`. True when it has.
  bool Drain(std::chrono::milliseconds limit);

  // True when the newest Open is known to have given no device: the device
  // said so, or did not answer within the bound.
  bool silent() const;

  static constexpr std::chrono::milliseconds kFinishBound{2000};

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace zorella
