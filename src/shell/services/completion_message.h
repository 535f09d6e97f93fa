#pragma once

#include <string>
#include <string_view>

#include "shell/services/message_box.h"

namespace zorella {

// The completion message (`got`): kCompletionTitle; kCompletionNameLine,
// then the file name in double quotes; CR LF; kCompletionFolderLine, then
// the folder.
inline constexpr std::string_view kCompletionTitle = "Зорелла-1 - Ура!";
inline constexpr std::string_view kCompletionNameLine = "Файл  готов!  Его  имя:   ";
inline constexpr std::string_view kCompletionFolderLine = "Местонахождение:   ";

struct CompletionMessage {
  std::string title;
  std::string text;
};

// The completion message for the file a run has just written.
// `start_file_number` is the file number of the proposal when the run started,
// `output_folder` the output folder now, `target_path` the path the run wrote.
// When `target_path` is that proposal (output folder joined with "Phone_" + n
// + ".GIF"), the text is
//   "Файл  готов!  Его  имя:   " Q "Phone_" n ".GIF" Q "\r\n"
//   "Местонахождение:   " output folder
// (Q a double quote); otherwise (the user typed another path) it names the
// file really written: its file name and the full path of its folder.
// Title "Зорелла-1 - Ура!".
CompletionMessage CompletionMessageFor(int start_file_number, const std::string& output_folder,
                                       const std::string& target_path);

// Shows CompletionMessageFor(...) with no icon and one OK button; returns when
// the user closes it.
void got(MessageBoxes& boxes, int start_file_number, const std::string& output_folder,
         const std::string& target_path);

}  // namespace zorella
