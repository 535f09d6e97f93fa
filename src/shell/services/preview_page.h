#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

#include "shell/services/message_box.h"
#include "shell/services/opener.h"

namespace zorella {

inline constexpr char kPreviewPageName[] = "prosmotr.html";

// The preview page: its title before the picture's path, and the box when
// the page cannot be written (titled kExistingFileTitle): the first line,
// then the page's path + ".", then the second line.
inline constexpr std::string_view kPreviewTitle = "Просмотр фонового рисунка  ";
inline constexpr std::string_view kPreviewFailedLine = "Не удалось записать страницу просмотра :";
inline constexpr std::string_view kPreviewPictureKeptLine = "Файл картинки сохранён.";

// The eight lines of the preview page for the picture at `target_path`, each
// ended by CR LF, in Windows-1251. The path goes into the title (line 3) and
// the background (line 5) between double quotes, unchanged except that
// & " < > become &amp; &quot; &lt; &gt;, a character Windows-1251 cannot hold
// (or a control character) becomes &#N; (N its code point, decimal), and in
// line 5 only % # ? become %25 %23 %3F (a control character %XX there).
// Empty when the system has no Windows-1251 codec.
QByteArray PreviewPageBytes(const QString& target_path);

// Writes PreviewPageBytes(target_path) into `working_folder`/prosmotr.html,
// replacing any page there (the old page stays whole when writing fails),
// and opens the page by its absolute path through `opener` (its result is not
// examined). When the page cannot be written: one exclamation box through
// `boxes` saying so and naming the page, nothing opened. The picture is never
// touched. True when the page was written. The window passes
// QDir::currentPath() as `working_folder`.
bool WritePreviewPage(const std::string& target_path, const std::string& working_folder,
                      Opener& opener, MessageBoxes& boxes);

}  // namespace zorella
