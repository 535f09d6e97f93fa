#pragma once

#include <QRect>
#include <functional>
#include <string>
#include <string_view>

#include "platform/settings_store.h"
#include "shell/services/screens.h"

namespace zorella {

// The stored window values: section "tem1" keys "put", "col", "px", "mob",
// "lef", "top" and section "met1" key "ope", all under kSettingsApplication.
struct WindowSettings {
  std::string output_folder;         // "put": full path of the output folder
  std::string picture_count = "1";   // "col": text of Text1, raw
  std::string picture_size = "200";  // "px": text of Text2, raw
  bool mobile_size = true;           // "mob": Check2 checked
  int left_twips = 3500;             // "lef": window left edge, twips
  int top_twips = 3000;              // "top": window top edge, twips
  bool open_at_end = true;           // "ope": Check5 checked
};

inline constexpr int kDefaultLeftTwips = 3500;
inline constexpr int kDefaultTopTwips = 3000;
// The main window's client area, 536 x 287 pixels at 96 dpi.
inline constexpr int kClientWidthTwips = 8040;
inline constexpr int kClientHeightTwips = 4305;

// Twips (1/1440 inch) <-> device-independent pixels at `dpi`, rounded to the
// nearest whole number: 15 twips to the pixel at 96 dpi.
int TwipsToPixels(int twips, double dpi);
int PixelsToTwips(int pixels, double dpi);

// Reads the seven keys in this order: "put", "col", "px", "mob", "lef", "top",
// "ope". Absent keys take their defaults; nothing is written. Never fails:
// - "put": `default_folder` when absent, empty or not a full path; a folder
//   that no longer exists (or is no folder) gives its nearest existing parent.
// - "col": raw text, also when empty or not a number.
// - "px": raw text when it starts with a number as the run reads numbers
//   (ReadsAsNumber); otherwise (empty, letters) "200".
// - "mob", "ope": "0" or "1" (blanks around allowed); anything else 1.
// - "lef", "top": a decimal number (rounded to whole twips); anything else
//   its default. When the window of kClientWidthTwips x kClientHeightTwips at
//   that position would not be usable on any screen (WindowFitsOnScreens), the
//   default 3500 x 3000 is taken, and when that does not fit either, the top
//   left corner of the primary screen.
WindowSettings ReadStartupSettings(const SettingsStore& store, const ScreenGeometry& screens,
                                   const std::string& default_folder);

// Writes the seven keys in the order of ReadStartupSettings: texts unchanged,
// the boxes as "1" or "0", the position as decimal whole twips. The window
// converts its position with PixelsToTwips(x, screens.LogicalDpi()).
void WriteShutdownSettings(SettingsStore& store, const WindowSettings& values);

// True when `text` starts with a number as the run reads it (ReadNumber),
// blanks and all ("- 5", "& H1F"); false for an empty text or letters.
bool ReadsAsNumber(std::string_view text);

// True when a window with its top left corner at `window` (pixels; its size
// included) is usable: on some screen its top edge lies at least 32 pixels
// above the screen's bottom and not above its top, and at least 32 pixels of
// its width lie on that screen, so its title bar can be grabbed.
bool WindowFitsOnScreens(const QRect& window, const ScreenGeometry& screens);

// Where the top left corner of `frame` (a window with its frame, pixels) must
// go for the whole frame to lie on one screen: its own place when it lies
// wholly on some screen; otherwise moved the least onto the screen it
// overlaps most (none: the primary screen). A frame larger than the screen
// is put at the screen's top left corner.
QPoint WholeOnOneScreen(const QRect& frame, const ScreenGeometry& screens);

// The folder itself when it exists; else its nearest existing parent. Empty
// when `path` is empty or not absolute, or nothing of it exists (a drive that
// is gone).
std::string NearestExistingFolder(const std::string& path);

// The candidates for the default output folder, in order of preference.
struct DefaultFolderCandidates {
  std::string program_folder;   // the folder that holds the program, when it may be used
  std::string pictures_folder;  // the user's pictures folder (may not exist)
  std::string home_folder;
};

// Whether `folder`, the folder that holds the program, lies in the build tree
// it was built in: the folder or one above it holds the tree's CMakeCache.txt,
// and the folder is not the bin folder (`bin_folder_name`) of an installation
// prefix, where `cmake --install` and the Debian package put the programs,
// even when that prefix lies in a build tree.
bool IsBuildTreeFolder(const std::string& folder, const std::string& bin_folder_name = "bin");

// The candidates of this process (a QCoreApplication must exist): the
// program's folder (QCoreApplication::applicationDirPath) only when it is a
// build tree's (IsBuildTreeFolder), else empty: an installed program's folder
// is the system's, never a place for pictures; QStandardPaths::PicturesLocation;
// home.
DefaultFolderCandidates SystemFolderCandidates();

// True when `folder` is an existing folder this user can create files in.
bool IsWritableFolder(const std::string& folder);

// The program's folder when it is given and `writable` says so, else the
// pictures folder when it is writable, else the home folder (returned even
// when not writable).
std::string ChooseDefaultFolder(
    const DefaultFolderCandidates& candidates,
    const std::function<bool(const std::string&)>& writable = IsWritableFolder);

// ChooseDefaultFolder(SystemFolderCandidates()): the default of "put".
std::string DefaultOutputFolder();

}  // namespace zorella
