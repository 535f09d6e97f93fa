#pragma once

#include <memory>
#include <string>
#include <vector>

#include "music/midi_port.h"

namespace zorella {

// The system's MIDI output through RtMidi, on ALSA or JACK.
//
// Open() looks for a sound system first, with the libraries' own error output
// silenced: the ALSA sequencer, then a running JACK server (never started by
// this port). Only a back end that answered is used. It then opens that back
// end's first output port; on ALSA a "Midi Through" port is skipped when there
// is another output port, so that a synthesiser is preferred. No sound system,
// no output port or any failure: Open() returns false, quietly.
//
// Close() first sends all-sound-off and all-notes-off on the tune's four
// channels (1, 2, 4 and 10), because closing an ALSA or JACK connection does
// not end the notes still sounding; on JACK it then waits for a few process
// cycles so that these messages leave before the port does, also from a
// server that is late or stopped for a while and then goes on (at most a
// minute; not once the server has gone); then it releases the port. It may
// thus take long: the window calls it off its own thread.
//
// Nothing ever reaches standard error or is thrown, whatever the system. Not
// thread-safe. The destructor closes.
class RtMidiPort final : public MidiPort {
 public:
  RtMidiPort();
  ~RtMidiPort() override;
  RtMidiPort(const RtMidiPort&) = delete;
  RtMidiPort& operator=(const RtMidiPort&) = delete;

  bool Open() override;
  // Sends ShortMessageLength(message) bytes; drops a value without a status
  // byte or one that is no short message.
  void Send(ShortMessage message) override;
  void Close() override;

 private:
  struct Output;
  std::unique_ptr<Output> output_;  // null while closed
};

// The output port Open() uses among a back end's ports, given their names in
// the back end's order: the first one, except that on ALSA (`alsa` true) a
// port whose name contains "Midi Through" gives way to the first other port.
// REQUIRES: `names` is not empty. Returns an index into `names`.
unsigned ChooseOutputPort(const std::vector<std::string>& names, bool alsa);

}  // namespace zorella
