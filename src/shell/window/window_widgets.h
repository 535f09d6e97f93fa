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
// It takes the keyboard focus with Tab, shows it as a frame of the highlight
// colour, and reports Enter, Return or Space there as a click; a screen
// reader names it by its text.
class ClickableLabel final : public QLabel {
  Q_OBJECT
 public:
  explicit ClickableLabel(QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

// Draws the keyboard focus of `widget` (which has it) as a frame of the
// highlight colour, two pixels wide, just inside `frame`.
void PaintFocusFrame(QWidget& widget, const QRect& frame);

// A push button whose caption wraps inside the button. The caption itself
// (text()) stays exactly as set; for drawing, every run of three or more
// blanks counts as a line break, so "  СТАРТ   (Создаём  файл  GIF) " shows
// "СТАРТ" centred above "(Создаём  файл  GIF)". The face is flat, exactly
// the palette's Button colour inside a raised (pressed: sunken) bevel, and
// the keyboard focus shows as a dotted frame around the caption.
class CaptionButton final : public QPushButton {
  Q_OBJECT
 public:
  explicit CaptionButton(QWidget* parent = nullptr);

  // The lines drawn for `caption`.
  static QStringList DisplayLines(const QString& caption);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A picture box (Picture1, Picture2): its picture pixel for pixel at the
// top left inside a sunken frame, the window's colour beside it; with the
// keyboard focus the frame turns to the highlight colour, the picture
// untouched. It paints every pixel of itself, so a new picture repaints this
// box alone, and only where it differs from the last one.
class PictureBox final : public QFrame {
  Q_OBJECT
 public:
  explicit PictureBox(QWidget* parent = nullptr);

  // Shows `picture`. `changed`, in the picture's pixels, holds every pixel
  // in which it differs from the picture shown so far; only that part is
  // repainted. The default repaints the whole box.
  void ShowPicture(const QPixmap& picture, const QRect& changed = QRect(0, 0, -1, -1));
  const QPixmap& pixmap() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QPixmap picture_;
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
// the path's folder current (a FolderModel: only listed folders are read).
// Choosing another folder in the tree (mouse or keyboard) or SetPath with a
// new path reports the change through `on_change`. Hidden folders are not
// listed.
//
// The list scrolls up and down only: its one column is as wide as the list,
// and the indentation of the levels is held (made smaller than the style's,
// down to none) so that every folder shown fits its icon and whole name
// beside its indentation; only a name that alone is wider than the list is
// shortened, at its end. The current folder is kept in view: expanded down
// to it and scrolled to it whenever the program shows a path, and again as
// the folders on its way are listed, until the user scrolls or clicks in the
// tree himself. When the current folder (or a folder above it) disappears, the
// tree never takes the neighbour the view would move to: it shows the
// nearest folder above that still exists and reports that change.
class FolderTree final : public QTreeView, public FolderList {
  Q_OBJECT
 public:
  explicit FolderTree(QWidget* parent = nullptr);

  // The drive roots, to root the tree at the drive of the shown path.
  void SetDrives(const std::vector<std::string>& drives) { drives_ = drives; }
  void set_on_change(std::function<void()> on_change) { on_change_ = std::move(on_change); }

  std::string Path() const override { return path_; }
  bool SetPath(const std::string& path) override;

 protected:
  // The keyboard focus shows as a frame inside the view.
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void ShowPath();
  // The indentation at which every row shown fits its name (see above).
  void HoldIndentation();
  void ScheduleHoldIndentation();
  void CurrentChanged(const QModelIndex& current);
  // Expands down to the current folder and scrolls so that it is in view.
  void KeepCurrentInView();
  // Rows about to go: is the current folder, or one above it, among them?
  void RowsAboutToGo(const QModelIndex& parent, int first, int last);
  void FallBackToExistingFolder();

  FolderModel model_;
  std::vector<std::string> drives_;
  std::string path_;
  std::function<void()> on_change_;
  bool follow_current_ = false;    // keep the current folder in view while listing
  bool current_going_ = false;     // the model is removing the current folder
  bool follow_scheduled_ = false;  // KeepCurrentInView is queued
  bool hold_scheduled_ = false;    // HoldIndentation is queued
  int full_indentation_ = 0;       // the style's indentation
};

// File1: the picture files of one folder (PictureFilesIn). Re-listing the
// folder keeps the selected name selected when it is still there. Enter (or
// Return) on an entry reports `entered`, as a double click on it would be.
class PictureFileList final : public QListWidget, public FileList {
  Q_OBJECT
 public:
  explicit PictureFileList(QWidget* parent = nullptr);

  void SetFolder(const std::string& folder) override;
  std::string SelectedName() const override;
  const std::string& folder() const { return folder_; }

 signals:
  void entered();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // The keyboard focus shows as a frame inside the list, also when empty.
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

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
