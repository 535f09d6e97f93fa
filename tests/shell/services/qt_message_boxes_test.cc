#include "shell/services/qt_message_boxes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace zorella {
namespace {

struct SeenBox {
  bool seen = false;
  QString title;
  QString text;
  Qt::TextFormat format = Qt::AutoText;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  int button_count = 0;
};

// Shows the box through QtMessageBoxes and closes it with its OK button once
// it is up, noting what it showed.
SeenBox ShowAndPressOk(const std::string& title, const std::string& text, MessageIcon icon) {
  SeenBox seen;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    poll.stop();
    seen.seen = true;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.format = box->textFormat();
    seen.icon = box->icon();
    seen.buttons = box->standardButtons();
    seen.button_count = box->buttons().size();
    box->button(QMessageBox::Ok)->click();
  });
  poll.start();
  QtMessageBoxes boxes;
  boxes.Show(title, text, icon);
  return seen;
}

TEST(QtMessageBoxes, ShowTheExactTitleTextAndIconWithOneOkButton) {
  struct Case {
    MessageIcon icon;
    QMessageBox::Icon shown;
  };
  for (const Case& c : {Case{MessageIcon::kNone, QMessageBox::NoIcon},
                        Case{MessageIcon::kInformation, QMessageBox::Information},
                        Case{MessageIcon::kExclamation, QMessageBox::Warning}}) {
    const SeenBox seen = ShowAndPressOk("Операция прервана",
                                        "Процесс был прерван.\r\nСохранение не произошло.", c.icon);
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.title, QString("Операция прервана"));
    EXPECT_EQ(seen.text, QString("Процесс был прерван.\nСохранение не произошло."));
    EXPECT_EQ(seen.icon, c.shown);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
    EXPECT_EQ(seen.button_count, 1);
  }
}

TEST(QtMessageBoxes, AnHtmlLookingPathIsShownAsPlainText) {
  const SeenBox seen =
      ShowAndPressOk("Ошибка", "В этой папке уже есть такой файл :\r\n/tmp/<b>x</b>.GIF.",
                     MessageIcon::kExclamation);
  ASSERT_TRUE(seen.seen);
  EXPECT_EQ(seen.format, Qt::PlainText);
  EXPECT_EQ(seen.text, QString("В этой папке уже есть такой файл :\n/tmp/<b>x</b>.GIF."));
}

}  // namespace
}  // namespace zorella
