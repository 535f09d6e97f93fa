#pragma once

#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

#include "generation/random_source.h"
#include "music/midi_port.h"
#include "platform/file_search.h"
#include "platform/settings_store.h"
#include "shell/services/message_box.h"
#include "shell/services/opener.h"
#include "shell/services/output_naming.h"
#include "shell/services/screens.h"
#include "shell/window/main_window.h"

namespace zorella {

// Draws the same values every time.
class FixedRandom final : public RandomSource {
 public:
  void Reseed() override {}
  double Next() override { return 0.25; }
};

// Every drive opens.
class OpenDrives final : public DriveAccess {
 public:
  bool CanOpen(const std::string&) const override { return true; }
};

// A main window over recording doubles, a memory store and a temporary
// output folder (the default of "put"). The window is made by Make(), so a
// test can fill the store first.
struct WindowRig {
  WindowRig() {
    screens.areas = {QRect(0, 0, 1280, 1024)};
    screens.primary = QRect(0, 0, 1280, 1024);
  }

  WindowServices Services() {
    return WindowServices{
        .settings = store,
        .boxes = boxes,
        .opener = opener,
        .midi = midi,
        .file_search = search,
        .screens = screens,
        .drive_access = drives,
        .random = random,
        .files = nullptr,
        .drives = drive_roots,
        .default_folder = default_folder.empty() ? folder.path().toStdString() : default_folder,
        .working_folder = folder.path().toStdString(),
        .end_program = [this] { ++end_program_calls; }};
  }

  MainWindow& Make() {
    window = std::make_unique<MainWindow>(Services());
    return *window;
  }

  std::string Stored(std::string_view section, std::string_view key) const {
    return store.Read(kSettingsApplication, section, key, "<absent>");
  }
  void Store(std::string_view section, std::string_view key, std::string_view value) {
    store.Write(kSettingsApplication, section, key, value);
  }

  QTemporaryDir folder;
  MemorySettingsStore store;
  RecordingMessageBoxes boxes;
  RecordingOpener opener;
  RecordingMidiPort midi;
  PosixFileSearch search;
  FixedScreenGeometry screens;
  OpenDrives drives;
  FixedRandom random;
  std::vector<std::string> drive_roots{"/"};
  std::string default_folder;  // empty: `folder`
  int end_program_calls = 0;
  std::unique_ptr<MainWindow> window;
};

}  // namespace zorella
