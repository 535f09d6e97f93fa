#pragma once

#include <string_view>

// The program's limits and defaults, and the names under which it keeps its
// settings: one home for every front end (the window, zorella-gen) and for
// the core that checks them.

namespace zorella {

// A picture: 1 to 100 frames, a square of 10 to 1000 pixels on a side, or
// the fixed mobile size.
inline constexpr int kMinPictureCount = 1;
inline constexpr int kMaxPictureCount = 100;
inline constexpr int kMinPictureSize = 10;
inline constexpr int kMaxPictureSize = 1000;
inline constexpr int kMobileSize = 128;
// zorella-gen's --size WxH: a picture that need not be square, 10 to 8192
// pixels on each side.
inline constexpr int kMinPictureSide = 10;
inline constexpr int kMaxPictureSide = 8192;

// The brightness slider (SliderAnv1) and the contrast slider (SliderAnv2):
// ranges and start-up positions.
inline constexpr int kMinBrightness = -100;
inline constexpr int kMaxBrightness = 100;
inline constexpr int kDefaultBrightness = 0;
inline constexpr int kMinContrast = 9;
inline constexpr int kMaxContrast = 200;
inline constexpr int kDefaultContrast = 100;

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

}  // namespace zorella
