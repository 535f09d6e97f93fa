// The main window on a real X server (an Xvfb of its own, started by
// window_xvfb_test.sh): the window maps with its caption, both screens are
// photographed from the server, and the progress bar's pixels on the screen
// are the bitmap's. The screenshots go into the folder named by
// ZORELLA_SCREENSHOT_DIR.
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "shell/window/progress_bitmap.h"
#include "window_test_support.h"

using namespace zorella;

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
  auto* picture = window.findChild<QLabel*>(bar);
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

}  // namespace

class WindowScreensTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb")); }
  void BothScreensOnTheServer();
};

void WindowScreensTest::BothScreensOnTheServer() {
  // A small drive of its own, so that the lists show a neutral folder.
  WindowRig rig;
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

  QVERIFY(WriteControlPlaces(window, {"Command4"}));

  QImage shot = Photograph(window);
  QCOMPARE(shot.size(), QSize(536, 287));
  QVERIFY(shot.save(ShotPath("program-screen.png")));
  QCOMPARE(WrongPixels(shot, window, "Picture1", 0), 0);
  QCOMPARE(WrongPixels(shot, window, "Picture2", 0), 0);

  // A bar part filled and a full one, as a run shows them.
  window.ShowFrameProgress(16);
  window.ShowOverallProgress(32);
  shot = Photograph(window);
  QCOMPARE(WrongPixels(shot, window, "Picture1", 16), 0);
  QCOMPARE(WrongPixels(shot, window, "Picture2", 32), 0);
  QVERIFY(shot.save(ShotPath("program-screen-progress.png")));
  window.ShowFrameProgress(0);
  window.ShowOverallProgress(0);

  auto* about = window.findChild<QPushButton*>("Command3");
  QTest::mouseClick(about, Qt::LeftButton);
  QTRY_COMPARE(WindowName(window.winId()), QStringLiteral("Зорелла-1 - О программе"));
  shot = Photograph(window);
  QVERIFY(shot.save(ShotPath("about-screen.png")));
  // The about text is on the surface: the printed lines leave dark pixels in
  // the band above the contact labels, where the program screen's controls
  // are hidden.
  const QRgb background = shot.pixel(window.width() - 2, 2);
  int text_pixels = 0;
  for (int y = 30; y < 130; ++y) {
    for (int x = 0; x < window.width(); ++x) {
      if (shot.pixel(x, y) != background) ++text_pixels;
    }
  }
  QVERIFY2(text_pixels > 200, qPrintable(QString::number(text_pixels)));

  auto* back = window.findChild<QPushButton*>("Command7");
  QTest::mouseClick(back, Qt::LeftButton);
  QTRY_COMPARE(WindowName(window.winId()), QStringLiteral("Зорелла-1"));
  QVERIFY(!rig.midi.is_open());
}

QTEST_MAIN(WindowScreensTest)
#include "window_screens_test.moc"
