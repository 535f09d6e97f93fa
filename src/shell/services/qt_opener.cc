#include "shell/services/qt_opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace zorella {

bool QtOpener::OpenFile(const std::string& absolute_path) {
  const QString path = QFileInfo(QString::fromStdString(absolute_path)).absoluteFilePath();
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool QtOpener::OpenAddress(const std::string& address) {
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  if (!url.isValid() || url.scheme().isEmpty()) return false;
  return QDesktopServices::openUrl(url);
}

}  // namespace zorella
