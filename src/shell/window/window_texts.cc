#include "shell/window/window_texts.h"

namespace zorella {

std::string WindowHelpText() {
  std::string text;
  for (std::size_t i = 0; i < kHelpLines.size(); ++i) {
    if (i != 0) text += "\r\n";
    text += kHelpLines[i];
  }
  return text;
}

}  // namespace zorella
