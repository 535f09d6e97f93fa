#pragma once

#include <QIcon>
#include <functional>
#include <memory>

#include "music/midi_port.h"
#include "platform/settings_store.h"
#include "shell/services/message_box.h"

namespace zorella {

class MainWindow;

// Parts of the program that a test puts in place of the system's own. Every
// empty one is the system's: the user's settings store, message boxes on the
// screen, the first MIDI output device.
struct ProgramParts {
  SettingsStore* settings = nullptr;
  MessageBoxes* boxes = nullptr;
  // Makes the MIDI device (it is used on a thread of its own).
  std::function<std::unique_ptr<MidiPort>()> midi_device;
  // Called once the window has been shown, before the event loop runs.
  std::function<void(MainWindow&)> started;
};

// The window's icon: the icon theme's (the hicolor icons the program installs
// beside itself), else the same icon built into the program.
QIcon ProgramIcon();

// The program `zorella`: the main window with the platform's services, from
// the start to the exit status.
// - No graphical display to reach (DisplayProbe, with Qt's -platform and
//   -display arguments): prints kNoDisplayLine to standard error and returns
//   1, before Qt is started.
// - HOME unset or empty: takes the home folder from the user database, so
//   that the settings live in the user's own folder.
// - SIGTERM, SIGHUP, SIGINT: the process ends with status 128 + the
//   signal's number. While the program starts, before its event loop runs,
//   at once and storing nothing; once it runs, after the window's shut-down
//   (EndAtOnce), nothing shown, the MIDI device given a moment to finish (at
//   most BackgroundMidiPort::kFinishBound).
// - Otherwise returns 0 once the window has closed.
int RunProgram(int argc, char** argv, const ProgramParts& parts = {});

}  // namespace zorella
