#pragma once

#include "shell/services/message_box.h"

class QWidget;

namespace zorella {

// Real modal boxes (QMessageBox): the exact title and plain text ("\r\n"
// shown as a line break), the icon (kExclamation as the warning icon) and a
// single OK button. The box is laid out once, before it is placed: as wide as
// its longest line where its screen allows, so every line of the text stays
// one line, its lines broken within the screen's width otherwise and its text
// made smaller where the screen is too low for it. It is centred on `parent`
// and moved as little as needed for its whole frame, title bar and buttons to
// lie on the screen. While it waits for the user it does no work. Show
// returns when the user closes the box.
// `parent` (may be null) must outlive this object. User-interface thread only.
class QtMessageBoxes final : public MessageBoxes {
 public:
  explicit QtMessageBoxes(QWidget* parent = nullptr) : parent_(parent) {}

  void Show(const std::string& title, const std::string& text, MessageIcon icon) override;

 private:
  QWidget* parent_;
};

}  // namespace zorella
