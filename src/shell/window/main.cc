// zorella: the window of Zorella-1 with the platform's real services.
#include <QApplication>
#include <QDir>
#include <memory>

#include "generation/random_source.h"
#include "platform/file_search.h"
#include "shell/services/output_naming.h"
#include "shell/services/qt_message_boxes.h"
#include "shell/services/qt_opener.h"
#include "shell/services/qt_settings_store.h"
#include "shell/services/screens.h"
#include "shell/services/window_settings.h"
#include "shell/window/main_window.h"
#ifdef ZORELLA_HAVE_RTMIDI
#include "music/rtmidi_port.h"
#endif

namespace {

// Boxes centred on the main window, which exists only after the services.
class WindowBoxes final : public zorella::MessageBoxes {
 public:
  void Show(const std::string& title, const std::string& text, zorella::MessageIcon icon) override {
    zorella::QtMessageBoxes(parent_).Show(title, text, icon);
  }
  void set_parent(QWidget* parent) { parent_ = parent; }

 private:
  QWidget* parent_ = nullptr;
};

#ifndef ZORELLA_HAVE_RTMIDI
// A build without MIDI output: the About screen stays silent.
class SilentMidiPort final : public zorella::MidiPort {
 public:
  bool Open() override { return false; }
  void Send(zorella::ShortMessage) override {}
  void Close() override {}
};
#endif

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zorella"));
  QGuiApplication::setDesktopFileName(QStringLiteral("org.example.zorella"));
  // The window decides when the program ends: a run interrupted by the
  // closing shows its message first.
  QApplication::setQuitOnLastWindowClosed(false);

  zorella::QtSettingsStore settings;
  WindowBoxes boxes;
  zorella::QtOpener opener;
#ifdef ZORELLA_HAVE_RTMIDI
  zorella::RtMidiPort midi;
#else
  SilentMidiPort midi;
#endif
  zorella::PosixFileSearch file_search;
  zorella::QtScreenGeometry screens;
  zorella::QtDriveAccess drive_access;
  zorella::ClockSeededRandom random;

  zorella::WindowServices services{.settings = settings,
                                   .boxes = boxes,
                                   .opener = opener,
                                   .midi = midi,
                                   .file_search = file_search,
                                   .screens = screens,
                                   .drive_access = drive_access,
                                   .random = random,
                                   .files = nullptr,
                                   .drives = zorella::MountedDrives(),
                                   .default_folder = zorella::DefaultOutputFolder(),
                                   .working_folder = QDir::currentPath().toStdString(),
                                   .end_program = {}};

  zorella::MainWindow window(services);
  boxes.set_parent(&window);
  window.show();
  return application.exec();
}
