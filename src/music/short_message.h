#pragma once

#include <cstdint>

namespace zorella {

// A MIDI short message packed the way the system's MIDI output call takes it:
//   bits 0-7   status byte (message kind in the high nibble, channel 0-15 in the low one)
//   bits 8-15  first data byte
//   bits 16-23 second data byte (0 where the message has none)
//   bits 24-31 always 0
// So a message is data2 * 65536 + data1 * 256 + status.
using ShortMessage = std::uint32_t;

// The song table's rest marker: fills a step in which nothing is played. Its
// low byte is below 0x80, so it carries no status byte and is no MIDI message.
inline constexpr ShortMessage kRestMarker = 1;

// Status bytes of the message kinds the tune uses, for channel index 0.
inline constexpr std::uint8_t kNoteOn = 0x90;
inline constexpr std::uint8_t kControlChange = 0xB0;
inline constexpr std::uint8_t kProgramChange = 0xC0;

// Controllers sent with kControlChange.
inline constexpr std::uint8_t kAllSoundOffController = 120;
inline constexpr std::uint8_t kAllNotesOffController = 123;

// data2 * 65536 + data1 * 256 + status. The one place where messages are packed.
constexpr ShortMessage EncodeShortMessage(std::uint8_t status, std::uint8_t data1,
                                          std::uint8_t data2 = 0) {
  return static_cast<ShortMessage>(data2) * 65536u + static_cast<ShortMessage>(data1) * 256u +
         status;
}

constexpr std::uint8_t StatusOf(ShortMessage message) { return message & 0xFF; }
constexpr std::uint8_t Data1Of(ShortMessage message) { return (message >> 8) & 0xFF; }
constexpr std::uint8_t Data2Of(ShortMessage message) { return (message >> 16) & 0xFF; }

// The number of bytes of the MIDI message that `message` packs, counting the
// status byte: 0 when its low byte is no status byte (below 0x80, such as the
// rest marker) or starts a system-exclusive message (0xF0, 0xF7); 2 for
// program change and channel pressure (0xC0-0xDF), for 0xF1 and 0xF3; 1 for
// the other one-byte system messages (0xF6, 0xF8-0xFF); 3 for every other
// channel message and for 0xF2. Bytes above the length are ignored.
constexpr int ShortMessageLength(ShortMessage message) {
  const std::uint8_t status = StatusOf(message);
  if (status < 0x80) return 0;
  if (status < 0xC0) return 3;
  if (status < 0xE0) return 2;
  if (status < 0xF0) return 3;
  switch (status) {
    case 0xF0:
    case 0xF7:
      return 0;
    case 0xF1:
    case 0xF3:
      return 2;
    case 0xF2:
      return 3;
    default:
      return 1;
  }
}

}  // namespace zorella
