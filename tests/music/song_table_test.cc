#include "music/song_table.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "music/instrument_rotation.h"
#include "music/short_message.h"

namespace zorella {
namespace {

std::vector<ShortMessage> StepCells(const SongTable& table, int step) {
  std::vector<ShortMessage> cells;
  for (int slot = 1; slot <= table.StepLength(step); ++slot)
    cells.push_back(table.Cell(step, slot));
  return cells;
}

SongTable FilledWith(const InstrumentSet& instruments) {
  SongTable table;
  FillSong(table, instruments);
  return table;
}

TEST(ShortMessageTest, PacksAndUnpacksThreeBytes) {
  struct Case {
    std::uint8_t status, data1, data2;
    ShortMessage packed;
    int length;
  };
  const Case cases[] = {
      {0x99, 36, 100, 0x642499, 3},  // note on, channel 10
      {0x90, 63, 0, 0x3F90, 3},      // note release, channel 1
      {0xB3, 123, 0, 0x7BB3, 3},     // all notes off, channel 4
      {0xC3, 38, 0, 0x26C3, 2},      // program change, channel 4
      {0xDF, 5, 0, 0x05DF, 2},       // channel pressure
      {0xE0, 0, 64, 0x4000E0, 3},    // pitch bend
      {0x01, 0, 0, kRestMarker, 0},  // no status byte
      {0xF0, 0, 0, 0xF0, 0},         // system exclusive is no short message
      {0xF8, 0, 0, 0xF8, 1},         // timing clock
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.packed);
    EXPECT_EQ(EncodeShortMessage(c.status, c.data1, c.data2), c.packed & 0xFFFFFF);
    EXPECT_EQ(StatusOf(c.packed), c.status);
    EXPECT_EQ(Data1Of(c.packed), c.data1);
    EXPECT_EQ(ShortMessageLength(c.packed), c.length);
  }
}

TEST(SongTableTest, CellsOutsideTheTableReadAsEmptyAndIgnoreWrites) {
  SongTable table;
  for (auto [step, slot] :
       std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {201, 1}, {1, 21}, {-1, 5}, {5, -1}}) {
    table.SetCell(step, slot, 0x7BB3);
    EXPECT_EQ(table.Cell(step, slot), 0u) << step << "," << slot;
  }
  EXPECT_EQ(table, SongTable());
  table.SetCell(200, 20, 5);
  EXPECT_EQ(table.Cell(200, 20), 5u);
}

// Counters 0, 0, 0: chords 51 at 77, solo 54 at 100, bass 38 at 77 and 73.
class TellingStepsTest : public testing::Test {
 protected:
  const InstrumentSet instruments_ = ChooseInstruments(0, 0, 0);
  const SongTable table_ = FilledWith(instruments_);
};

TEST_F(TellingStepsTest, StepsHoldTheirMessagesSlotBySlot) {
  const struct {
    int step;
    std::vector<ShortMessage> cells;
  } cases[] = {
      {1,
       {51 * 256 + 0xC0, 38 * 256 + 0xC3, 54 * 256 + 0xC1, 0x642499, 0x642C99, 0x4D4190, 0x4D3C90,
        0x4D3890, 0x492993, 0x4D1D93}},
      {7, {0x7BB3, 0x7BB1, 0x492993, 0x4D1D93, 0x645091, 0x642499, 0x642C99}},
      {13,
       {0x7BB3, 0x7BB0, 0x7BB1, 0x642499, 0x642C99, 0x4D3F90, 0x4D3A90, 0x4D3790, 0x4D1B93,
        0x492793, 0x644F91}},
      {21, {0x7BB3, 0x642499, 0x4D1B93, 0x492793}},
      {43, {0x7BB3, 0x642499, 0x642C99, 0x3F90, 0x4D3E90, 0x4D2293, 0x492E93}},
      // Bar 5, step 7: the bass pair is 27 and 37; the solo moves to 79.
      {55, {0x7BB3, 0x642499, 0x642C99, 0x7BB1, 0x4D1B93, 0x492593, 0x644F91}},
      // Bar 9, step 1: the crash joins the bass drum and the hi-hat; no solo.
      {97,
       {0x7BB3, 0x7BB0, 0x642499, 0x642C99, 0x643999, 0x4D3D90, 0x4D3890, 0x4D3590, 0x4D1993,
        0x492593}},
      // Bar 1, step 4: the solo's first note comes without an all-notes-off.
      {4, {0x7BB3, 0x493593, 0x4D2993, 0x644D91, 0x642699}},
      // Bar 14, step 7: 65 moves to 64.
      {163, {0x7BB3, 0x642499, 0x642C99, 0x4190, 0x4D4090, 0x4D1893, 0x492493}},
      {169, {0x643999, 0x7BB0, 0x7BB3, 0x7BB1}},
      {170, {kRestMarker}},
      {176, {kRestMarker}},
      {177, {}},
      {200, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StepCells(table_, c.step), c.cells) << "step " << c.step;
  }
}

TEST_F(TellingStepsTest, ShapeOfTheWholeTune) {
  for (int step = 2; step <= 168; ++step) {
    EXPECT_EQ(table_.Cell(step, 1), 0x7BB3u) << "step " << step;
  }
  for (int step = 170; step <= kTuneSteps; ++step) {
    EXPECT_EQ(StepCells(table_, step), std::vector<ShortMessage>{kRestMarker}) << step;
  }
  for (int step = 1; step <= kSongSteps; ++step) {
    const int length = table_.StepLength(step);
    EXPECT_LE(length, kTuneMaxSlots) << "step " << step;
    EXPECT_EQ(length == 0, step > kTuneSteps) << "step " << step;
    // Nothing stands behind the first empty slot.
    for (int slot = length + 1; slot <= kSongSlots; ++slot) {
      EXPECT_EQ(table_.Cell(step, slot), 0u) << step << "," << slot;
    }
  }
  EXPECT_EQ(table_.StepLength(13), kTuneMaxSlots);
}

// Follows every channel through the tune as a synthesiser would and checks
// the voices: each bass step sounds exactly one pair an octave apart, the
// chord has three notes all through, the solo one at most, drums are never
// released, every channel's all-notes-off comes before its new notes.
TEST_F(TellingStepsTest, EveryVoiceSoundsAsComposed) {
  std::set<std::uint8_t> sounding[16];
  for (int step = 1; step <= 169; ++step) {
    SCOPED_TRACE(testing::Message() << "step " << step);
    bool started[16] = {};
    for (ShortMessage message : StepCells(table_, step)) {
      const std::uint8_t channel = StatusOf(message) & 0x0F;
      switch (StatusOf(message) & 0xF0) {
        case 0xB0:
          ASSERT_EQ(Data1Of(message), kAllNotesOffController);
          EXPECT_FALSE(started[channel]) << "all notes off after a new note, channel " << +channel;
          sounding[channel].clear();
          break;
        case 0x90:
          if (channel == 9) {
            EXPECT_NE(Data2Of(message), 0) << "a drum released";
          } else if (Data2Of(message) == 0) {
            EXPECT_EQ(sounding[channel].erase(Data1Of(message)), 1u);
          } else {
            EXPECT_TRUE(sounding[channel].insert(Data1Of(message)).second);
            started[channel] = true;
          }
          break;
        case 0xC0:
          EXPECT_EQ(step, 1);
          EXPECT_FALSE(started[channel]);
          break;
        default:
          ADD_FAILURE() << std::hex << message;
      }
    }
    if (step == 169) break;
    ASSERT_EQ(sounding[3].size(), 2u);
    EXPECT_EQ(*sounding[3].rbegin() - *sounding[3].begin(), (step == 55 || step == 103) ? 10 : 12);
    EXPECT_EQ(sounding[0].size(), 3u);
    EXPECT_LE(sounding[1].size(), 1u);
    EXPECT_TRUE(started[3]);
  }
  // The ending leaves only the drums, which ring out.
  EXPECT_TRUE(sounding[0].empty());
  EXPECT_TRUE(sounding[1].empty());
  EXPECT_TRUE(sounding[3].empty());
}

TEST(FillSongTest, DifferentInstrumentsFillTheSameCells) {
  const InstrumentSet first = ChooseInstruments(0, 0, 0);
  const InstrumentSet second = ChooseInstruments(9, 4, 1);
  const SongTable a = FilledWith(first);
  SongTable b = FilledWith(second);
  for (int step = 1; step <= kSongSteps; ++step) {
    for (int slot = 1; slot <= kSongSlots; ++slot) {
      const ShortMessage x = a.Cell(step, slot);
      const ShortMessage y = b.Cell(step, slot);
      ASSERT_EQ(x == 0, y == 0) << step << "," << slot;
      // Same kind, channel and key; only the program or velocity byte differs.
      if ((StatusOf(x) & 0xF0) == 0xC0) {
        EXPECT_EQ(StatusOf(x), StatusOf(y));
      } else {
        EXPECT_EQ(x & 0xFFFF, y & 0xFFFF) << step << "," << slot;
        EXPECT_EQ(Data2Of(x) == 0, Data2Of(y) == 0) << step << "," << slot;
      }
    }
  }
  EXPECT_EQ(b.Cell(1, 1), 16u * 256 + 0xC0);
  EXPECT_EQ(b.Cell(1, 3), 104u * 256 + 0xC1);
  EXPECT_EQ(b.Cell(1, 10), 97u * 65536 + 0x1D93);

  // Refilling a used table leaves nothing of the earlier build behind.
  FillSong(b, first);
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace zorella
