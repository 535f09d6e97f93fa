// Every kind of box the window shows, shown through the real message boxes
// over the real main window, on an X server with a window manager (an Xvfb
// of its own and openbox, started by boxes_xvfb_test.sh at the screen size,
// dots per inch and scale it sets): each box lies wholly on the screen once
// the window manager has framed it, title bar and default button included.
// With ZORELLA_BOX_CPU set, each box is also left open for a few seconds
// while the process's processor time is measured: a box waiting for the user
// costs next to nothing (judged where time is: support/time_judgement.h).
// A photograph of the screen with each box goes into the folder named by
// ZORELLA_SCREENSHOT_DIR.
#include <xcb/xcb.h>

#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <functional>
#include <optional>

#include "shared/run_messages.h"
#include "shell/services/completion_message.h"
#include "shell/services/qt_message_boxes.h"
#include "shell/window/window_texts.h"
#include "support/run_messages.h"
#include "support/time_judgement.h"
#include "window_test_support.h"

using namespace zorella;
using namespace zorella::test_support;
using Clock = std::chrono::steady_clock;

namespace {

double ProcessCpuSeconds() {
  timespec time{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

QString Rect(const QRect& rect) {
  return QStringLiteral("%1,%2 %3x%4")
      .arg(rect.x())
      .arg(rect.y())
      .arg(rect.width())
      .arg(rect.height());
}

// The frame the window manager put around `window`, as it told the window
// in its _NET_FRAME_EXTENTS property (left, right, top, bottom, in the
// server's pixels); none while it has not.
std::optional<QMargins> FrameExtents(QWidget& window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) return std::nullopt;
  xcb_connection_t* connection = x11->connection();
  static constexpr char kName[] = "_NET_FRAME_EXTENTS";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 1, sizeof kName - 1, kName), nullptr);
  if (atom == nullptr) return std::nullopt;
  xcb_get_property_reply_t* property = xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 0, static_cast<xcb_window_t>(window.winId()), atom->atom,
                       XCB_ATOM_CARDINAL, 0, 4),
      nullptr);
  free(atom);
  std::optional<QMargins> extents;
  if (property != nullptr && property->format == 32 &&
      xcb_get_property_value_length(property) == 16) {
    const auto* value = static_cast<const uint32_t*>(xcb_get_property_value(property));
    const qreal scale = window.devicePixelRatioF();
    extents = QMargins(qCeil(value[0] / scale), qCeil(value[2] / scale), qCeil(value[1] / scale),
                       qCeil(value[3] / scale));
    if (extents->isNull()) extents.reset();
  }
  free(property);
  return extents;
}

// What a shown box was seen as.
struct SeenBox {
  bool framed = false;     // the window manager framed it
  QString where;           // its frame and its screen, for the failure message
  bool on_screen = false;  // its whole frame lies on the screen
  bool button_in = false;  // its default button lies on the screen
  double cpu_share = -1;   // of one core while it waited (with ZORELLA_BOX_CPU)
};

// Boxes that the window would show, as boxes on the screen: each one is
// watched once it is up and closed with its OK button.
class WatchedBoxes final : public MessageBoxes {
 public:
  explicit WatchedBoxes(QWidget& parent, const QString& shot_name)
      : real_(&parent), shot_name_(shot_name) {}

  void Show(const std::string& title, const std::string& text, MessageIcon icon) override {
    QTimer poll;
    poll.setInterval(20);
    const Clock::time_point shown_by = Clock::now() + std::chrono::seconds(20);
    Clock::time_point measure_from{};
    double cpu_from = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      // The frame as Qt knows it, else as the window manager told it.
      QRect frame = box->frameGeometry();
      seen.framed = frame != box->geometry();
      if (!seen.framed) {
        if (const std::optional<QMargins> extents = FrameExtents(*box)) {
          frame = box->geometry().marginsAdded(*extents);
          seen.framed = true;
        }
      }
      const QRect screen = box->screen()->availableGeometry();
      seen.where = QStringLiteral("box %1 on %2").arg(Rect(frame), Rect(screen));
      seen.on_screen = screen.contains(frame);
      if (QPushButton* button = box->defaultButton()) {
        seen.button_in = screen.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
      }
      // Until the window manager has framed and placed it (or gives up).
      if (measure_from == Clock::time_point{}) {
        if (!(seen.framed && seen.on_screen) && Clock::now() < shown_by) return;
        if (!shot_name_.isEmpty()) {
          const QString folder = qEnvironmentVariable("ZORELLA_SCREENSHOT_DIR", ".");
          QDir().mkpath(folder);
          box->screen()->grabWindow(0).save(QDir(folder).filePath(shot_name_ + ".png"));
        }
        if (!qEnvironmentVariableIsSet("ZORELLA_BOX_CPU")) {
          box->button(QMessageBox::Ok)->click();
          return;
        }
        measure_from = Clock::now();
        cpu_from = ProcessCpuSeconds();
        poll.setInterval(500);  // the test's own wake-ups cost little
        return;
      }
      const double wall = std::chrono::duration<double>(Clock::now() - measure_from).count();
      if (wall < kMeasuredSeconds) return;
      seen.cpu_share = (ProcessCpuSeconds() - cpu_from) / wall;
      box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    real_.Show(title, text, icon);
  }

  SeenBox seen;

 private:
  static constexpr double kMeasuredSeconds = 3;
  QtMessageBoxes real_;
  QString shot_name_;
};

struct BoxKind {
  const char* name;
  std::function<void(MessageBoxes&, const std::string& folder)> show;
};

const std::vector<BoxKind>& BoxKinds() {
  static const std::vector<BoxKind> kinds = {
      {"help",
       [](MessageBoxes& boxes, const std::string&) {
         boxes.Show(std::string(kHelpTitle), WindowHelpText(), MessageIcon::kInformation);
       }},
      {"completion",
       [](MessageBoxes& boxes, const std::string& folder) {
         got(boxes, 7, folder, folder + "/Phone_7.GIF");
       }},
      {"input-error",
       [](MessageBoxes& boxes, const std::string&) {
         const RunMessage message = MessageFor({RunProblemKind::kTooSmall, {}, {}});
         boxes.Show(message.title, message.text, MessageIcon::kExclamation);
       }},
      {"existing-file",
       [](MessageBoxes& boxes, const std::string& folder) {
         const RunMessage message = ExistingFileMessage(folder + "/Phone_1.GIF");
         boxes.Show(message.title, message.text, MessageIcon::kExclamation);
       }},
      {"cannot-create",
       [](MessageBoxes& boxes, const std::string& folder) {
         const RunMessage message =
             MessageFor({RunProblemKind::kCannotCreate, folder + "/Phone_1.GIF", {}, ENOENT});
         boxes.Show(message.title, message.text, MessageIcon::kExclamation);
       }},
      {"stopped",
       [](MessageBoxes& boxes, const std::string&) {
         const RunMessage message = StoppedMessage();
         boxes.Show(message.title, message.text, MessageIcon::kExclamation);
       }},
      {"closed",
       [](MessageBoxes& boxes, const std::string&) {
         const RunMessage message = ClosedMessage();
         boxes.Show(message.title, message.text, MessageIcon::kExclamation);
       }},
  };
  return kinds;
}

}  // namespace

class BoxScreensTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb")); }
  void EveryBoxLiesOnTheScreen_data();
  void EveryBoxLiesOnTheScreen();
};

void BoxScreensTest::EveryBoxLiesOnTheScreen_data() {
  QTest::addColumn<int>("kind");
  for (std::size_t k = 0; k < BoxKinds().size(); ++k) {
    QTest::newRow(BoxKinds()[k].name) << static_cast<int>(k);
  }
}

void BoxScreensTest::EveryBoxLiesOnTheScreen() {
  QFETCH(int, kind);
  const BoxKind& box_kind = BoxKinds()[static_cast<std::size_t>(kind)];
  WindowRig rig;
  const QtScreenGeometry screens;
  rig.screens.areas = screens.AvailableAreas();
  rig.screens.primary = screens.PrimaryArea();
  rig.screens.dpi = screens.LogicalDpi();
  // A deep output folder, so that the paths in the boxes are long.
  const QString deep = QString::fromStdString(rig.folder.path()) +
                       QStringLiteral("/Картинки для рабочего стола/Фоны и обои/Телефон");
  QVERIFY(QDir().mkpath(deep));
  MainWindow& window = rig.Make();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QTRY_VERIFY(window.frameGeometry() != window.geometry());

  WatchedBoxes boxes(window, QString::fromLatin1(box_kind.name));
  box_kind.show(boxes, deep.toStdString());
  const SeenBox& seen = boxes.seen;
  QVERIFY2(seen.framed, qPrintable(seen.where));
  QVERIFY2(seen.on_screen, qPrintable(seen.where));
  QVERIFY2(seen.button_in, qPrintable(seen.where));
  if (qEnvironmentVariableIsSet("ZORELLA_BOX_CPU")) {
    qInfo("%s box: CPU %.1f%% of a core while open", box_kind.name, seen.cpu_share * 100);
    QVERIFY(seen.cpu_share >= 0);
    if (kTimeJudged) {
      QVERIFY2(seen.cpu_share < 0.05,
               qPrintable(QStringLiteral("CPU %1% of a core").arg(seen.cpu_share * 100)));
    }
  }
}

QTEST_MAIN(BoxScreensTest)
#include "box_screens_test.moc"
