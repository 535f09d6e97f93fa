// The MIDI port that works on a thread of its own, over a device double whose
// open can be held back (a MIDI server that does not answer).
#include "music/background_midi_port.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zorella {
namespace {

using namespace std::chrono_literals;

// What the device was asked, shared with the test, which may hold its opens.
struct DeviceLog {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> calls;
  bool hold_open = false;
  bool available = true;

  void Release() {
    std::lock_guard lock(mutex);
    hold_open = false;
    changed.notify_all();
  }
  // Waits until the device has been asked `count` things.
  void WaitForCalls(std::size_t count) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return calls.size() >= count; });
  }
  std::vector<std::string> Calls() {
    std::lock_guard lock(mutex);
    return calls;
  }
};

class LoggedDevice final : public MidiPort {
 public:
  explicit LoggedDevice(std::shared_ptr<DeviceLog> log) : log_(std::move(log)) {}
  bool Open() override {
    std::unique_lock lock(log_->mutex);
    log_->calls.push_back("open asked");
    log_->changed.notify_all();
    log_->changed.wait(lock, [&] { return !log_->hold_open; });
    log_->calls.push_back(log_->available ? "open" : "no device");
    log_->changed.notify_all();
    return log_->available;
  }
  void Send(ShortMessage message) override { Note("send " + std::to_string(message)); }
  void Close() override { Note("close"); }

 private:
  void Note(const std::string& call) {
    std::lock_guard lock(log_->mutex);
    log_->calls.push_back(call);
    log_->changed.notify_all();
  }
  std::shared_ptr<DeviceLog> log_;
};

TEST(BackgroundMidiPortTest, HandsEveryCallOnInOrder) {
  auto log = std::make_shared<DeviceLog>();
  BackgroundMidiPort port(std::make_unique<LoggedDevice>(log), 10s);
  EXPECT_TRUE(port.Open());
  port.Send(0x7f3c90);
  port.Send(0x3c80);
  port.Close();
  ASSERT_TRUE(port.Drain(10s));
  EXPECT_EQ(log->Calls(), (std::vector<std::string>{"open asked", "open", "send 8338576",
                                                    "send 15488", "close"}));
  EXPECT_FALSE(port.silent());
}

TEST(BackgroundMidiPortTest, WithoutADeviceItIsSilent) {
  auto log = std::make_shared<DeviceLog>();
  log->available = false;
  BackgroundMidiPort port(std::make_unique<LoggedDevice>(log), 10s);
  EXPECT_TRUE(port.Open());
  ASSERT_TRUE(port.Drain(10s));
  port.Send(0x7f3c90);
  port.Close();
  ASSERT_TRUE(port.Drain(10s));
  EXPECT_TRUE(port.silent());
  EXPECT_EQ(log->Calls(), (std::vector<std::string>{"open asked", "no device", "close"}));
}

TEST(BackgroundMidiPortTest, MessagesWaitForAnOpenWithinTheBound) {
  auto log = std::make_shared<DeviceLog>();
  log->hold_open = true;
  BackgroundMidiPort port(std::make_unique<LoggedDevice>(log), 3600s);
  EXPECT_TRUE(port.Open());  // returns while the device is still being asked
  log->WaitForCalls(1);
  port.Send(0xc0);
  port.Send(0x7f3c90);
  EXPECT_FALSE(port.silent());
  log->Release();
  ASSERT_TRUE(port.Drain(10s));
  EXPECT_EQ(log->Calls(),
            (std::vector<std::string>{"open asked", "open", "send 192", "send 8338576"}));
}

// A bound of zero: every open that is still unanswered is past it.
TEST(BackgroundMidiPortTest, AnOpenThatHangsPastTheBoundIsNoDevice) {
  auto log = std::make_shared<DeviceLog>();
  log->hold_open = true;
  BackgroundMidiPort port(std::make_unique<LoggedDevice>(log), 0ms);
  EXPECT_TRUE(port.Open());
  log->WaitForCalls(1);
  port.Send(0x7f3c90);
  EXPECT_TRUE(port.silent());
  // Asking again while the device still hangs gives no device at once.
  EXPECT_FALSE(port.Open());
  port.Send(0x7f3c90);
  port.Close();
  EXPECT_FALSE(port.Drain(0ms));
  // The device answers after all: it is closed again, and gets no message.
  log->Release();
  ASSERT_TRUE(port.Drain(10s));
  EXPECT_EQ(log->Calls(), (std::vector<std::string>{"open asked", "open", "close", "close"}));
}

TEST(BackgroundMidiPortTest, GoingAwayDoesNotWaitForAHangingDevice) {
  auto log = std::make_shared<DeviceLog>();
  log->hold_open = true;
  {
    BackgroundMidiPort port(std::make_unique<LoggedDevice>(log), 0ms);
    EXPECT_TRUE(port.Open());
    log->WaitForCalls(1);
  }  // returns after at most kFinishBound
  // The device's thread finishes once it answers, and closes it.
  log->Release();
  log->WaitForCalls(4);
  EXPECT_EQ(log->Calls(), (std::vector<std::string>{"open asked", "open", "close", "close"}));
}

}  // namespace
}  // namespace zorella
