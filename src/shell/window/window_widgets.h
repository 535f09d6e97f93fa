#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>
#include <functional>
#include <string>
#include <vector>

#include "shell/services/output_naming.h"
#include "shell/window/folder_model.h"

namespace zorella {

// A label that reports a click of the left mouse button (the contact labels).
class ClickableLabel final : public QLabel {
  Q_OBJECT
 public:
  explicit ClickableLabel(QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// A push button whose caption wraps inside the button. The caption itself
// (text()) stays exactly as set; for drawing, every run of three or more
// blanks counts as a line break, so "  СТАРТ   (Создаём  файл  GIF) " shows
// "СТАРТ" centred above "(Создаём  файл  GIF)".
class CaptionButton final : public QPushButton {
  Q_OBJECT
 public:
  explicit CaptionButton(QWidget* parent = nullptr);

  // The lines drawn for `caption`.
  static QStringList DisplayLines(const QString& caption);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Drive1: a combo box of drive roots (mounted volumes). Reports every change
// of its selection, by the user or by SelectDriveOf, through `on_change`.
class DriveCombo final : public QComboBox, public DriveList {
  Q_OBJECT
 public:
  explicit DriveCombo(QWidget* parent = nullptr);

  // Replaces the listed drives without reporting a change.
  void SetDrives(const std::vector<std::string>& drives);
  void set_on_change(std::function<void()> on_change) { on_change_ = std::move(on_change); }

  std::string SelectedDrive() const override;
  void SelectDriveOf(const std::string& path) override;

 private:
  std::vector<std::string> drives_;
  std::function<void()> on_change_;
};

// Dir1: a tree of the folders of the drive that holds the shown path, with
// the path's folder current (a FolderModel: only listed folders are read). Choosing another folder in the tree (mouse or
// keyboard) or SetPath with a new path reports the change through
// `on_change`. Hidden folders are not listed.
class FolderTree final : public QTreeView, public FolderList {
  Q_OBJECT
 public:
  explicit FolderTree(QWidget* parent = nullptr);

  // The drive roots, to root the tree at the drive of the shown path.
  void SetDrives(const std::vector<std::string>& drives) { drives_ = drives; }
  void set_on_change(std::function<void()> on_change) { on_change_ = std::move(on_change); }

  std::string Path() const override { return path_; }
  bool SetPath(const std::string& path) override;

 private:
  void ShowPath();
  void CurrentChanged(const QModelIndex& current);

  FolderModel model_;
  std::vector<std::string> drives_;
  std::string path_;
  std::function<void()> on_change_;
};

// File1: the picture files of one folder (PictureFilesIn). Re-listing the
// folder keeps the selected name selected when it is still there.
class PictureFileList final : public QListWidget, public FileList {
  Q_OBJECT
 public:
  explicit PictureFileList(QWidget* parent = nullptr);

  void SetFolder(const std::string& folder) override;
  std::string SelectedName() const override;
  const std::string& folder() const { return folder_; }

 private:
  QStringList ListedNames() const;

  std::string folder_;
};

// Text3 as the naming's path field.
class LineEditPathField final : public PathField {
 public:
  explicit LineEditPathField(QLineEdit& edit) : edit_(edit) {}
  std::string Text() const override { return edit_.text().toStdString(); }
  void SetText(const std::string& text) override { edit_.setText(QString::fromStdString(text)); }

 private:
  QLineEdit& edit_;
};

}  // namespace zorella
