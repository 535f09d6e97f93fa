#pragma once

#include <string>
#include <vector>

namespace zorella {

// Opens a document or an address with the desktop's associated program. Never
// runs a command line built from its argument.
class Opener {
 public:
  virtual ~Opener() = default;

  // Opens the local file at `absolute_path`. True when the desktop could start
  // something for it.
  virtual bool OpenFile(const std::string& absolute_path) = 0;

  // Opens an address ("http://...", "mailto:..."), as it is.
  virtual bool OpenAddress(const std::string& address) = 0;
};

}  // namespace zorella
