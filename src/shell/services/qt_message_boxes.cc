#include "shell/services/qt_message_boxes.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QString>
#include <algorithm>

namespace zorella {
namespace {

// A QMessageBox as wide as its longest line needs, up to its screen's width:
// QMessageBox itself breaks every text wider than about 500 pixels, which
// leaves single words alone on a line.
class WideMessageBox final : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    FitLines();
  }

  bool event(QEvent* event) override {
    const bool result = QMessageBox::event(event);
    // QMessageBox sizes itself again on every layout request.
    if (event->type() == QEvent::LayoutRequest && isVisible()) FitLines();
    return result;
  }

 private:
  void FitLines() {
    auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label == nullptr || layout() == nullptr) return;
    const QScreen* shown_on = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (shown_on == nullptr) return;
    // Room for the window manager's frame around the box.
    const int room = shown_on->availableGeometry().width() - 2 * kScreenMargin;
    label->setWordWrap(false);
    int width = layout()->totalMinimumSize().width();
    if (width > room) {
      label->setWordWrap(true);
      width = room;
    }
    width = std::max(width, minimumSizeHint().width());
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                     : layout()->totalMinimumSize().height();
    if (size() != QSize(width, height)) setFixedSize(width, height);
  }

  static constexpr int kScreenMargin = 16;
};

}  // namespace

void QtMessageBoxes::Show(const std::string& title, const std::string& text, MessageIcon icon) {
  WideMessageBox box(parent_);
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
