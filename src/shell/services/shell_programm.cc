#include "shell/services/shell_programm.h"

#include <QDir>
#include <QFileInfo>
#include <cctype>

#include "shared/project_info.h"

namespace zorella {
namespace {

// "http:", "mailto:": a letter, then letters, digits, + - ., then a colon.
// One letter before the colon is a drive ("C:\...").
bool HasAddressScheme(const std::string& target) {
  const size_t colon = target.find(':');
  if (colon == std::string::npos || colon < 2) return false;
  if (!std::isalpha(static_cast<unsigned char>(target[0]))) return false;
  for (size_t i = 1; i < colon; ++i) {
    const unsigned char c = target[i];
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

std::string AbsolutePath(const std::string& path) {
  return QDir::toNativeSeparators(QFileInfo(QString::fromStdString(path)).absoluteFilePath())
      .toStdString();
}

}  // namespace

bool ShellProgramm(Opener& opener, const std::string& target) {
  if (HasAddressScheme(target)) return opener.OpenAddress(target);
  if (target.empty()) return false;
  return opener.OpenFile(AbsolutePath(target));
}

std::string WebSiteTarget() { return std::string(kWebAddress); }

std::string MailTarget() { return "mailto:" + std::string(kMailAddress); }

bool OpenClickedFile(Opener& opener, const std::string& clicked_file) {
  if (clicked_file.empty()) return false;
  return opener.OpenFile(AbsolutePath(clicked_file));
}

}  // namespace zorella
