#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "music/song_table.h"
#include "platform/settings_store.h"

namespace zorella {

// The three instrument counters live in the settings store under
// kCounterSection, keys kSoloCounterKey, kChordCounterKey and kBassCounterKey
// (platform/settings_store.h), each a decimal text.

// The instrument set that the three counter values choose (solo "sol",
// chords "fon", bass "bas"). Each value selects one row of its voice's table;
// values past the cycle select the voice's fallback row (solo 15 at velocity
// 100, chords 51 at 77, bass 38 at 77/73). DrumVelocity is always 100. Pure;
// touches no store.
InstrumentSet ChooseInstruments(std::uint8_t solo, std::uint8_t chords, std::uint8_t bass);

// A counter as stored: plain decimal digits (no sign, no blanks), at most
// 255. Leading zeros are allowed. Anything else (empty, text, negative, 256
// or more) yields nullopt.
std::optional<std::uint8_t> ParseCounter(std::string_view text);

// Builds the song with the next instruments. For "sol", "fon" and "bas" in
// that order: reads the counter (a missing key reads as 0, so does a value
// ParseCounter refuses) and at once writes it back advanced by one place: "0"
// after the cycle's top value, else the value + 1 as decimal text (so a value
// past the cycle is increased and does not wrap, and an unreadable one becomes
// "1"). Then fills `table` with ChooseInstruments of the three values read and
// returns that set. Store failures are not examined.
InstrumentSet BuildSong(SettingsStore& store, SongTable& table);

}  // namespace zorella
