#pragma once

#include <atomic>
#include <ostream>
#include <span>
#include <string_view>

#include "generation/random_source.h"
#include "platform/file_system.h"

namespace zorella {

// Exit statuses of zorella-gen.
inline constexpr int kExitDone = 0;
inline constexpr int kExitNotWritten = 1;  // existing target, write failure, interruption
inline constexpr int kExitBadInput = 2;    // usage or input error; nothing was touched

// What a run of zorella-gen talks to. Everything outside the process goes
// through here, so that a run can be driven by a test.
struct GenEnvironment {
  std::ostream& out;  // the written path and the pattern code, --help, --version
  std::ostream& err;  // messages and the progress bar
  FileSystem& files;  // every lookup and every file written
  RandomSource& random;
  bool err_is_terminal = false;  // show the progress bar (unless --quiet)
  int cores = 1;                 // the default of --jobs
  // Set (from a signal handler, say) to abandon the run; may be null.
  const std::atomic<bool>* interrupted = nullptr;
};

// Runs zorella-gen with the arguments after the program name and returns
// its exit status. On kExitDone the picture (or, with --midi, the tune) is
// complete under its name and its path has been printed (for a picture
// followed by its pattern code). On any other status no file has been
// created or changed, and one message says why on env.err.
int RunGen(std::span<const std::string_view> arguments, GenEnvironment& env);

}  // namespace zorella
