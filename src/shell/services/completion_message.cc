#include "shell/services/completion_message.h"

#include <QDir>
#include <QFileInfo>

#include "platform/next_free_name.h"

namespace zorella {

CompletionMessage CompletionMessageFor(int start_file_number, const std::string& output_folder,
                                       const std::string& target_path) {
  std::string name = PictureName(start_file_number);
  std::string folder = output_folder;
  if (target_path != JoinPath(output_folder, name)) {
    const QFileInfo written(QString::fromStdString(target_path));
    name = written.fileName().toStdString();
    folder = QDir::toNativeSeparators(written.absolutePath()).toStdString();
  }
  return {std::string(kCompletionTitle), std::string(kCompletionNameLine) + "\"" + name + "\"\r\n" +
                                             std::string(kCompletionFolderLine) + folder};
}

void got(MessageBoxes& boxes, int start_file_number, const std::string& output_folder,
         const std::string& target_path) {
  const CompletionMessage message =
      CompletionMessageFor(start_file_number, output_folder, target_path);
  boxes.Show(message.title, message.text, MessageIcon::kNone);
}

}  // namespace zorella
