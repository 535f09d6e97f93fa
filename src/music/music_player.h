#pragma once

#include "music/midi_port.h"
#include "music/song_table.h"

namespace zorella {

// Interval of the step timer the owner runs while the tune plays.
inline constexpr int kStepIntervalMs = 155;

// Plays a song table step by step on a MIDI port. Owns no timer: the owner
// calls Tick() from its own timer every kStepIntervalMs while Tick() keeps
// returning true, and stops its timer when Tick() returns false.
//
// States: idle (constructed; device closed, position step 1), playing (after
// StartMusic opened the device), running silently (device closed or never
// opened, ticks advance the position without sending), finished (a tick found
// the end of the tune; device closed).
//
// `port` and `table` must outlive the player. The table may be refilled
// between ticks (FillSong rewrites the same cells). Not thread-safe: all
// calls, the ticks included, come from one thread.
class MusicPlayer {
 public:
  MusicPlayer(MidiPort& port, const SongTable& table) : port_(port), table_(table) {}
  ~MusicPlayer() = default;  // does not close the port; the owner calls CloseDevice
  MusicPlayer(const MusicPlayer&) = delete;
  MusicPlayer& operator=(const MusicPlayer&) = delete;

  // Starts the tune from step 1 and opens the device (closing it first if it
  // is still open from an earlier start). When no device can be opened the
  // player runs silently: ticks step through the tune sending nothing. The
  // first step is played by the next Tick, not here.
  void StartMusic();

  // The work of one timer tick. When slot 1 of the current step is empty (or
  // the position is past the last step) the tune is over: closes the device
  // and returns false, leaving the position where it is. Otherwise sends the
  // step's messages in slot order (only while the device is open), from the
  // current slot up to the first empty slot or slot kSongSlots, moves to the
  // next step and returns true. Never reads outside the table.
  bool Tick();

  // Closes the device if this player opened it and has not closed it since;
  // otherwise does nothing. The position is left alone, so later ticks run
  // silently to the end.
  void CloseDevice();

  bool device_open() const { return device_open_; }
  int song_step() const { return song_step_; }  // step the next Tick plays, 1..kSongSteps + 1
  int song_slot() const { return song_slot_; }  // slot of that step sent next

 private:
  MidiPort& port_;
  const SongTable& table_;
  bool device_open_ = false;
  int song_step_ = 1;
  int song_slot_ = 1;
};

}  // namespace zorella
