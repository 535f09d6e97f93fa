#include "shell/services/qt_message_boxes.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMargins>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QString>
#include <algorithm>

namespace zorella {
namespace {

// A QMessageBox laid out once, at its final size, before it is placed and
// mapped: as wide as its longest line, its lines broken only where the
// screen is narrower, its font made smaller only where the screen is too
// low for the text, and the whole box, frame included, on its screen.
//
// QMessageBox sizes itself to its own width limit (about 500 pixels) when it
// is shown and again on every layout request; the second is left out here, so
// that the box, once fitted, takes no further layout work while it waits.
class FittedMessageBox final : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);  // its own size, centred on its parent
    if (!event->spontaneous()) Fit();
  }

  bool event(QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) return QDialog::event(event);
    const bool result = QMessageBox::event(event);
    // The window manager's frame is known once the box is mapped: the box
    // is moved once more if that frame would leave the screen.
    if (!framed_ && isVisible() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
         event->type() == QEvent::WindowActivate) &&
        frameGeometry() != geometry()) {
      framed_ = true;
      Place(FrameMargins());
    }
    return result;
  }

 private:
  // The frame around the box: its own once mapped, before that the one its
  // parent window has (the same window manager frames both), else a guess.
  QMargins FrameMargins() const {
    const auto margins = [](const QWidget& window) {
      const QRect frame = window.frameGeometry();
      const QRect client = window.geometry();
      return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                      frame.right() - client.right(), frame.bottom() - client.bottom());
    };
    if (frameGeometry() != geometry()) return margins(*this);
    if (parentWidget() != nullptr && parentWidget()->window()->isVisible() &&
        parentWidget()->window()->frameGeometry() != parentWidget()->window()->geometry()) {
      return margins(*parentWidget()->window());
    }
    return QMargins(kGuessedSide, kGuessedTitle, kGuessedSide, kGuessedSide);
  }

  const QScreen* ShownOn() const {
    if (screen() != nullptr) return screen();
    return QGuiApplication::primaryScreen();
  }

  void Fit() {
    auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QScreen* shown_on = ShownOn();
    if (label == nullptr || layout() == nullptr || shown_on == nullptr) return;
    const QMargins frame = FrameMargins();
    const QSize room =
        shown_on->availableGeometry().adjusted(0, 0, -1, -1).marginsRemoved(frame).size();
    // The font of the text, a quarter point smaller at a time, until the box
    // is no higher than the screen (down to kSmallestPoints).
    QFont font = label->font();
    QSize size = SizeAt(*label, room.width());
    while (size.height() > room.height() && font.pointSizeF() - 0.25 >= kSmallestPoints) {
      font.setPointSizeF(font.pointSizeF() - 0.25);
      label->setFont(font);
      size = SizeAt(*label, room.width());
    }
    setFixedSize(size.boundedTo(room));
    Place(frame);
  }

  // The box's size with the text on one line per line where `room_width`
  // allows, else broken within it.
  QSize SizeAt(QLabel& label, int room_width) {
    label.setWordWrap(false);
    layout()->invalidate();
    int width = std::max(layout()->totalMinimumSize().width(), minimumSizeHint().width());
    if (width > room_width) {
      label.setWordWrap(true);
      layout()->invalidate();
      width = room_width;
    }
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                     : layout()->totalMinimumSize().height();
    return {width, height};
  }

  // Centred on the parent window (or the screen), moved as little as needed
  // to have the whole frame on the screen.
  void Place(const QMargins& frame) {
    const QScreen* shown_on = ShownOn();
    if (shown_on == nullptr) return;
    // A pixel to spare at the right and the bottom: at a fractional scale
    // the screen's size in pixels of the program is rounded up.
    const QRect area = shown_on->availableGeometry().adjusted(0, 0, -1, -1);
    QRect outer = QRect(QPoint(0, 0), size()).marginsAdded(frame);
    const QWidget* over = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    const QRect centre_of = over != nullptr && over->isVisible() ? over->frameGeometry() : area;
    outer.moveCenter(centre_of.center());
    outer.moveLeft(std::max(area.left(), std::min(outer.left(), area.right() + 1 - outer.width())));
    outer.moveTop(std::max(area.top(), std::min(outer.top(), area.bottom() + 1 - outer.height())));
    if (outer.topLeft() != frameGeometry().topLeft()) move(outer.topLeft());
  }

  static constexpr int kGuessedSide = 8;
  static constexpr int kGuessedTitle = 32;
  static constexpr double kSmallestPoints = 6;
  bool framed_ = false;
};

}  // namespace

void QtMessageBoxes::Show(const std::string& title, const std::string& text, MessageIcon icon) {
  FittedMessageBox box(parent_);
  box.setWindowTitle(QString::fromStdString(title));
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  switch (icon) {
    case MessageIcon::kNone:
      box.setIcon(QMessageBox::NoIcon);
      break;
    case MessageIcon::kInformation:
      box.setIcon(QMessageBox::Information);
      break;
    case MessageIcon::kExclamation:
      box.setIcon(QMessageBox::Warning);
      break;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  box.exec();
}

}  // namespace zorella
