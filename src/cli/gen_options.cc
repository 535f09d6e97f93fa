#include "cli/gen_options.h"

#include <cctype>
#include <charconv>
#include <cstdint>

#include "shared/project_info.h"
#include "shared/version.h"

namespace zorella {
namespace {

// A whole decimal number with an optional sign and nothing else.
std::optional<int> ReadInteger(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

UsageError Error(std::string text) { return UsageError{std::move(text)}; }

// One side of --size WxH: decimal digits only.
std::optional<int> ReadSide(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// True when --size's text asks for WxH: leaving out blanks, a number of
// digits (with a sign or a point, say) directly followed by "x" or "X".
// Any other text is one number, which keeps the window's reading: "300",
// "2.9", "&H1F", "300 pixels".
bool AsksForSides(std::string_view value) {
  std::string text;
  for (const char c : value) {
    if (c != ' ' && c != '\t' && c != '\n') text += c;
  }
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  bool digits = false;
  for (;
       at < text.size() && (std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == '.');
       ++at) {
    digits = digits || text[at] != '.';
  }
  return digits && at < text.size() && (text[at] == 'x' || text[at] == 'X');
}

// --size: WxH exactly (two whole numbers, digits only, joined by a small
// "x", each side in range) when the text asks for sides; otherwise one
// number for the window's reader, checked later with the count. Returns the
// geometry, nullopt for one number, or the refusal.
std::variant<std::optional<PictureGeometry>, UsageError> ReadSize(std::string_view value) {
  if (!AsksForSides(value)) return std::optional<PictureGeometry>();
  const std::size_t x = value.find('x');
  const std::string_view first = value.substr(0, x);
  const std::string_view second = x == std::string_view::npos ? "" : value.substr(x + 1);
  const std::optional<int> width = ReadSide(first);
  const std::optional<int> height = ReadSide(second);
  if (!width || !height || *width < kMinPictureSide || *width > kMaxPictureSide ||
      *height < kMinPictureSide || *height > kMaxPictureSide) {
    return Error("--size takes a side S (" + std::to_string(kMinPictureSize) + " to " +
                 std::to_string(kMaxPictureSize) + ") or WIDTHxHEIGHT, two whole numbers from " +
                 std::to_string(kMinPictureSide) + " to " + std::to_string(kMaxPictureSide) +
                 " joined by \"x\" (such as 1920x1080), not \"" + std::string(value) + "\"");
  }
  return std::optional<PictureGeometry>(PictureGeometry{*width, *height});
}

UsageError OutOfRange(std::string_view option, std::string_view value, int low, int high) {
  return Error("--" + std::string(option) + " takes a whole number from " + std::to_string(low) +
               " to " + std::to_string(high) + ", not \"" + std::string(value) + "\"");
}

}  // namespace

std::variant<GenOptions, UsageError> ParseGenOptions(std::span<const std::string_view> arguments) {
  GenOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (!argument.starts_with("--") || argument.size() == 2) {
      return Error("unexpected argument \"" + std::string(argument) + "\" (see --help)");
    }
    std::string_view name = argument.substr(2);
    std::optional<std::string_view> attached;
    if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
      attached = name.substr(equals + 1);
      name = name.substr(0, equals);
    }

    // Options without a value.
    bool* flag = nullptr;
    if (name == "mobile") flag = &options.mobile;
    if (name == "carpet") flag = &options.carpet;
    if (name == "compact") flag = &options.compact;
    if (name == "quiet") flag = &options.quiet;
    if (name == "print0") flag = &options.print0;
    if (name == "json") flag = &options.json;
    if (name == "help") flag = &options.help;
    if (name == "version") flag = &options.version;
    if (flag == &options.mobile || flag == &options.carpet || flag == &options.compact) {
      options.picture_option_given = true;
    }
    if (flag != nullptr) {
      if (attached) return Error("--" + std::string(name) + " takes no value");
      *flag = true;
      continue;
    }

    static constexpr std::string_view kWithValue[] = {
        "count", "size", "brightness", "contrast",    "pattern", "output",
        "jobs",  "midi", "format",     "instruments", "keep"};
    bool known = false;
    for (std::string_view option : kWithValue) known = known || name == option;
    if (!known) return Error("unknown option \"" + std::string(argument) + "\" (see --help)");

    std::string_view value;
    if (attached) {
      value = *attached;
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      return Error("--" + std::string(name) + " needs a value");
    }

    if (name != "midi" && name != "instruments" && name != "jobs") {
      options.picture_option_given = true;
    }
    if (name == "count") {
      options.count_text = value;
    } else if (name == "size" && value == "screen") {
      options.screen_size = true;
      options.geometry.reset();
    } else if (name == "size") {
      options.screen_size = false;
      auto size = ReadSize(value);
      if (UsageError* error = std::get_if<UsageError>(&size)) return std::move(*error);
      options.size_text = value;
      options.geometry = std::get<std::optional<PictureGeometry>>(size);
    } else if (name == "brightness") {
      const std::optional<int> number = ReadInteger(value);
      if (!number || *number < kMinBrightness || *number > kMaxBrightness) {
        return OutOfRange(name, value, kMinBrightness, kMaxBrightness);
      }
      options.brightness = *number;
    } else if (name == "contrast") {
      const std::optional<int> number = ReadInteger(value);
      if (!number || *number < kMinContrast || *number > kMaxContrast) {
        return OutOfRange(name, value, kMinContrast, kMaxContrast);
      }
      options.contrast = *number;
    } else if (name == "jobs") {
      const std::optional<int> number = ReadInteger(value);
      if (!number || *number < 1 || *number > kMaxJobs) return OutOfRange(name, value, 1, kMaxJobs);
      options.jobs = *number;
    } else if (name == "format") {
      if (value != "gif" && value != "png") {
        return Error("--format takes gif or png, not \"" + std::string(value) + "\"");
      }
      options.format = value == "png" ? PictureFormat::kPng : PictureFormat::kGif;
    } else if (name == "keep") {
      const std::optional<int> number = ReadInteger(value);
      if (!number || *number < 1 || *number > kMaxKeep) return OutOfRange(name, value, 1, kMaxKeep);
      options.keep = *number;
    } else if (name == "pattern") {
      options.pattern = ParsePatternCode(value);
      if (!options.pattern) {
        return Error(
            "--pattern takes seven numbers R,G,B,A,W,X,Y (R, G, B 0..3, A 0..58, "
            "W 0..2, X, Y 0..2), not \"" +
            std::string(value) + "\"");
      }
    } else if (name == "output") {
      if (value.empty()) return Error("--output needs a folder or a file path");
      options.output = value;
    } else if (name == "midi") {
      if (value.empty()) return Error("--midi needs a file path");
      options.midi = std::string(value);
    } else if (name == "instruments") {
      std::array<int, 3> counters{};
      std::string_view rest = value;
      for (int k = 0; k < 3; ++k) {
        const std::size_t comma = rest.find(',');
        const std::string_view part = rest.substr(0, comma);
        std::optional<int> number;
        if (!part.empty() && part.front() != '+' && part.front() != '-') number = ReadInteger(part);
        if (!number || *number > 255 || (k < 2) != (comma != std::string_view::npos)) {
          return Error(
              "--instruments takes three counter values SOL,FON,BAS, each 0 to 255, "
              "not \"" +
              std::string(value) + "\"");
        }
        counters[k] = *number;
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      }
      options.instruments = counters;
      options.instruments_given = true;
    }
  }
  if (options.instruments_given && !options.midi) {
    return Error("--instruments goes with --midi FILE");
  }
  if (options.midi && options.picture_option_given) {
    return Error("--midi FILE writes the tune only; leave out the picture's options");
  }
  if (options.compact && options.format == PictureFormat::kPng) {
    return Error("--compact makes GIF image data; leave it out with --format png");
  }
  if (options.print0 && options.json) return Error("--print0 and --json exclude each other");
  if (options.json && !IsUtf8(options.midi ? *options.midi : options.output)) {
    return Error("--json needs an output path in UTF-8 (--print0 takes any path)");
  }
  return options;
}

std::string GenHelpText() {
  return "Usage: zorella-gen [OPTION]...\n"
         "Makes one background picture (a GIF still picture or animation, or a PNG still\n"
         "picture) and prints its path and its pattern code, one per line, on standard\n"
         "output.\n"
         "\n"
         "  --count N        number of pictures (frames), 1 to 100 (default 1)\n"
         "  --size S, --size WxH, --size screen\n"
         "                   side of the square picture in pixels, 10 to 1000 (default\n"
         "                   200); or a picture W pixels wide and H high, each side 10\n"
         "                   to 8192 (such as 1920x1080); SxS makes the file of S; or\n"
         "                   the size of the largest monitor of the session's display\n"
         "                   (Wayland or X11) in device pixels, turned as it is (a\n"
         "                   portrait monitor gives a tall picture)\n"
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
         "  --jobs N         encode on N threads (default: as many as make the picture\n"
         "                   soonest, at most one per core); the bytes are the same\n"
         "                   for every N\n"
         "  --quiet          no progress bar on standard error\n"
         "  --print0         print the path and the code each followed by a NUL byte\n"
         "                   instead of a line feed (for any path, line feeds included)\n"
         "  --json           print one line holding a JSON object instead: \"path\",\n"
         "                   \"pattern\", \"count\", \"size\" (a square's side),\n"
         "                   \"width\", \"height\" and \"bytes\" (the file's length); the\n"
         "                   path must be UTF-8\n"
         "  --midi FILE      write the About screen's tune as a standard MIDI file\n"
         "                   instead of a picture (prints the path only; with --json\n"
         "                   \"path\" and \"bytes\")\n"
         "  --instruments SOL,FON,BAS\n"
         "                   with --midi: the instrument counters, each 0 to 255\n"
         "                   (default 0,0,0)\n"
         "  --help           show this text\n"
         "  --version        show the version\n"
         "\n"
         "Exit status:\n"
         "  0  done: the file is complete under its name and its path is printed\n"
         "  1  nothing was written: an existing entry at the target, a write failure\n"
         "     (a full disk, the file-size limit), an interruption; or --help or\n"
         "     --version could not print its text\n"
         "  2  wrong input: an unknown option, a value out of range, an output folder\n"
         "     that does not exist or cannot be used, --size screen with no display to\n"
         "     measure; nothing was touched\n"
         "  3  the file is complete under its name, but standard output could not take\n"
         "     its path (closed, full, a closed pipe); the message names the file\n";
}

std::string GenVersionText() {
  return "zorella-gen (" + std::string(kProgramName) + ") " + std::string(kProgramVersion) + "\n";
}

bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int more = 0;
    std::uint32_t code = 0;
    std::uint32_t lowest = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      more = 1, code = lead & 0x1F, lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      more = 2, code = lead & 0x0F, lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      more = 3, code = lead & 0x07, lowest = 0x10000;
    } else {
      return false;
    }
    if (text.size() - i - 1 < static_cast<std::size_t>(more)) return false;
    for (int k = 1; k <= more; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += static_cast<std::size_t>(more) + 1;
  }
  return true;
}

}  // namespace zorella
