#pragma once

// Doubles of the shell's services: message boxes, the opener, the screens
// and the drives. Nothing is shown, opened or asked of a real drive.

#include <QRect>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "shell/services/message_box.h"
#include "shell/services/opener.h"
#include "shell/services/output_naming.h"
#include "shell/services/screens.h"

namespace zorella::test_support {

// Records every box instead of showing it. `while_open`, when set, runs
// inside Show, as the events a modal box lets through would.
class RecordingMessageBoxes final : public MessageBoxes {
 public:
  struct Box {
    std::string title;
    std::string text;
    MessageIcon icon;
  };

  void Show(const std::string& title, const std::string& text, MessageIcon icon) override {
    boxes.push_back({title, text, icon});
    if (while_open) while_open(boxes.back());
  }

  // The titles of the boxes shown so far, in order.
  std::vector<std::string> Titles() const {
    std::vector<std::string> titles;
    for (const Box& box : boxes) titles.push_back(box.title);
    return titles;
  }

  std::vector<Box> boxes;
  std::function<void(const Box&)> while_open;
};

// Records the requests and opens nothing; each request returns `result`.
class RecordingOpener final : public Opener {
 public:
  bool OpenFile(const std::string& absolute_path) override {
    files.push_back(absolute_path);
    return result;
  }
  bool OpenAddress(const std::string& address) override {
    addresses.push_back(address);
    return result;
  }

  std::vector<std::string> files;
  std::vector<std::string> addresses;
  bool result = true;
};

// Fixed screens.
class FixedScreenGeometry final : public ScreenGeometry {
 public:
  std::vector<QRect> AvailableAreas() const override { return areas; }
  QRect PrimaryArea() const override { return primary; }
  double LogicalDpi() const override { return dpi; }

  std::vector<QRect> areas{QRect(0, 0, 1920, 1080)};
  QRect primary{0, 0, 1920, 1080};
  double dpi = 96;
};

// Every drive opens, except those in `not_ready`.
class ScriptedDrives final : public DriveAccess {
 public:
  bool CanOpen(const std::string& drive_root) const override {
    return not_ready.count(drive_root) == 0;
  }

  std::set<std::string> not_ready;
};

}  // namespace zorella::test_support
