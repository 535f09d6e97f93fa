#pragma once

#include <map>
#include <string>
#include <string_view>
#include <tuple>

namespace zorella {

// The per-user settings store: text values addressed by application, section
// and key. All of this program's values live under the application
// kSettingsApplication ("tavrenol"), in the sections and keys named here.

// The settings store: every value of the program lives under this
// application name, in one of three sections.
inline constexpr std::string_view kSettingsApplication = "tavrenol";

// Section "tem1": the window's values, read at start and written at exit.
inline constexpr std::string_view kWindowSection = "tem1";
inline constexpr std::string_view kOutputFolderKey = "put";  // full path of the output folder
inline constexpr std::string_view kPictureCountKey = "col";  // text of Text1
inline constexpr std::string_view kPictureSizeKey = "px";    // text of Text2
inline constexpr std::string_view kMobileSizeKey = "mob";    // Check2, "1" or "0"
inline constexpr std::string_view kLeftKey = "lef";          // window left edge, twips
inline constexpr std::string_view kTopKey = "top";           // window top edge, twips

// Section "met1": the open-at-end box.
inline constexpr std::string_view kOptionsSection = "met1";
inline constexpr std::string_view kOpenAtEndKey = "ope";  // Check5, "1" or "0"

// Section "met": the three instrument counters of the tune, decimal texts.
inline constexpr std::string_view kCounterSection = "met";
inline constexpr std::string_view kSoloCounterKey = "sol";   // cycle 0..9
inline constexpr std::string_view kChordCounterKey = "fon";  // cycle 0..10
inline constexpr std::string_view kBassCounterKey = "bas";   // cycle 0..6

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
