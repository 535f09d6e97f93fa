#include "music/instrument_rotation.h"

#include <string>

namespace zorella {
namespace {

struct SoloRow {
  std::uint8_t program;
  std::uint8_t velocity;
};
struct ChordRow {
  std::uint8_t program;
  std::uint8_t velocity;
};
struct BassRow {
  std::uint8_t program;
  std::uint8_t low_velocity;
  std::uint8_t high_velocity;
};

// Indexed by the counter value; the last row is the fallback for every value
// past the cycle.
constexpr SoloRow kSoloRows[] = {
    {54, 100}, {75, 100}, {18, 100}, {88, 100}, {95, 81},  {16, 87},
    {17, 87},  {43, 55},  {72, 72},  {104, 72}, {15, 100},
};
constexpr ChordRow kChordRows[] = {
    {51, 77}, {91, 77}, {85, 77}, {102, 77}, {16, 59}, {52, 77},
    {19, 62}, {44, 82}, {64, 65}, {82, 72},  {88, 77}, {51, 77},
};
constexpr BassRow kBassRows[] = {
    {38, 77, 73}, {34, 97, 97}, {87, 63, 63},  {33, 77, 73},
    {28, 79, 79}, {48, 89, 89}, {105, 77, 73}, {38, 77, 73},
};

template <typename Row, std::size_t N>
const Row& RowFor(const Row (&rows)[N], std::uint8_t value) {
  return rows[value < N - 1 ? value : N - 1];
}

// Top value of each counter's cycle: one below its number of table rows.
template <typename Row, std::size_t N>
constexpr std::uint8_t TopOf(const Row (&)[N]) {
  return N - 2;
}

std::uint8_t AdvanceCounter(SettingsStore& store, std::string_view key, std::uint8_t top) {
  const std::uint8_t value =
      ParseCounter(store.Read(kSettingsApplication, kCounterSection, key, "0")).value_or(0);
  const unsigned next = value == top ? 0u : value + 1u;
  store.Write(kSettingsApplication, kCounterSection, key, std::to_string(next));
  return value;
}

}  // namespace

InstrumentSet ChooseInstruments(std::uint8_t solo, std::uint8_t chords, std::uint8_t bass) {
  InstrumentSet set;  // the defaults: velocities 77, 100, 77, 73 and 100
  const SoloRow& solo_row = RowFor(kSoloRows, solo);
  set.SoloProgram = solo_row.program;
  set.SoloVelocity = solo_row.velocity;
  const ChordRow& chord_row = RowFor(kChordRows, chords);
  set.ChordProgram = chord_row.program;
  set.ChordVelocity = chord_row.velocity;
  const BassRow& bass_row = RowFor(kBassRows, bass);
  set.BassProgram = bass_row.program;
  set.BassLowVelocity = bass_row.low_velocity;
  set.BassHighVelocity = bass_row.high_velocity;
  set.DrumVelocity = 100;
  return set;
}

std::optional<std::uint8_t> ParseCounter(std::string_view text) {
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 255) return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

InstrumentSet BuildSong(SettingsStore& store, SongTable& table) {
  const std::uint8_t solo = AdvanceCounter(store, kSoloCounterKey, TopOf(kSoloRows));
  const std::uint8_t chords = AdvanceCounter(store, kChordCounterKey, TopOf(kChordRows));
  const std::uint8_t bass = AdvanceCounter(store, kBassCounterKey, TopOf(kBassRows));
  const InstrumentSet set = ChooseInstruments(solo, chords, bass);
  FillSong(table, set);
  return set;
}

}  // namespace zorella
