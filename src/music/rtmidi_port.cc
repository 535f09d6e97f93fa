#include "music/rtmidi_port.h"

namespace zorella {

struct RtMidiPort::Output {};

RtMidiPort::RtMidiPort() = default;
RtMidiPort::~RtMidiPort() { Close(); }
bool RtMidiPort::Open() { return false; }
void RtMidiPort::Send(ShortMessage message) { (void)message; }
void RtMidiPort::Close() { output_.reset(); }

}  // namespace zorella
