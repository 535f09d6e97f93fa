#pragma once

// Checks of the window tests beyond the rig (support/window_rig.h): how the
// window's captions fit their controls.

#include <QCheckBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <cmath>

#include "shell/window/main_window.h"
#include "support/window_controls.h"
#include "support/window_rig.h"

namespace zorella::test_support {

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
    auto* label = Control<QLabel>(window, name);
    const int margin = label->margin();
    check(*label, label->contentsRect().adjusted(margin, margin, -margin, -margin),
          {label->text()});
  }
  for (const char* name : {"Check1", "Check2", "Check4", "Check5"}) {
    auto* box = Control<QCheckBox>(window, name);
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
    auto* button = Control<QPushButton>(window, name);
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

}  // namespace zorella::test_support
