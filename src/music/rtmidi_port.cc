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
    if (client_ != nullptr &&
        (jack_set_process_callback(client_, &Count, this) != 0 || jack_activate(client_) != 0)) {
      jack_client_close(client_);
      client_ = nullptr;
    }
  }
  ~JackCycleCounter() {
    if (client_ != nullptr) jack_client_close(client_);
  }
  JackCycleCounter(const JackCycleCounter&) = delete;
  JackCycleCounter& operator=(const JackCycleCounter&) = delete;

  // Returns once `cycles` more cycles have begun, or after `limit`.
  void Wait(unsigned cycles, std::chrono::milliseconds limit) const {
    if (client_ == nullptr) return;
    const unsigned target = cycles_.load() + cycles;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (static_cast<int>(cycles_.load() - target) < 0 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

 private:
  static int Count(jack_nframes_t, void* self) {
    static_cast<JackCycleCounter*>(self)->cycles_.fetch_add(1);
    return 0;
  }

  jack_client_t* client_ = nullptr;
  std::atomic<unsigned> cycles_{0};
};
#else
class JackCycleCounter {
 public:
  void Wait(unsigned, std::chrono::milliseconds) const {}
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
};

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
  const int length = ShortMessageLength(message);
  if (length == 0) return;
  const unsigned char bytes[3] = {StatusOf(message), Data1Of(message), Data2Of(message)};
  try {
    output_->out->sendMessage(bytes, static_cast<std::size_t>(length));
  } catch (...) {
  }
}

void RtMidiPort::Close() {
  if (!output_) return;
  for (std::uint8_t channel : kTuneChannels) {
    for (std::uint8_t controller : {kAllSoundOffController, kAllNotesOffController}) {
      Send(EncodeShortMessage(kControlChange + channel, controller, 0));
    }
  }
  // A message reaches the receiver in the first cycle that begins after it
  // was sent; three cycles cover one that had already begun. A cycle lasts
  // about 20 ms, but on a loaded machine the server may take much longer
  // between cycles, and closing the port before then loses the messages:
  // the bound is generous, and stays below the time the program gives its
  // MIDI device at its end (BackgroundMidiPort::kFinishBound, 2 s). The port
  // is closed off the window's thread, so nobody waits for it.
  if (output_->cycles) output_->cycles->Wait(3, std::chrono::milliseconds(1500));
  try {
    output_->out->closePort();
  } catch (...) {
  }
  output_.reset();
}

}  // namespace zorella
