#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shared/run_problem.h"

namespace zorella {

// The run's messages: why a run wrote no file (a RunProblem), in the words
// that the window and zorella-gen share. UTF-8. The window's boxes join the
// lines with CR LF (MessageFor); zorella-gen shows the same lines
// (ProblemLines) one to a terminal line.

// A message box for the user: this title and text (the icon and the one OK
// button are the box's business). Texts of two lines are joined with "\r\n".
struct RunMessage {
  std::string title;
  std::string text;

  friend bool operator==(const RunMessage&, const RunMessage&) = default;
};

// Titles and lines of the run's messages.
inline constexpr std::string_view kInputErrorTitle = "Ошибочка";
inline constexpr std::string_view kTooManyPicturesText =
    "Количество картинок не должно превышать 100.";
inline constexpr std::string_view kTooFewPicturesText =
    "Количество картинок должно быть не меньше, чем одна.";
inline constexpr std::string_view kTooLargeText =
    "Ширина и высота картинок не должны привышать 1000 пикселей.";
inline constexpr std::string_view kTooSmallText =
    "Ширина и высота картинок должны быть не меньше, чем 10 пикселей.";
inline constexpr std::string_view kExistingFileTitle = "Ошибка";
inline constexpr std::string_view kExistingFileLine = "В этой папке уже есть такой файл :";
inline constexpr std::string_view kStoppedTitle = "Операция прервана";
inline constexpr std::string_view kStoppedLine = "Процесс был прерван.";
inline constexpr std::string_view kClosedTitle = "Выход из программы";
inline constexpr std::string_view kClosedLine = "Процесс не был завершён.";
inline constexpr std::string_view kNotSavedLine = "Сохранение не произошло.";
// The file problems, titled kExistingFileTitle.
inline constexpr std::string_view kCannotCreateLine = "Не удалось создать файл :";
inline constexpr std::string_view kCannotWriteLine = "Не удалось записать файл :";
inline constexpr std::string_view kDiskFullLine = "Не хватает места на диске для файла :";
inline constexpr std::string_view kCannotSaveLine = "Не удалось сохранить файл :";

// The title of the box for `problem`.
std::string_view ProblemTitle(const RunProblem& problem);

// The lines of the box for `problem`:
//   input problems: the one line of the check that failed;
//   kExistingFile:  kExistingFileLine, then path + ".";
//   kStopped:       kStoppedLine, kNotSavedLine;
//   kClosed:        kClosedLine, kNotSavedLine;
//   file problems:  the problem's line, path + ".", kNotSavedLine,
//                   "(" + detail + ")".
std::vector<std::string> ProblemLines(const RunProblem& problem);

// The window's box for `problem`: ProblemTitle, ProblemLines joined with
// CR LF.
RunMessage MessageFor(const RunProblem& problem);

}  // namespace zorella
