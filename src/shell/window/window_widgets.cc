#include "shell/window/window_widgets.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace zorella {

ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent) {
  setCursor(Qt::PointingHandCursor);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
  }
}

CaptionButton::CaptionButton(QWidget* parent) : QPushButton(parent) {}

QStringList CaptionButton::DisplayLines(const QString& caption) {
  static const QRegularExpression kLineBreak(QStringLiteral(" {3,}"));
  QStringList lines;
  for (const QString& piece : caption.split(kLineBreak)) {
    const QString line = piece.trimmed();
    if (!line.isEmpty()) lines.push_back(line);
  }
  return lines;
}

void CaptionButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.text.clear();
  painter.drawControl(QStyle::CE_PushButton, option);
  const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  painter.drawText(contents, Qt::AlignCenter | Qt::TextWordWrap,
                   DisplayLines(text()).join(QLatin1Char('\n')));
}

DriveCombo::DriveCombo(QWidget* parent) : QComboBox(parent) {
  connect(this, &QComboBox::currentIndexChanged, this, [this] {
    if (on_change_) on_change_();
  });
}

void DriveCombo::SetDrives(const std::vector<std::string>& drives) {
  const QSignalBlocker blocker(this);
  drives_ = drives;
  clear();
  for (const std::string& drive : drives_) addItem(QString::fromStdString(drive));
}

std::string DriveCombo::SelectedDrive() const {
  const int index = currentIndex();
  return index >= 0 && index < static_cast<int>(drives_.size()) ? drives_[index] : std::string();
}

void DriveCombo::SelectDriveOf(const std::string& path) {
  const std::string drive = DriveOfPath(path, drives_);
  for (int i = 0; i < static_cast<int>(drives_.size()); ++i) {
    if (drives_[i] == drive) {
      setCurrentIndex(i);  // reports the change itself when the index moves
      return;
    }
  }
}

FolderTree::FolderTree(QWidget* parent) : QTreeView(parent) {
  setModel(&model_);
  setHeaderHidden(true);
  setUniformRowHeights(true);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { CurrentChanged(current); });
}

bool FolderTree::SetPath(const std::string& path) {
  const QFileInfo info(QString::fromStdString(path));
  if (path.empty() || !info.isAbsolute() || !info.isDir() || !QDir(info.filePath()).isReadable()) {
    return false;
  }
  const std::string clean = QDir::cleanPath(info.absoluteFilePath()).toStdString();
  if (clean == path_) {
    ShowPath();
    return true;
  }
  path_ = clean;
  ShowPath();
  if (on_change_) on_change_();
  return true;
}

void FolderTree::ShowPath() {
  std::string root = DriveOfPath(path_, drives_);
  if (root.empty()) root = QDir::rootPath().toStdString();
  const QSignalBlocker blocker(selectionModel());
  const QModelIndex root_index = model_.setRootPath(QString::fromStdString(root));
  setRootIndex(root_index);
  const QModelIndex current = model_.index(QString::fromStdString(path_));
  for (QModelIndex parent = current.parent(); parent.isValid() && parent != root_index;
       parent = parent.parent()) {
    expand(parent);
  }
  setCurrentIndex(current);
  if (current.isValid()) scrollTo(current);
}

void FolderTree::CurrentChanged(const QModelIndex& current) {
  if (!current.isValid()) return;
  const std::string path = QDir::cleanPath(model_.filePath(current)).toStdString();
  if (path == path_) return;
  if (!QDir(QString::fromStdString(path)).isReadable()) {
    ShowPath();  // a folder that cannot be listed is refused; the old one stays current
    return;
  }
  path_ = path;
  if (on_change_) on_change_();
}

PictureFileList::PictureFileList(QWidget* parent) : QListWidget(parent) {}

void PictureFileList::SetFolder(const std::string& folder) {
  const QString selected = currentItem() != nullptr ? currentItem()->text() : QString();
  const bool same_folder = folder == folder_;
  folder_ = folder;
  const QStringList names = PictureFilesIn(QString::fromStdString(folder));
  if (same_folder && names == ListedNames()) return;  // nothing new: keep items and selection
  const QSignalBlocker blocker(this);
  clear();
  addItems(names);
  if (same_folder && !selected.isEmpty()) {
    const QList<QListWidgetItem*> found = findItems(selected, Qt::MatchExactly);
    if (!found.isEmpty()) setCurrentItem(found.front());
  }
}

QStringList PictureFileList::ListedNames() const {
  QStringList names;
  for (int row = 0; row < count(); ++row) names.push_back(item(row)->text());
  return names;
}

std::string PictureFileList::SelectedName() const {
  return currentItem() != nullptr ? currentItem()->text().toStdString() : std::string();
}

}  // namespace zorella
