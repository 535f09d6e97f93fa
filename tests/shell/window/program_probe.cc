// The program zorella as a test starts it: RunProgram with the same services,
// driven by commands on standard input, reporting on standard output, one line
// each (flushed at once):
//   shown                  the window was first exposed
//   settings-location P    (--print-settings-location) where the user's store is
//   midi open|no device|send XXXXXX|close   (--record-midi) the device's calls
//   box TITLE              a message box (unless --real-boxes)
//   about, program, help, running, run returned   after the commands below
// Commands: "about" (Command3), "program" (Command7), "help" (Command2), "start"
// (Command1; "running" once the run yields), "close" (Command4).
//   reading settings       (--hanging-store) the first read of the settings began
// Options: --memory-store (the settings in memory, the user's store untouched),
// --record-midi (a recording device instead of the system's), --real-boxes,
// --hanging-store (the user's store, whose first read never returns, as on a
// home folder that does not answer).
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "shell/services/qt_settings_store.h"
#include "shell/window/main_window.h"
#include "shell/window/program.h"
#include "support/settings_store_doubles.h"
#include "support/shell_doubles.h"

namespace zorella {
namespace {

std::mutex output_mutex;

void Say(const std::string& line) {
  std::lock_guard lock(output_mutex);
  std::fprintf(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
}

class SayingMidiDevice final : public MidiPort {
 public:
  bool Open() override {
    Say("midi open");
    return true;
  }
  void Send(ShortMessage message) override {
    char text[32];
    std::snprintf(text, sizeof text, "midi send %06x", static_cast<unsigned>(message));
    Say(text);
  }
  void Close() override { Say("midi close"); }
};

// The user's own store, whose first read says so and then waits for good.
class HangingStore final : public SettingsStore {
 public:
  std::string Read(std::string_view application, std::string_view section, std::string_view key,
                   std::string_view default_value) const override {
    if (!hung_) {
      hung_ = true;
      Say("reading settings");
      for (;;) pause();
    }
    return store_.Read(application, section, key, default_value);
  }
  void Write(std::string_view application, std::string_view section, std::string_view key,
             std::string_view value) override {
    store_.Write(application, section, key, value);
  }

 private:
  QtSettingsStore store_;
  mutable bool hung_ = false;
};

// Says "shown" at the window's first exposure.
class ExposeWatch final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose) {
      // The expose event comes before the window counts as exposed.
      QTimer::singleShot(0, this,
                         [this, window = qobject_cast<QWindow*>(watched)] { Check(window); });
    }
    return QObject::eventFilter(watched, event);
  }
  void Check(QWindow* window) {
    if (!said_ && window != nullptr && window->isExposed()) {
      said_ = true;
      Say("shown");
    }
  }

 private:
  bool said_ = false;
};

void Command(MainWindow& window, const std::string& command) {
  if (command == "about") {
    window.Command3_Click();
    Say("about");
  } else if (command == "program") {
    window.Command7_Click();
    Say("program");
  } else if (command == "help") {
    Say("help");
    window.Command2_Click();
  } else if (command == "start") {
    QTimer::singleShot(0, &window, [&window] {
      if (window.run().run_active()) Say("running");
    });
    window.Command1_Click();
    Say("run returned");
  } else if (command == "close") {
    window.Command4_Click();
  }
}

}  // namespace
}  // namespace zorella

int main(int argc, char** argv) {
  using namespace zorella;
  bool memory_store = false, record_midi = false, real_boxes = false, print_location = false,
       hanging_store = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    memory_store |= option == "--memory-store";
    record_midi |= option == "--record-midi";
    real_boxes |= option == "--real-boxes";
    print_location |= option == "--print-settings-location";
    hanging_store |= option == "--hanging-store";
  }
  test_support::MemorySettingsStore memory;
  // Boxes say their title instead of waiting.
  test_support::RecordingMessageBoxes boxes;
  boxes.while_open = [](const test_support::RecordingMessageBoxes::Box& box) {
    Say("box " + box.title);
  };
  ExposeWatch expose_watch;
  std::string input;
  QSocketNotifier* commands = nullptr;

  ProgramParts parts;
  if (memory_store) parts.settings = &memory;
  std::unique_ptr<HangingStore> hanging;
  if (hanging_store) {
    hanging = std::make_unique<HangingStore>();
    parts.settings = hanging.get();
  }
  if (!real_boxes) parts.boxes = &boxes;
  if (record_midi) parts.midi_device = [] { return std::make_unique<SayingMidiDevice>(); };
  parts.started = [&](MainWindow& window) {
    if (print_location) {
      Say("settings-location " + QtSettingsStore().Location("tavrenol").toStdString());
    }
    if (window.windowHandle() != nullptr) window.windowHandle()->installEventFilter(&expose_watch);
    expose_watch.Check(window.windowHandle());
    commands = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &window);
    QObject::connect(commands, &QSocketNotifier::activated, &window, [&] {
      char buffer[256];
      const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
      if (got <= 0) {
        commands->setEnabled(false);
        return;
      }
      input.append(buffer, static_cast<std::size_t>(got));
      for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
        const std::string line = input.substr(0, end);
        input.erase(0, end + 1);
        Command(window, line);
      }
    });
  };
  return RunProgram(argc, argv, parts);
}
