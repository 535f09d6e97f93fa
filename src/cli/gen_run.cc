#include "cli/gen_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <string>
#include <variant>

#include "cli/gen_options.h"
#include "cli/parallel_picture.h"
#include "generation/pattern_parameters.h"
#include "generation/run_checks.h"
#include "music/instrument_rotation.h"
#include "music/midi_file.h"
#include "music/song_table.h"
#include "platform/file_sink.h"
#include "platform/next_free_name.h"

namespace zorella {
namespace {

constexpr std::string_view kTool = "zorella-gen: ";

// The messages are written for a box, with CR LF between lines; a terminal
// wants LF alone.
std::string ForTerminal(std::string_view text) {
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    line += text[i];
  }
  return line;
}

void Say(GenEnvironment& env, std::string_view text) {
  env.err << kTool << ForTerminal(text) << '\n' << std::flush;
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The path to write: the lowest free picture name in a folder, or the path
// itself. Empty (with a message said) when the folder to write into is
// missing.
std::string ResolveTarget(const std::string& output, bool folder_allowed, GenEnvironment& env) {
  if (folder_allowed && IsFolder(output)) return NextFreeName(output, env.files).path;
  const bool names_folder = output.back() == '/';
  if (names_folder ? !IsFolder(output) : !IsFolder(TargetFolder(output))) {
    Say(env, "the output folder \"" + (names_folder ? output : TargetFolder(output)) +
                 "\" does not exist");
    return {};
  }
  return output;  // a folder here (--midi) is an existing entry, refused by the caller
}

// Draws the progress bar on a terminal: a line rewritten in place when the
// percentage changes.
class ProgressBar {
 public:
  ProgressBar(std::ostream* terminal, std::int64_t total) : terminal_(terminal), total_(total) {}
  ~ProgressBar() { Clear(); }

  void Show(std::int64_t done) {
    if (terminal_ == nullptr || total_ <= 0) return;
    const int percent = static_cast<int>(std::min<std::int64_t>(100, done * 100 / total_));
    if (percent == shown_) return;
    shown_ = percent;
    constexpr int kWidth = 32;
    const int filled = percent * kWidth / 100;
    *terminal_ << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] "
               << percent << " %" << std::flush;
  }

  void Clear() {
    if (terminal_ == nullptr || shown_ < 0) return;
    *terminal_ << '\r' << std::string(48, ' ') << '\r' << std::flush;
    shown_ = -1;
  }

 private:
  std::ostream* terminal_;
  std::int64_t total_;
  int shown_ = -1;
};

enum class WriteOutcome { kDone, kStopped };

// Writes a stream through a safe file and reports every failure.
// Returns the exit status.
int WriteFile(const std::string& target, GenEnvironment& env,
              const std::function<WriteOutcome(SafeFile&)>& write) {
  switch (env.files.Lookup(target)) {
    case EntryLookup::kPresent:
      Say(env, ExistingFileMessage(target).text);
      return kExitNotWritten;
    case EntryLookup::kFailed:
      Say(env, "cannot look at \"" + target + "\"");
      return kExitNotWritten;
    case EntryLookup::kAbsent:
      break;
  }
  const std::unique_ptr<SafeFile> file = env.files.NewSafeFile(target);
  SafeFile& sink = *file;
  if (!sink.status().ok()) {
    Say(env, "cannot write \"" + target + "\": " + sink.status().Describe());
    return kExitNotWritten;
  }
  WriteOutcome outcome;
  try {
    outcome = write(sink);
  } catch (const std::exception& failure) {
    sink.Discard();
    Say(env, "cannot make \"" + target + "\": " + failure.what());
    return kExitNotWritten;
  }
  if (!sink.status().ok()) {  // a write failed on the way; the writer may have stopped early
    Say(env, "cannot write \"" + target + "\": " + sink.status().Describe());
    return kExitNotWritten;
  }
  if (outcome == WriteOutcome::kStopped) {
    sink.Discard();
    Say(env, StoppedMessage().text);
    return kExitNotWritten;
  }
  const FileSinkStatus status = sink.Commit();
  if (status.error == FileSinkError::kExists) {
    Say(env, ExistingFileMessage(target).text);
    return kExitNotWritten;
  }
  if (!status.ok()) {
    Say(env, "cannot write \"" + target + "\": " + status.Describe());
    return kExitNotWritten;
  }
  return kExitDone;
}

bool Interrupted(const GenEnvironment& env) {
  return env.interrupted != nullptr && env.interrupted->load(std::memory_order_relaxed);
}

int MakePicture(const GenOptions& options, GenEnvironment& env) {
  const auto checked = CheckRunInput(
      options.count_text, options.mobile ? std::to_string(kMobileSize) : options.size_text);
  if (const RunMessage* refusal = std::get_if<RunMessage>(&checked)) {
    Say(env, refusal->text);
    return kExitBadInput;
  }
  const RunSettings settings = std::get<RunSettings>(checked);
  const std::string target = ResolveTarget(options.output, true, env);
  if (target.empty()) return kExitBadInput;

  PatternParameters parameters;
  if (options.pattern) {
    parameters = *options.pattern;
  } else {
    NewPatternParameters(parameters, SymmetryChoicesFor(options.carpet), env.random);
  }
  // The code as drawn: an animation then draws with wave index 0, and the
  // same code makes the same animation again.
  const std::string code = FormatPatternCode(parameters);
  const PictureOptions picture{
      .carpet = options.carpet, .brightness = options.brightness, .contrast = options.contrast};
  const int jobs = options.jobs > 0 ? options.jobs : std::max(1, env.cores);

  const int status = WriteFile(target, env, [&](SafeFile& sink) {
    ProgressBar bar(env.err_is_terminal && !options.quiet ? &env.err : nullptr,
                    std::int64_t{settings.picture_count} * settings.picture_size);
    const bool complete =
        WritePictureOnThreads(settings, parameters, picture, sink, jobs, [&](std::int64_t rows) {
          // No use making the rest of a picture that cannot be stored.
          if (Interrupted(env) || !sink.status().ok()) return false;
          bar.Show(rows);
          return true;
        });
    return complete ? WriteOutcome::kDone : WriteOutcome::kStopped;
  });
  if (status == kExitDone) env.out << target << '\n' << code << '\n' << std::flush;
  return status;
}

// The About screen's tune with the instruments that the three counter
// values choose; the settings store is not touched.
int MakeTune(const GenOptions& options, GenEnvironment& env) {
  const std::string target = ResolveTarget(*options.midi, false, env);
  if (target.empty()) return kExitBadInput;
  const auto& [solo, chords, bass] = options.instruments;
  SongTable table;
  FillSong(table,
           ChooseInstruments(static_cast<std::uint8_t>(solo), static_cast<std::uint8_t>(chords),
                             static_cast<std::uint8_t>(bass)));
  const int status = WriteFile(target, env, [&](SafeFile& sink) {
    sink.Append(ExportMidiFile(table));
    return WriteOutcome::kDone;
  });
  if (status == kExitDone) env.out << target << '\n' << std::flush;
  return status;
}

}  // namespace

int RunGen(std::span<const std::string_view> arguments, GenEnvironment& env) {
  const auto parsed = ParseGenOptions(arguments);
  if (const UsageError* error = std::get_if<UsageError>(&parsed)) {
    Say(env, error->message);
    return kExitBadInput;
  }
  const GenOptions& options = std::get<GenOptions>(parsed);
  if (options.help) {
    env.out << HelpText() << std::flush;
    return kExitDone;
  }
  if (options.version) {
    env.out << VersionText() << std::flush;
    return kExitDone;
  }
  return options.midi ? MakeTune(options, env) : MakePicture(options, env);
}

}  // namespace zorella
