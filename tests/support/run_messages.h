#pragma once

// The boxes the tests expect of a run most often, as the window shows them
// (MessageFor).

#include <string>
#include <string_view>

#include "generation/generation_run.h"
#include "platform/file_sink.h"
#include "shared/run_messages.h"

namespace zorella::test_support {

inline RunMessage ExistingFileMessage(std::string_view path) {
  return MessageFor({RunProblemKind::kExistingFile, std::string(path), {}});
}

inline RunMessage StoppedMessage() { return MessageFor({RunProblemKind::kStopped, {}, {}}); }

inline RunMessage ClosedMessage() { return MessageFor({RunProblemKind::kClosed, {}, {}}); }

// The box for a file that could not be created, written or saved.
inline RunMessage OutputFailureMessage(const FileSinkStatus& status, std::string_view target_path) {
  return MessageFor(OutputProblem(status, target_path));
}

}  // namespace zorella::test_support
