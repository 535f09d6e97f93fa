#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <cmath>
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

// The captions of `window` that are not whole inside their control, as
// "name: why". Each is measured in the control's own font against the part of
// the control where its style draws the caption: a label's contents, a check
// box's contents beside its tick box (which must lie inside the box), a
// button's contents inside its frame (START's two lines one below the other).
// The texts are those the controls hold now.
inline QStringList CaptionMisfits(MainWindow& window) {
  QStringList misfits;
  const auto check = [&](QWidget& control, const QRect& room, const QStringList& lines) {
    const QFontMetricsF metrics(control.font(), &control);
    const double height = lines.size() * metrics.height();
    if (height > room.height()) {
      misfits << QString("%1: %2 lines need %3 px of %4")
                     .arg(control.objectName())
                     .arg(lines.size())
                     .arg(height)
                     .arg(room.height());
    }
    for (const QString& line : lines) {
      const double width = std::ceil(metrics.horizontalAdvance(line));
      if (width > room.width()) {
        misfits << QString("%1: \"%2\" needs %3 px of %4")
                       .arg(control.objectName(), line)
                       .arg(width)
                       .arg(room.width());
      }
    }
  };
  for (const char* name : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label7", "Label9",
                           "yarkost", "kontrast", "Label10", "Label15"}) {
    auto* label = window.findChild<QLabel*>(name);
    const int margin = label->margin();
    check(*label, label->contentsRect().adjusted(margin, margin, -margin, -margin),
          {label->text()});
  }
  for (const char* name : {"Check1", "Check2", "Check4", "Check5"}) {
    auto* box = window.findChild<QCheckBox*>(name);
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const QRect tick = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    if (!box->rect().contains(tick)) {
      misfits << QString("%1: tick box %2,%3 %4x%5 outside %6x%7")
                     .arg(name)
                     .arg(tick.x())
                     .arg(tick.y())
                     .arg(tick.width())
                     .arg(tick.height())
                     .arg(box->width())
                     .arg(box->height());
    }
    check(*box, box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box),
          {box->text()});
  }
  for (const char* name : {"Command1", "Command2", "Command3", "Command4", "Command7"}) {
    auto* button = window.findChild<QPushButton*>(name);
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    if (button->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
    const QRect room =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    check(*button, room,
          qobject_cast<CaptionButton*>(button) != nullptr
              ? CaptionButton::DisplayLines(button->text())
              : QStringList{button->text()});
  }
  return misfits;
}

}  // namespace zorella
