// The generation run in the real main window: the tests press Command1 (and
// the other buttons) with Qt Test, and events arrive during the run's yields
// from zero-interval timers, as a user's clicks would.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "generation/palette.h"
#include "generation/synthesis.h"
#include "shared/limits.h"
#include "shell/window/main_window.h"
#include "shell/window/progress_bitmap.h"
#include "support/case_names.h"
#include "support/gif_decoder.h"
#include "support/picture_frames.h"
#include "support/run_messages.h"
#include "support/window_controls.h"
#include "support/window_rig.h"

namespace zorella {
namespace {

namespace fs = std::filesystem;

using test_support::DecodeGifFile;
using test_support::ExistingFileMessage;
using test_support::GifPicture;
using test_support::MemorySettingsStore;
using test_support::ReadBytes;
using test_support::RecordingMessageBoxes;
using test_support::RecordingOpener;
using test_support::TempFolder;
using test_support::WindowRig;

// Runs `action` inside the event processing that follows, at every pass,
// until destroyed: the run's yields are such passes.
class DuringYields {
 public:
  explicit DuringYields(std::function<void()> action) : action_(std::move(action)) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      ++passes_;
      action_();
    });
    timer_.start();
  }
  void Stop() { timer_.stop(); }
  int passes() const { return passes_; }

 private:
  std::function<void()> action_;
  QTimer timer_;
  int passes_ = 0;
};

// The window over the rig's doubles, shown, with one small picture to make,
// the completion box at the end and no MIDI device; its draws go through a
// list of values, so that successive presses draw different patterns.
class WindowRunTest : public ::testing::Test {
 protected:
  WindowRunTest() {
    rig_.Store("tem1", "put", folder_.str());
    rig_.Store("tem1", "col", "1");
    rig_.Store("tem1", "px", "10");
    rig_.Store("tem1", "mob", "0");
    rig_.Store("met1", "ope", "0");
    rig_.midi.set_device_available(false);
    rig_.random.values = {0.9, 0.3, 0.6, 0.99, 0.2, 0.5, 0.7, 0.1, 0.4, 0.8, 0.05};
    rig_.Make().show();
  }

  template <typename Widget>
  Widget* Control(const char* name) {
    return test_support::Control<Widget>(*window_, name);
  }

  void SetText(const char* field, const std::string& text) {
    Control<QLineEdit>(field)->setText(QString::fromStdString(text));
  }
  std::string Text(const char* field) { return Control<QLineEdit>(field)->text().toStdString(); }
  std::string LabelText(const char* label) { return Control<QLabel>(label)->text().toStdString(); }

  void PressStart() { QTest::mouseClick(Control<QPushButton>("Command1"), Qt::LeftButton); }

  // The progress step shown by a bar, or -1 when it shows no progress bitmap.
  int ShownStep(const char* bar) {
    const QImage shown =
        Control<PictureBox>(bar)->pixmap().toImage().convertToFormat(QImage::Format_RGB888);
    for (int k = 0; k < kProgressBitmapCount; ++k) {
      if (shown == ProgressBitmap(k).convertToFormat(QImage::Format_RGB888)) return k;
    }
    return -1;
  }

  void ExpectIdle() {
    auto* command1 = Control<QPushButton>("Command1");
    EXPECT_EQ(command1->text().toStdString(), kStartCaption);
    EXPECT_EQ(command1->palette().color(QPalette::Button), QColor(255, 255, 238));
    EXPECT_EQ(window_->StartColour(), StartButtonColour::kIdle);
    EXPECT_FALSE(window_->timer1().isActive());
    EXPECT_FALSE(window_->run().run_active());
    EXPECT_EQ(window_->windowTitle().toStdString(), kWindowCaption);
  }

  std::vector<PixelField> ExpectedFrames(int side, int count, bool carpet) {
    PatternParameters parameters = window_->run().pattern_parameters();
    std::vector<PixelField> frames(count);
    for (int frame = 1; frame <= count; ++frame) {
      test_support::SynthesizeFrame(parameters, side, count, frame, carpet, frames[frame - 1]);
    }
    return frames;
  }

  WindowRig rig_;
  TempFolder& folder_ = rig_.folder;
  TempFolder& work_ = rig_.work;
  MemorySettingsStore& settings_ = rig_.store;
  RecordingMessageBoxes& boxes_ = rig_.boxes;
  RecordingOpener& opener_ = rig_.opener;
  const int& end_program_calls_ = rig_.end_program_calls;
  std::unique_ptr<MainWindow>& window_ = rig_.window;
};

// --- Refused starts -----------------------------------------------------------------

struct RefusalCase {
  const char* label;
  const char* count;
  const char* size;
  std::string_view text;
};

class WindowRefusalTest : public WindowRunTest,
                          public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(WindowRefusalTest, OneBoxAndBackToIdleWithoutFile) {
  SetText("Text1", GetParam().count);
  SetText("Text2", GetParam().size);
  PressStart();
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].title, kInputErrorTitle);
  EXPECT_EQ(boxes_.boxes[0].text, GetParam().text);
  EXPECT_EQ(boxes_.boxes[0].icon, MessageIcon::kExclamation);
  ExpectIdle();
  EXPECT_TRUE(folder_.Entries().empty());
  EXPECT_TRUE(Control<QCheckBox>("Check4")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Checks, WindowRefusalTest,
    ::testing::Values(RefusalCase{"CountZero", "0", "200", kTooFewPicturesText},
                      RefusalCase{"Count101", "101", "200", kTooManyPicturesText},
                      RefusalCase{"Size9", "1", "9", kTooSmallText},
                      RefusalCase{"Size1001", "1", "1001", kTooLargeText},
                      RefusalCase{"TooManyBeforeTooSmall", "150", "5", kTooManyPicturesText}),
    test_support::LabelName<RefusalCase>);

// --- Completed runs -------------------------------------------------------------------

struct WindowRunCase {
  const char* label;
  const char* count;
  const char* size;
  bool carpet;
};

class WindowCompletedTest : public WindowRunTest,
                            public ::testing::WithParamInterface<WindowRunCase> {};

TEST_P(WindowCompletedTest, FileDecodesToTheFramesAndTheCompletionBoxNamesIt) {
  const WindowRunCase& c = GetParam();
  SetText("Text1", c.count);
  SetText("Text2", c.size);
  Control<QCheckBox>("Check1")->setChecked(c.carpet);
  const std::string target = Text("Text3");
  EXPECT_EQ(target, folder_.file("Phone_1.GIF"));
  PressStart();

  ASSERT_EQ(boxes_.Titles(), std::vector<std::string>{"Зорелла-1 - Ура!"});
  EXPECT_NE(boxes_.boxes[0].text.find("\"Phone_1.GIF\""), std::string::npos);
  ExpectIdle();
  EXPECT_EQ(Text("Text3"), folder_.file("Phone_2.GIF"));
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"Phone_1.GIF"});
  const int count = std::atoi(c.count);
  const int side = std::atoi(c.size);
  const GifPicture gif = DecodeGifFile(target);
  ASSERT_TRUE(gif.ok) << "giflib error " << gif.error;
  EXPECT_EQ(gif.width, side);
  EXPECT_EQ(gif.height, side);
  ASSERT_EQ(static_cast<int>(gif.frames.size()), count);
  const auto expected = ExpectedFrames(side, count, c.carpet);
  for (int i = 0; i < count; ++i) {
    const auto pixels = expected[i].pixels();
    EXPECT_TRUE(
        std::equal(pixels.begin(), pixels.end(), gif.frames[i].begin(), gif.frames[i].end()))
        << "frame " << i + 1;
  }
  EXPECT_EQ(LabelText("Label7"), "");
  EXPECT_EQ(LabelText("Label9"), "");
  EXPECT_EQ(ShownStep("Picture1"), 0);
  EXPECT_EQ(ShownStep("Picture2"), 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, WindowCompletedTest,
                         ::testing::Values(WindowRunCase{"Still", "1", "64", false},
                                           WindowRunCase{"Animation", "5", "24", true}),
                         test_support::LabelName<WindowRunCase>);

TEST_F(WindowRunTest, RepeatBoxMakesTheSameFileAndBrightnessOnlyTheColourTable) {
  SetText("Text1", "3");
  SetText("Text2", "40");
  PressStart();
  auto* repeat = Control<QCheckBox>("Check4");
  ASSERT_TRUE(repeat->isEnabled());
  QTest::mouseClick(repeat, Qt::LeftButton, {}, QPoint(8, repeat->height() / 2));
  ASSERT_TRUE(repeat->isChecked());
  PressStart();
  Control<QSlider>("SliderAnv1")->setValue(35);
  PressStart();
  EXPECT_EQ(boxes_.Titles(), std::vector<std::string>(3, "Зорелла-1 - Ура!"));

  const auto first = ReadBytes(folder_.file("Phone_1.GIF"));
  const auto second = ReadBytes(folder_.file("Phone_2.GIF"));
  const auto third = ReadBytes(folder_.file("Phone_3.GIF"));
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  ASSERT_EQ(first.size(), third.size());
  std::vector<std::size_t> differing;
  for (std::size_t i = 0; i < first.size(); ++i) {
    if (first[i] != third[i]) differing.push_back(i);
  }
  ASSERT_FALSE(differing.empty());
  EXPECT_GE(differing.front(), 13u);
  EXPECT_LT(differing.back(), 13u + 384u);
}

TEST_F(WindowRunTest, ExistingFileIsRefusedUntouchedAndTheNextNameProposed) {
  const std::string existing = folder_.file("Phone_1.GIF");
  std::ofstream(existing) << "keep me";
  SetText("Text3", existing);
  PressStart();
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].title, "Ошибка");
  EXPECT_EQ(boxes_.boxes[0].text, ExistingFileMessage(existing).text);
  const auto bytes = ReadBytes(existing);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "keep me");
  EXPECT_EQ(Text("Text3"), folder_.file("Phone_2.GIF"));
  ExpectIdle();
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"Phone_1.GIF"});
  EXPECT_TRUE(opener_.files.empty());
}

// --- Stop, close, help during a run ------------------------------------------------------

struct WindowStopCase {
  const char* label;
  const char* count;
  const char* size;
  bool last_row;  // stop in the last row of the last frame, else in the first frame
};

class WindowStopTest : public WindowRunTest,
                       public ::testing::WithParamInterface<WindowStopCase> {};

TEST_P(WindowStopTest, PressingStopLeavesNoFileAndOneBox) {
  const WindowStopCase& c = GetParam();
  SetText("Text1", c.count);
  SetText("Text2", c.size);
  const std::string target = Text("Text3");
  const int count = std::atoi(c.count);
  const int size = std::atoi(c.size);
  bool pressed = false;
  int frame_at_press = 0;
  DuringYields hook([&] {
    GenerationRun& run = window_->run();
    if (pressed || !run.run_active()) return;
    if (c.last_row && (run.current_frame() != count || run.current_row() != size)) return;
    pressed = true;
    frame_at_press = run.current_frame();
    QTest::mouseClick(Control<QPushButton>("Command1"), Qt::LeftButton);
  });
  PressStart();
  hook.Stop();

  ASSERT_TRUE(pressed);
  EXPECT_EQ(frame_at_press, c.last_row ? count : 1);
  EXPECT_EQ(boxes_.Titles(), std::vector<std::string>{"Операция прервана"});
  EXPECT_TRUE(folder_.Entries().empty());
  ExpectIdle();
  EXPECT_EQ(Text("Text3"), target);
  EXPECT_EQ(LabelText("Label7"), "");
  EXPECT_EQ(ShownStep("Picture1"), 0);
}

INSTANTIATE_TEST_SUITE_P(Moments, WindowStopTest,
                         ::testing::Values(WindowStopCase{"FirstFrame", "3", "30", false},
                                           WindowStopCase{"LastRowOfLastFrame", "3", "10", true},
                                           WindowStopCase{"LastRowOfStill", "1", "10", true}),
                         test_support::LabelName<WindowStopCase>);

TEST_F(WindowRunTest, ClosingDuringARunEndsTheProgramAfterItsBox) {
  SetText("Text1", "2");
  SetText("Text2", "50");
  bool closed = false;
  int end_calls_at_box = -1;
  boxes_.while_open = [&](const auto& box) {
    if (box.title == "Выход из программы") end_calls_at_box = end_program_calls_;
  };
  DuringYields hook([&] {
    if (closed || !window_->run().run_active()) return;
    closed = true;
    window_->close();
  });
  PressStart();
  hook.Stop();

  ASSERT_TRUE(closed);
  EXPECT_EQ(boxes_.Titles(), std::vector<std::string>{"Выход из программы"});
  EXPECT_EQ(end_calls_at_box, 0) << "the program must not end before the box";
  EXPECT_EQ(end_program_calls_, 1);
  EXPECT_TRUE(folder_.Entries().empty());
  EXPECT_FALSE(window_->alive());
  EXPECT_EQ(settings_.Read(kSettingsApplication, "tem1", "px", ""), "50") << "settings stored";
  EXPECT_FALSE(window_->timer1().isActive());
}

// A stop press and the window's close handled in the same yield, in either
// order: the stop's box is shown, and only then does the program end.
struct StopAndCloseCase {
  const char* label;
  bool stop_first;
};

class WindowStopAndCloseTest : public WindowRunTest,
                               public ::testing::WithParamInterface<StopAndCloseCase> {};

TEST_P(WindowStopAndCloseTest, TheStopBoxComesBeforeTheEnd) {
  SetText("Text1", "2");
  SetText("Text2", "50");
  bool done = false;
  int end_calls_at_box = -1;
  boxes_.while_open = [&](const auto& box) {
    if (box.title == "Операция прервана") end_calls_at_box = end_program_calls_;
  };
  DuringYields hook([&] {
    if (done || !window_->run().run_active()) return;
    done = true;
    if (GetParam().stop_first) {
      QTest::mouseClick(Control<QPushButton>("Command1"), Qt::LeftButton);
      window_->close();
    } else {
      window_->close();
      QTest::mouseClick(Control<QPushButton>("Command1"), Qt::LeftButton);
    }
  });
  PressStart();
  hook.Stop();

  ASSERT_TRUE(done);
  EXPECT_EQ(boxes_.Titles(), std::vector<std::string>{"Операция прервана"});
  EXPECT_EQ(end_calls_at_box, 0) << "the program must not end before the box";
  EXPECT_EQ(end_program_calls_, 1);
  EXPECT_TRUE(folder_.Entries().empty());
  EXPECT_FALSE(window_->alive());
  EXPECT_EQ(settings_.Read(kSettingsApplication, "tem1", "px", ""), "50") << "settings stored";
  EXPECT_EQ(settings_.Read(kSettingsApplication, "tem1", "col", ""), "2") << "settings stored";
  EXPECT_FALSE(window_->timer1().isActive());
}

INSTANTIATE_TEST_SUITE_P(Orders, WindowStopAndCloseTest,
                         ::testing::Values(StopAndCloseCase{"StopThenClose", true},
                                           StopAndCloseCase{"CloseThenStop", false}),
                         test_support::LabelName<StopAndCloseCase>);

TEST_F(WindowRunTest, ClosingDuringTheCompletionBoxEndsTheProgramAfterIt) {
  SetText("Text1", "1");
  SetText("Text2", "10");
  int end_calls_in_box = -1;
  boxes_.while_open = [&](const auto& box) {
    if (box.title != "Зорелла-1 - Ура!") return;
    window_->close();
    end_calls_in_box = end_program_calls_;
  };
  PressStart();

  EXPECT_EQ(boxes_.Titles(), std::vector<std::string>{"Зорелла-1 - Ура!"});
  EXPECT_EQ(end_calls_in_box, 0) << "the program must not end under the box";
  EXPECT_EQ(end_program_calls_, 1);
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"Phone_1.GIF"});
  EXPECT_EQ(settings_.Read(kSettingsApplication, "tem1", "px", ""), "10") << "settings stored";
}

TEST_F(WindowRunTest, HelpBoxOpenDuringARunHoldsIt) {
  SetText("Text1", "1");
  SetText("Text2", "100");
  int percent_at_open = -1;
  int percent_at_close = -1;
  int passes_while_open = 0;
  boxes_.while_open = [&](const auto& box) {
    if (box.icon != MessageIcon::kInformation) return;
    // A modal box runs its own event loop: timers tick, the window repaints,
    // but the run stays suspended in the yield that opened the box.
    percent_at_open = window_->run().percent_done();
    QEventLoop loop;
    int passes = 0;
    QTimer spin;
    spin.setInterval(0);
    QObject::connect(&spin, &QTimer::timeout, [&] {
      if (++passes == 200) loop.quit();
    });
    spin.start();
    loop.exec();
    passes_while_open = passes;
    percent_at_close = window_->run().percent_done();
  };
  bool helped = false;
  DuringYields hook([&] {
    if (helped || window_->run().percent_done() < 20) return;
    helped = true;
    QTest::mouseClick(Control<QPushButton>("Command2"), Qt::LeftButton);
  });
  PressStart();
  hook.Stop();

  ASSERT_TRUE(helped);
  EXPECT_EQ(passes_while_open, 200);
  EXPECT_EQ(percent_at_open, percent_at_close);
  EXPECT_GE(percent_at_open, 20);
  ASSERT_EQ(boxes_.boxes.size(), 2u);
  EXPECT_EQ(boxes_.boxes[1].title, "Зорелла-1 - Ура!");
  EXPECT_TRUE(fs::exists(folder_.file("Phone_1.GIF")));
}

// --- The window under the boxes of a run's end -----------------------------------------------

enum class WindowEnd { kStop, kClose, kFolderVanished };

struct WindowEndCase {
  const char* label;
  WindowEnd end;
  const char* title;
};

class WindowEndBoxTest : public WindowRunTest,
                         public ::testing::WithParamInterface<WindowEndCase> {};

// The run is blinking well into its second frame when it is stopped, the
// window closes, or the target's folder goes away (found when the file is
// saved): the box comes over START in its idle colour, not blinking, and
// (but for the closing) over an idle window.
TEST_P(WindowEndBoxTest, ComesOverAnIdleStartButton) {
  const WindowEndCase& c = GetParam();
  SetText("Text1", "3");
  SetText("Text2", "40");
  const fs::path sub = folder_.path() / "sub";
  if (c.end == WindowEnd::kFolderVanished) {
    fs::create_directory(sub);
    SetText("Text3", (sub / "Phone_1.GIF").string());
  }
  bool acted = false;
  DuringYields hook([&] {
    GenerationRun& run = window_->run();
    if (acted || !run.run_active() || run.current_frame() < 2) return;
    acted = true;
    run.Timer1_Timer();
    ASSERT_NE(window_->StartColour(), StartButtonColour::kIdle);
    switch (c.end) {
      case WindowEnd::kStop:
        QTest::mouseClick(Control<QPushButton>("Command1"), Qt::LeftButton);
        break;
      case WindowEnd::kClose:
        window_->close();
        break;
      case WindowEnd::kFolderVanished:
        fs::remove_all(sub);
        break;
    }
  });
  struct Seen {
    std::string caption;
    QColor colour;
    StartButtonColour face;
    bool blinking;
    std::string window_title;
    std::string label7;
    std::string label9;
  };
  std::vector<Seen> seen;
  boxes_.while_open = [&](const RecordingMessageBoxes::Box&) {
    auto* command1 = Control<QPushButton>("Command1");
    seen.push_back({command1->text().toStdString(), command1->palette().color(QPalette::Button),
                    window_->StartColour(), window_->timer1().isActive(),
                    window_->windowTitle().toStdString(), LabelText("Label7"),
                    LabelText("Label9")});
  };
  PressStart();
  hook.Stop();

  ASSERT_TRUE(acted);
  ASSERT_EQ(boxes_.Titles(), std::vector<std::string>{c.title});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].colour, QColor(255, 255, 238));
  EXPECT_EQ(seen[0].face, StartButtonColour::kIdle);
  EXPECT_FALSE(seen[0].blinking) << "Timer1 stopped before the box";
  if (c.end != WindowEnd::kClose) {
    EXPECT_EQ(seen[0].caption, kStartCaption);
    EXPECT_EQ(seen[0].window_title, kWindowCaption);
    EXPECT_EQ(seen[0].label7, "");
    EXPECT_EQ(seen[0].label9, "");
  }
  EXPECT_FALSE(window_->timer1().isActive());
  EXPECT_TRUE(folder_.Entries().empty() || folder_.Entries() == std::vector<std::string>{"sub"});
  EXPECT_FALSE(fs::exists(folder_.file("Phone_1.GIF")));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, WindowEndBoxTest,
    ::testing::Values(WindowEndCase{"Stop", WindowEnd::kStop, "Операция прервана"},
                      WindowEndCase{"Close", WindowEnd::kClose, "Выход из программы"},
                      WindowEndCase{"FolderVanished", WindowEnd::kFolderVanished, "Ошибка"}),
    [](const auto& info) { return std::string(info.param.label); });

// --- Progress display -----------------------------------------------------------------------

// What the window shows while the run is suspended after a row, keyed by the
// row (the event processing of one yield may pass more than once).
struct ShownAtRow {
  int picture1 = -1;
  int picture2 = -1;
  std::string label7;
};

TEST_F(WindowRunTest, ProgressBarsAndPercentageForOnePictureOfSizeTen) {
  SetText("Text1", "1");
  SetText("Text2", "10");
  std::vector<ShownAtRow> at_row(11);
  DuringYields hook([&] {
    if (!window_->run().run_active()) return;
    at_row[window_->run().current_row()] = {ShownStep("Picture1"), ShownStep("Picture2"),
                                            LabelText("Label7")};
  });
  PressStart();
  hook.Stop();
  const std::vector<int> blocks = {3, 6, 9, 12, 16, 19, 22, 25, 28, 32};
  for (int row = 1; row <= 10; ++row) {
    EXPECT_EQ(at_row[row].picture1, blocks[row - 1]) << "row " << row;
    EXPECT_EQ(at_row[row].picture2, blocks[row - 1]) << "row " << row;
    EXPECT_EQ(at_row[row].label7, std::to_string(10 * row) + " %  готово") << "row " << row;
  }
  EXPECT_EQ(ShownStep("Picture1"), 0);
  EXPECT_EQ(ShownStep("Picture2"), 0);
}

TEST_F(WindowRunTest, PercentagesOfSizeHundred) {
  SetText("Text1", "1");
  SetText("Text2", "100");
  std::vector<std::string> at_row(101);
  DuringYields hook([&] {
    if (window_->run().run_active()) at_row[window_->run().current_row()] = LabelText("Label7");
  });
  PressStart();
  hook.Stop();
  EXPECT_EQ(at_row[29], "28 %  готово");
  EXPECT_EQ(at_row[57], "56 %  готово");
  EXPECT_EQ(at_row[58], "57 %  готово");
  EXPECT_EQ(std::count(at_row.begin(), at_row.end(), "29 %  готово"), 0);
  EXPECT_EQ(at_row[100], "100 %  готово");
}

// The largest run yields to the window once after every encoded row, the
// last row of the last frame included, and still writes the whole picture.
TEST_F(WindowRunTest, TheLargestRunYieldsOncePerEncodedRow) {
  SetText("Text1", std::to_string(kMaxPictureCount));
  SetText("Text2", std::to_string(kMaxPictureSize));
  const std::int64_t before = window_->yields();
  PressStart();
  EXPECT_EQ(window_->yields() - before, std::int64_t{kMaxPictureCount} * kMaxPictureSize);
  EXPECT_EQ(boxes_.Titles(), std::vector<std::string>{"Зорелла-1 - Ура!"});
  const GifPicture gif = DecodeGifFile(folder_.file("Phone_1.GIF"));
  ASSERT_TRUE(gif.ok) << "giflib error " << gif.error;
  EXPECT_EQ(gif.frames.size(), static_cast<std::size_t>(kMaxPictureCount));
  EXPECT_EQ(gif.width, kMaxPictureSize);
}

// --- The end of a run: preview page or completion box -----------------------------------------

TEST_F(WindowRunTest, OpenAtEndWritesThePageAndOpensItInsteadOfTheBox) {
  auto* open_at_end = Control<QCheckBox>("Check5");
  open_at_end->setChecked(true);
  const std::string target = Text("Text3");
  PressStart();
  EXPECT_TRUE(boxes_.boxes.empty());
  const std::string page = work_.file("prosmotr.html");
  ASSERT_TRUE(fs::exists(page));
  ASSERT_EQ(opener_.files.size(), 1u);
  EXPECT_EQ(fs::path(opener_.files[0]), fs::path(page));
  const auto bytes = ReadBytes(page);
  EXPECT_NE(std::string(bytes.begin(), bytes.end()).find(target), std::string::npos);

  open_at_end->setChecked(false);
  PressStart();
  EXPECT_EQ(boxes_.Titles(), std::vector<std::string>{"Зорелла-1 - Ура!"});
  EXPECT_EQ(opener_.files.size(), 1u);
}

// --- The keyboard, under a real X server -------------------------------------------------------

TEST_F(WindowRunTest, KeyboardSpaceOnTheFocusedStartWritesTheFirstPicture) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    GTEST_SKIP() << "needs an X server (ctest runs it as run_window_keyboard_under_x)";
  }
  // The stored "ope" is 0: the completion box, not the preview page.
  ASSERT_FALSE(Control<QCheckBox>("Check5")->isChecked());
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  auto* start = Control<QPushButton>("Command1");
  start->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return start->hasFocus(); }));
  // A real key press through the X server when xdotool is there, else one
  // through Qt's window-system layer; either way it reaches the focused
  // control as a user's key does.
  const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  if (!xdotool.isEmpty()) {
    QProcess key;
    key.start(xdotool, {QStringLiteral("key"), QStringLiteral("space")});
    ASSERT_TRUE(key.waitForFinished(10000));
    ASSERT_EQ(key.exitCode(), 0) << key.readAllStandardError().toStdString();
  } else {
    QTest::keyClick(window_->windowHandle(), Qt::Key_Space);
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes_.boxes.empty(); }));
  EXPECT_EQ(boxes_.Titles(), std::vector<std::string>{"Зорелла-1 - Ура!"});
  const GifPicture gif = DecodeGifFile(folder_.file("Phone_1.GIF"));
  ASSERT_TRUE(gif.ok) << "giflib error " << gif.error;
  EXPECT_EQ(gif.width, 10);
  EXPECT_EQ(gif.height, 10);
  EXPECT_TRUE(opener_.files.empty());
}

}  // namespace
}  // namespace zorella

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}
