#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>

#include "desktop/process_runner.h"
#include "desktop/wallpaper.h"
#include "display/monitors.h"
#include "platform/file_system.h"
#include "platform/random_source.h"

namespace zorella {

// Exit statuses of zorella-gen, as --help, the README and the manual page
// give them:
// - kExitDone: the file is complete under its name and its path is printed.
// - kExitNotWritten: nothing was written: an existing entry at the target, a
//   write failure (a full disk, the file-size limit), not enough memory;
//   or --help or --version could not print its text.
// - kExitBadInput: wrong input, nothing was touched: an unknown option, a
//   malformed value or one out of range, an output folder that does not
//   exist or cannot be used (no permission, a read-only file system, a name
//   too long, a loop of links), a folder given to --midi, --size screen with
//   no display to measure.
// - kExitNotPrinted: the file is complete under its name, but standard
//   output could not take its path.
// - kExitNotBackground: with --set-wallpaper, the file is complete under its
//   name and its path is printed, but no method could make it the
//   background of the desktop session.
// A run ended by SIGINT, SIGTERM or SIGHUP discards its file and the
// program then ends by that signal (main.cc), which a shell shows as 128 +
// its number.
inline constexpr int kExitDone = 0;
inline constexpr int kExitNotWritten = 1;
inline constexpr int kExitBadInput = 2;
inline constexpr int kExitNotPrinted = 3;
inline constexpr int kExitNotBackground = 4;

// How many names a folder run tries at the final no-replace link before it
// gives up. Each name taken there was taken by another writer in the moment
// between the search and the link, so this bounds the runs that may finish
// at the same instant into one folder.
inline constexpr int kMaxNameAttempts = 1000;

// Standard output, as zorella-gen uses it: whole texts, each written at once.
class TextOutput {
 public:
  virtual ~TextOutput() = default;
  // Writes all of `text`. Returns 0, or the errno of the failure (EBADF for
  // a closed output, ENOSPC for a full one, EPIPE for a pipe nobody reads).
  virtual int Write(std::string_view text) = 0;
};

// The real one: write(2) on a file descriptor, retried after a signal.
// SIGPIPE must be ignored for a closed pipe to come back as EPIPE.
class DescriptorOutput final : public TextOutput {
 public:
  explicit DescriptorOutput(int fd) : fd_(fd) {}
  int Write(std::string_view text) override;

 private:
  int fd_;
};

// What a run of zorella-gen talks to. Everything outside the process goes
// through here, so that a run can be driven by a test.
struct GenEnvironment {
  TextOutput& out;    // the result (path and pattern code), --help, --version
  std::ostream& err;  // messages and the progress bar
  FileSystem& files;  // every lookup and every file written
  RandomSource& random;
  // Where --size screen reads the monitors; null: no display at all.
  DisplayServer* display = nullptr;
  bool err_is_terminal = false;  // show the progress bar (unless --quiet)
  int cores = 1;                 // the default of --jobs, and its limit
  // The bytes the process may still take (MemoryRoom), which bounds the
  // workers; unknown when empty.
  std::optional<std::uint64_t> memory_room = std::nullopt;
  // The width of the terminal that env.err is, in columns, asked at every
  // redraw of the progress bar (so that it follows the terminal's changes);
  // 0 or no function: 80.
  std::function<int()> terminal_columns = nullptr;
  // Set to a signal's number (from its handler, say) to abandon the run;
  // 0 while the run may go on. May be null.
  const std::atomic<int>* interrupted = nullptr;
  // What --set-wallpaper runs its commands with and reads the session from;
  // null: SpawnProcessRunner and the process's environment.
  ProcessRunner* processes = nullptr;
  EnvironmentLookup environment = {};
};

// Runs zorella-gen with the arguments after the program name and returns
// its exit status, one of the kExit values:
// - kExitDone: the picture (or, with --midi, the tune) is complete under its
//   name and the result has been printed: the path and the pattern code
//   (after an animation the code with wave index 0, as the run leaves it),
//   each ended by a line feed, by a NUL with --print0, or one JSON line.
// - kExitNotPrinted: the file is complete under its name, but env.out
//   refused the result; one message on env.err names the file.
// - kExitNotBackground: with --set-wallpaper, the picture is complete under
//   its name and printed, but no method made it the background; one line
//   on env.err says which session was found and what is missing.
// - kExitNotWritten, kExitBadInput: no file has been created or changed.
//   One English line on env.err says why, naming the option and the value
//   or the path it is about. A failed --help or --version is
//   kExitNotWritten, and so is a run stopped through env.interrupted.
// With an existing folder as the output, the name is the lowest free
// "Phone_" + n + ".GIF" (".PNG" with --format png) when the picture is
// complete; when another writer takes it first, the next free one (up to
// kMaxNameAttempts names). With --keep N the oldest of the program's
// pictures in that folder beyond the newest N are then removed
// (PruneOldPictures); a picture that cannot be removed is named on env.err
// and does not change the status.
int RunGen(std::span<const std::string_view> arguments, GenEnvironment& env);

}  // namespace zorella
