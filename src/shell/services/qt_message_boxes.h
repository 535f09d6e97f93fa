#pragma once

#include "shell/services/message_box.h"

class QWidget;

namespace zorella {

// Real modal boxes (QMessageBox): the exact title and plain text ("\r\n"
// shown as a line break), the icon (kExclamation as the warning icon) and a
// single OK button. The box is as wide as its longest line where its screen
// allows, so every line of the text stays one line. Show returns when the user closes the box.
// `parent` (may be null) must outlive this object. User-interface thread only.
class QtMessageBoxes final : public MessageBoxes {
 public:
  explicit QtMessageBoxes(QWidget* parent = nullptr) : parent_(parent) {}

  void Show(const std::string& title, const std::string& text, MessageIcon icon) override;

 private:
  QWidget* parent_;
};

}  // namespace zorella
