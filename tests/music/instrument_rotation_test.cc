#include "music/instrument_rotation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "music/song_table.h"
#include "platform/settings_store.h"
#include "support/settings_store_doubles.h"

namespace zorella {
namespace {

using test_support::LoggingSettingsStore;
using test_support::MemorySettingsStore;

std::string Counter(const MemorySettingsStore& store, std::string_view key) {
  return store.Read(kSettingsApplication, kCounterSection, key, "(absent)");
}

void SetCounters(MemorySettingsStore& store, const char* sol, const char* fon, const char* bas) {
  if (sol) store.Write(kSettingsApplication, kCounterSection, kSoloCounterKey, sol);
  if (fon) store.Write(kSettingsApplication, kCounterSection, kChordCounterKey, fon);
  if (bas) store.Write(kSettingsApplication, kCounterSection, kBassCounterKey, bas);
}

struct BuildCase {
  const char* name;
  const char* sol;  // stored before the build; nullptr: absent
  const char* fon;
  const char* bas;
  InstrumentSet expected;
  const char* sol_after;
  const char* fon_after;
  const char* bas_after;
};

InstrumentSet Set(int solo, int chord, int bass, int solo_velocity, int chord_velocity,
                  int bass_low, int bass_high) {
  InstrumentSet set;
  set.SoloProgram = solo;
  set.ChordProgram = chord;
  set.BassProgram = bass;
  set.SoloVelocity = solo_velocity;
  set.ChordVelocity = chord_velocity;
  set.BassLowVelocity = bass_low;
  set.BassHighVelocity = bass_high;
  set.DrumVelocity = 100;
  return set;
}

class BuildSongTest : public testing::TestWithParam<BuildCase> {};

TEST_P(BuildSongTest, ChoosesTheInstrumentsAndAdvancesEveryCounter) {
  const BuildCase& c = GetParam();
  MemorySettingsStore store;
  SetCounters(store, c.sol, c.fon, c.bas);
  SongTable table;

  const InstrumentSet used = BuildSong(store, table);

  EXPECT_EQ(used, c.expected);
  SongTable expected_table;
  FillSong(expected_table, c.expected);
  EXPECT_EQ(table, expected_table);
  EXPECT_EQ(Counter(store, kSoloCounterKey), c.sol_after);
  EXPECT_EQ(Counter(store, kChordCounterKey), c.fon_after);
  EXPECT_EQ(Counter(store, kBassCounterKey), c.bas_after);
}

INSTANTIATE_TEST_SUITE_P(
    Counters, BuildSongTest,
    testing::Values(BuildCase{"EmptyStore", nullptr, nullptr, nullptr,
                              Set(54, 51, 38, 100, 77, 77, 73), "1", "1", "1"},
                    BuildCase{"TopOfEveryCycle", "9", "10", "6", Set(104, 88, 105, 72, 77, 77, 73),
                              "0", "0", "0"},
                    BuildCase{"RowsWithTheirOwnVelocities", "4", "4", "1",
                              Set(95, 16, 34, 81, 59, 97, 97), "5", "5", "2"},
                    BuildCase{"PastTheCycleUsesTheFallbackAndDoesNotWrap", "10", "11", "7",
                              Set(15, 51, 38, 100, 77, 77, 73), "11", "12", "8"},
                    BuildCase{"LargestByte", "255", "255", "255", Set(15, 51, 38, 100, 77, 77, 73),
                              "256", "256", "256"},
                    // A counter that is no whole number from 0 to 255 reads as 0 and
                    // restarts the rotation: the 256 written after 255, text, a sign,
                    // blanks, an empty text.
                    BuildCase{"UnreadableAfter255", "256", "256", "256",
                              Set(54, 51, 38, 100, 77, 77, 73), "1", "1", "1"},
                    BuildCase{"UnreadableText", "abc", "1x", "x1", Set(54, 51, 38, 100, 77, 77, 73),
                              "1", "1", "1"},
                    BuildCase{"UnreadableSigns", "-1", "+2", "-0", Set(54, 51, 38, 100, 77, 77, 73),
                              "1", "1", "1"},
                    BuildCase{"UnreadableBlanksAndEmpty", " 3", "", "4 ",
                              Set(54, 51, 38, 100, 77, 77, 73), "1", "1", "1"},
                    BuildCase{"UnreadableHugeAndFraction", "99999999999999999999", "2.0", "1e2",
                              Set(54, 51, 38, 100, 77, 77, 73), "1", "1", "1"},
                    BuildCase{"LeadingZerosRead", "04", "010", "006",
                              Set(95, 88, 105, 81, 77, 77, 73), "5", "0", "0"}),
    [](const testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.name); });

TEST(ChooseInstrumentsTest, EveryRowOfTheThreeTables) {
  const int solo[][2] = {{54, 100}, {75, 100}, {18, 100}, {88, 100}, {95, 81}, {16, 87},
                         {17, 87},  {43, 55},  {72, 72},  {104, 72}, {15, 100}};
  const int chords[][2] = {{51, 77}, {91, 77}, {85, 77}, {102, 77}, {16, 59}, {52, 77},
                           {19, 62}, {44, 82}, {64, 65}, {82, 72},  {88, 77}, {51, 77}};
  const int bass[][3] = {{38, 77, 73}, {34, 97, 97}, {87, 63, 63},  {33, 77, 73},
                         {28, 79, 79}, {48, 89, 89}, {105, 77, 73}, {38, 77, 73}};
  for (int value = 0; value <= 255; ++value) {
    SCOPED_TRACE(value);
    const InstrumentSet set = ChooseInstruments(value, value, value);
    const auto& s = solo[std::min(value, 10)];
    const auto& c = chords[std::min(value, 11)];
    const auto& b = bass[std::min(value, 7)];
    EXPECT_EQ(set, Set(s[0], c[0], b[0], s[1], c[1], b[1], b[2]));
  }
  // The three counters choose independently.
  EXPECT_EQ(ChooseInstruments(7, 6, 5), Set(43, 19, 48, 55, 62, 89, 89));
}

TEST(RotationTest, StartAndOneAboutScreenAdvanceByTwo) {
  MemorySettingsStore store;
  SetCounters(store, "8", "3", "5");
  SongTable table;
  const InstrumentSet at_start = BuildSong(store, table);
  const InstrumentSet at_about = BuildSong(store, table);
  EXPECT_EQ(at_start.SoloProgram, 72);
  EXPECT_EQ(at_about.SoloProgram, 104);
  EXPECT_EQ(at_about.ChordProgram, 16);  // fon 4
  EXPECT_EQ(at_about.BassProgram, 105);  // bas 6
  EXPECT_EQ(Counter(store, kSoloCounterKey), "0");
  EXPECT_EQ(Counter(store, kChordCounterKey), "5");
  EXPECT_EQ(Counter(store, kBassCounterKey), "0");
}

TEST(RotationTest, EveryCombinationReturnsAfter770Builds) {
  MemorySettingsStore store;
  SongTable table;
  const InstrumentSet first = BuildSong(store, table);
  int builds = 1;
  while (BuildSong(store, table) != first) ++builds;
  EXPECT_EQ(builds, 770);
}

TEST(RotationTest, TouchesOnlyItsOwnSection) {
  MemorySettingsStore store;
  store.Write(kSettingsApplication, "tem1", "sol", "7");
  SongTable table;
  BuildSong(store, table);
  EXPECT_EQ(store.Read(kSettingsApplication, "tem1", "sol", ""), "7");
  EXPECT_FALSE(store.Has("other", kCounterSection, kSoloCounterKey));
  EXPECT_TRUE(store.Has(kSettingsApplication, kCounterSection, kSoloCounterKey));
}

TEST(RotationTest, EachCounterIsWrittenBackRightAfterItIsRead) {
  LoggingSettingsStore store;
  store.Write(kSettingsApplication, kCounterSection, kChordCounterKey, "10");
  store.Write(kSettingsApplication, kCounterSection, kBassCounterKey, "3");
  SongTable table;
  BuildSong(store, table);
  const std::vector<std::string> expected = {
      "write tavrenol/met/fon = 10",     "write tavrenol/met/bas = 3",
      "read tavrenol/met/sol default 0", "write tavrenol/met/sol = 1",
      "read tavrenol/met/fon default 0", "write tavrenol/met/fon = 0",
      "read tavrenol/met/bas default 0", "write tavrenol/met/bas = 4",
  };
  EXPECT_EQ(store.log, expected);
}

TEST(ParseCounterTest, AcceptsOnlyPlainDecimalBytes) {
  const struct {
    const char* text;
    std::optional<std::uint8_t> value;
  } cases[] = {{"0", 0},     {"9", 9},    {"255", 255}, {"0255", 255}, {"256", {}},
               {"1000", {}}, {"", {}},    {"-1", {}},   {"+1", {}},    {" 1", {}},
               {"1 ", {}},   {"0x1", {}}, {"1,2", {}},  {"١", {}}};
  for (const auto& c : cases) EXPECT_EQ(ParseCounter(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace zorella
