#pragma once

#include "shell/services/opener.h"

namespace zorella {

// Opens through QDesktopServices::openUrl: files as QUrl::fromLocalFile of
// their absolute path, addresses parsed as they are (an address that does
// not parse gives false). The window system decides how the program it
// starts is shown. User-interface thread only; a QGuiApplication must exist.
class QtOpener final : public Opener {
 public:
  bool OpenFile(const std::string& absolute_path) override;
  bool OpenAddress(const std::string& address) override;
};

}  // namespace zorella
