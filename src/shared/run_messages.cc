#include "shared/run_messages.h"

#include <cerrno>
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
  std::vector<std::string> lines = {std::string(FileProblemLine(problem.kind)), problem.path + ".",
                                    std::string(kNotSavedLine)};
  const std::string_view reason = SystemErrorReason(problem.system_error);
  if (!reason.empty()) lines.push_back("(" + std::string(reason) + ")");
  return lines;
}

}  // namespace

std::string_view SystemErrorReason(int system_error) {
  switch (system_error) {
    case ENOENT:
    case ENOTDIR:
      return "нет такого файла или папки";
    case EACCES:
    case EPERM:
      return "нет прав доступа";
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return "на диске не осталось места";
    case EROFS:
      return "файловая система только для чтения";
    case ENAMETOOLONG:
      return "слишком длинное имя";
    default:
      return {};
  }
}

RunMessage MessageFor(const RunProblem& problem) {
  return RunMessage{std::string(ProblemTitle(problem)), Joined(ProblemLines(problem), "\r\n")};
}

}  // namespace zorella
