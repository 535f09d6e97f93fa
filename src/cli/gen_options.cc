#include "cli/gen_options.h"

#include <charconv>

#include "generation/palette.h"
#include "shared/project_info.h"

namespace zorella {
namespace {

#ifdef ZORELLA_PROJECT_VERSION
static_assert(std::string_view(ZORELLA_PROJECT_VERSION) == kProgramVersion,
              "the version in project_info.h and the CMake project version differ");
#endif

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
    if (name == "quiet") flag = &options.quiet;
    if (name == "help") flag = &options.help;
    if (name == "version") flag = &options.version;
    if (flag == &options.mobile || flag == &options.carpet) options.picture_option_given = true;
    if (flag != nullptr) {
      if (attached) return Error("--" + std::string(name) + " takes no value");
      *flag = true;
      continue;
    }

    static constexpr std::string_view kWithValue[] = {"count",    "size",    "brightness",
                                                      "contrast", "pattern", "output",
                                                      "jobs",     "midi",    "instruments"};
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
    } else if (name == "size") {
      options.size_text = value;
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
  return options;
}

std::string HelpText() {
  return "Usage: zorella-gen [OPTION]...\n"
         "Makes one GIF background picture (a still picture or an animation) and prints\n"
         "its path and its pattern code, one per line, on standard output.\n"
         "\n"
         "  --count N        number of pictures (frames), 1 to 100 (default 1)\n"
         "  --size S         side of the square picture in pixels, 10 to 1000 (default 200)\n"
         "  --mobile         the mobile-phone size 128 x 128 (instead of --size)\n"
         "  --carpet         Persian-carpet pattern\n"
         "  --brightness L   -100 to 100 (default 0)\n"
         "  --contrast K     9 to 200 (default 100)\n"
         "  --pattern CODE   repeat a pattern: the code R,G,B,A,W,X,Y printed by an\n"
         "                   earlier run (default: a new random pattern)\n"
         "  --output PATH    a folder, where the lowest free name Phone_n.GIF is taken,\n"
         "                   or a file path (default: the current folder); an existing\n"
         "                   entry is never overwritten\n"
         "  --jobs N         encode on N threads (default: one per core); the bytes are\n"
         "                   the same for every N\n"
         "  --quiet          no progress bar on standard error\n"
         "  --midi FILE      write the About screen's tune as a standard MIDI file\n"
         "                   instead of a picture\n"
         "  --instruments SOL,FON,BAS\n"
         "                   with --midi: the instrument counters, each 0 to 255\n"
         "                   (default 0,0,0)\n"
         "  --help           show this text\n"
         "  --version        show the version\n"
         "\n"
         "Exit status: 0 done, 1 the file was not written (an existing file, a write\n"
         "failure, an interruption), 2 wrong input (nothing was written).\n";
}

std::string VersionText() {
  return "zorella-gen (" + std::string(kProgramName) + ") " + std::string(kProgramVersion) + "\n";
}

}  // namespace zorella
