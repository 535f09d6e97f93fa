// The real main window, driven through its controls on the offscreen
// platform, over recording doubles.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

#include "music/short_message.h"
#include "shared/project_info.h"
#include "shell/services/window_settings.h"
#include "shell/window/progress_bitmap.h"
#include "support/window_controls.h"
#include "window_test_support.h"

using namespace zorella;
using namespace zorella::test_support;

namespace {

const QString kStart =
    QStringLiteral("                 СТАРТ                 (Создаём  файл  GIF) ");

QString Text(MainWindow& window, const char* name) {
  return Control<QLineEdit>(window, name)->text();
}

bool Checked(MainWindow& window, const char* name) {
  return Control<QCheckBox>(window, name)->isChecked();
}

void Click(MainWindow& window, const char* name) {
  QWidget* widget = Control(window, name);
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

bool SameImage(const QPixmap& shown, const QImage& expected) {
  return shown.toImage().convertToFormat(QImage::Format_RGB888) == expected;
}

std::string Utf8(const QString& text) { return text.toStdString(); }

// An output folder base/out between the siblings base/aaa and base/zzz, on
// a drive of the rig's own: the neighbours a folder list would move to when
// base/out disappears.
struct Siblings {
  QDir drive;
  QString base, out;
  bool made = false;  // all three folders exist
};

// Makes the folders, lists the drive in the rig and stores base/out as the
// output folder.
Siblings OutputAmongSiblings(WindowRig& rig) {
  Siblings folders{QDir(rig.folder.path()), {}, {}};
  folders.made = true;
  for (const char* name : {"base/aaa", "base/out", "base/zzz"}) {
    folders.made = folders.drive.mkpath(name) && folders.made;
  }
  folders.base = folders.drive.filePath("base");
  folders.out = folders.drive.filePath("base/out");
  rig.drive_roots = {"/", folders.drive.path().toStdString()};
  rig.Store("tem1", "put", Utf8(folders.out));
  return folders;
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void FirstStartShowsTheDefaults();
  void StoredValuesComeBackAndGoBack();
  void ControlsSitAtTheirPlaces_data();
  void ControlsSitAtTheirPlaces();
  void PlacesScaleWithTheDpi();
  void TabOrderIsTheListedOne();
  void MobileSize_data();
  void MobileSize();
  void MobileSizeByRealFocusAndClicks();
  void HelpShowsTheFifteenLines();
  void AboutTwiceAdvancesAndRestartsTheTune();
  void AboutScreenShowsItsControlsAndText();
  void TuneEndsByItselfAndStopsTheTimer();
  void ContactLabelsOpenTheAddresses();
  void ExitStoresAllSevenKeys_data();
  void ExitStoresAllSevenKeys();
  void UnloadRunsOnce();
  void ProgressBitmapsArePixelExact();
  void ProgressChangeHoldsEveryPixelThatDiffers();
  void ProgressBarsRepaintOnlyTheChangedBlocks();
  void SizeTextWritesWholeNumbersPlainly();
  void StartCaptionWrapsIntoTwoLines();
  void StartButtonRunsTheGenerationRun();
  void FileListClicksRememberAndOpen();
  void FileListMenuMakesThePictureTheBackground();
  void FolderAndDriveListsMoveTheOutputFolder();
  void ClosingDuringARunStoresAndEndsWithoutAFile();
  void AboutDuringARunKeepsTheOverallBarUntilTheEnd();
  void StartButtonIsFlatInEachOfItsColours();
  void EveryTabStopShowsItsFocus();
  void EnterPressesTheFocusedButtonAndOpensTheFileEntry();
  void CurrentFolderIsInViewAtStartAndAfterAChange();
  void VanishedFolderWhileIdleGivesTheParentNotASibling();
  void VanishedFolderJustBeforeStartIsRefusedAndNothingWritten();
  void WholeWindowOnOneScreen_data();
  void WholeWindowOnOneScreen();
  void EveryCaptionFitsItsControl();
};

void MainWindowTest::FirstStartShowsTheDefaults() {
  WindowRig rig;
  MainWindow& window = rig.Make();

  QCOMPARE(window.windowTitle(), QStringLiteral("Зорелла-1"));
  QCOMPARE(Text(window, "Text1"), QStringLiteral("1"));
  QCOMPARE(Text(window, "Text2"), QStringLiteral("200"));
  QVERIFY(Checked(window, "Check2"));
  QVERIFY(Checked(window, "Check5"));
  QVERIFY(!Checked(window, "Check1"));
  QVERIFY(!Checked(window, "Check4"));
  QVERIFY(!Control(window, "Check4")->isEnabled());
  QCOMPARE(Text(window, "Text3"), QDir(rig.folder.path()).filePath("Phone_1.GIF"));
  QCOMPARE(window.remembered_size(), 200.0f);

  auto* start = Control<QPushButton>(window, "Command1");
  QCOMPARE(start->text(), kStart);
  QCOMPARE(start->palette().color(QPalette::Button), QColor(255, 255, 238));
  QCOMPARE(window.StartColour(), StartButtonColour::kIdle);

  auto* brightness = Control<QSlider>(window, "SliderAnv1");
  auto* contrast = Control<QSlider>(window, "SliderAnv2");
  QCOMPARE(brightness->value(), 0);
  QCOMPARE(std::pair(brightness->minimum(), brightness->maximum()), std::pair(-100, 100));
  QCOMPARE(contrast->value(), 100);
  QCOMPARE(std::pair(contrast->minimum(), contrast->maximum()), std::pair(9, 200));

  for (const char* picture : {"Picture1", "Picture2"}) {
    QVERIFY2(SameImage(Control<PictureBox>(window, picture)->pixmap(), ProgressBitmap(0)), picture);
  }
  QVERIFY(Control<QLabel>(window, "Label7")->text().isEmpty());
  QVERIFY(Control<QLabel>(window, "Label9")->text().isEmpty());

  QVERIFY(!window.timer1().isActive());
  QVERIFY(!window.timer3().isActive());
  QVERIFY(!window.about_shown());
  QVERIFY(window.alive());
  QVERIFY(!window.run().run_active());
  // The song is built once (the counters move on) but nothing is played.
  QCOMPARE(rig.Stored("met", "sol"), std::string("1"));
  QVERIFY(rig.midi.events().empty());
  QCOMPARE(window.player().song_step(), 1);
  QCOMPARE(window.song().StepLength(1) > 0, true);

  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  for (const char* hidden : {"Command7", "Label10", "Label15"}) {
    QVERIFY2(!Control(window, hidden)->isVisible(), hidden);
  }
  for (const char* shown : {"Command1", "Picture2", "yarkost", "kontrast", "Drive1", "Dir1",
                            "File1", "Shape1", "Command4"}) {
    QVERIFY2(Control(window, shown)->isVisible(), shown);
  }
  QCOMPARE(Control<QPushButton>(window, "Command4")->text(), QStringLiteral("Выход"));
  QVERIFY(rig.boxes.boxes.empty());
}

void MainWindowTest::StoredValuesComeBackAndGoBack() {
  WindowRig rig;
  QDir(rig.folder.path()).mkpath("pics");
  const QString pics = QDir(rig.folder.path()).filePath("pics");
  QFile taken(QDir(pics).filePath("Phone_1.GIF"));
  QVERIFY(taken.open(QIODevice::WriteOnly));
  taken.close();
  rig.Store("tem1", "put", Utf8(pics));
  rig.Store("tem1", "col", "");
  rig.Store("tem1", "px", "350");
  rig.Store("tem1", "mob", "0");
  rig.Store("tem1", "lef", "1500");
  rig.Store("tem1", "top", "750");
  rig.Store("met1", "ope", "0");

  MainWindow& window = rig.Make();
  QCOMPARE(Text(window, "Text1"), QString());
  QCOMPARE(Text(window, "Text2"), QStringLiteral("350"));
  QVERIFY(!Checked(window, "Check2"));
  QVERIFY(!Checked(window, "Check5"));
  QCOMPARE(window.pos(), QPoint(100, 50));
  QCOMPARE(Text(window, "Text3"), QDir(pics).filePath("Phone_2.GIF"));
  QCOMPARE(window.naming().output_folder(), Utf8(pics));
  QCOMPARE(window.remembered_size(), 350.0f);
  QCOMPARE(Control<PictureFileList>(window, "File1")->count(), 1);

  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  Control<QLineEdit>(window, "Text1")->setText("7");
  window.move(300, 200);
  Click(window, "Command4");
  QCOMPARE(rig.Stored("tem1", "put"), Utf8(pics));
  QCOMPARE(rig.Stored("tem1", "col"), std::string("7"));
  QCOMPARE(rig.Stored("tem1", "px"), std::string("350"));
  QCOMPARE(rig.Stored("tem1", "mob"), std::string("0"));
  QCOMPARE(rig.Stored("tem1", "lef"), std::string("4500"));
  QCOMPARE(rig.Stored("tem1", "top"), std::string("3000"));
  QCOMPARE(rig.Stored("met1", "ope"), std::string("0"));
}

void MainWindowTest::ControlsSitAtTheirPlaces_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("twips");
  QTest::addColumn<QString>("caption");
  struct Row {
    const char* name;
    int left, top, width, height;
    const char* caption;
  };
  const Row rows[] = {
      {"Shape1", 120, 120, 3255, 615, nullptr},
      {"Label2", 360, 360, 2295, 255, "Количество картинок"},
      {"Text1", 2640, 240, 615, 375, nullptr},
      {"Shape2", 120, 840, 3255, 615, nullptr},
      {"Label1", 960, 960, 855, 255, "Размер"},
      {"Text2", 2640, 960, 615, 375, nullptr},
      {"Label3", 240, 1200, 2535, 255, "(ширина и высота в пикселях)"},
      {"Shape3", 120, 1560, 3255, 1095, nullptr},
      {"Check2", 240, 1680, 2775, 300, "Мобильный размер 128 x 128"},
      {"Check1", 240, 1920, 3015, 375, "Фон типа \"персидский ковёр\""},
      {"Check4", 240, 2280, 2775, 345, "Повторить предыдущий рисунок"},
      {"SliderAnv1", 120, 2760, 1575, 255, nullptr},
      {"SliderAnv2", 1800, 2760, 1575, 255, nullptr},
      {"yarkost", 600, 3000, 855, 255, "Яркость"},
      {"kontrast", 2040, 3000, 1215, 255, "Контрастность"},
      {"Command1", 360, 3240, 2775, 615, nullptr},
      {"Label7", 120, 3960, 1215, 255, ""},
      {"Label9", 1320, 3960, 2175, 255, ""},
      {"Label4", 3840, 120, 1815, 255, "Место сохранения :"},
      {"Drive1", 3480, 360, 2175, 315, nullptr},
      {"Dir1", 3480, 840, 2175, 1665, nullptr},
      {"File1", 5760, 840, 2175, 1845, nullptr},
      {"Label5", 3480, 2640, 2295, 255, "Путь и имя будущего файла :"},
      {"Text3", 3480, 2940, 3615, 315, nullptr},
      {"Check5", 3600, 3360, 2895, 195, "В конце открыть для просмотра"},
      {"Picture1", 3600, 3600, 4335, 255, nullptr},
      {"Picture2", 3600, 3960, 4335, 255, nullptr},
      {"Command2", 5760, 240, 855, 375, "Помощь"},
      {"Command3", 6720, 240, 1215, 375, "О программе"},
      {"Command4", 7200, 2880, 735, 375, "Выход"},
      {"Command7", 2520, 3360, 1815, 375, "Перейти к программе"},
      {"Label10", 2880, 2040, 2175, 375, "http://www.example.org/zorella/"},
      {"Label15", 3000, 2400, 2055, 255, "zorella@example.org"},
  };
  for (const Row& row : rows) {
    QTest::newRow(row.name) << QString::fromLatin1(row.name)
                            << QRect(row.left, row.top, row.width, row.height)
                            << (row.caption ? QString::fromUtf8(row.caption) : QString("-"));
  }
}

void MainWindowTest::ControlsSitAtTheirPlaces() {
  QFETCH(QString, name);
  QFETCH(QRect, twips);
  QFETCH(QString, caption);
  WindowRig rig;
  MainWindow& window = rig.Make();
  QCOMPARE(window.size(), QSize(536, 287));
  QWidget* control = window.findChild<QWidget*>(name);
  QVERIFY(control != nullptr);
  const QRect expected(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15);
  if (name == "Label10" || name == "Label15") {
    // The contact labels widen to hold the whole address.
    QCOMPARE(control->pos(), expected.topLeft());
    QCOMPARE(control->height(), expected.height());
    QVERIFY(control->width() >= expected.width());
    QVERIFY(control->width() >= control->sizeHint().width());
  } else {
    QCOMPARE(control->geometry(), expected);
  }
  if (caption != "-") {
    QString shown;
    if (auto* label = qobject_cast<QLabel*>(control)) shown = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) shown = button->text();
    QCOMPARE(shown, caption);
  }
  const bool larger = name == "Text1" || name == "Text2" || name == "Label1" || name == "Label2";
  QCOMPARE(control->font().pointSizeF(), larger ? 9.75 : 8.25);
}

void MainWindowTest::PlacesScaleWithTheDpi() {
  WindowRig rig;
  rig.screens.dpi = 144;  // 10 twips to the pixel
  MainWindow& window = rig.Make();
  QCOMPARE(window.size(), QSize(804, 431));  // 8040 x 4305 twips, rounded
  QCOMPARE(Control(window, "Command1")->geometry(), QRect(36, 324, 278, 62));
  QCOMPARE(window.pos(), QPoint(350, 300));
  // The progress bitmaps keep their pixels: the bar sizes itself to them.
  QCOMPARE(Control(window, "Picture1")->size(), QSize(289, 17));
}

void MainWindowTest::TabOrderIsTheListedOne() {
  WindowRig rig;
  MainWindow& window = rig.Make();
  // The table's order, then the maker's addresses of the About screen.
  const QStringList order = {
      "Command1", "Command2", "Command3", "Text2",      "Check1",     "Text1",    "Check2",
      "Drive1",   "Dir1",     "File1",    "Check4",     "Text3",      "Command4", "Check5",
      "Picture1", "Picture2", "Command7", "SliderAnv1", "SliderAnv2", "Label10",  "Label15"};
  QStringList chain;
  QWidget* widget = Control(window, "Command1");
  do {
    if (order.contains(widget->objectName()) && !chain.contains(widget->objectName())) {
      chain.push_back(widget->objectName());
    }
    widget = widget->nextInFocusChain();
  } while (widget != Control(window, "Command1"));
  QCOMPARE(chain, order);
  for (const QString& name : order) {
    QVERIFY2(window.findChild<QWidget*>(name)->focusPolicy() & Qt::TabFocus, qPrintable(name));
  }
  // The shown window starts with the focus on START, so the size field
  // loses no focus before a first press.
  window.show();
  QApplication::setActiveWindow(&window);
  QVERIFY(QTest::qWaitForWindowActive(&window));
  QTRY_COMPARE(QApplication::focusWidget(), Control(window, "Command1"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), Control(window, "Command2"));
}

// The mobile-size logic, step by step: "text:" sets the size field, "check"
// and "clear" are clicks on the box that leave it checked or clear, "leave"
// is the size field losing the focus; "=X" expects the field to show X.
void MainWindowTest::MobileSize_data() {
  QTest::addColumn<QString>("stored_px");
  QTest::addColumn<QString>("stored_mob");
  QTest::addColumn<QStringList>("steps");
  QTest::newRow("350 comes back") << "350"
                                  << "0" << QStringList{"check", "=128", "clear", "=350"};
  QTest::newRow("typed 500 is overruled")
      << "350"
      << "0" << QStringList{"check", "text:500", "leave", "=128", "clear", "=350"};
  QTest::newRow("0200 comes back as 200")
      << "350"
      << "0" << QStringList{"text:0200", "check", "=128", "clear", "=200"};
  QTest::newRow("first start keeps 200 until touched")
      << "200"
      << "1" << QStringList{"=200", "leave", "=128", "clear", "=200"};
  QTest::newRow("clear box leaves the field alone")
      << "350"
      << "0" << QStringList{"text:777", "leave", "=777"};
  QTest::newRow("empty field keeps the remembered size")
      << "350"
      << "0" << QStringList{"text:", "check", "=128", "clear", "=350"};
  QTest::newRow("letters keep the remembered size")
      << "350"
      << "0" << QStringList{"text:abc", "check", "clear", "=350"};
  QTest::newRow("leading number counts")
      << "350"
      << "0" << QStringList{"text:64px", "check", "clear", "=64"};
  QTest::newRow("blanks inside the number count as the run reads them")
      << "350"
      << "0" << QStringList{"text:+ 64", "check", "clear", "=64"};
  QTest::newRow("fraction stays a fraction")
      << "350"
      << "0" << QStringList{"text:256.7", "check", "clear", "=256.7"};
  QTest::newRow("a stored size beyond single precision remembers 200")
      << "1e39"
      << "1" << QStringList{"=1e39", "clear", "=200"};
  QTest::newRow("a typed size beyond single precision keeps the remembered size")
      << "350"
      << "0" << QStringList{"text:-1e39", "check", "clear", "=350"};
  QTest::newRow("second check remembers anew")
      << "350"
      << "0" << QStringList{"check", "clear", "text:90", "check", "clear", "=90"};
}

void MainWindowTest::MobileSize() {
  QFETCH(QString, stored_px);
  QFETCH(QString, stored_mob);
  QFETCH(QStringList, steps);
  WindowRig rig;
  rig.Store("tem1", "px", Utf8(stored_px));
  rig.Store("tem1", "mob", Utf8(stored_mob));
  MainWindow& window = rig.Make();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  auto* box = Control<QCheckBox>(window, "Check2");
  auto* size = Control<QLineEdit>(window, "Text2");
  for (const QString& step : steps) {
    if (step.startsWith("text:")) {
      size->setText(step.mid(5));
    } else if (step == "check" || step == "clear") {
      Click(window, "Check2");
      QCOMPARE(box->isChecked(), step == "check");
    } else if (step == "leave") {
      window.Text2_LostFocus();
    } else {
      QCOMPARE(size->text(), step.mid(1));
    }
  }
}

void MainWindowTest::MobileSizeByRealFocusAndClicks() {
  WindowRig rig;
  rig.Store("tem1", "px", "350");
  rig.Store("tem1", "mob", "0");
  MainWindow& window = rig.Make();
  window.show();
  QApplication::setActiveWindow(&window);
  QVERIFY(QTest::qWaitForWindowActive(&window));
  auto* size = Control<QLineEdit>(window, "Text2");
  Click(window, "Check2");
  QCOMPARE(size->text(), QStringLiteral("128"));
  // Typing into the field and moving on with the keyboard.
  size->setFocus(Qt::TabFocusReason);
  QTRY_VERIFY(size->hasFocus());
  size->selectAll();
  QTest::keyClicks(size, "500");
  QCOMPARE(size->text(), QStringLiteral("500"));
  QTest::keyClick(size, Qt::Key_Tab);
  QTRY_VERIFY(!size->hasFocus());
  QCOMPARE(size->text(), QStringLiteral("128"));
  // The click that clears the box takes the focus from the field first.
  size->setFocus(Qt::MouseFocusReason);
  QTRY_VERIFY(size->hasFocus());
  Click(window, "Check2");
  QCOMPARE(size->text(), QStringLiteral("350"));
}

void MainWindowTest::HelpShowsTheFifteenLines() {
  WindowRig rig;
  MainWindow& window = rig.Make();
  window.show();
  Click(window, "Command2");
  QCOMPARE(rig.boxes.boxes.size(), std::size_t{1});
  const RecordingMessageBoxes::Box& box = rig.boxes.boxes[0];
  QCOMPARE(box.title, std::string("Как работать с программой \"Зорелла-1\""));
  QCOMPARE(box.icon, MessageIcon::kInformation);
  const std::string expected =
      "  Программа \"Зорелла-1\" создаёт неподвижные и анимированные графические\r\n"
      "файлыв формате GIF с разноцветными фонами для рабочих столов, вэбстраниц, и тому "
      "подобного, в том числе и для мобильных телефонов. Причём, при каждом новом нажатии на "
      "кнопку\r\n"
      "\"Старт\" она создаёт новый рисунок. Можна плавно регулировать яркость и "
      "контрастность.\r\n"
      "\r\n"
      "  Недостатки этой версии:\r\n"
      "\r\n"
      "1. Используются только 128 цветов. В следующей версии    количество цветов будет "
      "увеличено до 256.\r\n"
      "\r\n"
      "2. Пи больших размерах фона в пикселях программа работает довольно медленно.\r\n"
      "\r\n"
      "  Если вы ставите птичку \"Повторить предыдущий рисунок\", вы можете повторить "
      "понравишийся вам\r\n"
      " фон уже с другой яркостью, контрастностью, размером в пикселях или другим "
      "количеством\r\n"
      "картинок. А если забудете поставить эту птичку - ничего. Уже готовый файл вы "
      "сможете.\r\n"
      " отредактировать с помощью редакторов графики. Если не стоит птичка \"Рисунок типа "
      "'персидский ковёр'\",\r\n"
      "получается фон с центральной симетрией, а если стоит - то с вертикальной или "
      "горизонтальной.";
  QCOMPARE(box.text, expected);
}

// The tests that play the tune tick by tick keep the step timer's own ticks
// out, so that a slow machine (or a sanitizer build) that lets 155 ms pass
// between two steps of the test plays no step of its own in between. The
// timer still runs and stops as the window says.
namespace {
QSignalBlocker TicksByHandOnly(const MainWindow& window) {
  return QSignalBlocker(const_cast<QTimer&>(window.timer3()));
}
}  // namespace

void MainWindowTest::AboutTwiceAdvancesAndRestartsTheTune() {
  using Call = RecordingMidiPort::Call;
  WindowRig rig;
  MainWindow& window = rig.Make();
  const QSignalBlocker by_hand = TicksByHandOnly(window);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));

  std::vector<std::vector<ShortMessage>> first_steps;
  for (const char* counter_after : {"2", "3"}) {
    rig.midi.clear_events();
    Click(window, "Command3");
    QCOMPARE(rig.Stored("met", "sol"), std::string(counter_after));
    QCOMPARE(rig.Stored("met", "fon"), std::string(counter_after));
    QCOMPARE(rig.Stored("met", "bas"), std::string(counter_after));
    QVERIFY(window.timer3().isActive());
    QCOMPARE(window.timer3().interval(), 155);
    QCOMPARE(rig.midi.events(), (std::vector<RecordingMidiPort::Event>{{Call::kOpen}}));

    // The first tick plays step 1, the program changes first (channels 1, 4, 2).
    window.Timer3_Timer();
    const std::vector<ShortMessage> sent = rig.midi.sent();
    QVERIFY(sent.size() > 3);
    QCOMPARE(StatusOf(sent[0]), std::uint8_t{0xC0});
    QCOMPARE(StatusOf(sent[1]), std::uint8_t{0xC3});
    QCOMPARE(StatusOf(sent[2]), std::uint8_t{0xC1});
    QCOMPARE(window.player().song_step(), 2);
    first_steps.push_back(sent);
    window.Timer3_Timer();

    Click(window, "Command7");
    QCOMPARE(rig.midi.events().back(), RecordingMidiPort::Event{Call::kClose});
    QVERIFY(!rig.midi.is_open());
    QVERIFY(window.timer3().isActive());  // left to run out silently
  }
  // The second opening started again from step 1, with other instruments.
  QVERIFY(first_steps[0] != first_steps[1]);
  window.Timer3_Timer();
  QCOMPARE(rig.midi.events().back(), RecordingMidiPort::Event{Call::kClose});
}

void MainWindowTest::AboutScreenShowsItsControlsAndText() {
  WindowRig rig;
  MainWindow& window = rig.Make();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  Click(window, "Command3");

  QCOMPARE(window.windowTitle(), QStringLiteral("Зорелла-1 - О программе"));
  QVERIFY(window.about_shown());
  for (const char* hidden :
       {"Shape1",   "Shape2",     "Shape3",     "Text1",    "Label3",  "Label2",  "Label1",
        "Text2",    "Text3",      "Label4",     "Label5",   "Check1",  "Check2",  "Check4",
        "Check5",   "Command1",   "Command2",   "Command3", "Drive1",  "Dir1",    "File1",
        "Picture1", "SliderAnv1", "SliderAnv2", "Picture2", "yarkost", "kontrast"}) {
    QVERIFY2(!Control(window, hidden)->isVisible(), hidden);
  }
  for (const char* shown : {"Label10", "Label15", "Command7", "Command4", "Label7", "Label9"}) {
    QVERIFY2(Control(window, shown)->isVisible(), shown);
  }
  auto* exit = Control<QPushButton>(window, "Command4");
  QCOMPARE(exit->text(), QStringLiteral("Отмена"));
  QCOMPARE(exit->geometry(), QRect(304, 224, 49, 25));
  const QStringList lines = window.surface_lines();
  QVERIFY(lines.size() > 2);
  QCOMPARE(lines[0], QString());
  QCOMPARE(lines[1], QString());
  QVERIFY(!lines[2].isEmpty());

  Click(window, "Command7");
  QCOMPARE(window.windowTitle(), QStringLiteral("Зорелла-1"));
  QVERIFY(!window.about_shown());
  QVERIFY(window.surface_lines().isEmpty());
  QCOMPARE(exit->text(), QStringLiteral("Выход"));
  QCOMPARE(exit->geometry(), QRect(480, 192, 49, 25));
  for (const char* shown : {"Shape1", "Text1", "Text3", "Check4", "Command1", "Dir1", "File1",
                            "Picture1", "Picture2", "yarkost", "kontrast", "SliderAnv2"}) {
    QVERIFY2(Control(window, shown)->isVisible(), shown);
  }
  for (const char* hidden : {"Label10", "Label15", "Command7"}) {
    QVERIFY2(!Control(window, hidden)->isVisible(), hidden);
  }
  QVERIFY(!Control(window, "Check4")->isEnabled());  // showing it does not enable it
}

void MainWindowTest::TuneEndsByItselfAndStopsTheTimer() {
  WindowRig rig;
  MainWindow& window = rig.Make();
  const QSignalBlocker by_hand = TicksByHandOnly(window);
  window.show();
  Click(window, "Command3");
  int ticks = 0;
  while (window.timer3().isActive() && ticks < 1000) {
    window.Timer3_Timer();
    ++ticks;
  }
  QCOMPARE(ticks, 177);
  QVERIFY(!rig.midi.is_open());
  QCOMPARE(rig.midi.events().back(), RecordingMidiPort::Event{RecordingMidiPort::Call::kClose});
  // Going back afterwards closes nothing more.
  Click(window, "Command7");
  QCOMPARE(rig.midi.events().back(), RecordingMidiPort::Event{RecordingMidiPort::Call::kClose});
}

void MainWindowTest::ContactLabelsOpenTheAddresses() {
  WindowRig rig;
  MainWindow& window = rig.Make();
  window.show();
  Click(window, "Command3");
  Click(window, "Label10");
  Click(window, "Label15");
  QCOMPARE(rig.opener.addresses, (std::vector<std::string>{std::string(kWebAddress),
                                                           "mailto:" + std::string(kMailAddress)}));
  // From the keyboard: Tab reaches them after Command7, Enter and Space open.
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  Control(window, "Command7")->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), Control(window, "Label10"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), Control(window, "Label15"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  QCOMPARE(rig.opener.addresses.size(), std::size_t{4});
  QCOMPARE(rig.opener.addresses[2], std::string(kWebAddress));
  QCOMPARE(rig.opener.addresses[3], "mailto:" + std::string(kMailAddress));
}

void MainWindowTest::ExitStoresAllSevenKeys_data() {
  QTest::addColumn<bool>("from_about");
  QTest::newRow("program screen") << false;
  QTest::newRow("About screen") << true;
}

void MainWindowTest::ExitStoresAllSevenKeys() {
  QFETCH(bool, from_about);
  WindowRig rig;
  MainWindow& window = rig.Make();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  if (from_about) Click(window, "Command3");
  QCOMPARE(Control<QPushButton>(window, "Command4")->text(),
           from_about ? QStringLiteral("Отмена") : QStringLiteral("Выход"));
  for (std::string_view key : {"put", "col", "px", "mob", "lef", "top"}) {
    QVERIFY(!rig.store.Has(kSettingsApplication, "tem1", key));
  }
  Click(window, "Command4");

  QVERIFY(!window.isVisible());
  QVERIFY(window.unloaded());
  QVERIFY(!window.alive());
  QCOMPARE(rig.end_program_calls, 1);
  QCOMPARE(rig.Stored("tem1", "put"), rig.folder.str());
  QCOMPARE(rig.Stored("tem1", "col"), std::string("1"));
  QCOMPARE(rig.Stored("tem1", "px"), std::string("200"));
  QCOMPARE(rig.Stored("tem1", "mob"), std::string("1"));
  QCOMPARE(rig.Stored("tem1", "lef"), std::string("3500"));
  QCOMPARE(rig.Stored("tem1", "top"), std::string("3000"));
  QCOMPARE(rig.Stored("met1", "ope"), std::string("1"));
  QVERIFY(!rig.midi.is_open());
  QVERIFY(rig.boxes.boxes.empty());  // nothing asks the user
}

void MainWindowTest::UnloadRunsOnce() {
  WindowRig rig;
  MainWindow& window = rig.Make();
  window.show();
  window.close();
  Control<QLineEdit>(window, "Text1")->setText("9");
  window.Form_Unload();
  window.close();
  QCOMPARE(rig.Stored("tem1", "col"), std::string("1"));
}

void MainWindowTest::ProgressBitmapsArePixelExact() {
  const QRgb background = qRgb(224, 223, 227);
  const QRgb block = qRgb(178, 180, 191);
  for (int k = 0; k <= 32; ++k) {
    const QImage image = ProgressBitmap(k);
    QCOMPARE(image.size(), QSize(285, 13));
    QCOMPARE(image.depth(), 24);
    int wrong = 0;
    for (int y = 0; y < 13; ++y) {
      for (int x = 0; x < 285; ++x) {
        const int j = (x - 1) / 9 + 1;  // the block whose columns would hold x
        const bool in_block = x >= 1 && x <= 283 && (x - 1) % 9 < 7 && j <= k && y >= 1 && y <= 11;
        if (image.pixel(x, y) != (in_block ? block : background)) ++wrong;
      }
    }
    QVERIFY2(wrong == 0, qPrintable(QString("bitmap %1: %2 pixels wrong").arg(200 + k).arg(wrong)));
  }
  // Spot checks of the edges named in the description.
  const QImage full = ProgressBitmap(32);
  QCOMPARE(full.pixel(280, 1), block);
  QCOMPARE(full.pixel(283, 11), block);
  QCOMPARE(full.pixel(284, 5), background);
  QCOMPARE(full.pixel(7, 5), block);
  QCOMPARE(full.pixel(8, 5), background);
  QCOMPARE(full.pixel(10, 0), background);
  QCOMPARE(full.pixel(10, 12), background);
  QCOMPARE(ProgressBitmap(1).pixel(10, 5), background);
}

// The progress bars repaint only ProgressChange's rectangle: it must hold
// every pixel in which the two pictures differ, and no column beyond them.
void MainWindowTest::ProgressChangeHoldsEveryPixelThatDiffers() {
  for (int from = 0; from <= 32; ++from) {
    const QImage a = ProgressBitmap(from);
    for (int to = 0; to <= 32; ++to) {
      const QImage b = ProgressBitmap(to);
      QRect differing;
      for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 285; ++x) {
          if (a.pixel(x, y) != b.pixel(x, y)) differing |= QRect(x, y, 1, 1);
        }
      }
      QVERIFY2(ProgressChange(from, to) == differing,
               qPrintable(QString("steps %1 and %2").arg(from).arg(to)));
    }
  }
}

// A change of step repaints only the blocks that changed, and the bar then
// shows the exact picture of its step.
void MainWindowTest::ProgressBarsRepaintOnlyTheChangedBlocks() {
  WindowRig rig;
  MainWindow& window = rig.Make();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  auto* bar = Control<PictureBox>(window, "Picture1");
  struct PaintCounter : QObject {
    QRegion painted;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
      return false;
    }
  } counter;
  bar->installEventFilter(&counter);
  for (const auto& [from, to] : {std::pair{0, 3}, {3, 4}, {4, 32}, {32, 1}}) {
    window.ShowFrameProgress(from);
    QCoreApplication::processEvents();
    counter.painted = QRegion();
    window.ShowFrameProgress(to);
    QCoreApplication::processEvents();
    const QRect expected = ProgressChange(from, to).translated(bar->contentsRect().topLeft());
    QVERIFY2(counter.painted.boundingRect() == expected,
             qPrintable(QString("steps %1 to %2").arg(from).arg(to)));
    QVERIFY(SameImage(bar->pixmap(), ProgressBitmap(to)));
    QVERIFY(SameImage(bar->grab(bar->contentsRect()), ProgressBitmap(to)));
  }
}

void MainWindowTest::SizeTextWritesWholeNumbersPlainly() {
  QCOMPARE(SizeText(350.0f), std::string("350"));
  QCOMPARE(SizeText(200.0f), std::string("200"));
  QCOMPARE(SizeText(256.7f), std::string("256.7"));
  QCOMPARE(SizeText(0.5f), std::string("0.5"));
  // "-0" typed into the field reads as negative zero; zero has no sign.
  QCOMPARE(SizeText(-0.0f), std::string("0"));
  QCOMPARE(SizeText(-12.0f), std::string("-12"));
}

void MainWindowTest::StartCaptionWrapsIntoTwoLines() {
  QCOMPARE(CaptionButton::DisplayLines(kStart),
           (QStringList{QStringLiteral("СТАРТ"), QStringLiteral("(Создаём  файл  GIF)")}));
  QCOMPARE(CaptionButton::DisplayLines(QStringLiteral("СТОП")),
           QStringList{QStringLiteral("СТОП")});
}

void MainWindowTest::StartButtonRunsTheGenerationRun() {
  WindowRig rig;
  rig.Store("met1", "ope", "0");
  MainWindow& window = rig.Make();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  Control<QLineEdit>(window, "Text2")->setText("16");
  Click(window, "Command1");

  const QDir folder(rig.folder.path());
  QVERIFY(QFileInfo(folder.filePath("Phone_1.GIF")).size() > 0);
  QCOMPARE(rig.boxes.boxes.size(), std::size_t{1});
  QCOMPARE(rig.boxes.boxes[0].title, std::string("Зорелла-1 - Ура!"));
  QCOMPARE(rig.boxes.boxes[0].icon, MessageIcon::kNone);
  QCOMPARE(Text(window, "Text3"), folder.filePath("Phone_2.GIF"));
  QCOMPARE(Control<PictureFileList>(window, "File1")->count(), 1);
  QVERIFY(Control(window, "Check4")->isEnabled());
  QCOMPARE(Control<QPushButton>(window, "Command1")->text(), kStart);
  QCOMPARE(window.StartColour(), StartButtonColour::kIdle);
  QVERIFY(!window.timer1().isActive());
  QCOMPARE(window.windowTitle(), QStringLiteral("Зорелла-1"));
}

void MainWindowTest::FileListClicksRememberAndOpen() {
  WindowRig rig;
  const QDir folder(rig.folder.path());
  for (const char* name : {"Phone_1.GIF", "notes.txt", "other.gif"}) {
    QFile file(folder.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  MainWindow& window = rig.Make();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  auto* files = Control<PictureFileList>(window, "File1");
  QCOMPARE(files->count(), 2);  // the "*.GIF*" pattern, letter case ignored
  QCOMPARE(Text(window, "Text3"), folder.filePath("Phone_2.GIF"));

  const QRect item = files->visualItemRect(files->item(0));
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, item.center());
  QCOMPARE(window.naming().clicked_file(), Utf8(folder.filePath(files->item(0)->text())));
  QVERIFY(rig.opener.files.empty());
  QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, item.center());
  QCOMPARE(rig.opener.files, std::vector<std::string>{window.naming().clicked_file()});
}

void MainWindowTest::FileListMenuMakesThePictureTheBackground() {
  WindowRig rig;
  const QDir folder(rig.folder.path());
  // A square GIF's header: the desktop's library reads no more of it.
  rig.folder.MakeFile("Phone_1.GIF", std::string("GIF89a\x40\0\x40\0", 10) + std::string(20, '\0'));
  rig.processes.installed = {"feh"};
  rig.environment = {{"DISPLAY", ":9"}};
  MainWindow& window = rig.Make();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  auto* files = Control<PictureFileList>(window, "File1");
  QCOMPARE(files->count(), 1);
  const auto context_menu = [&](QPoint at) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, files->viewport()->mapToGlobal(at));
    QApplication::sendEvent(files->viewport(), &event);
  };

  // Below the last entry there is no picture and no menu.
  context_menu(QPoint(5, files->viewport()->height() - 3));
  QVERIFY(window.file_menu() == nullptr);

  context_menu(files->visualItemRect(files->item(0)).center());
  QMenu* menu = window.file_menu();
  QVERIFY(menu != nullptr);
  QTRY_VERIFY(menu->isVisible());
  QCOMPARE(menu->actions().size(), 1);
  QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Сделать фоном рабочего стола"));
  menu->actions()[0]->trigger();
  const std::string path = Utf8(folder.filePath("Phone_1.GIF"));
  using Argv = std::vector<std::string>;
  QCOMPARE(rig.processes.runs, std::vector<Argv>({{"feh", "--bg-tile", path}}));
  QVERIFY(rig.boxes.boxes.empty());  // success says nothing
  menu->close();

  // A failure is told in the window's box.
  rig.processes.installed.clear();
  context_menu(files->visualItemRect(files->item(0)).center());
  QVERIFY(window.file_menu() != nullptr);
  window.file_menu()->actions()[0]->trigger();
  QCOMPARE(rig.boxes.boxes.size(), size_t{1});
  QCOMPARE(rig.boxes.boxes[0].title, std::string("Фон рабочего стола"));
  // Wholly Russian: the library's English reason stays out of the box.
  QCOMPARE(rig.boxes.boxes[0].text,
           std::string("Не удалось сделать этот рисунок фоном рабочего стола."));
  QCOMPARE(rig.boxes.boxes[0].icon, MessageIcon::kExclamation);
  QCOMPARE(rig.processes.runs.size(), size_t{1});
}

void MainWindowTest::FolderAndDriveListsMoveTheOutputFolder() {
  WindowRig rig;
  const QDir drive(rig.folder.path());
  QVERIFY(drive.mkpath("pics/sub"));
  QFile taken(drive.filePath("pics/sub/Phone_1.GIF"));
  QVERIFY(taken.open(QIODevice::WriteOnly));
  taken.close();
  rig.drive_roots = {"/", drive.path().toStdString()};
  rig.default_folder = Utf8(drive.filePath("pics"));
  MainWindow& window = rig.Make();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  auto* drives = Control<DriveCombo>(window, "Drive1");
  auto* folders = Control<FolderTree>(window, "Dir1");
  QCOMPARE(drives->SelectedDrive(), drive.path().toStdString());

  // A click on a sub-folder in the tree makes it the output folder.
  const QModelIndex current = folders->currentIndex();
  QVERIFY(current.isValid());
  folders->expand(current);
  QTRY_COMPARE(folders->model()->rowCount(current), 1);
  const QModelIndex sub = folders->model()->index(0, 0, current);
  folders->scrollTo(sub);
  QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, folders->visualRect(sub).center());
  QCOMPARE(window.naming().output_folder(), Utf8(drive.filePath("pics/sub")));
  QCOMPARE(Text(window, "Text3"), drive.filePath("pics/sub/Phone_2.GIF"));
  QCOMPARE(Control<PictureFileList>(window, "File1")->count(), 1);

  // Another drive moves the folder list to its root.
  drives->setCurrentIndex(0);
  QCOMPARE(folders->Path(), std::string("/"));
  QCOMPARE(window.naming().output_folder(), std::string("/"));
  drives->setCurrentIndex(1);
  QCOMPARE(window.naming().output_folder(), drive.path().toStdString());
  QCOMPARE(Text(window, "Text3"), drive.filePath("Phone_1.GIF"));
}

void MainWindowTest::ClosingDuringARunStoresAndEndsWithoutAFile() {
  WindowRig rig;
  MainWindow& window = rig.Make();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  Control<QLineEdit>(window, "Text1")->setText("3");
  Control<QLineEdit>(window, "Text2")->setText("1000");
  bool active_when_closed = false;
  int end_calls_at_close = -1;
  QTimer::singleShot(0, &window, [&] {
    active_when_closed = window.run().run_active();
    window.close();
    end_calls_at_close = rig.end_program_calls;
  });
  Click(window, "Command1");

  QVERIFY(active_when_closed);
  QCOMPARE(end_calls_at_close, 0);  // the window left the ending to the run
  QCOMPARE(rig.end_program_calls, 1);
  QVERIFY(window.run().ended());
  QCOMPARE(rig.Stored("tem1", "col"), std::string("3"));
  QCOMPARE(rig.Stored("tem1", "px"), std::string("1000"));
  QCOMPARE(rig.boxes.boxes.size(), std::size_t{1});
  QCOMPARE(rig.boxes.boxes[0].title, std::string("Выход из программы"));
  QCOMPARE(QDir(rig.folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void MainWindowTest::AboutDuringARunKeepsTheOverallBarUntilTheEnd() {
  WindowRig rig;
  rig.Store("met1", "ope", "0");
  MainWindow& window = rig.Make();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  Control<QLineEdit>(window, "Text2")->setText("100");
  QStringList shown_during_run;
  QTimer::singleShot(0, &window, [&] {
    Click(window, "Command3");
    for (const char* name :
         {"Picture2", "yarkost", "kontrast", "Label7", "Label9", "Picture1", "Command1"}) {
      if (Control(window, name)->isVisible()) shown_during_run.push_back(name);
    }
  });
  Click(window, "Command1");

  QCOMPARE(shown_during_run, (QStringList{"Picture2", "yarkost", "kontrast", "Label7", "Label9"}));
  QVERIFY(window.about_shown());
  QVERIFY(!window.run().run_active());
  QVERIFY(!Control(window, "Picture2")->isVisible());  // hidden by the run's end
  QCOMPARE(rig.boxes.boxes.size(), std::size_t{1});    // the completion message
  QVERIFY(QFileInfo::exists(QDir(rig.folder.path()).filePath("Phone_1.GIF")));
  QVERIFY(window.timer3().isActive());  // the tune plays on
}

void MainWindowTest::StartButtonIsFlatInEachOfItsColours() {
  WindowRig rig;
  MainWindow& window = rig.Make();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  Control(window, "Command2")->setFocus();  // no focus frame on START
  auto* start = Control<QPushButton>(window, "Command1");
  for (StartButtonColour colour : {StartButtonColour::kIdle, StartButtonColour::kInfoBackground,
                                   StartButtonColour::kBlink, StartButtonColour::kIdle}) {
    window.SetStartColour(colour);
    const QColor expected = start->palette().color(QPalette::Button);
    const QImage face = start->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Inside the bevel, the rows above and below the caption and the
    // columns beside it: one colour, the exact one.
    const QRect inner = QRect(QPoint(0, 0), face.size()).adjusted(4, 4, -5, -5);
    int wrong = 0;
    for (int x = inner.left(); x <= inner.right(); ++x) {
      for (int y : {inner.top(), inner.top() + 1, inner.bottom() - 1, inner.bottom()}) {
        if (QColor(face.pixel(x, y)) != expected) ++wrong;
      }
    }
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
      for (int x : {inner.left(), inner.left() + 1, inner.right() - 1, inner.right()}) {
        if (QColor(face.pixel(x, y)) != expected) ++wrong;
      }
    }
    QVERIFY2(wrong == 0,
             qPrintable(QString("%1 pixels differ from %2").arg(wrong).arg(expected.name())));
  }
  QCOMPARE(start->palette().color(QPalette::Button), QColor(255, 255, 238));
}

void MainWindowTest::EveryTabStopShowsItsFocus() {
  WindowRig rig;
  QFile picture(QDir(rig.folder.path()).filePath("Phone_1.GIF"));
  QVERIFY(picture.open(QIODevice::WriteOnly));
  picture.close();
  MainWindow& window = rig.Make();
  Control(window, "Check4")->setEnabled(true);  // as after the first press
  window.show();
  QApplication::setActiveWindow(&window);
  QVERIFY(QTest::qWaitForWindowActive(&window));
  QTRY_COMPARE(QApplication::focusWidget(), Control(window, "Command1"));

  const QStringList stops = {"Command1", "Command2",   "Command3",  "Text2",  "Check1",
                             "Text1",    "Check2",     "Drive1",    "Dir1",   "File1",
                             "Check4",   "Text3",      "Command4",  "Check5", "Picture1",
                             "Picture2", "SliderAnv1", "SliderAnv2"};
  const auto image = [&](const QString& name) {
    return window.findChild<QWidget*>(name)->grab().toImage();
  };
  QMap<QString, QImage> focused;
  QMap<QString, QImage> unfocused;
  focused["Command1"] = image("Command1");
  for (int i = 1; i < stops.size(); ++i) {
    unfocused[stops[i]] = image(stops[i]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), stops[i]);
    focused[stops[i]] = image(stops[i]);
  }
  unfocused["Command1"] = image("Command1");
  for (const QString& name : stops) {
    QVERIFY2(focused[name] != unfocused[name], qPrintable(name + " shows no focus"));
  }

  Click(window, "Command3");
  for (const char* name : {"Command7", "Command4"}) {
    QWidget* control = Control(window, name);
    Control(window, name == QLatin1String("Command7") ? "Command4" : "Command7")
        ->setFocus(Qt::TabFocusReason);
    const QImage before = control->grab().toImage();
    control->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(control->hasFocus());
    QVERIFY2(control->grab().toImage() != before, name);
  }
}

void MainWindowTest::EnterPressesTheFocusedButtonAndOpensTheFileEntry() {
  WindowRig rig;
  rig.Store("met1", "ope", "0");
  const QDir folder(rig.folder.path());
  QFile picture(folder.filePath("Phone_1.GIF"));
  QVERIFY(picture.open(QIODevice::WriteOnly));
  picture.close();
  MainWindow& window = rig.Make();
  Control<QLineEdit>(window, "Text2")->setText("16");
  window.show();
  QApplication::setActiveWindow(&window);
  QVERIFY(QTest::qWaitForWindowActive(&window));

  const auto press_on = [&](const char* name, Qt::Key key) {
    QWidget* control = Control(window, name);
    control->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), control);
    QTest::keyClick(QApplication::focusWidget(), key);
  };
  press_on("Command2", Qt::Key_Return);
  QCOMPARE(rig.boxes.boxes.size(), std::size_t{1});
  QCOMPARE(rig.boxes.boxes[0].icon, MessageIcon::kInformation);

  press_on("Command1", Qt::Key_Enter);
  QCOMPARE(rig.boxes.boxes.size(), std::size_t{2});
  QCOMPARE(rig.boxes.boxes[1].title, std::string("Зорелла-1 - Ура!"));
  QVERIFY(QFileInfo(folder.filePath("Phone_2.GIF")).size() > 0);

  // An entry made current with the keyboard, not clicked.
  auto* files = Control<PictureFileList>(window, "File1");
  QCOMPARE(files->count(), 2);
  files->setFocus(Qt::TabFocusReason);
  QTRY_VERIFY(files->hasFocus());
  QTest::keyClick(files, Qt::Key_Down);
  QTest::keyClick(files, Qt::Key_Down);
  QCOMPARE(files->currentRow(), 1);
  QTest::keyClick(files, Qt::Key_Return);
  QCOMPARE(rig.opener.files,
           std::vector<std::string>{Utf8(folder.filePath(files->item(1)->text()))});

  press_on("Command4", Qt::Key_Return);
  QVERIFY(window.unloaded());
}

namespace {

// The folder of the tree's current row is `path`, and the row is in view:
// wholly between the top and the bottom, and its name either wholly in view
// or, when longer than the view, starting at its left edge.
bool CurrentFolderInView(FolderTree& tree, const QString& path) {
  const QModelIndex current = tree.currentIndex();
  auto* model = static_cast<FolderModel*>(tree.model());
  if (!current.isValid()) return false;
  if (QDir::cleanPath(model->filePath(current)) != QDir::cleanPath(path)) return false;
  const QRect shown = tree.visualRect(current);
  const QRect view = tree.viewport()->rect();
  const bool rows =
      shown.height() > 0 && shown.top() >= view.top() && shown.bottom() <= view.bottom();
  const bool name = shown.left() >= view.left() &&
                    (shown.right() <= view.right() + 1 || shown.left() == view.left());
  return rows && name;
}

// Every folder from `top` down to `path`'s parent is listed whole by the tree.
bool ListedDownTo(FolderTree& tree, const QString& top, const QString& path) {
  auto* model = static_cast<FolderModel*>(tree.model());
  for (QString folder = QFileInfo(path).path(); folder.startsWith(top);
       folder = QFileInfo(folder).path()) {
    const int on_disk = QDir(folder).entryList(QDir::AllDirs | QDir::NoDotAndDotDot).size();
    if (model->rowCount(model->index(folder)) != on_disk) return false;
    if (folder == top) break;
  }
  return true;
}

}  // namespace

void MainWindowTest::CurrentFolderIsInViewAtStartAndAfterAChange() {
  WindowRig rig;
  const QDir drive(rig.folder.path());
  // Many folders before the output folder at every level, so that it lies
  // far below the first rows.
  for (const char* level : {"", "Обои/", "Обои/Телефон/"}) {
    for (int i = 0; i < 25; ++i) {
      QVERIFY(
          drive.mkpath(QString("%1a%2").arg(QString::fromUtf8(level)).arg(i, 2, 10, QChar('0'))));
    }
  }
  const QString deep = drive.filePath("Обои/Телефон/Картинки для рабочего стола");
  const QString other = drive.filePath("Обои/a24");
  QVERIFY(drive.mkpath(deep));
  rig.drive_roots = {"/", drive.path().toStdString()};
  rig.Store("tem1", "put", Utf8(deep));
  MainWindow& window = rig.Make();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  auto* tree = Control<FolderTree>(window, "Dir1");
  QTRY_VERIFY(ListedDownTo(*tree, drive.path(), deep));
  QTRY_VERIFY(CurrentFolderInView(*tree, deep));

  // A change made by the program (a click in the file list brings the tree
  // back to the output folder): in view again once listed.
  tree->scrollToTop();
  QVERIFY(tree->SetPath(Utf8(other)));
  QTRY_VERIFY(CurrentFolderInView(*tree, other));
  QVERIFY(tree->SetPath(Utf8(deep)));
  QTRY_VERIFY(ListedDownTo(*tree, drive.path(), deep));
  QTRY_VERIFY(CurrentFolderInView(*tree, deep));
  QCOMPARE(window.naming().output_folder(), Utf8(deep));
}

void MainWindowTest::VanishedFolderWhileIdleGivesTheParentNotASibling() {
  WindowRig rig;
  const Siblings folders = OutputAmongSiblings(rig);
  QVERIFY(folders.made);
  const QDir& drive = folders.drive;
  const QString& base = folders.base;
  const QString& out = folders.out;
  MainWindow& window = rig.Make();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  auto* tree = Control<FolderTree>(window, "Dir1");
  QTRY_VERIFY(ListedDownTo(*tree, drive.path(), out));
  QCOMPARE(Text(window, "Text3"), QDir(out).filePath("Phone_1.GIF"));

  QVERIFY(QDir(out).removeRecursively());
  QTRY_VERIFY(window.naming().output_folder() != Utf8(out));
  QCOMPARE(window.naming().output_folder(), Utf8(base));
  QCOMPARE(tree->Path(), Utf8(base));
  QCOMPARE(Text(window, "Text3"), QDir(base).filePath("Phone_1.GIF"));
  QCOMPARE(Control<PictureFileList>(window, "File1")->folder(), Utf8(base));
  QTRY_VERIFY(CurrentFolderInView(*tree, base));
  // And it stays there: nothing moves it on to a neighbour afterwards.
  QTRY_VERIFY(ListedDownTo(*tree, drive.path(), drive.filePath("base/aaa")));
  QCOMPARE(window.naming().output_folder(), Utf8(base));

  Click(window, "Command4");
  QCOMPARE(rig.Stored("tem1", "put"), Utf8(base));
}

void MainWindowTest::VanishedFolderJustBeforeStartIsRefusedAndNothingWritten() {
  WindowRig rig;
  rig.Store("met1", "ope", "0");
  rig.Store("tem1", "px", "16");
  const Siblings folders = OutputAmongSiblings(rig);
  QVERIFY(folders.made);
  const QDir& drive = folders.drive;
  const QString& base = folders.base;
  const QString& out = folders.out;
  MainWindow& window = rig.Make();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  auto* tree = Control<FolderTree>(window, "Dir1");
  QTRY_VERIFY(ListedDownTo(*tree, drive.path(), out));

  // Gone, and START pressed before the window has heard of it.
  QVERIFY(QDir(out).removeRecursively());
  Click(window, "Command1");
  QCOMPARE(rig.boxes.boxes.size(), std::size_t{1});
  QCOMPARE(rig.boxes.boxes[0].title, std::string("Ошибка"));
  // Wholly in the window's language, the system's reason included.
  QCOMPARE(rig.boxes.boxes[0].text,
           "Не удалось создать файл :\r\n" + Utf8(QDir(out).filePath("Phone_1.GIF")) +
               ".\r\nСохранение не произошло.\r\n(нет такого файла или папки)");
  for (const char* folder : {"base", "base/aaa", "base/zzz"}) {
    QCOMPARE(QDir(drive.filePath(folder)).entryList(QDir::Files | QDir::Hidden), QStringList());
  }
  // The window then shows where the next START writes: the parent.
  QTRY_COMPARE(window.naming().output_folder(), Utf8(base));
  QCOMPARE(Text(window, "Text3"), QDir(base).filePath("Phone_1.GIF"));
}

void MainWindowTest::WholeWindowOnOneScreen_data() {
  QTest::addColumn<QRect>("screen");
  QTest::addColumn<QString>("left");
  QTest::addColumn<QString>("top");
  QTest::addColumn<QPoint>("expected");
  // 640 x 512: a 1280 x 1024 screen at scale 2.
  QTest::newRow("default at scale 2") << QRect(0, 0, 640, 512) << "3500"
                                      << "3000" << QPoint(104, 200);
  QTest::newRow("bottom off") << QRect(0, 0, 1280, 1024) << "3000"
                              << "14000" << QPoint(200, 737);
  QTest::newRow("on the screen stays") << QRect(0, 0, 1280, 1024) << "1500"
                                       << "750" << QPoint(100, 50);
}

void MainWindowTest::WholeWindowOnOneScreen() {
  QFETCH(QRect, screen);
  QFETCH(QString, left);
  QFETCH(QString, top);
  QFETCH(QPoint, expected);
  WindowRig rig;
  rig.screens.areas = {screen};
  rig.screens.primary = screen;
  rig.Store("tem1", "lef", Utf8(left));
  rig.Store("tem1", "top", Utf8(top));
  MainWindow& window = rig.Make();
  QCOMPARE(window.pos(), expected);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QTRY_VERIFY(screen.contains(window.frameGeometry()));
  // Where it was put (with its frame) is what is stored.
  const QPoint shown = window.pos();
  Click(window, "Command4");
  QCOMPARE(QString::fromStdString(rig.Stored("tem1", "lef")),
           QString::number(shown == expected && expected == QPoint(100, 50)
                               ? 1500
                               : PixelsToTwips(shown.x(), 96)));
  QCOMPARE(QString::fromStdString(rig.Stored("tem1", "top")),
           QString::number(shown == expected && expected == QPoint(100, 50)
                               ? 750
                               : PixelsToTwips(shown.y(), 96)));
}

void MainWindowTest::EveryCaptionFitsItsControl() {
  WindowRig rig;
  MainWindow& window = rig.Make();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QStringList misfits = CaptionMisfits(window);
  // The widest texts of a run and of the About screen.
  window.SetFrameText("Создаётся картинка  №  100");
  window.SetPercentText("100 %  готово");
  window.SetStartCaption("СТОП");
  misfits << CaptionMisfits(window);
  Click(window, "Command3");
  misfits << CaptionMisfits(window);
  QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join("; ")));
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
