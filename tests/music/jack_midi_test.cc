// The tune on a real MIDI stack: a JACK server of the test's own (dummy
// driver, a server name of this process's own), jack_midi_dump as the
// receiver, the RtMidi port and the player in between. The test waits on
// what the receiver prints, never on time: markers of its own tell when the
// receiver listens, when each step has arrived and where the run ends.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "music/background_midi_port.h"
#include "music/instrument_rotation.h"
#include "music/music_player.h"
#include "music/rtmidi_port.h"
#include "music/song_table.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

namespace zorella {
namespace {

using test_support::ChildProcess;
using test_support::OnPath;
using test_support::Slurp;
using test_support::TempFolder;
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

// One-byte markers the test sends to the receiver beside the player's
// messages; the tune has none of them.
constexpr std::uint8_t kReady = 0xFA;  // start: the receiver listens
constexpr std::uint8_t kNudge = 0xFE;  // active sensing: wakes the receiver
constexpr std::uint8_t kEnd = 0xFC;    // stop: everything before it arrived

// A client of the test's own with one MIDI output connected to the receiver,
// for the markers. Unlike an RtMidi port it sends nothing when it closes.
class MarkerPort {
 public:
  explicit MarkerPort(const std::string& receiver) {
    queue_ = jack_ringbuffer_create(4096);
    client_ = jack_client_open("zorella-test-markers", JackNoStartServer, nullptr);
    if (client_ == nullptr || queue_ == nullptr) return;
    port_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    // The receiver's port is listed a moment before its client is active,
    // and a port of an inactive client refuses connections.
    if (port_ == nullptr || jack_set_process_callback(client_, &Process, this) != 0 ||
        jack_activate(client_) != 0 ||
        !WaitFor(
            [&] { return jack_connect(client_, jack_port_name(port_), receiver.c_str()) == 0; },
            15s)) {
      jack_client_close(client_);
      client_ = nullptr;
      return;
    }
    name_ = jack_port_name(port_);
  }
  ~MarkerPort() {
    if (client_ != nullptr) jack_client_close(client_);
    if (queue_ != nullptr) jack_ringbuffer_free(queue_);
  }
  MarkerPort(const MarkerPort&) = delete;
  MarkerPort& operator=(const MarkerPort&) = delete;

  bool ok() const { return client_ != nullptr; }
  // The full name of the output port ("zorella-test-markers:out").
  const std::string& name() const { return name_; }

  // Queues `marker`; it leaves in the next process cycle.
  void Send(std::uint8_t marker) {
    if (jack_ringbuffer_write_space(queue_) >= 1) {
      jack_ringbuffer_write(queue_, reinterpret_cast<const char*>(&marker), 1);
    }
  }

 private:
  static int Process(jack_nframes_t frames, void* self) {
    auto* markers = static_cast<MarkerPort*>(self);
    void* buffer = jack_port_get_buffer(markers->port_, frames);
    jack_midi_clear_buffer(buffer);
    std::uint8_t marker = 0;
    while (jack_ringbuffer_read_space(markers->queue_) >= 1) {
      jack_ringbuffer_read(markers->queue_, reinterpret_cast<char*>(&marker), 1);
      jack_midi_event_write(buffer, 0, &marker, 1);
    }
    return 0;
  }

  jack_ringbuffer_t* queue_ = nullptr;
  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  std::string name_;
};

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

// What the receiver got from the test's run: the messages after the first
// ready marker and before the first end marker. Markers are sent again until
// one shows, so more of them may follow: they are left out, as the nudges.
struct Received {
  bool ready = false;  // a ready marker came
  bool ended = false;  // an end marker came after it
  std::vector<Bytes> messages;
};

Received RunMessages(const std::vector<Bytes>& dumped) {
  Received received;
  const auto first_ready = std::find(dumped.begin(), dumped.end(), Bytes{kReady});
  if (first_ready == dumped.end()) return received;
  received.ready = true;
  for (auto message = first_ready + 1; message != dumped.end(); ++message) {
    if (*message == Bytes{kEnd}) {
      received.ended = true;
      break;
    }
    if (*message != Bytes{kReady} && *message != Bytes{kNudge}) {
      received.messages.push_back(*message);
    }
  }
  return received;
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
    ASSERT_TRUE(std::filesystem::is_directory(folder_.path()));
    // Runs of this test, in this build or another one, wait for each other:
    // a JACK server that starts makes new clients of the user's other
    // servers fail for a moment. The lock goes with the process.
    const auto lock_path = std::filesystem::temp_directory_path() / "zorella-jack-test.lock";
    lock_ = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(lock_, 0) << lock_path;
    ASSERT_EQ(flock(lock_, LOCK_EX), 0);
    // The server's name is this process's own, so that no client of another
    // run (or of an older build that does not take the lock) can reach it.
    server_name_ = "zorella-test-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", server_name_.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);

    jackd_log_ = folder_.path() / "jackd.log";
    if (!StartServer()) {
      GTEST_SKIP() << "jackd does not start on this machine:\n" << Slurp(jackd_log_);
    }

    // The receiver is ready once its port is on the server and a marker
    // sent to it has come out in its dump.
    dump_path_ = folder_.path() / "dump.txt";
    ASSERT_TRUE(dump_.Start({"jack_midi_dump"}, dump_path_));
    Monitor monitor;
    ASSERT_TRUE(monitor.connected()) << Slurp(jackd_log_);
    ASSERT_TRUE(WaitFor([&] { return !monitor.MidiInputs().empty() || !dump_.Running(); }, 15s));
    ASSERT_TRUE(dump_.Running()) << Slurp(dump_path_);
    receiver_ = monitor.MidiInputs().front();
    markers_.emplace(receiver_);
    ASSERT_TRUE(markers_->ok()) << Slurp(jackd_log_);
    ASSERT_TRUE(SendUntil(kReady, [&] { return Dumped().ready; }))
        << "the receiver shows no ready marker:\n"
        << Slurp(dump_path_);
  }

  void TearDown() override {
    // The clients end before the server, each waited for: a server stopped
    // while a client is going can leave its entry in the user's registry of
    // servers, which holds eight.
    markers_.reset();
    dump_.Stop(5000ms, SIGINT);
    if (!jackd_.Stop(10000ms, SIGINT) && !server_name_.empty()) FreeKilledServer();
    unsetenv("JACK_DEFAULT_SERVER");
    if (lock_ >= 0) close(lock_);
  }

  // Starts jackd under the test's server name and waits until it takes
  // clients; false when it ends or does not answer in time. Unless `in_step_`
  // is false (a server as a user starts it), the server runs its clients in
  // step (--sync): by default a cycle goes on without a client that is late,
  // and on a loaded machine the receiver then loses what the player sent in
  // the cycle it missed.
  bool StartServer() {
    std::vector<std::string> arguments = {"jackd", "-n", server_name_, "--no-realtime"};
    if (in_step_) arguments.insert(arguments.end(), {"--sync", "--timeout", "10000"});
    arguments.insert(arguments.end(), {"-d", "dummy", "-r", "48000"});
    if (!jackd_.Start(arguments, jackd_log_)) return false;
    std::optional<Monitor> monitor;
    return WaitFor(
               [&] {
                 if (!jackd_.Running()) return true;
                 monitor.emplace();
                 return monitor->connected();
               },
               15s) &&
           monitor && monitor->connected();
  }

  // A killed server leaves its entry in the registry and its shared memory
  // behind. JACK takes the entry of a dead server back only for a server of
  // the same name: one more start of that name, ended cleanly, frees it.
  void FreeKilledServer() {
    std::cerr << "jackd did not end on SIGINT; freeing its entry:\n" << Slurp(jackd_log_);
    if (StartServer()) jackd_.Stop(10000ms, SIGINT);
    jackd_.Stop(1000ms, SIGKILL);
    std::error_code ignored;
    if (std::filesystem::exists("/dev/shm", ignored)) {
      for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
        if (entry.path().filename().string().find("_" + server_name_) != std::string::npos) {
          std::filesystem::remove_all(entry.path(), ignored);
        }
      }
    }
  }

  Received Dumped() const { return RunMessages(DumpedMessages(Slurp(dump_path_))); }

  // Sends `marker` now and then until `condition` holds; false after 15 s.
  template <typename Condition>
  bool SendUntil(std::uint8_t marker, Condition condition) {
    return WaitFor(
        [&] {
          if (condition()) return true;
          markers_->Send(marker);
          return false;
        },
        15s);
  }

  // Waits until the receiver has shown `count` messages of the run.
  // jack_midi_dump may hold the last messages back until another one comes
  // (its printing thread can miss a wake-up), so nudges go to it meanwhile.
  bool ReceivedAtLeast(std::size_t count) {
    return SendUntil(kNudge, [&] { return Dumped().messages.size() >= count; });
  }

  bool in_step_ = true;
  TempFolder folder_{"zorella-music-"};
  int lock_ = -1;
  std::string server_name_;
  std::filesystem::path jackd_log_;
  ChildProcess jackd_;
  ChildProcess dump_;
  std::filesystem::path dump_path_;
  std::string receiver_;
  std::optional<MarkerPort> markers_;
};

TEST_F(JackMidiTest, FirstTwoBarsReachTheReceiverInOrderAndTheCloseSilencesIt) {
  SongTable table;
  FillSong(table, ChooseInstruments(0, 0, 0));
  constexpr int kTwoBars = 24;
  std::vector<Bytes> expected;
  std::vector<std::size_t> after_step = {0};  // messages expected after each step
  for (int step = 1; step <= kTwoBars; ++step) {
    for (int slot = 1; slot <= table.StepLength(step); ++slot) {
      expected.push_back(BytesOf(table.Cell(step, slot)));
    }
    after_step.push_back(expected.size());
  }
  for (std::uint8_t channel : {0, 1, 3, 9}) {
    expected.push_back({static_cast<std::uint8_t>(0xB0 + channel), 120, 0});
    expected.push_back({static_cast<std::uint8_t>(0xB0 + channel), 123, 0});
  }

  RtMidiPort port;
  MusicPlayer player(port, table);
  player.StartMusic();
  ASSERT_TRUE(player.device_open()) << "the port did not open on the test's JACK server";
  {
    Monitor monitor;
    std::vector<std::string> senders = monitor.ConnectionsOf(receiver_);
    senders.erase(std::remove(senders.begin(), senders.end(), markers_->name()), senders.end());
    EXPECT_EQ(senders.size(), 1u) << receiver_ << "\n" << Slurp(jackd_log_);
  }
  // Each step reaches the receiver before the next one is played.
  for (int tick = 1; tick <= kTwoBars; ++tick) {
    ASSERT_TRUE(player.Tick());
    ASSERT_TRUE(ReceivedAtLeast(after_step[tick]))
        << "step " << tick << " did not reach the receiver:\n"
        << Slurp(dump_path_);
  }
  player.CloseDevice();
  ASSERT_TRUE(ReceivedAtLeast(expected.size())) << Slurp(dump_path_);
  // Whatever else the port sent before the end marker counts too.
  ASSERT_TRUE(SendUntil(kEnd, [&] { return Dumped().ended; })) << Slurp(dump_path_);
  const std::vector<Bytes> received = Dumped().messages;

  // Step 1: the three program changes (channels 1, 4, 2), then its note-ons.
  ASSERT_GE(received.size(), 10u) << Slurp(dump_path_);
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
  EXPECT_EQ(received, expected) << Slurp(dump_path_);
  ASSERT_GE(received.size(), 1u);
  EXPECT_EQ(received.back(), (Bytes{0xB9, 123, 0}));
}

// A server as a user starts it (clients not in step, the default time-out),
// which drops a client that was late while the server itself was stopped.
class JackMidiUsersServerTest : public JackMidiTest {
 protected:
  JackMidiUsersServerTest() { in_step_ = false; }
};

// The server stops (SIGSTOP) in the middle of the tune, and the tune is
// closed meanwhile, as the window does when the user leaves the About
// screen: the close does not give up on the stopped server, and once the
// server goes on (SIGCONT) the notes still sounding get their all-notes-off.
// The window's side never waits: the port works on a thread of its own.
TEST_F(JackMidiUsersServerTest, AClosedTuneGetsItsNotesOffOnceAStoppedServerGoesOn) {
  SongTable table;
  FillSong(table, ChooseInstruments(0, 0, 0));
  BackgroundMidiPort port(std::make_unique<RtMidiPort>(), 5000ms);
  MusicPlayer player(port, table);
  player.StartMusic();
  ASSERT_TRUE(port.Drain(30000ms));
  ASSERT_FALSE(port.silent()) << "the port did not open on the test's JACK server";
  static constexpr std::uint8_t kChannels[] = {0, 1, 3, 9};
  std::size_t sent = 0;
  for (int step = 1; step <= 4; ++step) {
    ASSERT_TRUE(player.Tick());
    sent += static_cast<std::size_t>(table.StepLength(step));
  }
  ASSERT_TRUE(port.Drain(30000ms));
  ASSERT_TRUE(ReceivedAtLeast(sent)) << Slurp(dump_path_);

  ASSERT_EQ(kill(jackd_.pid(), SIGSTOP), 0);
  struct GoOn {
    pid_t server;
    ~GoOn() { kill(server, SIGCONT); }
  } go_on{jackd_.pid()};
  ASSERT_TRUE(player.Tick());  // one more step, sounding when the server goes on
  const auto closing = std::chrono::steady_clock::now();
  player.CloseDevice();
  EXPECT_LT(std::chrono::steady_clock::now() - closing, 1000ms) << "the close held up its caller";
  // Longer than a close used to wait for the server's cycles: the close is
  // still waiting, its messages kept.
  EXPECT_FALSE(port.Drain(3000ms)) << "the close gave up on the stopped server";

  ASSERT_EQ(kill(jackd_.pid(), SIGCONT), 0);
  // What the server dropped with a late connection may be lost (the step
  // played while it stood still); the notes-off are not.
  const auto notes_off_on_every_channel = [&] {
    const std::vector<Bytes> received = Dumped().messages;
    return std::all_of(std::begin(kChannels), std::end(kChannels), [&](std::uint8_t channel) {
      return std::find(received.begin(), received.end(),
                       Bytes{static_cast<std::uint8_t>(0xB0 + channel), 123, 0}) != received.end();
    });
  };
  EXPECT_TRUE(SendUntil(kNudge, notes_off_on_every_channel))
      << "not every channel got its all-notes-off:\n"
      << Slurp(dump_path_);
  EXPECT_TRUE(port.Drain(30000ms));
}

}  // namespace
}  // namespace zorella
