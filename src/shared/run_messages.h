#pragma once

#include <string>
#include <string_view>

#include "shared/run_problem.h"

namespace zorella {

// The run's messages: why a run of the start button wrote no file (a
// RunProblem, which the core reports), in the words of the window's boxes
// (MessageFor). UTF-8. They are here rather than with the window because
// the plain C++ doubles of the window (tests/support) show them too.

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

// The window's box for `problem`: its title, and its lines joined with
// CR LF:
//   input problems: the one line of the check that failed (kInputErrorTitle);
//   kExistingFile:  kExistingFileLine, then path + "." (kExistingFileTitle);
//   kStopped:       kStoppedLine, kNotSavedLine (kStoppedTitle);
//   kClosed:        kClosedLine, kNotSavedLine (kClosedTitle);
//   file problems:  the problem's line, path + ".", kNotSavedLine, and
//                   "(" + SystemErrorReason(system_error) + ")" when that
//                   reason is known (kExistingFileTitle).
RunMessage MessageFor(const RunProblem& problem);

// The reason of a system error in the window's language, for the errors a
// user meets with a picture's folder: no such file or folder, no permission,
// no space left, a read-only file system, a name too long. Empty for any
// other error (the box then gives no reason rather than a foreign one).
std::string_view SystemErrorReason(int system_error);

}  // namespace zorella
