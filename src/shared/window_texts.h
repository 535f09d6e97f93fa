#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "shared/run_problem.h"

namespace zorella {

// The texts the window shows, in one place: captions, the run's progress
// texts, every message box, the help and the About screen. UTF-8. Boxes
// join their lines with CR LF; zorella-gen shows the same lines of a
// RunProblem (ProblemLines) one to a terminal line.
//
// The captions of the controls themselves are set where the controls are
// made (main_window.cc).

inline constexpr std::string_view kWindowCaption = "Зорелла-1";
inline constexpr std::string_view kAboutWindowCaption = "Зорелла-1 - О программе";

inline constexpr std::string_view kExitCaption = "Выход";
inline constexpr std::string_view kCancelCaption = "Отмена";

// The help box of Command2 ("Помощь"): the information icon, one OK button.
inline constexpr std::string_view kHelpTitle = "Как работать с программой \"Зорелла-1\"";
inline constexpr std::array<std::string_view, 15> kHelpLines = {
    "  Программа \"Зорелла-1\" создаёт неподвижные и анимированные графические",
    "файлыв формате GIF с разноцветными фонами для рабочих столов, вэбстраниц, и тому "
    "подобного, в том числе и для мобильных телефонов. Причём, при каждом новом нажатии на "
    "кнопку",
    "\"Старт\" она создаёт новый рисунок. Можна плавно регулировать яркость и контрастность.",
    "",
    "  Недостатки этой версии:",
    "",
    "1. Используются только 128 цветов. В следующей версии    количество цветов будет "
    "увеличено до 256.",
    "",
    "2. Пи больших размерах фона в пикселях программа работает довольно медленно.",
    "",
    "  Если вы ставите птичку \"Повторить предыдущий рисунок\", вы можете повторить "
    "понравишийся вам",
    " фон уже с другой яркостью, контрастностью, размером в пикселях или другим количеством",
    "картинок. А если забудете поставить эту птичку - ничего. Уже готовый файл вы сможете.",
    " отредактировать с помощью редакторов графики. Если не стоит птичка \"Рисунок типа "
    "'персидский ковёр'\",",
    "получается фон с центральной симетрией, а если стоит - то с вертикальной или "
    "горизонтальной.",
};

// The fifteen lines joined with CR LF, no line end after the last.
std::string WindowHelpText();

// The text printed on the About screen, one entry per printed line, starting
// with two empty lines. It ends above the two contact labels.
inline constexpr std::array<std::string_view, 7> kAboutLines = {
    "",
    "",
    "     Зорелла-1 создаёт разноцветные фоновые рисунки в формате GIF:",
    "     неподвижные и анимированные, от 10 до 1000 пикселей по стороне,",
    "     для рабочего стола, веб-страниц и мобильных телефонов.",
    "     Каждое нажатие на кнопку \"Старт\" даёт новый рисунок.",
    "     Сайт и почта разработчика:",
};

// The start button and the progress display during a run.
inline constexpr std::string_view kStartCaption =
    "                 СТАРТ                 (Создаём  файл  GIF) ";
inline constexpr std::string_view kStopCaption = "СТОП";
// The window's caption during a run: this, then the target path.
inline constexpr std::string_view kRunningWindowCaption = "Зорелла-1 - Создание файла ";
// Label9: this, then the frame number; Label7: the percentage, then this.
inline constexpr std::string_view kFrameTextPrefix = "Создаётся картинка  №  ";
inline constexpr std::string_view kPercentTextSuffix = " %  готово";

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
//                   "(" + SystemErrorReason(system_error) + ")" when
//                   that reason is known, else nothing more.
std::vector<std::string> ProblemLines(const RunProblem& problem);

// The reason of a system error in the window's language, for the errors a
// user meets with a picture's folder: no such file or folder, no permission,
// no space left, a read-only file system, a name too long. Empty for any
// other error (the box then gives no reason rather than a foreign one).
std::string_view SystemErrorReason(int system_error);

// The window's box for `problem`: ProblemTitle, ProblemLines joined with
// CR LF.
RunMessage MessageFor(const RunProblem& problem);

// The boxes the run shows most: an existing target, a stop, a closing.
RunMessage ExistingFileMessage(std::string_view path);
RunMessage StoppedMessage();
RunMessage ClosedMessage();

// The completion message (`got`): kCompletionTitle; kCompletionNameLine,
// then the file name in double quotes; CR LF; kCompletionFolderLine, then
// the folder.
inline constexpr std::string_view kCompletionTitle = "Зорелла-1 - Ура!";
inline constexpr std::string_view kCompletionNameLine = "Файл  готов!  Его  имя:   ";
inline constexpr std::string_view kCompletionFolderLine = "Местонахождение:   ";

// The preview page: its title before the picture's path, and the box when
// the page cannot be written (titled kExistingFileTitle): the first line,
// then the page's path + ".", then the second line.
inline constexpr std::string_view kPreviewTitle = "Просмотр фонового рисунка  ";
inline constexpr std::string_view kPreviewFailedLine = "Не удалось записать страницу просмотра :";
inline constexpr std::string_view kPreviewPictureKeptLine = "Файл картинки сохранён.";

}  // namespace zorella
