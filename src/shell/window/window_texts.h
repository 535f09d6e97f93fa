#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zorella {

// The texts that only the window shows: the About screen's caption and
// lines, the captions of Command4 and the help box. UTF-8. The captions of
// the other controls are set where the controls are made (main_window.cc);
// the texts the run puts on the window are the run's (generation_run.h),
// the boxes of a run the run's messages (shared/run_messages.h).

inline constexpr std::string_view kAboutWindowCaption = "Зорелла-1 - О программе";

inline constexpr std::string_view kExitCaption = "Выход";

// File1's context menu, and the box of its failure (the reason in the
// desktop library's English words on the second line).
inline constexpr std::string_view kSetBackgroundCaption = "Сделать фоном рабочего стола";
inline constexpr std::string_view kBackgroundFailedTitle = "Фон рабочего стола";
inline constexpr std::string_view kBackgroundFailedLine =
    "Не удалось сделать этот рисунок фоном рабочего стола:";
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

}  // namespace zorella
