#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "generation/pattern_parameters.h"
#include "generation/picture_geometry.h"
#include "shared/limits.h"

namespace zorella {

inline constexpr int kMaxJobs = 256;
inline constexpr int kMaxKeep = 1000000;

// The file format of a picture: GIF (any picture) or PNG (a still one).
enum class PictureFormat { kGif, kPng };

// What the command line of zorella-gen asks for. Values are checked as far
// as the option alone allows; the count and size texts are checked later,
// together, with the run's own checks (CheckRunInput).
struct GenOptions {
  std::string count_text = "1";   // read by the number reader
  std::string size_text = "200";  // read by the number reader
  // --size WxH: the sides of a picture that need not be square, each
  // kMinPictureSide..kMaxPictureSide, checked with the option. Absent when
  // --size gives one number (size_text).
  std::optional<PictureGeometry> geometry;
  bool screen_size = false;  // --size screen: the largest monitor's sides, read at the run
  bool mobile = false;       // size 128, whatever --size says
  bool carpet = false;
  bool compact = false;  // compact image data (CompactLzwEncoder)
  PictureFormat format = PictureFormat::kGif;
  int keep = 0;  // --keep N (1..kMaxKeep): folder mode keeps the newest N pictures; 0 keeps all
  int brightness = kDefaultBrightness;       // -100..100
  int contrast = kDefaultContrast;           // 9..200
  std::optional<PatternParameters> pattern;  // drawn at random when absent
  std::string output = ".";                  // a folder (lowest free name) or a file path
  bool quiet = false;                        // no progress bar
  bool print0 = false;                       // the result as NUL-terminated fields
  bool json = false;                         // the result as one JSON object
  int jobs = 0;                              // 1..kMaxJobs; 0 means one per core
  std::optional<std::string> midi;           // write the tune to this file instead of a picture
  std::array<int, 3> instruments{0, 0, 0};   // counter values 0..255 (solo, chords, bass)
  bool instruments_given = false;
  bool picture_option_given = false;  // any option that only a picture uses
  bool help = false;
  bool version = false;
};

// A command line that cannot be run: a one-line English description.
struct UsageError {
  std::string message;
};

// Reads the arguments after the program name. Every option takes its value
// as the next argument or after '=' ("--count 5", "--count=5"). Returns the
// first problem found: an unknown option, a missing or malformed value, a
// value out of its range, a --size whose number is directly followed by
// "x" (asking for sides) that is not two whole numbers from 10 to 8192
// joined by "x" (even with --mobile), a pattern code that ParsePatternCode
// refuses, --compact with --format png,
// --print0 together with --json, or --json with an output path that is not
// UTF-8 (JSON has no way to write such a name; --print0 has).
std::variant<GenOptions, UsageError> ParseGenOptions(std::span<const std::string_view> arguments);

// The texts printed by --help and --version, each ending with a line feed.
std::string GenHelpText();
std::string GenVersionText();

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsUtf8(std::string_view text);

}  // namespace zorella
