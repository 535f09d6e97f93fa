#include "shared/run_messages.h"

#include <vector>

namespace zorella {
namespace {

std::string Joined(const std::vector<std::string>& lines, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i != 0) text += separator;
    text += lines[i];
  }
  return text;
}

std::string_view FileProblemLine(RunProblemKind kind) {
  switch (kind) {
    case RunProblemKind::kCannotCreate:
      return kCannotCreateLine;
    case RunProblemKind::kCannotWrite:
      return kCannotWriteLine;
    case RunProblemKind::kDiskFull:
      return kDiskFullLine;
    default:
      return kCannotSaveLine;
  }
}

std::string_view ProblemTitle(const RunProblem& problem) {
  switch (problem.kind) {
    case RunProblemKind::kTooManyPictures:
    case RunProblemKind::kTooFewPictures:
    case RunProblemKind::kTooLarge:
    case RunProblemKind::kTooSmall:
      return kInputErrorTitle;
    case RunProblemKind::kStopped:
      return kStoppedTitle;
    case RunProblemKind::kClosed:
      return kClosedTitle;
    default:
      return kExistingFileTitle;
  }
}

std::vector<std::string> ProblemLines(const RunProblem& problem) {
  switch (problem.kind) {
    case RunProblemKind::kTooManyPictures:
      return {std::string(kTooManyPicturesText)};
    case RunProblemKind::kTooFewPictures:
      return {std::string(kTooFewPicturesText)};
    case RunProblemKind::kTooLarge:
      return {std::string(kTooLargeText)};
    case RunProblemKind::kTooSmall:
      return {std::string(kTooSmallText)};
    case RunProblemKind::kExistingFile:
      return {std::string(kExistingFileLine), problem.path + "."};
    case RunProblemKind::kStopped:
      return {std::string(kStoppedLine), std::string(kNotSavedLine)};
    case RunProblemKind::kClosed:
      return {std::string(kClosedLine), std::string(kNotSavedLine)};
    case RunProblemKind::kCannotCreate:
    case RunProblemKind::kCannotWrite:
    case RunProblemKind::kDiskFull:
    case RunProblemKind::kCannotSave:
      break;
  }
  return {std::string(FileProblemLine(problem.kind)), problem.path + ".",
          std::string(kNotSavedLine), "(" + problem.detail + ")"};
}

}  // namespace

RunMessage MessageFor(const RunProblem& problem) {
  return RunMessage{std::string(ProblemTitle(problem)), Joined(ProblemLines(problem), "\r\n")};
}

}  // namespace zorella
