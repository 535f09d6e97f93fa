// The main window left alone: the tune's step timer keeps its time, and the
// folder list costs nothing while the folders on the output folder's path
// change. Offscreen platform, recording doubles.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <numeric>
#include <vector>

#include "support/time_judgement.h"
#include "window_test_support.h"

using namespace zorella;
using namespace zorella::test_support;
using Clock = std::chrono::steady_clock;

namespace {

// When each message reached the MIDI port.
struct SendTimes {
  explicit SendTimes(RecordingMidiPort& port) : port_(port) {
    port_.on_event = [this](const RecordingMidiPort::Event& event) {
      if (event.call == RecordingMidiPort::Call::kSend) times.push_back(Clock::now());
    };
  }
  ~SendTimes() { port_.on_event = nullptr; }
  SendTimes(const SendTimes&) = delete;
  SendTimes& operator=(const SendTimes&) = delete;

  // The times of the first message of every step: a tick sends its step's
  // messages back to back, so a gap of more than 50 ms starts a step.
  std::vector<Clock::time_point> StepStarts() const {
    std::vector<Clock::time_point> starts;
    for (std::size_t i = 0; i < times.size(); ++i) {
      if (i == 0 || times[i] - times[i - 1] > std::chrono::milliseconds(50)) {
        starts.push_back(times[i]);
      }
    }
    return starts;
  }

  std::vector<Clock::time_point> times;

 private:
  RecordingMidiPort& port_;
};

// The intervals between step starts, in milliseconds.
std::vector<double> IntervalsMs(const std::vector<Clock::time_point>& starts) {
  std::vector<double> intervals;
  for (std::size_t i = 1; i < starts.size(); ++i) {
    intervals.push_back(
        std::chrono::duration<double, std::milli>(starts[i] - starts[i - 1]).count());
  }
  return intervals;
}

double Mean(const std::vector<double>& values) {
  return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

double ProcessCpuSeconds() {
  timespec time{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

// The rig's window, the times of its MIDI messages noted.
struct TimedWindow {
  explicit TimedWindow(WindowRig& rig) : port(rig.midi), window(rig.Make()) {}

  SendTimes port;
  MainWindow& window;
};

// Spins the event loop until `done` holds.
template <typename Condition>
void RunUntil(Condition done) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(20);
  loop.exec();
}

}  // namespace

class WindowIdleTest : public QObject {
  Q_OBJECT

 private slots:
  void Timer3TicksEvery155Ms();
  void ChangingFoldersOnThePathCostNothing();
  void PlacedByTheWindowSystemTheStoredPositionStays();
};

// Forty steps of the tune: their mean interval is 155 ms within 1 ms (a
// coarse timer would give 150 ms). Where time is not judged, the forty steps
// still come.
void WindowIdleTest::Timer3TicksEvery155Ms() {
  WindowRig rig;
  TimedWindow timed(rig);
  timed.window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&timed.window));
  timed.window.Command3_Click();
  constexpr std::size_t kSteps = 41;
  RunUntil([&] { return timed.port.StepStarts().size() >= kSteps; });
  if (!kTimeJudged) return;
  const std::vector<double> intervals = IntervalsMs(timed.port.StepStarts());
  const double mean = Mean(intervals);
  QVERIFY2(std::abs(mean - 155.0) <= 1.0, qPrintable(QStringLiteral("mean %1 ms").arg(mean)));
}

// A folder on the output folder's path with 300 entries, one entry created
// or removed in it 20 times a second by another process: over 5 s on each screen the process
// spends less than 5% of the wall time on the processor, and the tune's
// steps keep their 155 ms. Where time is not judged, the folder list still
// keeps up with the changes.
void WindowIdleTest::ChangingFoldersOnThePathCostNothing() {
  const TempFolder root("window-idle-");
  const QString busy = QString::fromStdString(root.file("busy"));
  const QString output = busy + QStringLiteral("/pictures/out");
  QVERIFY(QDir().mkpath(output));
  for (int i = 0; i < 300; ++i) {
    QFile file(busy + QStringLiteral("/entry%1.txt").arg(i));
    QVERIFY(file.open(QIODevice::WriteOnly));
    if (i % 10 == 0) QVERIFY(QDir().mkdir(busy + QStringLiteral("/folder%1").arg(i)));
  }

  WindowRig rig;
  rig.default_folder = output.toStdString();
  TimedWindow timed(rig);
  timed.window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&timed.window));
  QCOMPARE(timed.window.naming().output_folder(), output.toStdString());

  // Another process changes the busy folder 20 times a second (a file comes
  // and goes, then a folder), so that its work is not counted as the
  // window's; it tells of each change with a byte on a pipe.
  int pipe_ends[2];
  QVERIFY(pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) == 0);
  const QByteArray churn_name = QFile::encodeName(busy + QStringLiteral("/churn"));
  const pid_t churner = fork();
  if (churner == 0) {
    // Only system calls between fork and exit.
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (unsigned change = 0;; ++change) {
      next.tv_nsec += 50'000'000;
      if (next.tv_nsec >= 1'000'000'000) {
        next.tv_nsec -= 1'000'000'000;
        ++next.tv_sec;
      }
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
      switch (change % 4) {
        case 0:
          close(open(churn_name.constData(), O_WRONLY | O_CREAT, 0600));
          break;
        case 1:
          unlink(churn_name.constData());
          break;
        case 2:
          mkdir(churn_name.constData(), 0700);
          break;
        case 3:
          rmdir(churn_name.constData());
          break;
      }
      const char byte = 1;
      if (write(pipe_ends[1], &byte, 1) != 1) _exit(0);
    }
  }
  QVERIFY(churner > 0);
  close(pipe_ends[1]);
  struct EndChurn {
    pid_t pid;
    int pipe;
    ~EndChurn() {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      close(pipe);
    }
  } end_churn{churner, pipe_ends[0]};
  int changes = 0;
  auto count_changes = [&] {
    char bytes[256];
    for (ssize_t got; (got = read(pipe_ends[0], bytes, sizeof bytes)) > 0;) changes += got;
    return changes;
  };

  // Settles what showing the window started before measuring.
  RunUntil([&] { return count_changes() >= 10; });

  // Five seconds at a time; a machine under load inflates what any process
  // is charged for a while, so a screen has three tries to stay under 5%
  // (the fault this guards against costs more in every one).
  auto measure = [&](const char* screen) {
    double best = 1;
    const int attempts = kTimeJudged ? 3 : 1;
    for (int attempt = 0; attempt < attempts && best >= 0.05; ++attempt) {
      const double cpu_before = ProcessCpuSeconds();
      const Clock::time_point wall_before = Clock::now();
      const int changes_before = count_changes();
      RunUntil([&] { return Clock::now() - wall_before >= std::chrono::seconds(5); });
      const double wall = std::chrono::duration<double>(Clock::now() - wall_before).count();
      const double share = (ProcessCpuSeconds() - cpu_before) / wall;
      count_changes();
      qInfo("%s screen: %d changes, CPU %.1f%% of %.2f s", screen, changes - changes_before,
            share * 100, wall);
      QVERIFY(changes - changes_before >= 50);
      best = std::min(best, share);
    }
    if (!kTimeJudged) return;
    QVERIFY2(best < 0.05, qPrintable(QStringLiteral("CPU %1% of the wall time").arg(best * 100)));
  };

  measure("program");
  if (QTest::currentTestFailed()) return;

  timed.window.Command3_Click();
  measure("About");
  if (QTest::currentTestFailed()) return;
  kill(churner, SIGSTOP);

  // The folder list kept up: it shows the busy folder's subfolders as they
  // are now, a new one included.
  QVERIFY(QDir().mkdir(busy + QStringLiteral("/zz-last")));
  auto* tree = timed.window.findChild<QTreeView*>(QStringLiteral("Dir1"));
  QVERIFY(tree != nullptr);
  const QStringList on_disk =
      QDir(busy).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  auto shown = [&] {
    QStringList names;
    const QModelIndex busy_index =
        tree->currentIndex().parent().parent();  // out -> pictures -> busy
    for (int row = 0; row < tree->model()->rowCount(busy_index); ++row) {
      names.push_back(tree->model()->index(row, 0, busy_index).data().toString());
    }
    return names;
  };
  QTRY_COMPARE(shown(), on_disk);

  if (!kTimeJudged) return;
  const std::vector<double> intervals = IntervalsMs(timed.port.StepStarts());
  QVERIFY(intervals.size() >= 25);
  const double mean = Mean(intervals);
  const auto near = std::count_if(intervals.begin(), intervals.end(),
                                  [](double interval) { return std::abs(interval - 155) <= 10; });
  QVERIFY2(std::abs(mean - 155) <= 10, qPrintable(QStringLiteral("mean %1 ms").arg(mean)));
  // A loaded machine may hold back a single tick; nine in ten keep time.
  QVERIFY2(near * 10 >= static_cast<long>(intervals.size()) * 9,
           qPrintable(QStringLiteral("%1 of %2 intervals within 10 ms of 155 ms, longest %3 ms")
                          .arg(near)
                          .arg(intervals.size())
                          .arg(*std::max_element(intervals.begin(), intervals.end()))));
}

// Where the window system places the window itself (Wayland), the position
// the window reports at exit is not stored: the stored one stays.
void WindowIdleTest::PlacedByTheWindowSystemTheStoredPositionStays() {
  for (const bool placement : {true, false}) {
    WindowRig rig;
    rig.Store("tem1", "lef", "1500");
    rig.Store("tem1", "top", "1200");
    WindowServices services = rig.Services();
    services.window_placement = placement;
    MainWindow window(services);
    window.move(300, 400);
    window.Form_Unload();
    QCOMPARE(rig.Stored("tem1", "lef"), placement ? std::string("4500") : std::string("1500"));
    QCOMPARE(rig.Stored("tem1", "top"), placement ? std::string("6000") : std::string("1200"));
  }
}

QTEST_MAIN(WindowIdleTest)
#include "window_idle_test.moc"
