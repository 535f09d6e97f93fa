#pragma once

#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "shared/limits.h"

namespace zorella {

// The per-user settings store: text values addressed by application, section
// and key. All of this program's values live under the application
// kSettingsApplication ("tavrenol"), in the sections and keys named in
// shared/limits.h.

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // The stored text, or `default_value` when the key is absent. Reading never
  // writes anything back.
  virtual std::string Read(std::string_view application, std::string_view section,
                           std::string_view key, std::string_view default_value) const = 0;

  // Creates or replaces the value.
  virtual void Write(std::string_view application, std::string_view section, std::string_view key,
                     std::string_view value) = 0;
};

}  // namespace zorella
