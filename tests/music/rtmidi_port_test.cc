#include "music/rtmidi_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_folder.h"

namespace zorella {
namespace {

using test_support::ChildProcess;
using test_support::Slurp;
using test_support::TempFolder;

TEST(ChooseOutputPortTest, PrefersAnAlsaPortOtherThanMidiThrough) {
  const struct {
    std::vector<std::string> names;
    bool alsa;
    unsigned chosen;
  } cases[] = {
      {{"Midi Through:Midi Through Port-0 14:0"}, true, 0},
      {{"Midi Through:Midi Through Port-0 14:0",
        "FLUID Synth (1234):Synth input port (1234:0) 128:0"},
       true,
       1},
      {{"Midi Through:Midi Through Port-0 14:0", "Midi Through:Midi Through Port-1 14:1",
        "USB Keys:USB Keys MIDI 1 20:0"},
       true,
       2},
      {{"USB Keys:USB Keys MIDI 1 20:0", "Midi Through:Midi Through Port-0 14:0"}, true, 0},
      {{"Midi Through:Midi Through Port-0 14:0", "synth:midi_in"}, false, 0},
      {{"midi-monitor:input"}, false, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseOutputPort(c.names, c.alsa), c.chosen) << c.names.front();
  }
}

// Runs the probe program with its standard error in a file of its own.
struct ProbeRun {
  int exit_code = -1;
  std::string output;
  std::string error;
};

ProbeRun RunProbe(const std::optional<std::vector<std::string>>& environment) {
  TempFolder folder("zorella-music-");
  ProbeRun run;
  if (!std::filesystem::is_directory(folder.path())) {
    ADD_FAILURE() << "no scratch folder";
    return run;
  }
  ChildProcess probe;
  if (!probe.Start({ZORELLA_RTMIDI_PROBE}, folder.path() / "out", folder.path() / "err",
                   environment)) {
    ADD_FAILURE() << "cannot start " << ZORELLA_RTMIDI_PROBE;
    return run;
  }
  run.exit_code = probe.Wait();
  run.output = Slurp(folder.path() / "out");
  run.error = Slurp(folder.path() / "err");
  return run;
}

// No sound system at all: no ALSA configuration, no JACK server under the
// name asked for. Every call works and nothing is printed.
TEST(RtMidiPortTest, WithoutASoundSystemEveryCallIsSilent) {
  TempFolder folder("zorella-music-");
  ASSERT_TRUE(std::filesystem::is_directory(folder.path()));
  const std::string empty_alsa_config = (folder.path() / "asound.conf").string();
  { std::ofstream(empty_alsa_config).put('\n'); }
  std::vector<std::string> environment = {
      "ALSA_CONFIG_PATH=" + empty_alsa_config,
      "JACK_DEFAULT_SERVER=zorella-absent-" + std::to_string(getpid()),
      "JACK_NO_AUDIO_RESERVATION=1",
  };
  if (const char* path = std::getenv("PATH")) environment.push_back(std::string("PATH=") + path);
  if (const char* home = std::getenv("HOME")) environment.push_back(std::string("HOME=") + home);

  const ProbeRun run = RunProbe(environment);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, "opened=0\n");
  EXPECT_EQ(run.error, "");
}

// The machine as it is (on a build machine usually no sound card and no
// server): whether or not a device opens, nothing reaches standard error.
TEST(RtMidiPortTest, OnThisMachineNothingReachesStandardError) {
  const ProbeRun run = RunProbe(std::nullopt);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.output == "opened=0\n" || run.output == "opened=1\n") << run.output;
  EXPECT_EQ(run.error, "");
}

// The same in this process, with its own standard error caught: the port's
// calls neither print nor throw.
TEST(RtMidiPortTest, InProcessCallsPrintNothing) {
  TempFolder folder("zorella-music-");
  ASSERT_TRUE(std::filesystem::is_directory(folder.path()));
  const std::string captured = (folder.path() / "stderr").string();
  std::fflush(stderr);
  const int saved = dup(2);
  ASSERT_GE(saved, 0);
  const int file = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  dup2(file, 2);
  close(file);
  {
    RtMidiPort port;
    port.Open();
    port.Send(0x3C90);
    port.Send(kRestMarker);
    port.Close();
  }
  std::fflush(stderr);
  std::cerr.flush();
  dup2(saved, 2);
  close(saved);
  EXPECT_EQ(Slurp(captured), "");
}

}  // namespace
}  // namespace zorella
