#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

namespace zorella {

// A temporary folder removed with everything in it.
class TestFolder {
 public:
  std::string path() const { return dir_.path().toStdString(); }
  QString qpath() const { return dir_.path(); }
  // path() joined with `relative` ("a/b").
  std::string Path(const QString& relative) const { return dir_.filePath(relative).toStdString(); }

  void MakeFolder(const QString& relative) const { QDir(dir_.path()).mkpath(relative); }
  void MakeFile(const QString& relative, const QByteArray& bytes = "x") const {
    QFile file(dir_.filePath(relative));
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  }

 private:
  QTemporaryDir dir_;
};

}  // namespace zorella

#include <gtest/gtest.h>

namespace zorella {

// Names a case of a table after its `label`: letters and digits kept, every
// other run of characters one underscore.
template <class Case>
std::string LabelName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* p = info.param.label; *p != '\0'; ++p) {
    const unsigned char c = *p;
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      name += static_cast<char>(c);
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

}  // namespace zorella
