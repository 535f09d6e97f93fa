// The exported tune rendered by an independent synthesiser: fluidsynth with
// the small General MIDI sound font, measured with sox.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "music/instrument_rotation.h"
#include "music/midi_file.h"
#include "music/song_table.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

namespace zorella {
namespace {

using test_support::ChildProcess;
using test_support::OnPath;
using test_support::Slurp;
using test_support::TempFolder;

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";  // timgm6mb-soundfont

// The overall value of one line of `sox ... stats`, such as "Length s".
double Stat(const std::string& stats, const std::string& name) {
  const std::regex line("(^|\\n)" + name + " +(-?[0-9.]+)");
  std::smatch match;
  if (!std::regex_search(stats, match, line)) {
    ADD_FAILURE() << "no " << name << " in\n" << stats;
    return 0;
  }
  return std::stod(match[2]);
}

TEST(MidiRenderTest, TheFileSoundsForAbout27Seconds) {
  if (!OnPath("fluidsynth") || !OnPath("sox") || !std::filesystem::exists(kSoundFont)) {
    GTEST_SKIP() << "fluidsynth, sox or the timgm6mb sound font is not installed";
  }
  TempFolder folder("zorella-music-");
  ASSERT_TRUE(std::filesystem::is_directory(folder.path()));
  SongTable table;
  FillSong(table, ChooseInstruments(3, 7, 5));
  const std::vector<std::uint8_t> bytes = ExportMidiFile(table);
  const auto midi = folder.path() / "tune.mid";
  const auto wave = folder.path() / "tune.wav";
  std::ofstream(midi, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));

  ChildProcess render;
  ASSERT_TRUE(render.Start({"fluidsynth", "-n", "-i", "-q", "-F", wave.string(), "-r", "44100",
                            kSoundFont, midi.string()},
                           folder.path() / "fluidsynth.log"));
  ASSERT_EQ(render.Wait(), 0) << Slurp(folder.path() / "fluidsynth.log");

  // The length up to the last sound above -60 dB, and the loudness.
  ChildProcess measure;
  ASSERT_TRUE(measure.Start(
      {"sox", wave.string(), "-n", "reverse", "silence", "1", "0.01", "-60d", "reverse", "stats"},
      folder.path() / "stats.txt"));
  ASSERT_EQ(measure.Wait(), 0) << Slurp(folder.path() / "stats.txt");
  const std::string stats = Slurp(folder.path() / "stats.txt");

  const double seconds = Stat(stats, "Length s");
  EXPECT_GT(seconds, 26.0) << stats;
  EXPECT_LT(seconds, 29.0) << stats;
  EXPECT_GT(Stat(stats, "RMS lev dB"), -45.0) << stats;
  EXPECT_GT(Stat(stats, "Max level"), 0.02) << stats;
}

}  // namespace
}  // namespace zorella
