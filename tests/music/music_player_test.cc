#include "music/music_player.h"

#include <gtest/gtest.h>

#include <vector>

#include "music/instrument_rotation.h"
#include "music/midi_port.h"
#include "music/song_table.h"
#include "platform/settings_store.h"
#include "support/midi_port_double.h"
#include "support/settings_store_doubles.h"

namespace zorella {
namespace {

using test_support::MemorySettingsStore;
using test_support::RecordingMidiPort;
using Call = RecordingMidiPort::Call;
using Event = RecordingMidiPort::Event;

// The messages of steps first..last in table order.
std::vector<ShortMessage> Messages(const SongTable& table, int first, int last) {
  std::vector<ShortMessage> messages;
  for (int step = first; step <= last; ++step) {
    for (int slot = 1; slot <= table.StepLength(step); ++slot) {
      messages.push_back(table.Cell(step, slot));
    }
  }
  return messages;
}

int Count(const RecordingMidiPort& port, Call call) {
  int count = 0;
  for (const Event& event : port.events()) count += event.call == call;
  return count;
}

// The window's wiring: its store, table, port and player, with the About
// screen's two buttons and the timer's tick.
class AboutScreenTest : public testing::Test {
 protected:
  AboutScreenTest() { BuildSong(store_, table_); }  // start-up: built, not played

  void OpenAbout() {
    BuildSong(store_, table_);
    player_.StartMusic();
    timer_enabled_ = true;
  }
  void LeaveAbout() { player_.CloseDevice(); }
  // Ticks while the timer is enabled, at most `ticks` times.
  int Ticks(int ticks) {
    int done = 0;
    while (timer_enabled_ && done < ticks) {
      timer_enabled_ = player_.Tick();
      ++done;
    }
    return done;
  }

  MemorySettingsStore store_;
  SongTable table_;
  RecordingMidiPort port_;
  MusicPlayer player_{port_, table_};
  bool timer_enabled_ = false;
};

TEST_F(AboutScreenTest, StartUpPlaysNothing) {
  EXPECT_TRUE(port_.events().empty());
  EXPECT_FALSE(player_.device_open());
  EXPECT_EQ(player_.song_step(), 1);
  EXPECT_EQ(player_.song_slot(), 1);
}

TEST_F(AboutScreenTest, FirstTickSendsStepOneProgramChangesFirst) {
  OpenAbout();
  EXPECT_EQ(port_.events(), std::vector<Event>{{Call::kOpen}});  // nothing sent before the tick
  Ticks(1);
  const std::vector<ShortMessage> sent = port_.sent();
  ASSERT_EQ(sent.size(), 10u);
  // Counters 1, 1, 1 (the start-up used 0, 0, 0): chords 91, bass 34, solo 75.
  EXPECT_EQ(sent[0], 91u * 256 + 0xC0);
  EXPECT_EQ(sent[1], 34u * 256 + 0xC3);
  EXPECT_EQ(sent[2], 75u * 256 + 0xC1);
  EXPECT_EQ(sent, Messages(table_, 1, 1));
  EXPECT_EQ(player_.song_step(), 2);
  EXPECT_EQ(player_.song_slot(), 1);
}

TEST_F(AboutScreenTest, TuneEndsOnThe177thTickWithTheDeviceClosed) {
  OpenAbout();
  EXPECT_EQ(Ticks(1000), 177);
  EXPECT_FALSE(timer_enabled_);
  EXPECT_EQ(player_.song_step(), 177);  // the position stays at the end

  std::vector<Event> expected = {{Call::kOpen}};
  for (ShortMessage message : Messages(table_, 1, 176)) expected.push_back({Call::kSend, message});
  expected.push_back({Call::kClose});
  EXPECT_EQ(port_.events(), expected);
  // The seven rest steps each send the rest marker, after the ending's crash.
  const std::vector<ShortMessage> sent = port_.sent();
  EXPECT_EQ(std::vector<ShortMessage>(sent.end() - 8, sent.end()),
            (std::vector<ShortMessage>{0x7BB1, 1, 1, 1, 1, 1, 1, 1}));

  // Closing later (leaving the screen, unloading) does not close again.
  LeaveAbout();
  LeaveAbout();
  EXPECT_EQ(Count(port_, Call::kClose), 1);
  EXPECT_EQ(Count(port_, Call::kCloseWhileClosed), 0);
  EXPECT_FALSE(player_.Tick());  // a stray tick: still over, nothing sent
  EXPECT_EQ(port_.events().size(), expected.size());
}

TEST_F(AboutScreenTest, LeavingStopsTheSoundAndTheTicksRunOutSilently) {
  OpenAbout();
  Ticks(32);  // about 5 seconds
  LeaveAbout();
  const std::vector<Event> at_leaving = port_.events();
  ASSERT_EQ(at_leaving.back(), Event{Call::kClose});
  EXPECT_TRUE(timer_enabled_);  // leaving does not touch the timer

  EXPECT_EQ(Ticks(1000), 177 - 32);
  EXPECT_FALSE(timer_enabled_);
  EXPECT_EQ(port_.events(), at_leaving);  // no further message, no second close
  EXPECT_EQ(Messages(table_, 1, 32), port_.sent());
}

TEST_F(AboutScreenTest, SecondOpeningRestartsWithTheNextInstruments) {
  OpenAbout();
  Ticks(50);
  LeaveAbout();
  port_.clear_events();

  OpenAbout();
  EXPECT_EQ(player_.song_step(), 1);
  Ticks(1);
  const std::vector<ShortMessage> sent = port_.sent();
  ASSERT_GE(sent.size(), 3u);
  // Third build: counters 2, 2, 2 give chords 85, bass 87, solo 18.
  EXPECT_EQ(sent[0], 85u * 256 + 0xC0);
  EXPECT_EQ(sent[1], 87u * 256 + 0xC3);
  EXPECT_EQ(sent[2], 18u * 256 + 0xC1);
  EXPECT_EQ(store_.Read(kSettingsApplication, kCounterSection, kSoloCounterKey, ""), "3");
}

TEST_F(AboutScreenTest, OpeningAgainWhilePlayingClosesTheDeviceFirst) {
  OpenAbout();
  Ticks(3);
  OpenAbout();
  Ticks(1);
  EXPECT_EQ(Count(port_, Call::kOpen), 2);
  EXPECT_EQ(Count(port_, Call::kClose), 1);
  EXPECT_EQ(Count(port_, Call::kSendWhileClosed), 0);
  EXPECT_EQ(player_.song_step(), 2);
}

TEST_F(AboutScreenTest, UnloadingWhilePlayingClosesTheDevice) {
  OpenAbout();
  Ticks(10);
  LeaveAbout();  // the unload's close
  EXPECT_FALSE(port_.is_open());
  EXPECT_EQ(Count(port_, Call::kClose), 1);
}

TEST(MusicPlayerTest, WithoutADeviceEveryCallWorksSilently) {
  MemorySettingsStore store;
  SongTable table;
  BuildSong(store, table);
  RecordingMidiPort port(/*device_available=*/false);
  MusicPlayer player(port, table);

  player.CloseDevice();  // closing before any opening does nothing
  player.StartMusic();
  EXPECT_FALSE(player.device_open());
  int ticks = 1;
  while (player.Tick()) ++ticks;
  EXPECT_EQ(ticks, 177);
  player.CloseDevice();
  EXPECT_EQ(port.events(), std::vector<Event>{{Call::kOpenFailed}});

  // The device appears later: the next opening plays.
  port.set_device_available(true);
  player.StartMusic();
  EXPECT_TRUE(player.Tick());
  EXPECT_EQ(port.sent().size(), 10u);
}

TEST(MusicPlayerTest, NeverReadsBeyondTheTable) {
  // Every cell filled: each step is 20 messages and the tune only ends past
  // step 200.
  SongTable table;
  for (int step = 1; step <= kSongSteps; ++step) {
    for (int slot = 1; slot <= kSongSlots; ++slot) table.SetCell(step, slot, step * 100 + slot);
  }
  RecordingMidiPort port;
  MusicPlayer player(port, table);
  player.StartMusic();
  int ticks = 1;
  while (player.Tick()) ++ticks;
  EXPECT_EQ(ticks, kSongSteps + 1);
  const std::vector<ShortMessage> sent = port.sent();
  ASSERT_EQ(sent.size(), static_cast<std::size_t>(kSongSteps * kSongSlots));
  EXPECT_EQ(sent.front(), 101u);
  EXPECT_EQ(sent.back(), 20020u);
  EXPECT_FALSE(port.is_open());
}

TEST(MusicPlayerTest, EmptyTableEndsAtTheFirstTick) {
  SongTable table;
  RecordingMidiPort port;
  MusicPlayer player(port, table);
  player.StartMusic();
  EXPECT_FALSE(player.Tick());
  EXPECT_EQ(port.events(), (std::vector<Event>{{Call::kOpen}, {Call::kClose}}));
}

}  // namespace
}  // namespace zorella
