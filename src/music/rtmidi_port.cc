#include "music/rtmidi_port.h"

#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#if ZORELLA_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif
#if ZORELLA_HAVE_JACK
#include <jack/jack.h>
#endif

#include "shared/project_info.h"

namespace zorella {
namespace {

// How long a close waits for the JACK server's cycles that carry its last
// messages, when the server is late or stopped.
constexpr std::chrono::milliseconds kLateCyclesBound{60000};
// A server slower than this between cycles was stopped, or badly late.
constexpr std::chrono::milliseconds kLateServer{500};
// How long the notes-off sent again wait for the cycles that carry them.
constexpr std::chrono::milliseconds kResendBound{1500};

// The tune's channels (MIDI channels 1, 2, 4 and 10), silenced on close.
constexpr std::uint8_t kTuneChannels[] = {0, 1, 3, 9};

#if ZORELLA_HAVE_ALSA
void DiscardAlsaError(const char*, int, const char*, int, const char*, ...) {}
#endif
#if ZORELLA_HAVE_JACK
void DiscardJackMessage(const char*) {}
#endif

// Silences the error output of the ALSA and JACK libraries while it lives and
// puts their previous handlers back afterwards. The handlers are the
// libraries' process-wide settings; guards must end in the reverse order of
// their making (one port, one thread: they do).
class QuietSoundLibraries {
 public:
  QuietSoundLibraries() {
#if ZORELLA_HAVE_ALSA
    alsa_handler_ = snd_lib_error;
    snd_lib_error_set_handler(&DiscardAlsaError);
#endif
#if ZORELLA_HAVE_JACK
    jack_error_ = jack_error_callback;
    jack_info_ = jack_info_callback;
    jack_set_error_function(&DiscardJackMessage);
    jack_set_info_function(&DiscardJackMessage);
#endif
  }
  ~QuietSoundLibraries() {
#if ZORELLA_HAVE_ALSA
    snd_lib_error_set_handler(alsa_handler_);
#endif
#if ZORELLA_HAVE_JACK
    jack_set_error_function(jack_error_);
    jack_set_info_function(jack_info_);
#endif
  }
  QuietSoundLibraries(const QuietSoundLibraries&) = delete;
  QuietSoundLibraries& operator=(const QuietSoundLibraries&) = delete;

 private:
#if ZORELLA_HAVE_ALSA
  snd_lib_error_handler_t alsa_handler_ = nullptr;
#endif
#if ZORELLA_HAVE_JACK
  void (*jack_error_)(const char*) = nullptr;
  void (*jack_info_)(const char*) = nullptr;
#endif
};

// True when the ALSA sequencer can be opened for output.
bool AlsaAnswers() {
#if ZORELLA_HAVE_ALSA
  snd_seq_t* sequencer = nullptr;
  if (snd_seq_open(&sequencer, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) return false;
  snd_seq_close(sequencer);
  return true;
#else
  return false;
#endif
}

// True when a JACK server is running; never starts one.
bool JackAnswers() {
#if ZORELLA_HAVE_JACK
  jack_status_t status{};
  jack_client_t* client = jack_client_open("zorella-probe", JackNoStartServer, &status);
  if (client == nullptr) return false;
  jack_client_close(client);
  return true;
#else
  return false;
#endif
}

#if ZORELLA_HAVE_JACK
// Counts the JACK server's process cycles. RtMidi hands messages to JACK in
// its process callback and drops whatever is still queued when its port is
// closed, so Close waits for a few cycles after the last message.
class JackCycleCounter {
 public:
  JackCycleCounter() {
    client_ = jack_client_open("zorella-cycles", JackNoStartServer, nullptr);
    if (client_ == nullptr) return;
    jack_on_shutdown(client_, &Gone, this);
    if (jack_set_process_callback(client_, &Count, this) != 0 || jack_activate(client_) != 0) {
      jack_client_close(client_);
      client_ = nullptr;
    }
  }
  ~JackCycleCounter() {
    if (client_ != nullptr) jack_client_close(client_);
  }
  JackCycleCounter(const JackCycleCounter&) = delete;
  JackCycleCounter& operator=(const JackCycleCounter&) = delete;

  // Waits until `cycles` more of this client's cycles have begun: true. False
  // when the server has gone, when it runs its cycles again without this
  // client (it dropped the client, late while the server itself was
  // stopped), or after `limit`. It looks often at first (a cycle lasts about
  // 20 ms), and seldom once the server is late.
  bool Wait(unsigned cycles, std::chrono::milliseconds limit) const {
    if (client_ == nullptr) return false;
    const unsigned target = cycles_.load() + cycles;
    const jack_nframes_t period = std::max<jack_nframes_t>(jack_get_buffer_size(client_), 1);
    const jack_nframes_t server_start = jack_last_frame_time(client_);
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + limit;
    while (static_cast<int>(cycles_.load() - target) < 0) {
      const jack_nframes_t server_cycles = (jack_last_frame_time(client_) - server_start) / period;
      if (gone_.load() || server_cycles > kDroppedAfter + cycles ||
          std::chrono::steady_clock::now() >= deadline) {
        return false;
      }
      const bool late = std::chrono::steady_clock::now() - start > std::chrono::milliseconds(200);
      std::this_thread::sleep_for(std::chrono::milliseconds(late ? 20 : 2));
    }
    return true;
  }

 private:
  static int Count(jack_nframes_t, void* self) {
    static_cast<JackCycleCounter*>(self)->cycles_.fetch_add(1);
    return 0;
  }
  static void Gone(void* self) { static_cast<JackCycleCounter*>(self)->gone_.store(true); }

  // Server cycles without one of this client's beyond those waited for: the
  // server has dropped the client.
  static constexpr unsigned kDroppedAfter = 16;

  jack_client_t* client_ = nullptr;
  std::atomic<unsigned> cycles_{0};
  std::atomic<bool> gone_{false};
};
#else
class JackCycleCounter {
 public:
  bool Wait(unsigned, std::chrono::milliseconds) const { return true; }
};
#endif

bool Compiled(RtMidi::Api api) {
  std::vector<RtMidi::Api> apis;
  RtMidi::getCompiledApi(apis);
  return std::find(apis.begin(), apis.end(), api) != apis.end();
}

void DiscardRtMidiError(RtMidiError::Type, const std::string&, void*) {}

}  // namespace

unsigned ChooseOutputPort(const std::vector<std::string>& names, bool alsa) {
  if (!alsa) return 0;
  for (unsigned port = 0; port < names.size(); ++port) {
    if (names[port].find("Midi Through") == std::string::npos) return port;
  }
  return 0;
}

// An open RtMidi output. The sound libraries stay silenced while it is open:
// their threads may report (a JACK server going away, say) at any time.
struct RtMidiPort::Output {
  QuietSoundLibraries quiet;
  std::unique_ptr<JackCycleCounter> cycles;  // on JACK only
  std::unique_ptr<RtMidiOut> out;
  std::string port_name;  // the output port it is connected to
};

namespace {

// The all-sound-off and all-notes-off of the tune's channels.
std::vector<ShortMessage> NotesOff() {
  std::vector<ShortMessage> messages;
  for (std::uint8_t channel : kTuneChannels) {
    for (std::uint8_t controller : {kAllSoundOffController, kAllNotesOffController}) {
      messages.push_back(EncodeShortMessage(kControlChange + channel, controller, 0));
    }
  }
  return messages;
}

// Sends `message` through `out`: as many of its bytes as its kind has,
// nothing for an unknown kind.
void SendOn(RtMidiOut& out, ShortMessage message) {
  const int length = ShortMessageLength(message);
  if (length == 0) return;
  const unsigned char bytes[3] = {StatusOf(message), Data1Of(message), Data2Of(message)};
  out.sendMessage(bytes, static_cast<std::size_t>(length));
}

// Sends the notes-off once more through a new JACK connection to the port
// named `port_name`, for a close whose connection the server dropped before
// it carried them; waits for the cycles that carry them (at most
// kResendBound). Quietly does nothing when the port is not there.
void ResendNotesOffOnJack(const std::string& port_name) {
  QuietSoundLibraries quiet;
  try {
    RtMidiOut out(RtMidi::UNIX_JACK, std::string(kProgramName));
    out.setErrorCallback(&DiscardRtMidiError, nullptr);
    for (unsigned port = 0; port < out.getPortCount(); ++port) {
      if (out.getPortName(port) != port_name) continue;
      out.openPort(port, std::string(kProgramName));
      if (!out.isPortOpen()) return;
      JackCycleCounter cycles;
      for (ShortMessage message : NotesOff()) SendOn(out, message);
      cycles.Wait(3, kResendBound);
      out.closePort();
      return;
    }
  } catch (...) {
  }
}

}  // namespace

RtMidiPort::RtMidiPort() = default;

RtMidiPort::~RtMidiPort() { Close(); }

bool RtMidiPort::Open() {
  Close();
  auto output = std::make_unique<Output>();
  const std::string name(kProgramName);
  for (RtMidi::Api api : {RtMidi::LINUX_ALSA, RtMidi::UNIX_JACK}) {
    if (!Compiled(api)) continue;
    const bool answers = api == RtMidi::LINUX_ALSA ? AlsaAnswers() : JackAnswers();
    if (!answers) continue;
    try {
      auto out = std::make_unique<RtMidiOut>(api, name);
      out->setErrorCallback(&DiscardRtMidiError, nullptr);
      const unsigned count = out->getPortCount();
      if (count == 0) continue;
      std::vector<std::string> names;
      for (unsigned port = 0; port < count; ++port) names.push_back(out->getPortName(port));
      const unsigned port = ChooseOutputPort(names, api == RtMidi::LINUX_ALSA);
      // An empty name: the port went away since it was counted.
      if (names[port].empty()) continue;
      out->openPort(port, name);
      if (!out->isPortOpen()) continue;
      if (api == RtMidi::UNIX_JACK) output->cycles = std::make_unique<JackCycleCounter>();
      output->port_name = names[port];
      output->out = std::move(out);
      output_ = std::move(output);
      return true;
    } catch (...) {
      // RtMidi throws from its constructor when the back end fails after all.
    }
  }
  return false;
}

void RtMidiPort::Send(ShortMessage message) {
  if (!output_) return;
  try {
    SendOn(*output_->out, message);
  } catch (...) {
  }
}

void RtMidiPort::Close() {
  if (!output_) return;
  for (ShortMessage message : NotesOff()) Send(message);
  // A message reaches the receiver in the first cycle that begins after it
  // was sent; three cycles cover one that had already begun. A cycle lasts
  // about 20 ms, but a loaded server may take much longer between cycles,
  // and a stopped one (SIGSTOP) none until it goes on: closing the port
  // before then loses the messages, and a synthesiser keeps its notes
  // sounding. So the close waits for the cycles as long as the server is
  // there, up to kLateCyclesBound; a server that went on without this
  // connection (it drops a client that was late while it was stopped) gets
  // the notes-off again through a new one. The port is closed off the
  // window's thread (BackgroundMidiPort), so nobody waits for it; the
  // program's end gives it no more than its own bound.
  const auto waited_from = std::chrono::steady_clock::now();
  const bool carried = !output_->cycles || output_->cycles->Wait(3, kLateCyclesBound);
  const auto waited = std::chrono::steady_clock::now() - waited_from;
  // A server that was this late may have dropped the tune's connection and
  // kept the one that counts its cycles, or the other way round: the
  // notes-off go again, which does no harm. Not to a server still stopped
  // after all that time.
  const bool late = waited > kLateServer;
  const bool answering = waited < kLateCyclesBound;
  try {
    output_->out->closePort();
  } catch (...) {
  }
  const bool resend = (!carried || late) && answering && output_->cycles;
  const std::string port_name = output_->port_name;
  output_.reset();
  if (resend) ResendNotesOffOnJack(port_name);
}

}  // namespace zorella
