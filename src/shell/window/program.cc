#include "shell/window/program.h"

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "music/background_midi_port.h"
#include "platform/file_search.h"
#include "platform/random_source.h"
#include "shell/services/output_naming.h"
#include "shell/services/qt_message_boxes.h"
#include "shell/services/qt_opener.h"
#include "shell/services/qt_settings_store.h"
#include "shell/services/screens.h"
#include "shell/services/window_settings.h"
#include "shell/window/exit_signals.h"
#include "shell/window/main_window.h"
#include "shell/window/startup_environment.h"
#ifdef ZORELLA_HAVE_RTMIDI
#include "music/rtmidi_port.h"
#endif

namespace zorella {
namespace {

// How long the About screen's tune waits for the MIDI device to answer its
// opening before it plays silently.
constexpr std::chrono::milliseconds kMidiOpenBound{1000};

// Boxes centred on the main window, which exists only after the services.
class WindowBoxes final : public MessageBoxes {
 public:
  void Show(const std::string& title, const std::string& text, MessageIcon icon) override {
    QtMessageBoxes(parent_).Show(title, text, icon);
  }
  void set_parent(QWidget* parent) { parent_ = parent; }

 private:
  QWidget* parent_ = nullptr;
};

// A build without MIDI output: the About screen stays silent.
class SilentMidiPort final : public MidiPort {
 public:
  bool Open() override { return false; }
  void Send(ShortMessage) override {}
  void Close() override {}
};

std::unique_ptr<MidiPort> SystemMidiDevice() {
#ifdef ZORELLA_HAVE_RTMIDI
  return std::make_unique<RtMidiPort>();
#else
  return std::make_unique<SilentMidiPort>();
#endif
}

}  // namespace

QIcon ProgramIcon() {
  QIcon built_in;
  for (const QString& file : QDir(QStringLiteral(":/icons")).entryList(QDir::Dirs)) {
    built_in.addFile(QStringLiteral(":/icons/%1/" ZORELLA_ICON_NAME ".png").arg(file));
  }
  return QIcon::fromTheme(QStringLiteral(ZORELLA_ICON_NAME), built_in);
}

int RunProgram(int argc, char** argv, const ProgramParts& parts) {
  // From the first moment a signal ends the program: while it starts (the
  // settings perhaps still being read from a file that does not answer) at
  // once, storing nothing. Once the event loop runs it may come in the middle
  // of a run or while a box waits for OK, deep in a nested event loop: the
  // shut-down runs there and the process ends without unwinding what is on
  // the stack.
  MainWindow* running_window = nullptr;
  BackgroundMidiPort* running_midi = nullptr;
  ExitSignals exit_signals([&](int number) {
    if (running_window != nullptr) running_window->EndAtOnce();
    if (running_midi != nullptr) running_midi->Drain(BackgroundMidiPort::kFinishBound);
    std::fflush(nullptr);
    _exit(128 + number);
  });

  auto display = std::make_unique<DisplayProbe>(WithQtOptions(argc, argv, ProcessEnvironment));
  if (!display->reachable()) {
    std::fprintf(stderr, "%s\n",
                 display->missing_wayland_plugin() ? kNoWaylandPluginLine : kNoDisplayLine);
    return 1;
  }
  // The program's arguments, and the platform the probe chose, if any.
  std::vector<char*> arguments(argv, argv + argc);
  std::string platform_option = "-platform";
  std::string platform = display->platform();
  if (!platform.empty()) {
    arguments.push_back(platform_option.data());
    arguments.push_back(platform.data());
  }
  arguments.push_back(nullptr);
  int argument_count = static_cast<int>(arguments.size()) - 1;
  // Qt takes the home folder (and with it the settings' folder) from HOME
  // alone.
  if (const std::optional<std::string> home = ProcessEnvironment("HOME"); !home || home->empty()) {
    const std::string user_home = UserHomeFolder();
    if (!user_home.empty()) setenv("HOME", user_home.c_str(), 1);
  }

  WindowSystemChoices choices;
  QApplication application(argument_count, arguments.data());
  choices.Release();
  display.reset();  // the application holds its own connection now
  QApplication::setApplicationName(QStringLiteral("zorella"));
  // The desktop entry's name: a Wayland compositor takes it as the window's
  // application id, and matches the window to the entry and its icon by it.
  QGuiApplication::setDesktopFileName(QStringLiteral(ZORELLA_ICON_NAME));
  QGuiApplication::setWindowIcon(ProgramIcon());
  // The window decides when the program ends: a run interrupted by the
  // closing shows its message first.
  QApplication::setQuitOnLastWindowClosed(false);

  QtSettingsStore user_settings;
  WindowBoxes window_boxes;
  QtOpener opener;
  BackgroundMidiPort midi(parts.midi_device ? parts.midi_device() : SystemMidiDevice(),
                          kMidiOpenBound);
  PosixFileSearch file_search;
  QtScreenGeometry screens;
  QtDriveAccess drive_access;
  ClockSeededRandom random;

  WindowServices services{
      .settings = parts.settings != nullptr ? *parts.settings : user_settings,
      .boxes = parts.boxes != nullptr ? *parts.boxes : static_cast<MessageBoxes&>(window_boxes),
      .opener = opener,
      .midi = midi,
      .file_search = file_search,
      .screens = screens,
      .drive_access = drive_access,
      .random = random,
      .files = nullptr,
      .drives = MountedDrives(),
      .default_folder = DefaultOutputFolder(),
      .working_folder = QDir::currentPath().toStdString(),
      .end_program = {},
      .window_placement = !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))};

  MainWindow window(services);
  window_boxes.set_parent(&window);
  running_midi = &midi;
  running_window = &window;

  window.show();
  if (parts.started) parts.started(window);
  exit_signals.DeliverToEventLoop();
  const int status = application.exec();
  running_window = nullptr;
  running_midi = nullptr;
  return status;
}

}  // namespace zorella
