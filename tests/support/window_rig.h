#pragma once

// The main window over doubles of every service, for the window's tests and
// its benchmark.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_search.h"
#include "shell/window/main_window.h"
#include "support/midi_port_double.h"
#include "support/process_runner_double.h"
#include "support/random_doubles.h"
#include "support/settings_store_doubles.h"
#include "support/shell_doubles.h"
#include "support/temp_folder.h"

namespace zorella::test_support {

// Owns the doubles and, once Make() has run, the window over them: memory
// settings, recording boxes, opener and MIDI port, a scripted runner of the
// desktop's tools, fixed screens of
// 1280 x 1024, drives that all open, scripted draws (0.25 each), the real
// file search and file system. The output folder (the default of "put")
// and the working folder (where the preview page goes) are two scratch
// folders of their own. Everything may be changed before Make(); the window
// is made but not shown. Needs a QApplication. The window goes before the
// doubles it uses.
class WindowRig {
 public:
  WindowRig();
  WindowRig(const WindowRig&) = delete;
  WindowRig& operator=(const WindowRig&) = delete;

  // The services the window is made with: the doubles below.
  WindowServices Services();

  // Makes the window (replacing any earlier one) and returns it.
  MainWindow& Make();

  // The value stored under kSettingsApplication, or "<absent>".
  std::string Stored(std::string_view section, std::string_view key) const;
  // Stores a value under kSettingsApplication.
  void Store(std::string_view section, std::string_view key, std::string_view value);

  TempFolder folder{"window-"};
  TempFolder work{"window-work-"};
  MemorySettingsStore store;
  RecordingMessageBoxes boxes;
  RecordingOpener opener;
  RecordingMidiPort midi;
  PosixFileSearch search;
  FixedScreenGeometry screens;
  ScriptedDrives drives;
  ScriptedRandom random;
  FileSystem* files = nullptr;  // null: the machine's own
  // The desktop's tools and the session's variables the window sees: none
  // installed, none set.
  ScriptedProcessRunner processes;
  std::map<std::string, std::string> environment;
  std::vector<std::string> drive_roots{"/"};
  std::string default_folder;  // empty: `folder`
  int end_program_calls = 0;   // the window's requests to end the program
  std::unique_ptr<MainWindow> window;
};

}  // namespace zorella::test_support
