#include "shell/services/qt_message_boxes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>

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
  // How the text lies: the label's line breaking, its width and the width
  // of the text's widest line in its font, the box's and its screen's width.
  bool word_wrap = true;
  int label_width = 0;
  int widest_line = 0;
  int box_width = 0;
  int screen_width = 0;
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
    if (auto* label = box->findChild<QLabel*>("qt_msgbox_label")) {
      seen.word_wrap = label->wordWrap();
      seen.label_width = label->contentsRect().width();
      const QFontMetrics metrics(label->font());
      for (const QString& line : box->text().split('\n')) {
        seen.widest_line = std::max(seen.widest_line, metrics.horizontalAdvance(line));
      }
    }
    seen.box_width = box->frameGeometry().width();
    seen.screen_width = box->screen()->availableGeometry().width();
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

TEST(QtMessageBoxes, EveryLineStaysOneLineWhereTheScreenAllows) {
  // Lines wider than the 500 pixels at which a plain QMessageBox breaks
  // them, but narrower than the screen.
  for (const char* text :
       {"Ширина и высота картинок должны быть не меньше, чем 10 пикселей.",
        "  Программа \"Зорелла-1\" создаёт неподвижные и анимированные графические\r\n"
        "  Если вы ставите птичку \"Повторить предыдущий рисунок\", вы можете повторить"}) {
    const SeenBox seen = ShowAndPressOk("Ошибочка", text, MessageIcon::kExclamation);
    ASSERT_TRUE(seen.seen);
    ASSERT_LT(seen.widest_line + 100, seen.screen_width) << "the case must fit the screen";
    EXPECT_FALSE(seen.word_wrap) << text;
    EXPECT_LE(seen.widest_line, seen.label_width) << text;
    EXPECT_LE(seen.box_width, seen.screen_width);
  }
}

TEST(QtMessageBoxes, LinesWiderThanTheScreenBreakWithinIt) {
  std::string text;
  for (int i = 0; i < 12; ++i) text += "слово ";
  text += text + text;  // far wider than any screen of the test
  const SeenBox seen = ShowAndPressOk("Как работать с программой", text, MessageIcon::kInformation);
  ASSERT_TRUE(seen.seen);
  ASSERT_GT(seen.widest_line, seen.screen_width);
  EXPECT_TRUE(seen.word_wrap);
  EXPECT_LE(seen.box_width, seen.screen_width);
}

}  // namespace
}  // namespace zorella
