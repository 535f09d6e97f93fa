// The watch of the window's event loop in a real Qt application on the
// offscreen platform: idle, it sees nothing; every kind of event that can
// arrive (posted from this thread or another, a timer, a ready descriptor)
// makes it look.

#include "shell/window/event_loop_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace zorella {
namespace {

using Clock = EventLoopWatch::Clock;
using std::chrono::milliseconds;

bool WithoutGlib() { return std::getenv("QT_NO_GLIB") != nullptr; }

// Processes what is waiting, as a pass of the run's yield does, and reads
// the loop again.
void Pass(EventLoopWatch& watch) {
  QCoreApplication::processEvents();
  watch.Refresh();
}

// Waits (at most a minute, for a loaded machine) until the watch's thread
// has seen the loop's wake-up.
bool SeesEventsSoon(const EventLoopWatch& watch) {
  const Clock::time_point limit = Clock::now() + std::chrono::minutes(1);
  while (Clock::now() < limit) {
    // The time passed is now: no timer of the loop is due in these tests.
    if (watch.MayHaveEvents(Clock::now())) return true;
    std::this_thread::yield();
  }
  return false;
}

class EventLoopWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (WithoutGlib()) GTEST_SKIP() << "GLib's loop is off (QT_NO_GLIB)";
    ASSERT_TRUE(watch_.readable());
    // Whatever the start left waiting is processed first.
    for (int k = 0; k < 10; ++k) Pass(watch_);
    ASSERT_FALSE(watch_.MayHaveEvents(Clock::now())) << "an idle loop has nothing waiting";
  }

  EventLoopWatch watch_;
};

TEST_F(EventLoopWatchTest, AnEventPostedOnThisThreadIsSeenAndProcessedByThePass) {
  bool delivered = false;
  QTimer::singleShot(0, qApp, [&] { delivered = true; });
  EXPECT_TRUE(SeesEventsSoon(watch_));
  Pass(watch_);
  EXPECT_TRUE(delivered);
  EXPECT_FALSE(watch_.MayHaveEvents(Clock::now()));
}

TEST_F(EventLoopWatchTest, AnEventPostedFromAnotherThreadIsSeen) {
  bool delivered = false;
  std::thread poster([&] {
    QMetaObject::invokeMethod(
        qApp, [&] { delivered = true; }, Qt::QueuedConnection);
  });
  poster.join();
  EXPECT_TRUE(SeesEventsSoon(watch_));
  Pass(watch_);
  EXPECT_TRUE(delivered);
}

TEST_F(EventLoopWatchTest, ATimerIsDueAtItsTime) {
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.start(milliseconds(200));
  watch_.Refresh();
  const Clock::time_point now = Clock::now();
  EXPECT_FALSE(watch_.MayHaveEvents(now));
  EXPECT_TRUE(watch_.MayHaveEvents(now + milliseconds(201)));
}

TEST_F(EventLoopWatchTest, AZeroIntervalTimerIsAlwaysWaiting) {
  int ticks = 0;
  QTimer timer;
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start();
  watch_.Refresh();
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(watch_.MayHaveEvents(Clock::now()));
    const int before = ticks;
    Pass(watch_);
    EXPECT_GT(ticks, before) << "the timer ticks in every pass";
  }
}

TEST_F(EventLoopWatchTest, AReadyDescriptorOfASocketNotifierIsSeen) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  int activations = 0;
  {
    QSocketNotifier notifier(ends[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
      char byte;
      if (::read(ends[0], &byte, 1) == 1) ++activations;
    });
    Pass(watch_);
    EXPECT_FALSE(watch_.MayHaveEvents(Clock::now()));
    ASSERT_EQ(::write(ends[1], "x", 1), 1);
    EXPECT_TRUE(SeesEventsSoon(watch_));
    Pass(watch_);
    EXPECT_EQ(activations, 1);
    EXPECT_FALSE(watch_.MayHaveEvents(Clock::now()));
  }
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST_F(EventLoopWatchTest, ForgettingMakesTheNextLookCertain) {
  watch_.Forget();
  EXPECT_TRUE(watch_.MayHaveEvents(Clock::now()));
  watch_.Refresh();
  EXPECT_FALSE(watch_.MayHaveEvents(Clock::now()));
}

// ctest runs this one again with QT_NO_GLIB set: Qt's own dispatcher, whose
// sources cannot be read, so every look says yes.
TEST(EventLoopWatchWithoutGlib, EveryLookIsYes) {
  if (!WithoutGlib()) GTEST_SKIP() << "runs with QT_NO_GLIB set";
  EventLoopWatch watch;
  EXPECT_FALSE(watch.readable());
  for (int k = 0; k < 3; ++k) {
    Pass(watch);
    EXPECT_TRUE(watch.MayHaveEvents(Clock::now()));
  }
}

}  // namespace
}  // namespace zorella

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
