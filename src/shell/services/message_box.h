#pragma once

#include <string>
#include <vector>

namespace zorella {

// The icon of a modal message box. Every box has a single OK button.
enum class MessageIcon { kNone, kInformation, kExclamation };

// Modal message boxes, behind an interface so that tests never block on one.
class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;

  // Shows a modal box with one OK button and returns when the user closes it.
  // `text` may hold "\r\n" line breaks.
  virtual void Show(const std::string& title, const std::string& text, MessageIcon icon) = 0;
};

}  // namespace zorella
