// The main window on a real X server with a window manager (an Xvfb of its
// own and openbox, started by window_xvfb_test.sh at the dots per inch and
// the scale it sets): the window maps with its caption and its whole
// frame on the screen, both screens and a run at its frame 100 are
// photographed from the server, every caption is measured against its
// control, START's face is its exact colour, and at scale 1 the progress
// bar's pixels on the screen are the bitmap's. The screenshots go into the
// folder named by ZORELLA_SCREENSHOT_DIR; where the controls lie, into the
// file named by ZORELLA_CONTROL_PLACES.
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>

#include "shell/window/progress_bitmap.h"
#include "shell/window/window_widgets.h"
#include "window_test_support.h"

using namespace zorella;
using namespace zorella::test_support;

namespace {

// The ids of the X windows whose name is exactly `name`.
QStringList WindowsNamed(const QString& name) {
  QProcess xdotool;
  xdotool.start("xdotool", {"search", "--name", "^" + QRegularExpression::escape(name) + "$"});
  if (!xdotool.waitForFinished(10000)) return {};
  return QString::fromUtf8(xdotool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

QString WindowName(WId id) {
  QProcess xdotool;
  xdotool.start("xdotool", {"getwindowname", QString::number(id)});
  if (!xdotool.waitForFinished(10000)) return {};
  return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
}

// The window as the server shows it. repaint() paints and hands the
// pixels to the server before it returns, and the server answers the grab
// after it has drawn them: one connection's requests are served in order.
QImage Photograph(MainWindow& window) {
  window.repaint();
  return window.screen()
      ->grabWindow(window.winId())
      .toImage()
      .convertToFormat(QImage::Format_RGB888);
}

// How many pixels of the bitmap differ from the bar's picture on the screen.
int WrongPixels(const QImage& shot, MainWindow& window, const char* bar, int step) {
  auto* picture = window.findChild<PictureBox*>(bar);
  const QPoint origin = picture->mapTo(&window, picture->contentsRect().topLeft());
  const QImage bitmap = ProgressBitmap(step);
  int wrong = 0;
  for (int y = 0; y < bitmap.height(); ++y) {
    for (int x = 0; x < bitmap.width(); ++x) {
      if (shot.pixel(origin.x() + x, origin.y() + y) != bitmap.pixel(x, y)) ++wrong;
    }
  }
  return wrong;
}

// Writes "NAME X Y" for each control, X and Y the centre of the control in
// the window, into the file named by ZORELLA_CONTROL_PLACES (when it is set):
// window_xvfb_test.sh clicks the real program's controls there.
bool WriteControlPlaces(MainWindow& window, const QStringList& names) {
  const QString path = qEnvironmentVariable("ZORELLA_CONTROL_PLACES");
  if (path.isEmpty()) return true;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  for (const QString& name : names) {
    auto* control = window.findChild<QWidget*>(name);
    if (control == nullptr) return false;
    const QPoint centre = control->mapTo(&window, control->rect().center());
    file.write(QStringLiteral("%1 %2 %3\n").arg(name).arg(centre.x()).arg(centre.y()).toUtf8());
  }
  return file.flush();
}

QString ShotPath(const char* name) {
  const QString folder = qEnvironmentVariable("ZORELLA_SCREENSHOT_DIR", ".");
  QDir().mkpath(folder);
  return QDir(folder).filePath(QString::fromLatin1(name));
}

// The rig with the screens of this server, as the program sees them.
void UseTheServersScreens(WindowRig& rig) {
  const QtScreenGeometry screens;
  rig.screens.areas = screens.AvailableAreas();
  rig.screens.primary = screens.PrimaryArea();
  rig.screens.dpi = screens.LogicalDpi();
}

bool FrameOnOneScreen(const MainWindow& window) {
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen->availableGeometry().contains(window.frameGeometry())) return true;
  }
  return false;
}

// START's face on the server, at scale 1: a band inside its bevel, beside
// the caption, is all of the exact colour.
int StartFaceWrongPixels(const QImage& shot, MainWindow& window, const QColor& colour) {
  auto* start = window.findChild<QPushButton*>("Command1");
  const QRect face = QRect(start->mapTo(&window, QPoint(0, 0)), start->size());
  int wrong = 0;
  for (int x = face.left() + 4; x <= face.right() - 4; ++x) {
    for (int y : {face.top() + 4, face.bottom() - 4}) {
      if (QColor(shot.pixel(x, y)) != colour) ++wrong;
    }
  }
  return wrong;
}

QString Joined(const QStringList& misfits) { return misfits.join(QStringLiteral("; ")); }

// The rows of `tree` that do not show their whole name (unless the name
// alone is wider than the list), and the current row when it is not between
// the list's top and bottom, as "name: why". Read from the view's visual
// rectangles: a row's rectangle begins after its indentation.
QStringList RowsWithoutTheirName(FolderTree& tree) {
  QStringList misfits;
  const QRect view = tree.viewport()->rect();
  if (tree.horizontalScrollBar()->value() != 0) {
    misfits << QStringLiteral("scrolled sideways by %1").arg(tree.horizontalScrollBar()->value());
  }
  const QModelIndex current = tree.currentIndex();
  std::vector<QModelIndex> pending = {tree.rootIndex()};
  while (!pending.empty()) {
    const QModelIndex parent = pending.back();
    pending.pop_back();
    for (int row = 0; row < tree.model()->rowCount(parent); ++row) {
      const QModelIndex index = tree.model()->index(row, 0, parent);
      if (tree.isExpanded(index)) pending.push_back(index);
      const QRect shown = tree.visualRect(index);
      const int needed = tree.sizeHintForIndex(index).width();
      const QString name = index.data().toString();
      if (index == current && (shown.top() < view.top() || shown.bottom() > view.bottom())) {
        misfits << name + QStringLiteral(": the current row is out of view");
      }
      if (shown.left() < view.left()) misfits << name + QStringLiteral(": starts left of the list");
      if (needed <= view.width() && (shown.width() < needed || shown.right() > view.right())) {
        misfits << QStringLiteral("%1: %2 px of %3 at %4")
                       .arg(name)
                       .arg(shown.width())
                       .arg(needed)
                       .arg(shown.left());
      }
    }
  }
  return misfits;
}

}  // namespace

class WindowScreensTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb")); }
  void BothScreensOnTheServer();
  void RunAtFrameHundred();
  void FolderListKeepsItsNames();
};

void WindowScreensTest::BothScreensOnTheServer() {
  // A small drive of its own, so that the lists show a neutral folder.
  WindowRig rig;
  UseTheServersScreens(rig);
  const QDir drive(rig.folder.path());
  for (const char* folder : {"Картинки", "Обои", "Телефон"}) QVERIFY(drive.mkpath(folder));
  const QDir pictures(drive.filePath("Картинки"));
  for (const char* name : {"Phone_1.GIF", "Phone_2.GIF"}) {
    QFile file(pictures.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  rig.drive_roots = {"/", drive.path().toStdString()};
  rig.default_folder = pictures.path().toStdString();
  MainWindow& window = rig.Make();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));

  QTRY_VERIFY(WindowsNamed("Зорелла-1").contains(QString::number(window.winId())));
  QCOMPARE(WindowName(window.winId()), QStringLiteral("Зорелла-1"));
  // The window manager framed it; the whole frame lies on the screen.
  QTRY_VERIFY(window.frameGeometry() != window.geometry());
  QTRY_VERIFY2(FrameOnOneScreen(window), qPrintable(QString("frame %1,%2 %3x%4")
                                                        .arg(window.frameGeometry().x())
                                                        .arg(window.frameGeometry().y())
                                                        .arg(window.frameGeometry().width())
                                                        .arg(window.frameGeometry().height())));

  const qreal scale = window.devicePixelRatio();

  QVERIFY(WriteControlPlaces(window, {"Command4"}));

  QImage shot = Photograph(window);
  QCOMPARE(shot.size(), window.size() * scale);
  QVERIFY(shot.save(ShotPath("program-screen.png")));
  QStringList misfits = CaptionMisfits(window);
  QVERIFY2(misfits.isEmpty(), qPrintable(Joined(misfits)));
  if (scale == 1) {
    QCOMPARE(WrongPixels(shot, window, "Picture1", 0), 0);
    QCOMPARE(WrongPixels(shot, window, "Picture2", 0), 0);
    // START without its focus frame.
    window.findChild<QWidget*>("Command2")->setFocus();
    shot = Photograph(window);
    QCOMPARE(StartFaceWrongPixels(shot, window, QColor(255, 255, 238)), 0);
    window.SetStartColour(StartButtonColour::kBlink);
    QCOMPARE(StartFaceWrongPixels(Photograph(window), window, QColor(187, 255, 255)), 0);
    window.SetStartColour(StartButtonColour::kIdle);

    // A bar part filled and a full one, as a run shows them.
    window.ShowFrameProgress(16);
    window.ShowOverallProgress(32);
    shot = Photograph(window);
    QCOMPARE(WrongPixels(shot, window, "Picture1", 16), 0);
    QCOMPARE(WrongPixels(shot, window, "Picture2", 32), 0);
    QVERIFY(shot.save(ShotPath("program-screen-progress.png")));
    window.ShowFrameProgress(0);
    window.ShowOverallProgress(0);
  }

  auto* about = window.findChild<QPushButton*>("Command3");
  QTest::mouseClick(about, Qt::LeftButton);
  QTRY_COMPARE(WindowName(window.winId()), QStringLiteral("Зорелла-1 - О программе"));
  shot = Photograph(window);
  QVERIFY(shot.save(ShotPath("about-screen.png")));
  misfits = CaptionMisfits(window);
  QVERIFY2(misfits.isEmpty(), qPrintable(Joined(misfits)));
  // The about text is on the surface: the printed lines leave dark pixels in
  // the band above the contact labels, where the program screen's controls
  // are hidden.
  const QRgb background = shot.pixel(shot.width() - 2, 2);
  int text_pixels = 0;
  for (int y = int(30 * scale); y < int(130 * scale); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      if (shot.pixel(x, y) != background) ++text_pixels;
    }
  }
  QVERIFY2(text_pixels > 200, qPrintable(QString::number(text_pixels)));

  auto* back = window.findChild<QPushButton*>("Command7");
  QTest::mouseClick(back, Qt::LeftButton);
  QTRY_COMPARE(WindowName(window.winId()), QStringLiteral("Зорелла-1"));
  QVERIFY(!rig.midi.is_open());
}

void WindowScreensTest::RunAtFrameHundred() {
  WindowRig rig;
  UseTheServersScreens(rig);
  rig.Store("met1", "ope", "0");
  rig.Store("tem1", "col", "100");
  rig.Store("tem1", "px", "10");
  rig.Store("tem1", "mob", "0");
  MainWindow& window = rig.Make();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));

  // Inside the run's yields, once frame 100 is under way.
  bool shot_taken = false;
  QStringList misfits;
  QString frame_text;
  QTimer during_run;
  during_run.setInterval(0);
  connect(&during_run, &QTimer::timeout, [&] {
    if (shot_taken || !window.run().run_active() || window.run().current_frame() < 100 ||
        window.run().current_row() < 5) {
      return;
    }
    shot_taken = true;
    frame_text = window.findChild<QLabel*>("Label9")->text();
    QVERIFY(Photograph(window).save(ShotPath("run-frame-100.png")));
    misfits = CaptionMisfits(window);
  });
  during_run.start();
  QTest::mouseClick(window.findChild<QPushButton*>("Command1"), Qt::LeftButton);
  during_run.stop();

  QVERIFY(shot_taken);
  QCOMPARE(frame_text, QStringLiteral("Создаётся картинка  №  100"));
  QVERIFY2(misfits.isEmpty(), qPrintable(Joined(misfits)));
  QCOMPARE(rig.boxes.boxes.size(), std::size_t{1});
  QCOMPARE(rig.boxes.boxes[0].title, std::string("Зорелла-1 - Ура!"));
}

// The output folder six levels down among siblings with long names: at the
// start, after a click on a sibling and after the Down key, the folder list
// is not scrolled sideways, and every row shown, the chosen one first, shows
// its whole name (a name wider than the list alone excepted).
void WindowScreensTest::FolderListKeepsItsNames() {
  WindowRig rig;
  UseTheServersScreens(rig);
  const QDir drive(rig.folder.path());
  QString deep = drive.path();
  for (const char* level : {"Картинки", "Обои", "Телефон", "Фоны", "Новые", "out"}) {
    for (const char* sibling : {"aлые паруса", "галерея картинок", "zz обои старые"}) {
      QVERIFY(QDir(deep).mkpath(QString::fromUtf8(sibling)));
    }
    deep += QLatin1Char('/') + QString::fromUtf8(level);
    QVERIFY(QDir().mkpath(deep));
  }
  // A name wider than the list by itself.
  QVERIFY(QDir(QFileInfo(deep).path())
              .mkpath(QStringLiteral("очень длинное имя папки, которое шире всего списка папок")));
  rig.drive_roots = {"/", drive.path().toStdString()};
  rig.Store("tem1", "put", deep.toStdString());
  MainWindow& window = rig.Make();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  auto* tree = window.findChild<FolderTree*>("Dir1");
  const auto listed = [&] {
    return tree->model()->rowCount(tree->currentIndex().parent()) == 5 &&
           tree->currentIndex().data().toString() == QStringLiteral("out");
  };
  QTRY_VERIFY(listed());
  QTRY_VERIFY2(RowsWithoutTheirName(*tree).isEmpty(),
               qPrintable(Joined(RowsWithoutTheirName(*tree))));
  QVERIFY(Photograph(window).save(ShotPath("folder-list-start.png")));

  // A click on a sibling of the output folder.
  const QModelIndex sibling = tree->model()->index(0, 0, tree->currentIndex().parent());
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(sibling).center());
  QTRY_COMPARE(tree->currentIndex(), sibling);
  QTRY_VERIFY2(RowsWithoutTheirName(*tree).isEmpty(),
               qPrintable(Joined(RowsWithoutTheirName(*tree))));
  QVERIFY(Photograph(window).save(ShotPath("folder-list-click.png")));

  QTest::keyClick(tree, Qt::Key_Down);
  QTRY_VERIFY(tree->currentIndex() != sibling);
  QTRY_VERIFY2(RowsWithoutTheirName(*tree).isEmpty(),
               qPrintable(Joined(RowsWithoutTheirName(*tree))));
  QVERIFY(Photograph(window).save(ShotPath("folder-list-down.png")));
  QCOMPARE(window.naming().output_folder(),
           QDir::cleanPath(static_cast<FolderModel*>(tree->model())->filePath(tree->currentIndex()))
               .toStdString());
}

QTEST_MAIN(WindowScreensTest)
#include "window_screens_test.moc"
