#include "music/song_table.h"

#include <array>
#include <cstdint>

namespace zorella {
namespace {

constexpr int kBars = 14;
constexpr int kStepsPerBar = 12;
constexpr int kEndingStep = kBars * kStepsPerBar + 1;  // 169

// Channel indexes of the four voices (MIDI channels 1, 2, 4 and 10).
constexpr std::uint8_t kChordChannel = 0;
constexpr std::uint8_t kSoloChannel = 1;
constexpr std::uint8_t kBassChannel = 3;
constexpr std::uint8_t kDrumChannel = 9;

// General MIDI drum keys.
constexpr std::uint8_t kBassDrum = 36;
constexpr std::uint8_t kSnare = 38;
constexpr std::uint8_t kPedalHiHat = 44;
constexpr std::uint8_t kCrash = 57;

constexpr ShortMessage AllNotesOff(std::uint8_t channel) {
  return EncodeShortMessage(kControlChange + channel, kAllNotesOffController, 0);
}
constexpr ShortMessage NoteOn(std::uint8_t channel, std::uint8_t key, std::uint8_t velocity) {
  return EncodeShortMessage(kNoteOn + channel, key, velocity);
}
constexpr ShortMessage ProgramChange(std::uint8_t channel, std::uint8_t program) {
  return EncodeShortMessage(kProgramChange + channel, program);
}

// Bass: the lower note of a step is the bar's root plus the step's offset.
constexpr std::array<std::uint8_t, kStepsPerBar> kBassOffsets = {0, 7, 0, 12, 7, 12,
                                                                 0, 7, 0, 12, 7, 12};
constexpr std::array<std::uint8_t, kBars> kBassRoots = {29, 27, 34, 34, 25, 32, 27,
                                                        27, 25, 27, 32, 25, 24, 24};

// Drums: up to three keys per step, 0 ends the list.
using DrumHits = std::array<std::uint8_t, 3>;
constexpr std::array<DrumHits, kStepsPerBar> kUsualDrums = {{
    {kBassDrum, kPedalHiHat},  // 1
    {kPedalHiHat},             // 2
    {},                        // 3
    {kSnare},                  // 4
    {kPedalHiHat},             // 5
    {kPedalHiHat},             // 6
    {kBassDrum, kPedalHiHat},  // 7
    {kPedalHiHat},             // 8
    {kBassDrum},               // 9
    {kSnare},                  // 10
    {kPedalHiHat},             // 11
    {kPedalHiHat},             // 12
}};
struct DrumException {
  int bar;
  int step;
  DrumHits keys;
};
constexpr DrumException kDrumExceptions[] = {
    {4, 12, {kPedalHiHat, kSnare}},  {8, 11, {kPedalHiHat, kSnare}},
    {8, 12, {kPedalHiHat, kSnare}},  {9, 1, {kBassDrum, kPedalHiHat, kCrash}},
    {12, 11, {kPedalHiHat, kSnare}}, {14, 8, {kPedalHiHat, kSnare}},
    {14, 9, {kBassDrum, kSnare}},    {14, 11, {kPedalHiHat, kSnare}},
    {14, 12, {kPedalHiHat, kSnare}},
};

// Chords: three keys started at step 1 of every bar, in this order.
constexpr std::array<std::array<std::uint8_t, 3>, kBars> kChords = {{
    {65, 60, 56},
    {63, 58, 55},
    {62, 58, 53},
    {63, 58, 53},
    {61, 56, 53},
    {60, 56, 51},
    {63, 58, 55},
    {63, 58, 56},
    {61, 56, 53},
    {63, 58, 55},
    {63, 60, 56},
    {61, 56, 53},
    {60, 55, 52},
    {65, 60, 55},
}};
// At step 7 of these bars one chord note moves.
struct ChordMove {
  int bar;
  std::uint8_t from;
  std::uint8_t to;
};
constexpr ChordMove kChordMoves[] = {{4, 63, 62}, {8, 56, 55}, {14, 65, 64}};
constexpr int kChordMoveStep = 7;

// Solo: the melody moves only on steps 1, 4, 7 and 10. `off` stops the
// sounding note (all notes off on the solo channel); `key`, when not 0, starts
// the next one.
struct SoloEvent {
  bool off = false;
  std::uint8_t key = 0;
};
constexpr SoloEvent kNothing{};
constexpr SoloEvent Off() { return {true, 0}; }
constexpr SoloEvent Key(std::uint8_t key) { return {false, key}; }
constexpr SoloEvent OffKey(std::uint8_t key) { return {true, key}; }
constexpr std::array<int, 4> kSoloSteps = {1, 4, 7, 10};
constexpr std::array<std::array<SoloEvent, 4>, kBars> kSolo = {{
    {kNothing, Key(77), OffKey(80), OffKey(77)},     // 1
    {OffKey(79), kNothing, OffKey(77), OffKey(75)},  // 2
    {OffKey(77), kNothing, kNothing, kNothing},      // 3
    {kNothing, kNothing, kNothing, Off()},           // 4
    {Off(), Key(77), OffKey(79), OffKey(80)},        // 5
    {OffKey(75), kNothing, OffKey(72), OffKey(68)},  // 6
    {OffKey(70), kNothing, kNothing, kNothing},      // 7
    {kNothing, kNothing, kNothing, Off()},           // 8
    {kNothing, Key(68), OffKey(70), OffKey(71)},     // 9
    {OffKey(72), kNothing, OffKey(70), OffKey(75)},  // 10
    {OffKey(72), kNothing, kNothing, OffKey(68)},    // 11
    {OffKey(77), OffKey(75), kNothing, OffKey(68)},  // 12
    {OffKey(72), kNothing, kNothing, kNothing},      // 13
    {kNothing, kNothing, kNothing, Off()},           // 14
}};

// Writes one step's messages into consecutive slots from slot 1.
class StepWriter {
 public:
  StepWriter(SongTable& table, int step) : table_(table), step_(step) {}

  void Put(ShortMessage message) { table_.SetCell(step_, ++slot_, message); }

 private:
  SongTable& table_;
  int step_;
  int slot_ = 0;
};

DrumHits DrumsAt(int bar, int step) {
  for (const DrumException& exception : kDrumExceptions) {
    if (exception.bar == bar && exception.step == step) return exception.keys;
  }
  return kUsualDrums[step - 1];
}

SoloEvent SoloAt(int bar, int step) {
  for (std::size_t i = 0; i < kSoloSteps.size(); ++i) {
    if (kSoloSteps[i] == step) return kSolo[bar - 1][i];
  }
  return kNothing;
}

const ChordMove* ChordMoveAt(int bar, int step) {
  if (step != kChordMoveStep) return nullptr;
  for (const ChordMove& move : kChordMoves) {
    if (move.bar == bar) return &move;
  }
  return nullptr;
}

void FillStep(SongTable& table, int bar, int step, const InstrumentSet& instruments) {
  StepWriter out(table, (bar - 1) * kStepsPerBar + step);

  const DrumHits drums = DrumsAt(bar, step);
  const auto put_drums = [&] {
    for (std::uint8_t key : drums) {
      if (key != 0) out.Put(NoteOn(kDrumChannel, key, instruments.DrumVelocity));
    }
  };
  const auto put_chord = [&] {
    for (std::uint8_t key : kChords[bar - 1]) {
      out.Put(NoteOn(kChordChannel, key, instruments.ChordVelocity));
    }
  };

  std::uint8_t bass_low = kBassRoots[bar - 1] + kBassOffsets[step - 1];
  std::uint8_t bass_high = bass_low + 12;
  if ((bar == 5 || bar == 9) && step == 7) {
    bass_low = 27;
    bass_high = 37;
  }
  const ShortMessage low = NoteOn(kBassChannel, bass_low, instruments.BassLowVelocity);
  const ShortMessage high = NoteOn(kBassChannel, bass_high, instruments.BassHighVelocity);

  const SoloEvent solo = SoloAt(bar, step);
  const auto put_solo_off = [&] {
    if (solo.off) out.Put(AllNotesOff(kSoloChannel));
  };
  const auto put_solo_key = [&] {
    if (solo.key != 0) out.Put(NoteOn(kSoloChannel, solo.key, instruments.SoloVelocity));
  };

  if (bar == 1 && step == 1) {
    out.Put(ProgramChange(kChordChannel, instruments.ChordProgram));
    out.Put(ProgramChange(kBassChannel, instruments.BassProgram));
    out.Put(ProgramChange(kSoloChannel, instruments.SoloProgram));
    put_drums();
    put_chord();
    out.Put(high);
    out.Put(low);
    // The solo is silent here; it starts at step 4.
  } else if (bar == 1) {
    out.Put(AllNotesOff(kBassChannel));
    put_solo_off();
    out.Put(high);
    out.Put(low);
    put_solo_key();
    put_drums();
  } else if (step == 1) {
    out.Put(AllNotesOff(kBassChannel));
    out.Put(AllNotesOff(kChordChannel));
    put_solo_off();
    put_drums();
    put_chord();
    out.Put(low);
    out.Put(high);
    put_solo_key();
  } else {
    out.Put(AllNotesOff(kBassChannel));
    put_drums();
    put_solo_off();
    if (const ChordMove* move = ChordMoveAt(bar, step)) {
      out.Put(NoteOn(kChordChannel, move->from, 0));
      out.Put(NoteOn(kChordChannel, move->to, instruments.ChordVelocity));
    }
    out.Put(low);
    out.Put(high);
    put_solo_key();
  }
}

}  // namespace

void FillSong(SongTable& table, const InstrumentSet& instruments) {
  table.Clear();
  for (int bar = 1; bar <= kBars; ++bar) {
    for (int step = 1; step <= kStepsPerBar; ++step) FillStep(table, bar, step, instruments);
  }

  StepWriter ending(table, kEndingStep);
  ending.Put(NoteOn(kDrumChannel, kCrash, instruments.DrumVelocity));
  ending.Put(AllNotesOff(kChordChannel));
  ending.Put(AllNotesOff(kBassChannel));
  ending.Put(AllNotesOff(kSoloChannel));

  for (int step = kEndingStep + 1; step <= kTuneSteps; ++step) table.SetCell(step, 1, kRestMarker);
}

}  // namespace zorella
