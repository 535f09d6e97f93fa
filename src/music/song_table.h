#pragma once

#include <array>
#include <cstdint>

#include "music/short_message.h"

namespace zorella {

// The eight bytes with which the song table is filled; chosen at every build
// of the song (see ChooseInstruments in music/instrument_rotation.h).
struct InstrumentSet {
  std::uint8_t ChordProgram = 0;       // program change on channel 1
  std::uint8_t SoloProgram = 0;        // program change on channel 2
  std::uint8_t BassProgram = 0;        // program change on channel 4
  std::uint8_t ChordVelocity = 77;     // every chord note, channel 1
  std::uint8_t SoloVelocity = 100;     // every solo note, channel 2
  std::uint8_t BassLowVelocity = 77;   // lower note of each bass pair, channel 4
  std::uint8_t BassHighVelocity = 73;  // upper note of each bass pair, channel 4
  std::uint8_t DrumVelocity = 100;     // every drum hit, channel 10

  friend bool operator==(const InstrumentSet&, const InstrumentSet&) = default;
};

inline constexpr int kSongSteps = 200;  // steps 1..kSongSteps
inline constexpr int kSongSlots = 20;   // slots 1..kSongSlots of a step

// The tune as MIDI short messages, step by step. A cell is 0 (empty), a short
// message or kRestMarker; no stored message is 0. A step's messages stand in
// slots 1, 2, 3... without gaps and the first empty slot ends the step; a step
// whose slot 1 is empty ends the tune. Step 0 and slot 0 do not exist.
//
// A plain value (about 16 KB): no allocation, copyable. Not thread-safe; the
// song is built and played on one thread.
class SongTable {
 public:
  // Every cell empty.
  SongTable() = default;

  // The cell's value; 0 for an empty cell and for any position outside steps
  // 1..kSongSteps or slots 1..kSongSlots.
  ShortMessage Cell(int step, int slot) const {
    return InRange(step, slot) ? cells_[step][slot] : 0;
  }

  // Stores `value` in the cell. A position outside the table is ignored.
  void SetCell(int step, int slot, ShortMessage value) {
    if (InRange(step, slot)) cells_[step][slot] = value;
  }

  // Empties every cell.
  void Clear() { cells_ = {}; }

  // Number of messages of the step: the slots from 1 up to the first empty one
  // (0 for an empty step or a step outside the table).
  int StepLength(int step) const {
    int length = 0;
    while (length < kSongSlots && Cell(step, length + 1) != 0) ++length;
    return length;
  }

  friend bool operator==(const SongTable&, const SongTable&) = default;

 private:
  static constexpr bool InRange(int step, int slot) {
    return step >= 1 && step <= kSongSteps && slot >= 1 && slot <= kSongSlots;
  }

  std::array<std::array<ShortMessage, kSongSlots + 1>, kSongSteps + 1> cells_{};
};

// Number of steps of the tune: 14 bars of 12 steps, the ending step 169 and the
// rest steps 170..176. Step kTuneSteps + 1 is empty and ends the tune.
inline constexpr int kTuneSteps = 176;
// Most messages in one step of the tune.
inline constexpr int kTuneMaxSlots = 11;

// Empties `table` and writes the whole tune into it with `instruments`: step 1
// starts with the program changes of channels 1, 4 and 2; steps 1..169 carry
// chords (channel 1), solo (channel 2), bass (channel 4) and drums (channel
// 10); steps 170..176 hold only kRestMarker in slot 1. Which cells are filled
// does not depend on `instruments`, only the program and velocity bytes do.
// Cannot fail.
void FillSong(SongTable& table, const InstrumentSet& instruments);

}  // namespace zorella
