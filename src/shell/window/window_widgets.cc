#include "shell/window/window_widgets.h"

#include <qdrawutil.h>

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <algorithm>

#include "shell/services/window_settings.h"

namespace zorella {

ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
  }
}

void ClickableLabel::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (!event->isAutoRepeat()) emit clicked();
      event->accept();
      return;
    default:
      QLabel::keyPressEvent(event);
  }
}

void ClickableLabel::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (hasFocus()) PaintFocusFrame(*this, rect());
}

void ClickableLabel::focusInEvent(QFocusEvent* event) {
  QLabel::focusInEvent(event);
  update();
}

void ClickableLabel::focusOutEvent(QFocusEvent* event) {
  QLabel::focusOutEvent(event);
  update();
}

void PaintFocusFrame(QWidget& widget, const QRect& frame) {
  QPainter painter(&widget);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::NoBrush);
  const QColor colour = widget.palette().color(QPalette::Active, QPalette::Highlight);
  const QRect outer = frame;
  const QRect inner = frame.adjusted(2, 2, -2, -2);
  QRegion ring(outer);
  ring -= QRegion(inner);
  painter.setClipRegion(ring, Qt::IntersectClip);
  painter.fillRect(outer, colour);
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
  QPainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  // The style's own face would be a gradient around the colour; this one is
  // the colour itself.
  const QBrush face(palette().color(QPalette::Active, QPalette::Button));
  qDrawWinButton(&painter, rect(), palette(), isDown() || isChecked(), &face);
  const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  const QString caption = DisplayLines(text()).join(QLatin1Char('\n'));
  painter.drawText(contents, Qt::AlignCenter | Qt::TextWordWrap, caption);
  if (hasFocus()) {
    // Around the caption, inside the bevel.
    const QRect around = painter.boundingRect(contents, Qt::AlignCenter | Qt::TextWordWrap, caption)
                             .adjusted(-3, -2, 3, 2)
                             .intersected(rect().adjusted(3, 3, -4, -4));
    QPen dotted(palette().color(QPalette::Active, QPalette::ButtonText), 1, Qt::DotLine);
    painter.setPen(dotted);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(around);
  }
}

PictureBox::PictureBox(QWidget* parent) : QFrame(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void PictureBox::ShowPicture(const QPixmap& picture, const QRect& changed) {
  const bool same_size = picture.size() == picture_.size();
  picture_ = picture;
  if (!changed.isValid() || !same_size) {
    update();
  } else if (!changed.isEmpty()) {
    update(changed.translated(contentsRect().topLeft()));
  }
}

void PictureBox::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.drawPixmap(contentsRect().topLeft(), picture_);
    drawFrame(&painter);
  }
  if (hasFocus()) PaintFocusFrame(*this, rect());
}

void PictureBox::focusInEvent(QFocusEvent* event) {
  QFrame::focusInEvent(event);
  update();
}

void PictureBox::focusOutEvent(QFocusEvent* event) {
  QFrame::focusOutEvent(event);
  update();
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
  // Before setModel, so that these run before the selection model moves the
  // current index to a neighbour of a row being removed.
  connect(&model_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex& parent, int first, int last) {
            RowsAboutToGo(parent, first, last);
          });
  connect(&model_, &QAbstractItemModel::rowsRemoved, this, [this] {
    if (!current_going_) return;
    current_going_ = false;
    // Not inside the model's own signal: the tree is changed afterwards.
    QMetaObject::invokeMethod(
        this, [this] { FallBackToExistingFolder(); }, Qt::QueuedConnection);
  });
  // Rows arrive as folders are listed: once the view has taken them in, the
  // current folder is brought back into view.
  const auto follow = [this] {
    if (!follow_current_ || follow_scheduled_) return;
    follow_scheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          follow_scheduled_ = false;
          if (follow_current_) KeepCurrentInView();
        },
        Qt::QueuedConnection);
  };
  connect(&model_, &QAbstractItemModel::rowsInserted, this, follow);
  connect(&model_, &QAbstractItemModel::layoutChanged, this, follow);
  setModel(&model_);
  setHeaderHidden(true);
  // One column as wide as the list: it never scrolls sideways, and a name
  // too long for the list alone is shortened at its end.
  header()->setStretchLastSection(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTextElideMode(Qt::ElideRight);
  setUniformRowHeights(true);
  full_indentation_ = indentation();
  // The rows shown change: the indentation is worked out again, once.
  const auto hold = [this] { ScheduleHoldIndentation(); };
  connect(&model_, &QAbstractItemModel::rowsInserted, this, hold);
  connect(&model_, &QAbstractItemModel::rowsRemoved, this, hold);
  connect(&model_, &QAbstractItemModel::layoutChanged, this, hold);
  connect(&model_, &QAbstractItemModel::modelReset, this, hold);
  connect(this, &QTreeView::expanded, this, hold);
  connect(this, &QTreeView::collapsed, this, hold);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { CurrentChanged(current); });
  // Dragging the scroll bars is the user looking elsewhere.
  for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
    connect(bar, &QScrollBar::sliderPressed, this, [this] { follow_current_ = false; });
  }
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
  follow_current_ = true;
  KeepCurrentInView();
}

void FolderTree::KeepCurrentInView() {
  const QModelIndex current = model_.index(QString::fromStdString(path_));
  if (!current.isValid()) return;
  for (QModelIndex parent = current.parent(); parent.isValid() && parent != rootIndex();
       parent = parent.parent()) {
    expand(parent);
  }
  if (currentIndex() != current) {
    const QSignalBlocker blocker(selectionModel());
    setCurrentIndex(current);
  }
  HoldIndentation();
  const QRect shown = visualRect(current);
  if (shown.top() < 0 || shown.bottom() >= viewport()->height() || shown.height() == 0) {
    scrollTo(current, QAbstractItemView::PositionAtCenter);
  }
  horizontalScrollBar()->setValue(0);
}

void FolderTree::ScheduleHoldIndentation() {
  // A hidden list (the About screen) holds it once it is shown again.
  if (hold_scheduled_ || !isVisible()) return;
  hold_scheduled_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        hold_scheduled_ = false;
        HoldIndentation();
      },
      Qt::QueuedConnection);
}

void FolderTree::HoldIndentation() {
  // Every row shown: the root's folders and those of each expanded folder.
  // A row at depth d (0 for the root's folders) starts d + 1 indentations
  // in; its icon and name must fit beside them unless they alone are wider
  // than the list.
  const int room = viewport()->width();
  int held = full_indentation_;
  std::vector<std::pair<QModelIndex, int>> pending = {{rootIndex(), 0}};
  while (!pending.empty()) {
    const auto [parent, depth] = pending.back();
    pending.pop_back();
    const int rows = model_.rowCount(parent);
    for (int row = 0; row < rows; ++row) {
      const QModelIndex index = model_.index(row, 0, parent);
      const int width = sizeHintForIndex(index).width();
      if (width <= room) held = std::min(held, (room - width) / (depth + 1));
      if (isExpanded(index)) pending.emplace_back(index, depth + 1);
    }
  }
  held = std::max(held, 0);
  if (indentation() != held) setIndentation(held);
}

void FolderTree::scrollContentsBy(int dx, int dy) {
  QTreeView::scrollContentsBy(dx, dy);
  // The focus frame is drawn on the view's own pixels: scrolled along with
  // the rows it would stay behind as stray lines.
  if (hasFocus()) viewport()->update();
}

void FolderTree::RowsAboutToGo(const QModelIndex& parent, int first, int last) {
  if (path_.empty()) return;
  for (QModelIndex index = model_.index(QString::fromStdString(path_)); index.isValid();
       index = index.parent()) {
    if (index.parent() == parent && index.row() >= first && index.row() <= last) {
      current_going_ = true;
      return;
    }
  }
}

void FolderTree::FallBackToExistingFolder() {
  // A parent that exists but cannot be listed gives way to the one above it.
  QString folder = QString::fromStdString(NearestExistingFolder(path_));
  while (!folder.isEmpty()) {
    if (SetPath(folder.toStdString())) return;
    const QString above = QFileInfo(folder).path();
    if (above == folder) return;
    folder = above;
  }
}

void FolderTree::showEvent(QShowEvent* event) {
  QTreeView::showEvent(event);
  HoldIndentation();
  if (follow_current_) KeepCurrentInView();
}

void FolderTree::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  ScheduleHoldIndentation();
}

bool FolderTree::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      follow_current_ = false;  // the user looks for himself now
      break;
    default:
      break;
  }
  return QTreeView::viewportEvent(event);
}

void FolderTree::keyPressEvent(QKeyEvent* event) {
  follow_current_ = false;
  QTreeView::keyPressEvent(event);
}

void FolderTree::paintEvent(QPaintEvent* event) {
  QTreeView::paintEvent(event);
  if (hasFocus()) PaintFocusFrame(*viewport(), viewport()->rect());
}

void FolderTree::focusInEvent(QFocusEvent* event) {
  QTreeView::focusInEvent(event);
  viewport()->update();
}

void FolderTree::focusOutEvent(QFocusEvent* event) {
  QTreeView::focusOutEvent(event);
  viewport()->update();
}

void FolderTree::CurrentChanged(const QModelIndex& current) {
  // The current folder is being removed: the view's pick of a neighbour is
  // nobody's choice.
  if (current_going_ || !current.isValid()) return;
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

void PictureFileList::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      currentItem() != nullptr) {
    if (!event->isAutoRepeat()) emit entered();
    event->accept();
    return;
  }
  QListWidget::keyPressEvent(event);
}

void PictureFileList::paintEvent(QPaintEvent* event) {
  QListWidget::paintEvent(event);
  if (hasFocus()) PaintFocusFrame(*viewport(), viewport()->rect());
}

void PictureFileList::focusInEvent(QFocusEvent* event) {
  QListWidget::focusInEvent(event);
  viewport()->update();
}

void PictureFileList::focusOutEvent(QFocusEvent* event) {
  QListWidget::focusOutEvent(event);
  viewport()->update();
}

std::string PictureFileList::SelectedName() const {
  return currentItem() != nullptr ? currentItem()->text().toStdString() : std::string();
}

}  // namespace zorella
