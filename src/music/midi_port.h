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

}  // namespace zorella
