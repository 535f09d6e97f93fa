// The tune on a real MIDI stack: a JACK server of the test's own (dummy
// driver, its own server name), jack_midi_dump as the receiver, the RtMidi
// port and the player in between.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "music/instrument_rotation.h"
#include "music/music_player.h"
#include "music/rtmidi_port.h"
#include "music/song_table.h"

namespace zorella {
namespace {

using testing_support::ChildProcess;
using testing_support::OnPath;
using testing_support::ReadFile;
using testing_support::ScratchFolder;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

void Discard(const char*) {}

// A client of the test's own on the server, to wait for the server and the
// receiver. Silent: the library reports failed connections on standard error.
class Monitor {
 public:
  Monitor() {
    jack_set_error_function(&Discard);
    jack_set_info_function(&Discard);
    client_ = jack_client_open("zorella-test-monitor", JackNoStartServer, nullptr);
  }
  ~Monitor() {
    if (client_) jack_client_close(client_);
  }
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  bool connected() const { return client_ != nullptr; }

  // Names of the MIDI input ports on the server.
  std::vector<std::string> MidiInputs() const {
    std::vector<std::string> names;
    if (!client_) return names;
    const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
    for (const char** port = ports; port && *port; ++port) names.push_back(*port);
    jack_free(ports);
    return names;
  }

  // Names of the ports connected to `port`.
  std::vector<std::string> ConnectionsOf(const std::string& port) const {
    std::vector<std::string> names;
    jack_port_t* handle = client_ ? jack_port_by_name(client_, port.c_str()) : nullptr;
    if (!handle) return names;
    const char** ports = jack_port_get_all_connections(client_, handle);
    for (const char** name = ports; name && *name; ++name) names.push_back(*name);
    jack_free(ports);
    return names;
  }

 private:
  jack_client_t* client_ = nullptr;
};

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// The messages jack_midi_dump printed, one per line such as
// "   0: 99 24 64 note on  (channel  9): pitch  36, velocity 100".
std::vector<Bytes> DumpedMessages(const std::string& dump) {
  std::vector<Bytes> messages;
  std::istringstream lines(dump);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream words(line.substr(colon + 1));
    std::string word;
    Bytes bytes;
    while (words >> word && word.size() == 2 &&
           std::isxdigit(static_cast<unsigned char>(word[0])) &&
           std::isxdigit(static_cast<unsigned char>(word[1]))) {
      bytes.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
    }
    if (!bytes.empty()) messages.push_back(bytes);
  }
  return messages;
}

Bytes BytesOf(ShortMessage message) {
  Bytes bytes = {StatusOf(message), Data1Of(message), Data2Of(message)};
  bytes.resize(ShortMessageLength(message));
  return bytes;
}

class JackMidiTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("jackd") || !OnPath("jack_midi_dump")) {
      GTEST_SKIP() << "jackd or jack_midi_dump is not installed (package jackd2)";
    }
    ASSERT_TRUE(folder_.ok());
    // Runs of this test wait for each other: they use the same server name,
    // and a JACK server that starts makes new clients of the user's other
    // servers fail for a moment. The lock goes with the process.
    const auto lock_path = std::filesystem::temp_directory_path() / "zorella-jack-test.lock";
    lock_ = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(lock_, 0) << lock_path;
    ASSERT_EQ(flock(lock_, LOCK_EX), 0);
    // The server's name is this test's own. JACK keeps a handful of server
    // slots per user and reclaims the slot of a dead server only for a server
    // of the same name, so one fixed name (the lock keeps runs apart) never
    // uses up the slots, even after a run that had to kill its server.
    server_name_ = "zorella-music-test";
    setenv("JACK_DEFAULT_SERVER", server_name_.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);

    const auto jackd_log = folder_.path() / "jackd.log";
    if (!jackd_.Start({"jackd", "--no-realtime", "-d", "dummy", "-r", "48000"}, jackd_log)) {
      GTEST_SKIP() << "jackd cannot be started";
    }
    std::optional<Monitor> monitor;
    const bool up = WaitFor(
        [&] {
          if (!jackd_.Running()) return true;
          monitor.emplace();
          return monitor->connected();
        },
        15s);
    if (!up || !monitor || !monitor->connected()) {
      GTEST_SKIP() << "jackd does not start on this machine:\n" << ReadFile(jackd_log);
    }

    dump_path_ = folder_.path() / "dump.txt";
    ASSERT_TRUE(dump_.Start({"jack_midi_dump"}, dump_path_));
    ASSERT_TRUE(WaitFor([&] { return !monitor->MidiInputs().empty() || !dump_.Running(); }, 15s));
    ASSERT_TRUE(dump_.Running()) << ReadFile(dump_path_);
    receiver_ = monitor->MidiInputs().front();
  }

  void TearDown() override {
    dump_.Stop();
    jackd_.Stop(5000ms);
    // A server that had to be killed leaves its shared memory behind; every
    // name of it carries the server's name.
    std::error_code ignored;
    if (!server_name_.empty() && std::filesystem::exists("/dev/shm", ignored)) {
      for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
        if (entry.path().filename().string().find("_" + server_name_) != std::string::npos) {
          std::filesystem::remove_all(entry.path(), ignored);
        }
      }
    }
    unsetenv("JACK_DEFAULT_SERVER");
    if (lock_ >= 0) close(lock_);
  }

  ScratchFolder folder_;
  int lock_ = -1;
  std::string server_name_;
  ChildProcess jackd_;
  ChildProcess dump_;
  std::filesystem::path dump_path_;
  std::string receiver_;
};

TEST_F(JackMidiTest, FirstTwoBarsReachTheReceiverInOrderAndTheCloseSilencesIt) {
  SongTable table;
  FillSong(table, ChooseInstruments(0, 0, 0));
  RtMidiPort port;
  MusicPlayer player(port, table);

  player.StartMusic();
  ASSERT_TRUE(player.device_open()) << "the port did not open on the test's JACK server";
  {
    Monitor monitor;
    EXPECT_EQ(monitor.ConnectionsOf(receiver_).size(), 1u)
        << receiver_ << "\n"
        << ReadFile(folder_.path() / "jackd.log");
  }
  constexpr int kTwoBars = 24;
  for (int tick = 1; tick <= kTwoBars; ++tick) {
    ASSERT_TRUE(player.Tick());
    std::this_thread::sleep_for(10ms);
  }
  player.CloseDevice();

  std::vector<Bytes> expected;
  for (int step = 1; step <= kTwoBars; ++step) {
    for (int slot = 1; slot <= table.StepLength(step); ++slot) {
      expected.push_back(BytesOf(table.Cell(step, slot)));
    }
  }
  for (std::uint8_t channel : {0, 1, 3, 9}) {
    expected.push_back({static_cast<std::uint8_t>(0xB0 + channel), 120, 0});
    expected.push_back({static_cast<std::uint8_t>(0xB0 + channel), 123, 0});
  }

  // jack_midi_dump may hold the last messages back until another one comes
  // (its printing thread can miss a wake-up), so a second port sends a marker
  // now and then until the marker shows.
  const Bytes kMarker = {0xFE};  // active sensing
  {
    RtMidiPort nudge;
    ASSERT_TRUE(nudge.Open());
    WaitFor(
        [&] {
          nudge.Send(0xFE);
          const std::vector<Bytes> dumped = DumpedMessages(ReadFile(dump_path_));
          return std::find(dumped.begin(), dumped.end(), kMarker) != dumped.end();
        },
        10s);
  }
  std::vector<Bytes> received = DumpedMessages(ReadFile(dump_path_));
  received.erase(std::find(received.begin(), received.end(), kMarker), received.end());

  // Step 1: the three program changes (channels 1, 4, 2), then its note-ons.
  ASSERT_GE(received.size(), 10u) << ReadFile(dump_path_);
  EXPECT_EQ(received[0], (Bytes{0xC0, 51}));
  EXPECT_EQ(received[1], (Bytes{0xC3, 38}));
  EXPECT_EQ(received[2], (Bytes{0xC1, 54}));
  const std::vector<Bytes> step1_notes(received.begin() + 3, received.begin() + 10);
  EXPECT_EQ(step1_notes, (std::vector<Bytes>{{0x99, 36, 100},
                                             {0x99, 44, 100},
                                             {0x90, 65, 77},
                                             {0x90, 60, 77},
                                             {0x90, 56, 77},
                                             {0x93, 41, 73},
                                             {0x93, 29, 77}}));
  // Everything else in order, and the close's all-notes-off at the end.
  EXPECT_EQ(received, expected) << ReadFile(dump_path_);
  ASSERT_GE(received.size(), 1u);
  EXPECT_EQ(received.back(), (Bytes{0xB9, 123, 0}));
}

}  // namespace
}  // namespace zorella
