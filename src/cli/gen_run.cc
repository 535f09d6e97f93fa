#include "cli/gen_run.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <variant>

#include "cli/gen_options.h"
#include "cli/parallel_picture.h"
#include "cli/picture_pruning.h"
#include "generation/pattern_parameters.h"
#include "generation/run_checks.h"
#include "music/instrument_rotation.h"
#include "music/midi_file.h"
#include "music/song_table.h"
#include "platform/file_sink.h"
#include "platform/next_free_name.h"
#include "platform/write_behind.h"

namespace zorella {
namespace {

constexpr std::string_view kTool = "zorella-gen: ";

void Say(GenEnvironment& env, std::string_view text) {
  env.err << kTool << text << '\n' << std::flush;
}

std::string Quoted(std::string_view path) { return "\"" + std::string(path) + "\""; }

void SayExists(GenEnvironment& env, std::string_view path) {
  Say(env, "the output " + Quoted(path) + " already exists and is left as it is");
}

// A signal's name ("SIGINT"), for the message of an interrupted run.
std::string SignalName(int signal) { return std::string("SIG") + ::sigabbrev_np(signal); }

// True when `path` ends in `ending`, in any letter case.
bool EndsWith(std::string_view path, std::string_view ending) {
  if (path.size() < ending.size()) return false;
  const std::string_view end = path.substr(path.size() - ending.size());
  return std::equal(end.begin(), end.end(), ending.begin(), ending.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

// Where a run writes. In folder mode `path` is the name that the folder
// offers when the run starts (for messages and to place the temporary
// file); the name the file gets is chosen when it is complete.
struct Destination {
  std::string path;
  std::optional<std::string> folder;
  std::string_view ending = kGifEnding;  // of the names taken in the folder
};

// The errors of making a file in a folder that say the folder cannot be
// used (rather than that this one file failed).
bool FolderRefused(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ENOENT ||
         error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP;
}

int InterruptingSignal(const GenEnvironment& env) {
  return env.interrupted != nullptr ? env.interrupted->load(std::memory_order_relaxed) : 0;
}

bool Interrupted(const GenEnvironment& env) { return InterruptingSignal(env) != 0; }

// Says why `path` cannot be used, from Examine's error.
void SayUnusable(GenEnvironment& env, const std::string& path, int error) {
  Say(env, "the output " + Quoted(path) + " cannot be used: " + std::strerror(error));
}

// The destination of a new file at `path`: its folder must be there.
std::optional<Destination> NewFile(const std::string& path, GenEnvironment& env) {
  const std::string folder = TargetFolder(path);
  const PathState state =
      path.back() == '/' ? PathState{PathState::kAbsent} : env.files.Examine(folder);
  switch (state.kind) {
    case PathState::kFolder:
      return Destination{path, std::nullopt};
    case PathState::kUnusable:
      SayUnusable(env, folder, state.error);
      return std::nullopt;
    case PathState::kEntry:
      SayUnusable(env, folder, ENOTDIR);
      return std::nullopt;
    case PathState::kAbsent:
      break;
  }
  Say(env, "the output folder " + Quoted(path.back() == '/' ? path : folder) + " does not exist");
  return std::nullopt;
}

// --output: an existing folder, where the lowest free picture name with
// `ending` is taken; an existing entry, which the writing then refuses; or a
// new file whose name ends in `ending` (any letter case). Anything else is
// refused with a message, as a name that looks like a folder most likely is
// one that is missing.
std::optional<Destination> PictureDestination(const std::string& output, std::string_view ending,
                                              GenEnvironment& env) {
  const PathState state = env.files.Examine(output);
  switch (state.kind) {
    case PathState::kFolder:
      return Destination{NextFreeName(output, env.files, 1, ending).path, output, ending};
    case PathState::kEntry:
      return Destination{output, std::nullopt};
    case PathState::kUnusable:
      SayUnusable(env, output, state.error);
      return std::nullopt;
    case PathState::kAbsent:
      break;
  }
  std::string lower(ending);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (output.back() != '/' && !EndsWith(output, ending)) {
    Say(env, "the output folder " + Quoted(output) +
                 " does not exist (make it first; a new file name must end in \"" + lower + "\")");
    return std::nullopt;
  }
  return NewFile(output, env);
}

// --midi: a file path; a folder is refused here, any other existing entry
// when the file is written.
std::optional<Destination> TuneDestination(const std::string& path, GenEnvironment& env) {
  const PathState state = env.files.Examine(path);
  switch (state.kind) {
    case PathState::kFolder:
      Say(env, "--midi takes a file path, and " + Quoted(path) +
                   " is a folder (name a file in it, such as " +
                   Quoted(JoinPath(path, "tune.mid")) + ")");
      return std::nullopt;
    case PathState::kEntry:
      return Destination{path, std::nullopt};
    case PathState::kUnusable:
      SayUnusable(env, path, state.error);
      return std::nullopt;
    case PathState::kAbsent:
      break;
  }
  return NewFile(path, env);
}

// A write failure in words; a file-size limit (ulimit -f) is named as such.
std::string Describe(const FileSinkStatus& status) {
  if (status.system_error == EFBIG) {
    return "file too large: " + std::string(std::strerror(status.system_error));
  }
  return status.Describe();
}

// Counts the bytes on their way to the file.
class CountingSink final : public ByteSink, private PlacedWrites {
 public:
  explicit CountingSink(ByteSink& inner) : inner_(inner) {}
  using ByteSink::Append;
  void Append(std::span<const std::uint8_t> bytes) override {
    inner_.Append(bytes);
    count_ += bytes.size();
  }
  PlacedWrites* placed() override {
    inner_placed_ = inner_.placed();
    return inner_placed_ != nullptr ? this : nullptr;
  }
  std::uint64_t count() const { return count_; }

 private:
  std::uint64_t Begin() override { return placed_from_ = inner_placed_->Begin(); }
  void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    inner_placed_->WriteAt(offset, bytes);
  }
  void End(std::uint64_t end) override {
    inner_placed_->End(end);
    count_ += end - placed_from_;
  }

  ByteSink& inner_;
  PlacedWrites* inner_placed_ = nullptr;
  std::uint64_t placed_from_ = 0;
  std::uint64_t count_ = 0;
};

// The result printed for a script.
struct Result {
  std::string path;
  std::optional<std::string> code;  // pictures only
  int count = 0;
  PictureGeometry geometry{};
  std::uint64_t bytes = 0;
};

std::string JsonString(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (c == '\r') {
      quoted += "\\r";
    } else if (byte < 0x20 || byte == 0x7F) {
      constexpr char kHex[] = "0123456789abcdef";
      quoted += "\\u00";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 15];
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string FormatResult(const Result& result, const GenOptions& options) {
  if (options.json) {
    std::string object = "{\"path\":" + JsonString(result.path);
    if (result.code) {
      object +=
          ",\"pattern\":" + JsonString(*result.code) + ",\"count\":" + std::to_string(result.count);
      // "size" for a square, as the window knows pictures; the sides always.
      if (result.geometry.square()) object += ",\"size\":" + std::to_string(result.geometry.width);
      object += ",\"width\":" + std::to_string(result.geometry.width) +
                ",\"height\":" + std::to_string(result.geometry.height);
    }
    return object + ",\"bytes\":" + std::to_string(result.bytes) + "}\n";
  }
  const char end = options.print0 ? '\0' : '\n';
  std::string text = result.path + end;
  if (result.code) text += *result.code + end;
  return text;
}

// Prints the result of a saved file; returns the exit status.
int PrintResult(const Result& result, const GenOptions& options, std::string_view what,
                GenEnvironment& env) {
  if (const int error = env.out.Write(FormatResult(result, options)); error != 0) {
    Say(env, std::string(what) + " is saved as " + Quoted(result.path) +
                 ", but its path could not be printed: " + std::strerror(error));
    return kExitNotPrinted;
  }
  return kExitDone;
}

// Draws the progress bar on a terminal: one line, rewritten in place when
// the percentage changes, and blanked out at the end. It takes at most half
// of the terminal's width at that moment (39 columns of 80), so that it
// never wraps, neither at its width nor when the terminal is made narrower
// down to half its width while the bar shows: a terminal that rewraps its
// lines would leave the part of the line above behind. Plain characters
// only: a carriage return, and blanks over what was drawn.
class ProgressBar {
 public:
  ProgressBar(std::ostream* terminal, const std::function<int()>& columns, std::int64_t total)
      : terminal_(terminal), columns_(columns), total_(total) {}
  ~ProgressBar() { Clear(); }

  void Show(std::int64_t done) {
    if (terminal_ == nullptr || total_ <= 0) return;
    const int percent = static_cast<int>(std::min<std::int64_t>(100, done * 100 / total_));
    if (percent == shown_) return;
    shown_ = percent;
    const int columns = Columns();
    const int room = (columns - 1) / 2;
    const std::string number = " " + std::to_string(percent) + " %";
    // "[###   ] 42 %": the bar is 32 wide where there is room, narrower where not.
    const int width = std::min(32, room - static_cast<int>(number.size()) - 2);
    std::string line;
    if (width >= 4) {
      const int filled = percent * width / 100;
      line = "[" + std::string(filled, '#') + std::string(width - filled, ' ') + "]" + number;
    } else {
      line = number.substr(1);
    }
    if (static_cast<int>(line.size()) > room)
      line.resize(static_cast<std::size_t>(std::max(0, room)));
    Draw(line, columns - 1);
  }

  void Clear() {
    if (terminal_ == nullptr || shown_ < 0) return;
    Draw("", Columns() - 1);  // over all that was drawn, where it still fits on the line
    *terminal_ << '\r' << std::flush;
    shown_ = -1;
  }

 private:
  int Columns() const {
    const int columns = columns_ ? columns_() : 0;
    return columns > 0 ? columns : 80;
  }

  // Writes `line` from the start of the terminal's line, with blanks over
  // the rest of what was drawn before (but never to the edge).
  void Draw(const std::string& line, int room) {
    const std::size_t blanks =
        std::min<std::size_t>(drawn_, static_cast<std::size_t>(std::max(0, room)));
    *terminal_ << '\r' << line;
    if (blanks > line.size()) *terminal_ << std::string(blanks - line.size(), ' ');
    *terminal_ << std::flush;
    drawn_ = line.size();
  }

  std::ostream* terminal_;
  std::function<int()> columns_;
  std::int64_t total_;
  int shown_ = -1;
  std::size_t drawn_ = 0;  // the length of the line last drawn
};

enum class WriteOutcome { kDone, kStopped };

struct Written {
  int status = kExitNotWritten;
  std::string path;  // the name the file got
  std::uint64_t bytes = 0;
  bool out_of_memory = false;  // the writing ran out of memory; nothing said yet
};

// Gives the complete stream its name: the destination's path, or in folder
// mode the lowest name free now, and the next free one each time another
// writer has just taken it. `name` is the name last tried.
FileSinkStatus CommitUnderFreeName(SafeFile& file, const Destination& destination,
                                   GenEnvironment& env, std::string& name) {
  name = destination.path;
  if (!destination.folder) return file.Commit();
  NameProposal free = NextFreeName(*destination.folder, env.files, 1, destination.ending);
  for (int attempt = 1;; ++attempt) {
    name = free.path;
    const FileSinkStatus status = file.CommitTo(free.path);
    if (status.error != FileSinkError::kExists) return status;
    if (attempt == kMaxNameAttempts || free.number == std::numeric_limits<int>::max()) {
      file.Discard();
      return status;
    }
    free = NextFreeName(*destination.folder, env.files, free.number + 1, destination.ending);
  }
}

// How WriteFile hands the bytes to the file.
enum class Writing {
  kDirect,  // on the thread that makes them
  kBehind   // by a thread of the file's own (WriteBehindFile)
};

// Writes a stream through a safe file and reports every failure.
Written WriteFile(const Destination& destination, GenEnvironment& env,
                  const std::function<WriteOutcome(ByteSink&, const SafeFile&)>& write,
                  Writing writing = Writing::kDirect) {
  const std::string& target = destination.path;
  Written written;
  if (!destination.folder) {
    switch (env.files.Lookup(target)) {
      case EntryLookup::kPresent:
        SayExists(env, target);
        return written;
      case EntryLookup::kFailed:
        Say(env, "cannot look at " + Quoted(target));
        return written;
      case EntryLookup::kAbsent:
        break;
    }
  }
  std::unique_ptr<SafeFile> file = env.files.NewSafeFile(target);
  if (writing == Writing::kBehind) file = std::make_unique<WriteBehindFile>(std::move(file));
  SafeFile& sink = *file;
  if (const FileSinkStatus status = sink.status(); !status.ok()) {
    // A folder that does not let this user (or anyone: a read-only file
    // system) make a file in it is an output that cannot be used.
    if (status.error == FileSinkError::kCreate && FolderRefused(status.system_error)) {
      SayUnusable(env, TargetFolder(target), status.system_error);
      written.status = kExitBadInput;
      return written;
    }
    Say(env, "cannot write " + Quoted(target) + ": " + Describe(status));
    return written;
  }
  CountingSink counted(sink);
  WriteOutcome outcome;
  try {
    outcome = write(counted, sink);
  } catch (const std::bad_alloc&) {
    sink.Discard();
    written.out_of_memory = true;
    return written;
  } catch (const std::exception& failure) {
    sink.Discard();
    Say(env, "cannot make " + Quoted(target) + ": " + failure.what());
    return written;
  }
  if (!sink.status().ok()) {  // a write failed on the way; the writer may have stopped early
    Say(env, "cannot write " + Quoted(target) + ": " + Describe(sink.status()));
    return written;
  }
  if (outcome == WriteOutcome::kStopped) {
    sink.Discard();
    Say(env, "interrupted by " + SignalName(InterruptingSignal(env)) + "; " + Quoted(target) +
                 " was not saved");
    return written;
  }
  std::string name;
  const FileSinkStatus status = CommitUnderFreeName(sink, destination, env, name);
  if (status.error == FileSinkError::kExists) {
    SayExists(env, name);
    return written;
  }
  if (!status.ok()) {
    Say(env, "cannot write " + Quoted(name) + ": " + Describe(status));
    return written;
  }
  return {kExitDone, name, counted.count()};
}

// --set-wallpaper: true when the picture is the background now; otherwise
// one line says why not.
bool SetBackground(const std::string& path, const GenOptions& options, GenEnvironment& env) {
  SpawnProcessRunner spawn;
  const WallpaperOutcome outcome =
      SetWallpaper(path, options.wallpaper_method,
                   env.environment ? env.environment : ProcessEnvironmentLookup(),
                   env.processes != nullptr ? *env.processes : spawn);
  if (!outcome.set) Say(env, "the picture is not the background: " + outcome.problem);
  return outcome.set;
}

// The number of workers for the picture: --jobs or the default, at most
// one per frame (more would have nothing to do), one per core, and as many
// as the memory room holds (none beyond the calling thread when it holds
// fewer than two). A --jobs that is lowered below what the frames allow is
// said once, unless --quiet.
int ChooseJobs(const GenOptions& options, const RunSettings& settings, PictureForm form,
               GenEnvironment& env) {
  const int cores = std::max(1, env.cores);
  const int asked =
      std::min(options.jobs > 0 ? options.jobs : DefaultWorkers(settings, cores, form),
               settings.picture_count);
  int jobs = asked;
  std::string reason;
  if (jobs > cores) {
    jobs = cores;
    reason = cores == 1 ? "only 1 core is usable here"
                        : "only " + std::to_string(cores) + " cores are usable here";
  }
  if (jobs > 1 && env.memory_room) {
    const std::uint64_t writer = WriterBytes(settings, form);
    const std::uint64_t fit =
        *env.memory_room > writer ? (*env.memory_room - writer) / WorkerBytes(settings, form) : 0;
    if (fit < static_cast<std::uint64_t>(jobs)) {
      jobs = fit < 2 ? 1 : static_cast<int>(fit);
      reason =
          "the free memory holds " +
          (fit < 2 ? std::string("no more than one thread") : std::to_string(fit) + " workers") +
          " for this picture";
    }
  }
  if (options.jobs > 0 && jobs < asked && !options.quiet) {
    Say(env, "--jobs " + std::to_string(options.jobs) + " is lowered to " + std::to_string(jobs) +
                 ": " + reason);
  }
  return jobs;
}

// --size screen: the largest monitor's sides, which must be picture sides.
std::optional<PictureGeometry> ScreenSides(GenEnvironment& env) {
  const MonitorsOrProblem read =
      env.display ? env.display->Monitors() : DisplayProblem{"there is no display"};
  if (const DisplayProblem* problem = std::get_if<DisplayProblem>(&read)) {
    Say(env, "--size screen: " + problem->message);
    return std::nullopt;
  }
  const std::optional<Monitor> largest = LargestMonitor(std::get<std::vector<Monitor>>(read));
  if (!largest) {
    Say(env, "--size screen: the display shows no monitor");
    return std::nullopt;
  }
  const PictureGeometry sides{largest->width, largest->height};
  if (std::min(sides.width, sides.height) < kMinPictureSide ||
      std::max(sides.width, sides.height) > kMaxPictureSide) {
    Say(env, "--size screen: the monitor \"" + largest->name + "\" is " +
                 std::to_string(sides.width) + "x" + std::to_string(sides.height) +
                 " pixels; a picture's sides are " + std::to_string(kMinPictureSide) + " to " +
                 std::to_string(kMaxPictureSide));
    return std::nullopt;
  }
  return sides;
}

int MakePicture(const GenOptions& options, GenEnvironment& env) {
  // The options are checked: the settings are those of the window's run
  // for the same count and size.
  RunSettings settings = MakeRunSettings(options.count, options.geometry);
  const bool png = options.format == PictureFormat::kPng;
  if (png && settings.picture_count > 1) {
    Say(env, "--format png makes a still picture (--count 1); an animation is written as GIF");
    return kExitBadInput;
  }
  if (options.screen_size) {
    const std::optional<PictureGeometry> sides = ScreenSides(env);
    if (!sides) return kExitBadInput;
    settings = MakeRunSettings(settings.picture_count, *sides);
  }
  const std::optional<Destination> destination =
      PictureDestination(options.output, png ? kPngEnding : kGifEnding, env);
  if (!destination) return kExitBadInput;
  if (options.keep > 0 && !destination->folder) {
    Say(env, "--keep N goes with an output folder, not the file " + Quoted(options.output));
    return kExitBadInput;
  }

  PatternParameters parameters;
  if (options.pattern) {
    parameters = *options.pattern;
  } else {
    NewPatternParameters(parameters, SymmetryChoicesFor(options.carpet), env.random);
  }
  const PictureOptions picture{.carpet = options.carpet,
                               .brightness = options.brightness,
                               .contrast = options.contrast,
                               .form = png               ? PictureForm::kPng
                                       : options.compact ? PictureForm::kCompact
                                                         : PictureForm::kDefault};
  int jobs = ChooseJobs(options, settings, picture.form, env);

  Written written;
  bool write_behind = env.cores > 1;
  for (;;) {
    // One thread making the picture leaves the other cores free: one of
    // them copies the bytes into the file meanwhile. With workers, the
    // calling thread does nothing but that already.
    const Writing writing = jobs == 1 && write_behind ? Writing::kBehind : Writing::kDirect;
    written = WriteFile(
        *destination, env,
        [&](ByteSink& bytes, const SafeFile& sink) {
          ProgressBar bar(env.err_is_terminal && !options.quiet ? &env.err : nullptr,
                          env.terminal_columns,
                          std::int64_t{settings.picture_count} * settings.geometry.height);
          const auto progress = [&](std::int64_t rows) {
            // No use making the rest of a picture that cannot be stored.
            if (Interrupted(env) || !sink.status().ok()) return false;
            bar.Show(rows);
            return true;
          };
          const bool complete =
              WritePictureOnThreads(settings, parameters, picture, bytes, jobs, progress);
          return complete ? WriteOutcome::kDone : WriteOutcome::kStopped;
        },
        writing);
    if (!written.out_of_memory) break;
    // Every worker ran short: the calling thread alone needs the least.
    if (jobs > 1) {
      if (!options.quiet) {
        Say(env, "not enough memory for " + std::to_string(jobs) +
                     " workers; the picture is made again on one thread");
      }
      jobs = 1;
      continue;
    }
    // The writing thread's stack and chunks are the last thing given up.
    if (writing == Writing::kBehind) {
      write_behind = false;
      continue;
    }
    Say(env, "not enough memory for a picture of " + std::to_string(settings.geometry.width) +
                 " x " + std::to_string(settings.geometry.height) + " pixels; " +
                 Quoted(destination->path) + " was not saved");
    return kExitNotWritten;
  }
  if (written.status != kExitDone) return written.status;
  if (options.keep > 0) {
    for (const PruneFailure& failure :
         PruneOldPictures(*destination->folder, written.path, options.keep)) {
      Say(env, "could not remove the old picture " + Quoted(failure.path) + ": " +
                   std::strerror(failure.error));
    }
  }
  const bool background = !options.set_wallpaper || SetBackground(written.path, options, env);
  // The parameters as the run leaves them, as the window keeps them for its
  // repeat: an animation has drawn with wave index 0 and stored 0.
  const int printed = PrintResult({.path = written.path,
                                   .code = FormatPatternCode(parameters),
                                   .count = settings.picture_count,
                                   .geometry = settings.geometry,
                                   .bytes = written.bytes},
                                  options, "the picture", env);
  return printed == kExitDone && !background ? kExitNotBackground : printed;
}

// The About screen's tune with the instruments that the three counter
// values choose; the settings store is not touched.
int MakeTune(const GenOptions& options, GenEnvironment& env) {
  const std::optional<Destination> destination = TuneDestination(*options.midi, env);
  if (!destination) return kExitBadInput;
  const auto& [solo, chords, bass] = options.instruments;
  SongTable table;
  FillSong(table,
           ChooseInstruments(static_cast<std::uint8_t>(solo), static_cast<std::uint8_t>(chords),
                             static_cast<std::uint8_t>(bass)));
  const Written written = WriteFile(*destination, env, [&](ByteSink& bytes, const SafeFile&) {
    bytes.Append(ExportMidiFile(table));
    return WriteOutcome::kDone;
  });
  if (written.status != kExitDone) return written.status;
  return PrintResult({.path = written.path, .code = std::nullopt, .bytes = written.bytes}, options,
                     "the tune", env);
}

// --help and --version: a text that cannot be printed is a failure too.
int PrintText(const std::string& text, std::string_view what, GenEnvironment& env) {
  if (const int error = env.out.Write(text); error != 0) {
    Say(env, "cannot print " + std::string(what) + ": " + std::strerror(error));
    return kExitNotWritten;
  }
  return kExitDone;
}

}  // namespace

int DescriptorOutput::Write(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd_, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int RunGen(std::span<const std::string_view> arguments, GenEnvironment& env) {
  const auto parsed = ParseGenOptions(arguments);
  if (const UsageError* error = std::get_if<UsageError>(&parsed)) {
    Say(env, error->message);
    return kExitBadInput;
  }
  const GenOptions& options = std::get<GenOptions>(parsed);
  if (options.help) return PrintText(GenHelpText(), "the help text", env);
  if (options.version) return PrintText(GenVersionText(), "the version", env);
  return options.midi ? MakeTune(options, env) : MakePicture(options, env);
}

}  // namespace zorella
