#include "music/midi_file.h"

#include <cstddef>

namespace zorella {
namespace {

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back((value >> shift) & 0xFF);
}

// A variable-length quantity: seven bits per byte, most significant first,
// the high bit set on every byte but the last.
void PutVariableLength(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::uint8_t groups[5];
  int count = 0;
  do {
    groups[count++] = value & 0x7F;
    value >>= 7;
  } while (value != 0);
  while (count > 1) out.push_back(groups[--count] | 0x80);
  out.push_back(groups[0]);
}

}  // namespace

std::vector<std::uint8_t> ExportMidiFile(const SongTable& table) {
  std::vector<std::uint8_t> track;
  // Tempo: FF 51 03 and the microseconds per quarter note.
  track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03});
  PutBigEndian(track, kMidiFileTempo, 3);

  std::uint32_t pending_delta = 0;  // ticks since the last event written
  for (int step = 1; step <= kSongSteps && table.Cell(step, 1) != 0; ++step) {
    for (int slot = 1; slot <= kSongSlots; ++slot) {
      const ShortMessage message = table.Cell(step, slot);
      if (message == 0) break;
      // System messages have other meanings in a file (0xF0, 0xF7 and 0xFF start
      // system-exclusive and meta events), so only channel messages go in.
      const int length = StatusOf(message) < 0xF0 ? ShortMessageLength(message) : 0;
      if (length == 0) continue;
      PutVariableLength(track, pending_delta);
      pending_delta = 0;
      const std::uint8_t bytes[3] = {StatusOf(message), Data1Of(message), Data2Of(message)};
      track.insert(track.end(), bytes, bytes + length);
    }
    pending_delta += kMidiFileTicksPerStep;
  }
  // End of track: FF 2F 00.
  PutVariableLength(track, pending_delta);
  track.insert(track.end(), {0xFF, 0x2F, 0x00});

  std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd'};
  PutBigEndian(file, 6, 4);
  PutBigEndian(file, 0, 2);  // format 0
  PutBigEndian(file, 1, 2);  // one track
  PutBigEndian(file, kMidiFileDivision, 2);
  file.insert(file.end(), {'M', 'T', 'r', 'k'});
  PutBigEndian(file, static_cast<std::uint32_t>(track.size()), 4);
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

}  // namespace zorella
