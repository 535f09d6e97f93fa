// The whole song table, cell by cell, against the tune written out as a score:
// every bar's bass root, drums, chord, chord move and solo as text, put
// together step by step by the slot order of each kind of step. The score is
// kept apart from the tables of the song builder on purpose, so that a slip in
// either shows up here.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "music/short_message.h"
#include "music/song_table.h"

namespace zorella {
namespace {

// Every field different, so that a velocity or program taken from the wrong
// field shows up.
InstrumentSet DistinctInstruments() {
  InstrumentSet set;
  set.ChordProgram = 11;
  set.SoloProgram = 12;
  set.BassProgram = 13;
  set.ChordVelocity = 21;
  set.SoloVelocity = 22;
  set.BassLowVelocity = 23;
  set.BassHighVelocity = 24;
  set.DrumVelocity = 25;
  return set;
}

// data2 * 65536 + data1 * 256 + status, spelled out here rather than taken
// from the encoder.
constexpr std::uint32_t Message(std::uint32_t status, std::uint32_t data1, std::uint32_t data2) {
  return (data2 << 16) | (data1 << 8) | status;
}

std::vector<int> Numbers(const std::string& text) {
  std::istringstream in(text);
  std::vector<int> numbers;
  for (int n; in >> n;) numbers.push_back(n);
  return numbers;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  return parts;
}

// The score, bar by bar.
const int kRoot[15] = {0, 29, 27, 34, 34, 25, 32, 27, 27, 25, 27, 32, 25, 24, 24};
const int kOffset[13] = {0, 0, 7, 0, 12, 7, 12, 0, 7, 0, 12, 7, 12};
const char kUsualDrums[] = "36 44/44//38/44/44/36 44/44/36/38/44/44";  // steps 1..12
const struct {
  int bar, step;
  const char* keys;
} kOtherDrums[] = {{4, 12, "44 38"},   {8, 11, "44 38"},  {8, 12, "44 38"},
                   {9, 1, "36 44 57"}, {12, 11, "44 38"}, {14, 8, "44 38"},
                   {14, 9, "36 38"},   {14, 11, "44 38"}, {14, 12, "44 38"}};
const char* const kChord[15] = {"",         "65 60 56", "63 58 55", "62 58 53", "63 58 53",
                                "61 56 53", "60 56 51", "63 58 55", "63 58 56", "61 56 53",
                                "63 58 55", "63 60 56", "61 56 53", "60 55 52", "65 60 55"};
// The chord note that moves at step 7: from, to (0: none).
const int kMove[15][2] = {{},       {}, {}, {}, {63, 62}, {}, {},      {},
                          {56, 55}, {}, {}, {}, {},       {}, {65, 64}};
// Solo at steps 1 | 4 | 7 | 10.
const char* const kSolo[15] = {"",
                               "-|77|off 80|off 77",
                               "off 79|-|off 77|off 75",
                               "off 77|-|-|-",
                               "-|-|-|off",
                               "off|77|off 79|off 80",
                               "off 75|-|off 72|off 68",
                               "off 70|-|-|-",
                               "-|-|-|off",
                               "-|68|off 70|off 71",
                               "off 72|-|off 70|off 75",
                               "off 72|-|-|off 68",
                               "off 77|off 75|-|off 68",
                               "off 72|-|-|-",
                               "-|-|-|off"};

// Slot order of each kind of step.
const char kFirstStep[] = "programs drums chord high low";
const char kRestOfBarOne[] = "off4 off2 high low solo drums";
const char kFirstStepOfBar[] = "off4 off1 off2 drums chord low high solo";
const char kOtherStep[] = "off4 drums off2 move low high solo";

std::vector<std::uint32_t> ScoreStep(int bar, int s, const InstrumentSet& in) {
  std::string drums = Split(kUsualDrums, '/')[s - 1];
  for (const auto& other : kOtherDrums) {
    if (other.bar == bar && other.step == s) drums = other.keys;
  }
  int low = kRoot[bar] + kOffset[s];
  int high = low + 12;
  if ((bar == 5 || bar == 9) && s == 7) low = 27, high = 37;
  std::string solo = "-";
  if (s == 1 || s == 4 || s == 7 || s == 10) solo = Split(kSolo[bar], '|')[(s - 1) / 3];
  const bool solo_off = solo.rfind("off", 0) == 0;
  const std::vector<int> solo_key = Numbers(solo_off ? solo.substr(3) : solo);

  const char* order = kOtherStep;
  if (bar == 1 && s == 1) {
    order = kFirstStep;
  } else if (bar == 1) {
    order = kRestOfBarOne;
  } else if (s == 1) {
    order = kFirstStepOfBar;
  }

  std::vector<std::uint32_t> cells;
  std::istringstream items(order);
  for (std::string item; items >> item;) {
    if (item == "programs") {
      cells.push_back(Message(0xC0, in.ChordProgram, 0));
      cells.push_back(Message(0xC3, in.BassProgram, 0));
      cells.push_back(Message(0xC1, in.SoloProgram, 0));
    } else if (item == "drums") {
      for (int key : Numbers(drums)) cells.push_back(Message(0x99, key, in.DrumVelocity));
    } else if (item == "chord") {
      for (int key : Numbers(kChord[bar])) cells.push_back(Message(0x90, key, in.ChordVelocity));
    } else if (item == "high") {
      cells.push_back(Message(0x93, high, in.BassHighVelocity));
    } else if (item == "low") {
      cells.push_back(Message(0x93, low, in.BassLowVelocity));
    } else if (item == "off4") {
      cells.push_back(0x7BB3);
    } else if (item == "off1") {
      cells.push_back(0x7BB0);
    } else if (item == "off2") {
      if (solo_off) cells.push_back(0x7BB1);
    } else if (item == "solo") {
      for (int key : solo_key) cells.push_back(Message(0x91, key, in.SoloVelocity));
    } else if (item == "move") {
      if (s == 7 && kMove[bar][0] != 0) {
        cells.push_back(Message(0x90, kMove[bar][0], 0));
        cells.push_back(Message(0x90, kMove[bar][1], in.ChordVelocity));
      }
    } else {
      ADD_FAILURE() << "unknown item " << item;
    }
  }
  return cells;
}

// Steps 1..200, each a list of its slots 1..n; the rest of every step empty.
std::vector<std::vector<std::uint32_t>> Score(const InstrumentSet& in) {
  std::vector<std::vector<std::uint32_t>> steps(201);
  for (int bar = 1; bar <= 14; ++bar) {
    for (int s = 1; s <= 12; ++s) steps[12 * (bar - 1) + s] = ScoreStep(bar, s, in);
  }
  steps[169] = {Message(0x99, 57, in.DrumVelocity), 0x7BB0, 0x7BB3, 0x7BB1};
  for (int step = 170; step <= 176; ++step) steps[step] = {1};
  return steps;
}

TEST(SongScoreTest, EveryCellOfTheTableFollowsTheScore) {
  for (const InstrumentSet& in : {DistinctInstruments(), InstrumentSet{}}) {
    SongTable table;
    FillSong(table, in);
    const auto score = Score(in);
    for (int step = 1; step <= 200; ++step) {
      ASSERT_LE(score[step].size(), 11u) << "step " << step;
      for (int slot = 1; slot <= 20; ++slot) {
        const std::uint32_t expected =
            slot <= static_cast<int>(score[step].size()) ? score[step][slot - 1] : 0;
        EXPECT_EQ(table.Cell(step, slot), expected)
            << "step " << step << " (bar " << (step - 1) / 12 + 1 << ", step "
            << (step - 1) % 12 + 1 << ") slot " << slot << std::hex << ": expected 0x" << expected
            << ", got 0x" << table.Cell(step, slot);
      }
    }
  }
}

// The score itself against the messages spelled out for a few steps, so that
// a slip in the score does not pass unseen either.
TEST(SongScoreTest, TheScoreGivesTheStepsSpelledOut) {
  InstrumentSet zero;  // velocities 77, 100, 77, 73, 100
  zero.ChordProgram = 51;
  zero.SoloProgram = 54;
  zero.BassProgram = 38;
  const auto score = Score(zero);
  using Cells = std::vector<std::uint32_t>;
  EXPECT_EQ(score[1], (Cells{0x33C0, 0x26C3, 0x36C1, 0x642499, 0x642C99, 0x4D4190, 0x4D3C90,
                             0x4D3890, 0x492993, 0x4D1D93}));
  EXPECT_EQ(score[7], (Cells{0x7BB3, 0x7BB1, 0x492993, 0x4D1D93, 0x645091, 0x642499, 0x642C99}));
  EXPECT_EQ(score[13], (Cells{0x7BB3, 0x7BB0, 0x7BB1, 0x642499, 0x642C99, 0x4D3F90, 0x4D3A90,
                              0x4D3790, 0x4D1B93, 0x492793, 0x644F91}));
  EXPECT_EQ(score[21], (Cells{0x7BB3, 0x642499, 0x4D1B93, 0x492793}));
  EXPECT_EQ(score[43], (Cells{0x7BB3, 0x642499, 0x642C99, 0x3F90, 0x4D3E90, 0x4D2293, 0x492E93}));
  EXPECT_EQ(score[55], (Cells{0x7BB3, 0x642499, 0x642C99, 0x7BB1, 0x4D1B93, 0x492593, 0x644F91}));
  EXPECT_EQ(score[169], (Cells{0x643999, 0x7BB0, 0x7BB3, 0x7BB1}));
  EXPECT_EQ(score[170], Cells{1});
  EXPECT_TRUE(score[177].empty());
}

}  // namespace
}  // namespace zorella
