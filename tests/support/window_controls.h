#pragma once

// Finding the main window's controls in the window tests and benchmarks.

#include <QString>
#include <QWidget>
#include <QtGlobal>

namespace zorella::test_support {

// The control of `window` with the object name `name` (the form's control
// names: "Command1", "Text2", "Dir1"...), as a `Widget`. A control that is
// not there, or not of that kind, ends the test program at once: every
// later step would be about the wrong window.
template <typename Widget = QWidget>
Widget* Control(QWidget& window, const char* name) {
  auto* widget = window.findChild<Widget*>(QString::fromLatin1(name));
  if (widget == nullptr) qFatal("no control %s", name);
  return widget;
}

}  // namespace zorella::test_support
