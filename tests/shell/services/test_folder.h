#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "support/case_names.h"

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

// Names a case of a table after its `label`.
using test_support::LabelName;

}  // namespace zorella
