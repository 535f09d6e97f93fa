#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "desktop/wallpaper.h"
#include "generation/pattern_parameters.h"
#include "generation/picture_geometry.h"
#include "shared/limits.h"

namespace zorella {

inline constexpr int kMaxJobs = 256;
inline constexpr int kDefaultPictureSize = 200;
inline constexpr int kMaxKeep = 1000000;

// The file format of a picture: GIF (any picture) or PNG (a still one).
enum class PictureFormat { kGif, kPng };

// What the command line of zorella-gen asks for, every value checked.
struct GenOptions {
  int count = 1;  // kMinPictureCount..kMaxPictureCount
  // --size S (a square, kMinPictureSize..kMaxPictureSize) or --size WxH
  // (each side kMinPictureSide..kMaxPictureSide); --mobile makes it
  // kMobileSize square, whatever --size says.
  PictureGeometry geometry = PictureGeometry::Square(kDefaultPictureSize);
  bool screen_size = false;  // --size screen: the largest monitor's sides, read at the run
  bool mobile = false;
  bool carpet = false;
  bool compact = false;  // compact image data (PictureForm::kCompact)
  PictureFormat format = PictureFormat::kGif;
  int keep = 0;  // --keep N (1..kMaxKeep): folder mode keeps the newest N pictures; 0 keeps all
  int brightness = kDefaultBrightness;       // kMinBrightness..kMaxBrightness
  int contrast = kDefaultContrast;           // kMinContrast..kMaxContrast
  std::optional<PatternParameters> pattern;  // drawn at random when absent
  std::string output = ".";                  // a folder (lowest free name) or a file path
  bool quiet = false;                        // no progress bar, no notes on standard error
  bool print0 = false;                       // the result as NUL-terminated fields
  bool json = false;                         // the result as one JSON object
  int jobs = 0;                              // 1..kMaxJobs; 0 means the default
  std::optional<std::string> midi;           // write the tune to this file instead of a picture
  std::array<int, 3> instruments{0, 0, 0};   // counter values 0..255 (solo, chords, bass)
  // --set-wallpaper[=METHOD]: make the complete picture the background,
  // with that method only when one is named.
  bool set_wallpaper = false;
  std::optional<WallpaperMethod> wallpaper_method;
  bool help = false;
  bool version = false;
};

// A command line that cannot be run: one English line that names the
// option and the text given (or the argument) that it is about.
struct UsageError {
  std::string message;
};

// The message for a value that an option refuses: `--option` takes
// `wanted`, not "value". The form of every such refusal.
std::string RefusedValue(std::string_view option, std::string_view wanted, std::string_view value);

// Reads a whole number strictly: decimal digits only, with a leading '-' or
// '+' only when `signed_value`; nothing before or after (no blanks, no
// point, no exponent, no base prefix). Numbers too large for an int are
// read as the int's limit on their side, so that a range check refuses them.
std::optional<int> ReadWholeNumber(std::string_view text, bool signed_value);

// Reads the arguments after the program name. Every option takes its value
// as the next argument or after '=' ("--count 5", "--count=5"); "-h" is
// "--help", and "--" ends the options (the tool takes no other arguments,
// so anything after it is refused). Returns the first problem in the order
// of the arguments: an unknown option, a missing or malformed value, a value
// out of its range, a pattern code that ParsePatternCode refuses; then
// --instruments without --midi, --midi with an option of the picture,
// --compact with --format png,
// --print0 together with --json, or --json with an output path that is not
// UTF-8 (JSON has no way to write such a name; --print0 has).
std::variant<GenOptions, UsageError> ParseGenOptions(std::span<const std::string_view> arguments);

// The texts printed by --help and --version, each ending with a line feed.
std::string GenHelpText();
std::string GenVersionText();

}  // namespace zorella
