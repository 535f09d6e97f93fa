#pragma once

#include <cstdint>
#include <vector>

#include "music/song_table.h"

namespace zorella {

// Timing of the exported file: kMidiFileDivision ticks per quarter note at a
// tempo of kMidiFileTempo microseconds per quarter note, so that one step of
// the song (kMidiFileTicksPerStep ticks) lasts exactly 155 ms and a bar of 12
// steps is four quarter notes.
inline constexpr int kMidiFileDivision = 96;
inline constexpr int kMidiFileTempo = 465000;
inline constexpr int kMidiFileTicksPerStep = 32;

// The tune of `table` as a standard MIDI file: format 0, one track. The track
// starts with a tempo event; step n's messages (the steps from 1 up to the
// first one whose slot 1 is empty) follow at (n - 1) steps from the start, in
// slot order, with their full status byte each (no running status); cells
// without a status byte (the rest marker) send nothing but their step still
// takes its time; the end-of-track event comes one step after the last step.
// Only channel messages (status 0x80-0xEF) are written, each with
// ShortMessageLength bytes; system messages are left out like the rest marker. Cannot fail; an
// empty table gives a track with the tempo and the end of track at time 0.
std::vector<std::uint8_t> ExportMidiFile(const SongTable& table);

}  // namespace zorella
