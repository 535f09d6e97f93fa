#include "cli/gen_options.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "desktop/literals.h"
#include "shared/project_info.h"
#include "shared/version.h"

namespace zorella {
namespace {

UsageError Error(std::string text) { return UsageError{std::move(text)}; }

std::string Range(int low, int high) {
  return "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
}

// --size: one side S or two sides WxH, each as ReadWholeNumber reads it
// (unsigned) and in its range.
std::optional<PictureGeometry> ReadSize(std::string_view value) {
  const std::size_t x = value.find('x');
  if (x == std::string_view::npos) {
    const std::optional<int> side = ReadWholeNumber(value, false);
    if (!side || *side < kMinPictureSize || *side > kMaxPictureSize) return std::nullopt;
    return PictureGeometry::Square(*side);
  }
  const std::optional<int> width = ReadWholeNumber(value.substr(0, x), false);
  const std::optional<int> height = ReadWholeNumber(value.substr(x + 1), false);
  if (!width || !height || *width < kMinPictureSide || *width > kMaxPictureSide ||
      *height < kMinPictureSide || *height > kMaxPictureSide) {
    return std::nullopt;
  }
  return PictureGeometry{*width, *height};
}

// --instruments: three counters, 0 to 255 each, joined by commas.
std::optional<std::array<int, 3>> ReadCounters(std::string_view value) {
  std::array<int, 3> counters{};
  std::string_view rest = value;
  for (int k = 0; k < 3; ++k) {
    const std::size_t comma = rest.find(',');
    if ((k < 2) != (comma != std::string_view::npos)) return std::nullopt;
    const std::optional<int> number = ReadWholeNumber(rest.substr(0, comma), false);
    if (!number || *number > 255) return std::nullopt;
    counters[k] = *number;
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return counters;
}

// The options that take no value, and those that only a picture uses.
struct Flag {
  std::string_view name;
  bool GenOptions::*member;
  bool picture_only;
};
constexpr Flag kFlags[] = {
    {"mobile", &GenOptions::mobile, true},   {"carpet", &GenOptions::carpet, true},
    {"compact", &GenOptions::compact, true}, {"quiet", &GenOptions::quiet, true},
    {"print0", &GenOptions::print0, false},  {"json", &GenOptions::json, false},
    {"help", &GenOptions::help, false},      {"version", &GenOptions::version, false},
};

struct ValueOption {
  std::string_view name;
  bool picture_only;
};
constexpr ValueOption kValueOptions[] = {
    {"count", true},        {"size", true},   {"brightness", true}, {"contrast", true},
    {"pattern", true},      {"output", true}, {"jobs", true},       {"midi", false},
    {"instruments", false}, {"format", true}, {"keep", true},
};

// Reads the value of one option into `options`; the refusal otherwise.
std::optional<UsageError> ReadValue(std::string_view name, std::string_view value,
                                    GenOptions& options) {
  const std::string option = "--" + std::string(name);
  const auto whole = [&](int low, int high, bool signed_value, int& into) -> bool {
    const std::optional<int> number = ReadWholeNumber(value, signed_value);
    if (!number || *number < low || *number > high) return false;
    into = *number;
    return true;
  };
  if (name == "count") {
    if (!whole(kMinPictureCount, kMaxPictureCount, false, options.count)) {
      return Error(RefusedValue(option, Range(kMinPictureCount, kMaxPictureCount), value));
    }
  } else if (name == "size" && value == "screen") {
    options.screen_size = true;
  } else if (name == "size") {
    options.screen_size = false;
    const std::optional<PictureGeometry> geometry = ReadSize(value);
    if (!geometry) {
      return Error(
          RefusedValue(option,
                       "a side from " + std::to_string(kMinPictureSize) + " to " +
                           std::to_string(kMaxPictureSize) + " or WIDTHxHEIGHT with sides from " +
                           std::to_string(kMinPictureSide) + " to " +
                           std::to_string(kMaxPictureSide) + " (such as 1920x1080), or screen",
                       value));
    }
    options.geometry = *geometry;
  } else if (name == "brightness") {
    if (!whole(kMinBrightness, kMaxBrightness, true, options.brightness)) {
      return Error(RefusedValue(option, Range(kMinBrightness, kMaxBrightness), value));
    }
  } else if (name == "contrast") {
    if (!whole(kMinContrast, kMaxContrast, false, options.contrast)) {
      return Error(RefusedValue(option, Range(kMinContrast, kMaxContrast), value));
    }
  } else if (name == "jobs") {
    if (!whole(1, kMaxJobs, false, options.jobs)) {
      return Error(RefusedValue(option, Range(1, kMaxJobs), value));
    }
  } else if (name == "format") {
    if (value != "gif" && value != "png") return Error(RefusedValue(option, "gif or png", value));
    options.format = value == "png" ? PictureFormat::kPng : PictureFormat::kGif;
  } else if (name == "keep") {
    if (!whole(1, kMaxKeep, false, options.keep)) {
      return Error(RefusedValue(option, Range(1, kMaxKeep), value));
    }
  } else if (name == "pattern") {
    options.pattern = ParsePatternCode(value);
    if (!options.pattern) {
      return Error(RefusedValue(option,
                                "seven numbers R,G,B,A,W,X,Y (R, G, B 0 to 3, A 0 to 58, "
                                "W, X, Y 0 to 2)",
                                value));
    }
  } else if (name == "output") {
    if (value.empty()) return Error(RefusedValue(option, "a folder or a file path", value));
    options.output = value;
  } else if (name == "midi") {
    if (value.empty()) return Error(RefusedValue(option, "a file path", value));
    options.midi = std::string(value);
  } else if (name == "instruments") {
    const std::optional<std::array<int, 3>> counters = ReadCounters(value);
    if (!counters) {
      return Error(RefusedValue(option, "three counter values SOL,FON,BAS, each 0 to 255", value));
    }
    options.instruments = *counters;
  }
  return std::nullopt;
}

}  // namespace

std::string RefusedValue(std::string_view option, std::string_view wanted, std::string_view value) {
  return std::string(option) + " takes " + std::string(wanted) + ", not \"" + std::string(value) +
         "\"";
}

std::optional<int> ReadWholeNumber(std::string_view text, bool signed_value) {
  bool negative = false;
  if (signed_value && !text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  long long value = 0;
  for (const char digit : text) {
    value = std::min<long long>(value * 10 + (digit - '0'), std::numeric_limits<int>::max());
  }
  return static_cast<int>(negative ? -value : value);
}

std::variant<GenOptions, UsageError> ParseGenOptions(std::span<const std::string_view> arguments) {
  GenOptions options;
  std::optional<std::string> picture_option;  // the first option given that only a picture uses
  bool instruments_given = false;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (!options_ended && argument == "--") {
      options_ended = true;
      continue;
    }
    if (!options_ended && argument == "-h") {
      options.help = true;
      continue;
    }
    if (options_ended || !argument.starts_with("--")) {
      return Error("unexpected argument \"" + std::string(argument) +
                   "\" (zorella-gen takes options only; see --help)");
    }
    std::string_view name = argument.substr(2);
    std::optional<std::string_view> attached;
    if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
      attached = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    const std::string option = "--" + std::string(name);

    // --set-wallpaper takes its method after "=" only.
    if (name == "set-wallpaper") {
      options.set_wallpaper = true;
      if (!picture_option) picture_option = option;
      if (attached) {
        options.wallpaper_method = MethodNamed(*attached);
        if (!options.wallpaper_method) {
          std::string names;
          for (const WallpaperMethod method : AllWallpaperMethods()) {
            names += (names.empty() ? "" : ", ") + std::string(MethodName(method));
          }
          return Error(RefusedValue(option, "a method, one of " + names + ",", *attached));
        }
      }
      continue;
    }

    const Flag* flag = nullptr;
    for (const Flag& candidate : kFlags) {
      if (candidate.name == name) flag = &candidate;
    }
    if (flag != nullptr) {
      if (attached) {
        return Error(option + " takes no value, not \"" + std::string(*attached) + "\"");
      }
      options.*(flag->member) = true;
      if (flag->picture_only && !picture_option) picture_option = option;
      continue;
    }

    const ValueOption* known = nullptr;
    for (const ValueOption& candidate : kValueOptions) {
      if (candidate.name == name) known = &candidate;
    }
    if (known == nullptr) {
      return Error("unknown option \"" + std::string(argument) + "\" (see --help)");
    }
    std::string_view value;
    if (attached) {
      value = *attached;
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      return Error(option + " needs a value (see --help)");
    }
    if (std::optional<UsageError> refusal = ReadValue(name, value, options)) {
      return std::move(*refusal);
    }
    if (known->picture_only && !picture_option) picture_option = option;
    instruments_given = instruments_given || name == "instruments";
  }
  if (options.help || options.version) return options;
  if (options.mobile) {
    options.geometry = PictureGeometry::Square(kMobileSize);
    options.screen_size = false;
  }
  if (instruments_given && !options.midi) {
    return Error("--instruments goes with --midi FILE only");
  }
  if (options.midi && picture_option) {
    return Error(*picture_option +
                 " is an option of the picture; --midi FILE writes the tune and takes only "
                 "--instruments, --print0 and --json");
  }
  if (options.compact && options.format == PictureFormat::kPng) {
    return Error("--compact makes GIF image data; leave it out with --format png");
  }
  if (options.print0 && options.json) return Error("--print0 and --json exclude each other");
  if (options.json && !IsUtf8Text(options.midi ? *options.midi : options.output)) {
    return Error("--json needs a path in UTF-8, not \"" +
                 (options.midi ? *options.midi : options.output) + "\" (--print0 takes any path)");
  }
  return options;
}

std::string GenHelpText() {
  return "Usage: zorella-gen [OPTION]...\n"
         "  or:  zorella-gen --midi FILE [--instruments SOL,FON,BAS]\n"
         "Makes one background picture (a GIF still picture or animation, or a PNG still\n"
         "picture) and prints its path and its pattern code, one per line, on standard\n"
         "output.\n"
         "\n"
         "  --count N        number of pictures (frames), 1 to 100 (default 1)\n"
         "  --size S, --size WxH, --size screen\n"
         "                   side of the square picture in pixels, 10 to 1000 (default\n"
         "                   200); or a picture W pixels wide and H high, each side 10\n"
         "                   to 8192 (such as 1920x1080); --size 300x300 writes the\n"
         "                   same file as --size 300; or the size of the largest\n"
         "                   monitor of the session's display (Wayland or X11) in\n"
         "                   device pixels, turned as it is (a portrait monitor gives\n"
         "                   a tall picture)\n"
         "  --mobile         the mobile-phone size 128 x 128 (instead of --size)\n"
         "  --carpet         Persian-carpet pattern\n"
         "  --compact        a much smaller file of the same frames, pixel for pixel (the\n"
         "                   LZW table is cleared where that pays); slower to make\n"
         "  --format FORMAT  gif (default) or png: a palette PNG of the same pixels and\n"
         "                   colours, for a still picture (--count 1) only\n"
         "  --brightness L   -100 to 100 (default 0)\n"
         "  --contrast K     9 to 200 (default 100)\n"
         "  --pattern CODE   repeat a pattern: the code R,G,B,A,W,X,Y printed by an\n"
         "                   earlier run (default: a new random pattern); an animation\n"
         "                   draws with W 0 and prints its code with W 0\n"
         "  --output PATH    where to write (default: the current folder): an existing\n"
         "                   folder, where the lowest free name Phone_n.GIF (with\n"
         "                   --format png Phone_n.PNG) is taken when the picture is\n"
         "                   complete (runs in parallel get distinct names), or a file\n"
         "                   path ending in .gif (.png) (any letter case) in an\n"
         "                   existing folder; any other missing name is refused, and\n"
         "                   an existing entry is never overwritten\n"
         "  --keep N         with an output folder: once the picture is complete, remove\n"
         "                   the oldest of this program's pictures there (Phone_n.GIF\n"
         "                   and Phone_n.PNG files that hold its comment) beyond the\n"
         "                   newest N, the new one included; nothing else is touched\n"
         "  --jobs N         encode on N threads, 1 to 256 (default: as many as make\n"
         "                   the picture soonest, at most 6 and one per core); more\n"
         "                   than the cores or than the memory allows is lowered, with\n"
         "                   a note on standard error; the bytes are the same for\n"
         "                   every N\n"
         "  --quiet          no progress bar and no note on standard error\n"
         "  --print0         print the path and the code each followed by a NUL byte\n"
         "                   instead of a line feed (for any path, line feeds included)\n"
         "  --json           print one line holding a JSON object instead: \"path\",\n"
         "                   \"pattern\", \"count\", \"size\" (a square's side),\n"
         "                   \"width\", \"height\" and \"bytes\" (the file's length); the\n"
         "                   path must be UTF-8\n"
         "  --midi FILE      write the About screen's tune as a standard MIDI file\n"
         "                   instead of a picture (prints the path only; with --json\n"
         "                   \"path\" and \"bytes\"); takes no option of the picture\n"
         "  --instruments SOL,FON,BAS\n"
         "                   with --midi: the instrument counters, each 0 to 255\n"
         "                   (default 0,0,0)\n"
         "  --set-wallpaper, --set-wallpaper=METHOD\n"
         "                   make the complete picture the background of the running\n"
         "                   desktop session (found from XDG_CURRENT_DESKTOP, then\n"
         "                   SWAYSOCK, HYPRLAND_INSTANCE_SIGNATURE, WAYLAND_DISPLAY,\n"
         "                   DISPLAY); METHOD forces one of gnome, cinnamon, mate,\n"
         "                   plasma, xfce, sway, swaybg, hyprpaper, xwallpaper, feh,\n"
         "                   portal. A square picture tiles, any other fills the screen\n"
         "  -h, --help       show this text\n"
         "  --version        show the version\n"
         "  --               end of the options\n"
         "\n"
         "Numbers are whole decimal numbers, with a sign only for --brightness, and\n"
         "nothing before or after them (no blanks, points, exponents or letters).\n"
         "Every option takes its value as the next argument or after \"=\".\n"
         "\n"
         "Exit status:\n"
         "  0  done: the file is complete under its name and its path is printed\n"
         "  1  nothing was written: an existing entry at the target, a write failure\n"
         "     (a full disk, the file-size limit), not enough memory; or --help or\n"
         "     --version could not print its text\n"
         "  2  wrong input: an unknown option, a malformed value or one out of range,\n"
         "     an output folder that does not exist or cannot be used (no permission,\n"
         "     a read-only file system), a folder given to --midi, --size screen with\n"
         "     no display to measure; nothing was touched\n"
         "  3  the file is complete under its name, but standard output could not take\n"
         "     its path (closed, full, a closed pipe); the message names the file\n"
         "  4  with --set-wallpaper: the file is complete under its name and its path is\n"
         "     printed, but no method could make it the background; one line says which\n"
         "     desktop was found and what is missing\n"
         "SIGINT, SIGTERM and SIGHUP discard the file being written and end the tool\n"
         "by that signal (a shell shows 128 + its number); an ignored one stays ignored.\n";
}

std::string GenVersionText() {
  return "zorella-gen (" + std::string(kProgramName) + ") " + std::string(kProgramVersion) + "\n";
}

}  // namespace zorella
