// The generation run against a scripted window: every press, refusal, stop,
// closing and failure, and the files it writes, decoded with giflib.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "generation/generation_run.h"
#include "generation/palette.h"
#include "generation/synthesis.h"
#include "platform/next_free_name.h"
#include "platform/write_behind.h"
#include "support/case_names.h"
#include "support/faulty_file_system.h"
#include "support/gif_decoder.h"
#include "support/picture_frames.h"
#include "support/random_doubles.h"
#include "support/run_messages.h"
#include "support/temp_folder.h"

namespace zorella {
namespace {

namespace fs = std::filesystem;

using test_support::ClosedMessage;
using test_support::DecodeGifFile;
using test_support::ExistingFileMessage;
using test_support::FaultyFileSystem;
using test_support::GifPicture;
using test_support::OutputFailureMessage;
using test_support::ReadBytes;
using test_support::ScriptedRandom;
using test_support::StoppedMessage;
using test_support::TempFolder;
using test_support::WriteText;

// The values the run draws, in turn and again, so that every draw is known.
const std::vector<double> kDraws = {0.9, 0.3, 0.6, 0.99, 0.2, 0.5, 0.7, 0.1, 0.4, 0.8, 0.05};

// The window as the run sees it: controls as plain values, and a log of every
// change the run makes, in order.
class FakeView final : public RunView {
 public:
  explicit FakeView(std::string folder) : folder_(std::move(folder)) { ProposeNextFreeName(); }

  std::string PictureCountText() const override { return text1; }
  std::string PictureSizeText() const override { return text2; }
  std::string TargetPathText() const override { return text3; }
  bool CarpetChecked() const override {
    ++carpet_reads;
    return check1;
  }
  bool RepeatChecked() const override { return check4; }
  bool OpenAtEndChecked() const override { return check5; }
  void EnableRepeat() override {
    check4_enabled = true;
    Log("enable Check4");
  }
  int Brightness() const override { return brightness; }
  int Contrast() const override { return contrast; }

  void SetStartCaption(std::string_view caption) override {
    command1_caption = caption;
    Log("Command1 " + std::string(caption == kStopCaption ? "STOP" : "START"));
  }
  StartButtonColour StartColour() const override { return colour; }
  void SetStartColour(StartButtonColour value) override {
    colour = value;
    Log(value == StartButtonColour::kIdle ? "colour idle" : "colour blink");
  }
  void SetWindowCaption(std::string_view caption) override {
    window_caption = caption;
    Log("caption " + std::string(caption));
  }
  void ShowFrameProgress(int step) override {
    picture1 = step;
    picture1_steps.push_back(step);
  }
  void ShowOverallProgress(int step) override {
    picture2 = step;
    picture2_steps.push_back(step);
  }
  void SetPercentText(std::string_view text) override {
    label7 = text;
    label7_texts.emplace_back(text);
  }
  void SetFrameText(std::string_view text) override {
    label9 = text;
    label9_texts.emplace_back(text);
  }
  void StartBlinkTimer() override {
    timer1 = true;
    Log("Timer1 on");
  }
  void StopBlinkTimer() override {
    timer1 = false;
    Log("Timer1 off");
  }
  void RefreshFileList() override { Log("refresh File1"); }
  void ProposeNextFreeName() override {
    const NameProposal proposal = NextFreeName(folder_, PosixFileSearch());
    file_number = proposal.number;
    text3 = proposal.path;
    Log("NextFreeName");
  }
  int FileNumber() const override { return file_number; }
  bool AboutShown() const override { return about; }
  void HideOverallProgress() override {
    picture2_visible = false;
    Log("hide Picture2");
  }
  void WritePreviewPage(const std::string& target_path) override {
    preview_pages.push_back(target_path);
    Log("preview page");
  }
  void ShowCompletion(int number) override {
    completions.push_back(number);
    Log("got " + std::to_string(number));
  }
  void ShowProblem(const RunProblem& problem) override {
    const RunMessage message = MessageFor(problem);
    messages.push_back(message);
    Log("box " + message.title);
    if (on_message) on_message(message);
  }
  void Yield() override {
    ++yields;
    if (ended) ADD_FAILURE() << "yield after the end of the program";
    if (on_yield) on_yield(yields);
  }
  void EndProgram() override {
    ended = true;
    Log("end program");
  }

  void Log(std::string entry) { log.push_back(std::move(entry)); }
  bool Logged(const std::string& entry) const {
    return std::find(log.begin(), log.end(), entry) != log.end();
  }
  // Index of the first entry, or -1.
  int IndexOf(const std::string& entry) const {
    auto it = std::find(log.begin(), log.end(), entry);
    return it == log.end() ? -1 : static_cast<int>(it - log.begin());
  }

  // Controls.
  std::string text1 = "1";
  std::string text2 = "10";
  std::string text3;
  bool check1 = false;
  bool check4 = false;
  bool check4_enabled = false;
  bool check5 = false;
  int brightness = 0;
  int contrast = 100;
  std::string command1_caption = std::string(kStartCaption);
  StartButtonColour colour = StartButtonColour::kIdle;
  std::string window_caption = std::string(kWindowCaption);
  int picture1 = 0;
  int picture2 = 0;
  bool picture2_visible = true;
  std::string label7;
  std::string label9;
  bool timer1 = false;
  int file_number = 0;
  bool about = false;
  bool ended = false;
  mutable int carpet_reads = 0;

  // What the run did.
  std::vector<std::string> log;
  std::vector<int> picture1_steps;
  std::vector<int> picture2_steps;
  std::vector<std::string> label7_texts;
  std::vector<std::string> label9_texts;
  std::vector<std::string> preview_pages;
  std::vector<int> completions;
  std::vector<RunMessage> messages;
  int yields = 0;

  // Scripted events: run inside the n-th yield (from 1), or inside a box.
  std::function<void(int)> on_yield;
  std::function<void(const RunMessage&)> on_message;

 private:
  std::string folder_;
};

class GenerationRunTest : public ::testing::Test {
 protected:
  GenerationRunTest() : view_(folder_.path().string()), run_(view_, random_) {
    run_.set_alive(true);
    run_.ResetProgress();
    view_.log.clear();
    view_.picture1_steps.clear();
    view_.picture2_steps.clear();
  }

  std::string Target() const { return view_.text3; }

  // Frames of a still picture or an animation as the run must have made
  // them, given the parameters it drew.
  std::vector<PixelField> ExpectedFrames(PatternParameters parameters, int size, int count,
                                         const std::vector<bool>& carpet) {
    std::vector<PixelField> frames(count);
    for (int frame = 1; frame <= count; ++frame) {
      test_support::SynthesizeFrame(parameters, size, count, frame, carpet[frame - 1],
                                    frames[frame - 1]);
    }
    return frames;
  }

  TempFolder folder_{"run-"};
  ScriptedRandom random_{kDraws};
  FakeView view_;
  GenerationRun run_;
};

void ExpectIdle(const FakeView& view, const GenerationRun& run) {
  EXPECT_FALSE(run.run_active());
  EXPECT_EQ(view.command1_caption, kStartCaption);
  EXPECT_EQ(view.colour, StartButtonColour::kIdle);
  EXPECT_FALSE(view.timer1);
  EXPECT_EQ(view.window_caption, kWindowCaption);
}

// --- Every press -----------------------------------------------------------

TEST_F(GenerationRunTest, EveryPressEnablesRepeatSetsSymmetryAndDrawsUnlessRepeating) {
  view_.text1 = "150";  // refused: only the first steps and the refusal happen
  view_.check1 = true;
  run_.Command1_Click();
  EXPECT_TRUE(view_.check4_enabled);
  EXPECT_EQ(run_.symmetry_choices(), 3);
  EXPECT_EQ(random_.reseeds(), 1);
  const PatternParameters drawn = run_.pattern_parameters();
  EXPECT_NE(drawn, PatternParameters{});
  // Drawn before the press is looked at: the refusal comes after.
  EXPECT_LT(view_.IndexOf("enable Check4"), view_.IndexOf("Command1 STOP"));

  view_.check1 = false;
  view_.check4 = true;
  run_.Command1_Click();
  EXPECT_EQ(run_.symmetry_choices(), 2);
  EXPECT_EQ(random_.reseeds(), 1) << "Check4 ticked: nothing drawn";
  EXPECT_EQ(run_.pattern_parameters(), drawn);
}

TEST_F(GenerationRunTest, StopPressDrawsNewParametersAndRepeatKeepsThem) {
  view_.text1 = "1";
  view_.text2 = "20";
  PatternParameters at_stop;
  view_.on_yield = [&](int n) {
    if (n == 3) {
      run_.Command1_Click();
      at_stop = run_.pattern_parameters();
    }
  };
  run_.Command1_Click();
  EXPECT_EQ(random_.reseeds(), 2) << "the stop press draws too";
  EXPECT_EQ(run_.pattern_parameters(), at_stop);

  // Repeating now repeats the parameters of the stop press.
  view_.on_yield = nullptr;
  view_.check4 = true;
  run_.Command1_Click();
  EXPECT_EQ(random_.reseeds(), 2);
  EXPECT_EQ(run_.pattern_parameters(), at_stop);
  EXPECT_TRUE(fs::exists(folder_.file("Phone_1.GIF")));
}

// --- Refused starts ---------------------------------------------------------

struct RefusalCase {
  const char* label;
  const char* count;
  const char* size;
  std::string_view text;
};

class RefusedStartTest : public GenerationRunTest,
                         public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedStartTest, ShowsOneMessageAndReturnsToIdleWithoutFile) {
  const RefusalCase& c = GetParam();
  view_.text1 = c.count;
  view_.text2 = c.size;
  const std::string target = Target();
  view_.colour = StartButtonColour::kBlink;  // as if a tick had come
  run_.Command1_Click();

  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_EQ(view_.messages[0].title, kInputErrorTitle);
  EXPECT_EQ(view_.messages[0].text, c.text);
  ExpectIdle(view_, run_);
  EXPECT_TRUE(folder_.Entries().empty());
  EXPECT_EQ(view_.yields, 0);
  EXPECT_TRUE(view_.completions.empty());
  EXPECT_EQ(view_.text3, target);
  // The button went to STOP and blinking before the check, and is back to
  // an idle START before the message.
  const int stop = view_.IndexOf("Command1 STOP");
  const int box = view_.IndexOf("box " + std::string(kInputErrorTitle));
  const int start = view_.IndexOf("Command1 START");
  EXPECT_LT(view_.IndexOf("Timer1 on"), stop);
  EXPECT_LT(stop, start);
  EXPECT_LT(start, view_.IndexOf("Timer1 off"));
  EXPECT_LT(view_.IndexOf("Timer1 off"), view_.IndexOf("colour idle"));
  EXPECT_LT(view_.IndexOf("colour idle"), box);
  EXPECT_FALSE(view_.Logged("NextFreeName"));
}

INSTANTIATE_TEST_SUITE_P(
    Checks, RefusedStartTest,
    ::testing::Values(RefusalCase{"CountZero", "0", "200", kTooFewPicturesText},
                      RefusalCase{"CountBelowZero", "-3", "200", kTooFewPicturesText},
                      RefusalCase{"CountOfLetters", "abc", "200", kTooFewPicturesText},
                      RefusalCase{"Count101", "101", "200", kTooManyPicturesText},
                      RefusalCase{"Size9", "1", "9", kTooSmallText},
                      RefusalCase{"Size1001", "1", "1001", kTooLargeText},
                      RefusalCase{"TooManyBeforeTooSmall", "150", "5", kTooManyPicturesText},
                      RefusalCase{"TooFewBeforeTooLarge", "0", "5000", kTooFewPicturesText},
                      RefusalCase{"SizeEmpty", "5", "", kTooSmallText}),
    test_support::LabelName<RefusalCase>);

// --- Completed runs -----------------------------------------------------------

struct CompletedCase {
  const char* label;
  const char* count;
  const char* size;
  bool carpet;
  int frames;
  int side;
  int delay;
};

class CompletedRunTest : public GenerationRunTest,
                         public ::testing::WithParamInterface<CompletedCase> {};

TEST_P(CompletedRunTest, FileDecodesToTheSynthesisedFrames) {
  const CompletedCase& c = GetParam();
  view_.text1 = c.count;
  view_.text2 = c.size;
  view_.check1 = c.carpet;
  view_.brightness = 20;
  view_.contrast = 150;
  const std::string target = Target();
  const int number = view_.file_number;
  run_.Command1_Click();

  ASSERT_TRUE(view_.messages.empty()) << view_.messages[0].text;
  ExpectIdle(view_, run_);
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"Phone_1.GIF"});
  const GifPicture gif = DecodeGifFile(target);
  ASSERT_TRUE(gif.ok) << "giflib error " << gif.error;
  EXPECT_EQ(gif.width, c.side);
  EXPECT_EQ(gif.height, c.side);
  ASSERT_EQ(static_cast<int>(gif.frames.size()), c.frames);

  // The parameters as drawn by the press (an animation then set WaveIndex 0,
  // which the synthesis does again, harmlessly).
  const PatternParameters parameters = run_.pattern_parameters();
  const auto expected =
      ExpectedFrames(parameters, c.side, c.frames, std::vector<bool>(c.frames, c.carpet));
  for (int i = 0; i < c.frames; ++i) {
    const auto pixels = expected[i].pixels();
    EXPECT_TRUE(
        std::equal(pixels.begin(), pixels.end(), gif.frames[i].begin(), gif.frames[i].end()))
        << "frame " << i + 1;
    EXPECT_EQ(gif.delays[i], c.delay);
  }
  const ColourTable colours = ComputeColourTable(parameters, 20, 150);
  EXPECT_TRUE(
      std::equal(colours.rgb.begin(), colours.rgb.end(), gif.colours.begin(), gif.colours.end()));

  // The end: one completion box naming the file just written, a new proposal.
  EXPECT_EQ(view_.completions, std::vector<int>{number});
  EXPECT_TRUE(view_.preview_pages.empty());
  EXPECT_EQ(view_.text3, folder_.file("Phone_2.GIF"));
  EXPECT_LT(view_.IndexOf("refresh File1"), view_.IndexOf("NextFreeName"));
  EXPECT_LT(view_.IndexOf("NextFreeName"), view_.IndexOf("got " + std::to_string(number)));
  EXPECT_EQ(view_.yields, c.frames * c.side) << "one yield per encoded row";
  EXPECT_EQ(view_.label7, "");
  EXPECT_EQ(view_.label9, "");
  EXPECT_EQ(view_.picture1, 0);
  EXPECT_EQ(view_.picture2, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CompletedRunTest,
    ::testing::Values(CompletedCase{"Still", "1", "37", false, 1, 37, 50},
                      CompletedCase{"StillCarpet", "2.9", "25", true, 2, 25, 50},
                      CompletedCase{"Animation", "4", "20", false, 4, 20, 37},
                      CompletedCase{"AnimationCarpet", "31", "12", true, 31, 12, 5},
                      CompletedCase{"HighByte", "1", "256.7", false, 1, 256, 50}),
    test_support::LabelName<CompletedCase>);

TEST_F(GenerationRunTest, CarpetBoxIsReadForEachFrame) {
  view_.text1 = "3";
  view_.text2 = "16";
  view_.on_yield = [&](int n) {
    if (n == 5) view_.check1 = true;  // during frame 1
  };
  run_.Command1_Click();
  const GifPicture gif = DecodeGifFile(folder_.file("Phone_1.GIF"));
  ASSERT_TRUE(gif.ok) << "giflib error " << gif.error;
  ASSERT_EQ(gif.frames.size(), 3u);
  const auto expected =
      ExpectedFrames(run_.pattern_parameters(), 16, 3, std::vector<bool>{false, true, true});
  for (int i = 0; i < 3; ++i) {
    const auto pixels = expected[i].pixels();
    EXPECT_TRUE(
        std::equal(pixels.begin(), pixels.end(), gif.frames[i].begin(), gif.frames[i].end()))
        << "frame " << i + 1;
  }
}

TEST_F(GenerationRunTest, FieldsEditedDuringTheRunDoNotChangeIt) {
  view_.text1 = "2";
  view_.text2 = "12";
  const std::string target = Target();
  view_.on_yield = [&](int n) {
    if (n != 1) return;
    view_.text1 = "7";
    view_.text2 = "500";
    view_.text3 = folder_.file("other.GIF");
  };
  run_.Command1_Click();
  const GifPicture gif = DecodeGifFile(target);
  ASSERT_TRUE(gif.ok) << "giflib error " << gif.error;
  EXPECT_EQ(gif.frames.size(), 2u);
  EXPECT_EQ(gif.width, 12);
  EXPECT_FALSE(fs::exists(folder_.file("other.GIF")));
}

TEST_F(GenerationRunTest, RepeatMakesTheSameFileAndBrightnessChangesOnlyTheColourTable) {
  view_.text1 = "3";
  view_.text2 = "30";
  run_.Command1_Click();
  const auto first = ReadBytes(folder_.file("Phone_1.GIF"));

  view_.check4 = true;
  run_.Command1_Click();
  const auto second = ReadBytes(folder_.file("Phone_2.GIF"));
  EXPECT_EQ(first, second);

  view_.brightness = 40;
  run_.Command1_Click();
  const auto third = ReadBytes(folder_.file("Phone_3.GIF"));
  ASSERT_EQ(first.size(), third.size());
  // Head (13 bytes), then the 384 bytes of the colour table.
  constexpr std::size_t kTableStart = 13, kTableEnd = 13 + 384;
  std::vector<std::size_t> differing;
  for (std::size_t i = 0; i < first.size(); ++i) {
    if (first[i] != third[i]) differing.push_back(i);
  }
  ASSERT_FALSE(differing.empty());
  EXPECT_GE(differing.front(), kTableStart);
  EXPECT_LT(differing.back(), kTableEnd);
  EXPECT_EQ(random_.reseeds(), 1);
}

// --- End of a run: completion box or preview page, About screen ---------------

TEST_F(GenerationRunTest, OpenAtEndWritesThePreviewPageInsteadOfTheBox) {
  const std::string target = Target();
  view_.check5 = true;
  run_.Command1_Click();
  EXPECT_EQ(view_.preview_pages, std::vector<std::string>{target});
  EXPECT_TRUE(view_.completions.empty());

  // Read at the end, not at the start.
  view_.check5 = true;
  view_.on_yield = [&](int) { view_.check5 = false; };
  const int number = view_.file_number;
  run_.Command1_Click();
  EXPECT_EQ(view_.preview_pages.size(), 1u);
  EXPECT_EQ(view_.completions, std::vector<int>{number});
}

TEST_F(GenerationRunTest, RunEndingOnTheAboutScreenHidesTheOverallBar) {
  view_.on_yield = [&](int n) {
    if (n == 2) view_.about = true;
  };
  run_.Command1_Click();
  EXPECT_FALSE(view_.picture2_visible);
  EXPECT_GT(view_.IndexOf("hide Picture2"), view_.IndexOf("got 1"));
}

// --- Existing entries --------------------------------------------------------

enum class Existing { kFile, kHiddenFile, kFolder, kLink, kDanglingLink };

struct ExistingCase {
  const char* label;
  Existing kind;
};

class ExistingEntryTest : public GenerationRunTest,
                          public ::testing::WithParamInterface<ExistingCase> {};

TEST_P(ExistingEntryTest, IsRefusedAndLeftAsItWas) {
  const Existing kind = GetParam().kind;
  std::string target = folder_.file("Phone_1.GIF");
  switch (kind) {
    case Existing::kFile:
      WriteText(target, "keep me");
      break;
    case Existing::kHiddenFile:
      target = folder_.file(".Phone_1.GIF");
      WriteText(target, "keep me");
      break;
    case Existing::kFolder:
      fs::create_directory(target);
      break;
    case Existing::kLink:
      WriteText(folder_.file("real.txt"), "keep me");
      fs::create_symlink(folder_.file("real.txt"), target);
      break;
    case Existing::kDanglingLink:
      fs::create_symlink(folder_.file("nowhere"), target);
      break;
  }
  view_.text3 = target;
  const auto before = folder_.Entries();
  run_.Command1_Click();

  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_EQ(view_.messages[0], ExistingFileMessage(target));
  EXPECT_EQ(folder_.Entries(), before);
  if (kind == Existing::kFile || kind == Existing::kHiddenFile || kind == Existing::kLink) {
    const auto bytes = ReadBytes(target);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "keep me");
  }
  EXPECT_EQ(fs::is_symlink(fs::symlink_status(target)),
            kind == Existing::kLink || kind == Existing::kDanglingLink);
  ExpectIdle(view_, run_);
  EXPECT_TRUE(view_.completions.empty());
  EXPECT_TRUE(view_.preview_pages.empty());
  EXPECT_FALSE(run_.file_exists()) << "cleared by the end of the run";
  EXPECT_EQ(view_.yields, 0);
  // The proposal moves on to the next free name.
  EXPECT_TRUE(view_.Logged("NextFreeName"));
  EXPECT_EQ(view_.text3,
            folder_.file(kind == Existing::kHiddenFile ? "Phone_1.GIF" : "Phone_2.GIF"));
  EXPECT_LT(view_.IndexOf("box Ошибка"), view_.IndexOf("NextFreeName"));
}

INSTANTIATE_TEST_SUITE_P(Entries, ExistingEntryTest,
                         ::testing::Values(ExistingCase{"File", Existing::kFile},
                                           ExistingCase{"HiddenFile", Existing::kHiddenFile},
                                           ExistingCase{"Folder", Existing::kFolder},
                                           ExistingCase{"Link", Existing::kLink},
                                           ExistingCase{"DanglingLink", Existing::kDanglingLink}),
                         test_support::LabelName<ExistingCase>);

TEST_F(GenerationRunTest, FileAppearingDuringTheRunIsNotReplaced) {
  view_.text1 = "2";
  view_.text2 = "10";
  const std::string target = Target();
  view_.on_yield = [&](int n) {
    if (n == 20) WriteText(target, "someone else's");  // the very last yield
  };
  run_.Command1_Click();
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_EQ(view_.messages[0], ExistingFileMessage(target));
  const auto bytes = ReadBytes(target);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "someone else's");
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"Phone_1.GIF"});
  ExpectIdle(view_, run_);
  EXPECT_TRUE(view_.completions.empty());
  EXPECT_EQ(view_.text3, folder_.file("Phone_2.GIF"));
}

// --- Stop and closing -----------------------------------------------------------

struct InterruptCase {
  const char* label;
  int count;
  int size;
  int yield;  // the yield (from 1) in which the press or the closing comes
};

class StopTest : public GenerationRunTest, public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(StopTest, LeavesNoFileAndOneStoppedBox) {
  const InterruptCase& c = GetParam();
  view_.text1 = std::to_string(c.count);
  view_.text2 = std::to_string(c.size);
  const std::string target = Target();
  std::size_t boxes_in_yield = 0;
  view_.on_yield = [&](int n) {
    if (n == 2) run_.Timer1_Timer();
    if (n != c.yield) return;
    run_.Command1_Click();
    boxes_in_yield = view_.messages.size();
    // The stop request itself restores the window at once.
    EXPECT_EQ(view_.command1_caption, kStartCaption);
    EXPECT_FALSE(run_.run_active());
    EXPECT_EQ(view_.window_caption, kWindowCaption);
    EXPECT_EQ(view_.picture1, 0);
    EXPECT_EQ(view_.picture2, 0);
    EXPECT_EQ(view_.label7, "");
    EXPECT_EQ(view_.label9, "");
    EXPECT_TRUE(view_.timer1) << "blinks until the run has ended";
  };
  run_.Command1_Click();

  EXPECT_EQ(view_.yields, c.yield) << "nothing more after the stop";
  EXPECT_EQ(boxes_in_yield, 0u) << "the box comes after the yield";
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_EQ(view_.messages[0], StoppedMessage());
  EXPECT_TRUE(folder_.Entries().empty()) << "neither the picture nor a temporary file";
  ExpectIdle(view_, run_);
  EXPECT_EQ(view_.text3, target) << "the proposal stays";
  EXPECT_FALSE(view_.Logged("refresh File1"));
  EXPECT_FALSE(view_.Logged("NextFreeName"));
  EXPECT_TRUE(view_.completions.empty());
  EXPECT_FALSE(view_.ended);
  // The blinking stops with the idle colour before the box.
  EXPECT_LT(view_.IndexOf("Timer1 off"), view_.IndexOf("box Операция прервана"));
  EXPECT_LT(view_.IndexOf("colour idle"), view_.IndexOf("box Операция прервана"));

  // The window is usable again: the next press writes the picture.
  view_.on_yield = nullptr;
  view_.messages.clear();
  run_.Command1_Click();
  EXPECT_TRUE(view_.messages.empty());
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"Phone_1.GIF"});
}

INSTANTIATE_TEST_SUITE_P(Moments, StopTest,
                         ::testing::Values(InterruptCase{"FirstRow", 1, 10, 1},
                                           InterruptCase{"FirstFrame", 3, 20, 7},
                                           InterruptCase{"LastRowOfFirstFrame", 3, 20, 20},
                                           InterruptCase{"LastRowOfLastFrame", 3, 20, 60},
                                           InterruptCase{"LastRowOfStill", 1, 50, 50}),
                         test_support::LabelName<InterruptCase>);

class CloseTest : public GenerationRunTest, public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(CloseTest, DiscardsTheStreamShowsTheBoxAndEndsTheProgram) {
  const InterruptCase& c = GetParam();
  view_.text1 = std::to_string(c.count);
  view_.text2 = std::to_string(c.size);
  view_.on_yield = [&](int n) {
    if (n == c.yield) run_.set_alive(false);  // what Form_Unload does first
  };
  run_.Command1_Click();

  EXPECT_EQ(view_.yields, c.yield);
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_EQ(view_.messages[0], ClosedMessage());
  EXPECT_TRUE(folder_.Entries().empty());
  EXPECT_TRUE(view_.ended);
  EXPECT_TRUE(run_.ended());
  EXPECT_FALSE(view_.timer1);
  EXPECT_EQ(view_.colour, StartButtonColour::kIdle);
  ASSERT_FALSE(view_.log.empty());
  EXPECT_EQ(view_.log.back(), "end program") << "nothing happens after the end";
  EXPECT_LT(view_.IndexOf("box Выход из программы"), view_.IndexOf("end program"));
  EXPECT_TRUE(view_.completions.empty());

  // A press or tick still queued does nothing more.
  view_.log.clear();
  run_.Command1_Click();
  run_.Timer1_Timer();
  EXPECT_TRUE(view_.log.empty());
}

INSTANTIATE_TEST_SUITE_P(Moments, CloseTest,
                         ::testing::Values(InterruptCase{"FirstFrame", 2, 10, 3},
                                           InterruptCase{"LastRowOfLastFrame", 2, 10, 20}),
                         test_support::LabelName<InterruptCase>);

TEST_F(GenerationRunTest, StopAndCloseInTheSameYieldEndsAsAStop) {
  view_.text2 = "10";
  view_.on_yield = [&](int n) {
    if (n != 4) return;
    run_.Command1_Click();
    run_.set_alive(false);
  };
  run_.Command1_Click();
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_EQ(view_.messages[0], StoppedMessage());
  EXPECT_FALSE(view_.ended) << "the window's own shut-down goes on from here";
  EXPECT_TRUE(folder_.Entries().empty());
}

TEST_F(GenerationRunTest, NewStartAfterAStopInTheSameYieldKeepsItsFile) {
  // Stop, then START again before the stopped run has unwound: the new run
  // completes inside the old one's yield, and the old one's abort must not
  // touch the new file.
  view_.text1 = "1";
  view_.text2 = "10";
  bool pressed = false;
  view_.on_yield = [&](int) {
    if (pressed) return;
    pressed = true;
    run_.Command1_Click();  // stop
    run_.Command1_Click();  // start: runs to its end right here
  };
  run_.Command1_Click();
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"Phone_1.GIF"});
  EXPECT_TRUE(DecodeGifFile(folder_.file("Phone_1.GIF")).ok);
  EXPECT_EQ(view_.completions, std::vector<int>{1});
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_EQ(view_.messages[0], StoppedMessage());
  ExpectIdle(view_, run_);
}

// --- Progress display -----------------------------------------------------------

TEST_F(GenerationRunTest, ProgressTableForOnePictureOfSizeTen) {
  view_.text1 = "1";
  view_.text2 = "10";
  std::vector<int> bar1, bar2;
  std::vector<std::string> percent;
  view_.on_yield = [&](int) {
    bar1.push_back(view_.picture1);
    bar2.push_back(view_.picture2);
    percent.push_back(view_.label7);
  };
  run_.Command1_Click();
  const std::vector<int> blocks = {3, 6, 9, 12, 16, 19, 22, 25, 28, 32};
  EXPECT_EQ(bar1, blocks);
  EXPECT_EQ(bar2, blocks);
  std::vector<std::string> expected_percent;
  for (int p = 10; p <= 100; p += 10) expected_percent.push_back(std::to_string(p) + " %  готово");
  EXPECT_EQ(percent, expected_percent);
  // Each value is written once: the ten steps, then the empty bar at the end.
  std::vector<int> written = blocks;
  written.push_back(0);
  EXPECT_EQ(view_.picture1_steps, written);
  EXPECT_EQ(view_.picture2_steps, written);
  EXPECT_EQ(view_.label9_texts, (std::vector<std::string>{"Создаётся картинка  №  1", ""}));
}

TEST_F(GenerationRunTest, PercentagesForSizeHundredRoundDownAfterDividing) {
  view_.text1 = "1";
  view_.text2 = "100";
  std::vector<std::string> at_row = {""};  // at_row[r]: Label7 while row r is yielded
  view_.on_yield = [&](int) { at_row.push_back(view_.label7); };
  run_.Command1_Click();
  ASSERT_EQ(at_row.size(), 101u);
  EXPECT_EQ(at_row[29], "28 %  готово");
  EXPECT_EQ(at_row[57], "56 %  готово");
  EXPECT_EQ(at_row[58], "57 %  готово");
  EXPECT_EQ(std::count(view_.label7_texts.begin(), view_.label7_texts.end(), "29 %  готово"), 0);
  // Written only when the value changes: "0 %", then each new value once,
  // the empty text at the end.
  EXPECT_EQ(view_.label7_texts.front(), "0 %  готово");
  EXPECT_EQ(view_.label7_texts.back(), "");
  EXPECT_LE(view_.label7_texts.size(), 101u + 1u);
  std::vector<std::string> sorted = view_.label7_texts;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

TEST_F(GenerationRunTest, FrameBarStartsAgainAtEveryFrame) {
  view_.text1 = "2";
  view_.text2 = "10";
  run_.Command1_Click();
  const std::vector<int> frame = {3, 6, 9, 12, 16, 19, 22, 25, 28, 32};
  std::vector<int> expected = frame;
  expected.insert(expected.end(), frame.begin(), frame.end());
  expected.push_back(0);
  EXPECT_EQ(view_.picture1_steps, expected);
  EXPECT_EQ(view_.picture2_steps, (std::vector<int>{1,  3,  4,  6,  8,  9,  11, 12, 14, 16, 17,
                                                    19, 20, 22, 24, 25, 27, 28, 30, 32, 0}));
  EXPECT_EQ(view_.label9_texts,
            (std::vector<std::string>{"Создаётся картинка  №  1", "Создаётся картинка  №  2", ""}));
}

TEST_F(GenerationRunTest, LargeRunWritesEachBarAtMostThirtyThreeTimesPerFrame) {
  view_.text1 = "2";
  view_.text2 = "700";
  run_.Command1_Click();
  EXPECT_LE(view_.picture1_steps.size(), 2u * 33u + 1u);
  EXPECT_LE(view_.picture2_steps.size(), 33u + 1u);
  EXPECT_LE(view_.label7_texts.size(), 101u + 1u);
  EXPECT_EQ(view_.yields, 1400);
}

// --- Blinking ----------------------------------------------------------------------

TEST_F(GenerationRunTest, TimerAlternatesTheTwoBlinkColours) {
  std::vector<StartButtonColour> seen;
  for (int i = 0; i < 4; ++i) {
    run_.Timer1_Timer();
    seen.push_back(view_.colour);
  }
  EXPECT_EQ(seen, (std::vector<StartButtonColour>{
                      StartButtonColour::kInfoBackground, StartButtonColour::kBlink,
                      StartButtonColour::kInfoBackground, StartButtonColour::kBlink}));
}

TEST_F(GenerationRunTest, TimerRunsDuringTheRunAndTheEndGivesTheIdleColour) {
  view_.text2 = "10";
  std::vector<bool> timer_on;
  view_.on_yield = [&](int) {
    timer_on.push_back(view_.timer1);
    run_.Timer1_Timer();
  };
  run_.Command1_Click();
  EXPECT_EQ(timer_on, std::vector<bool>(10, true));
  ExpectIdle(view_, run_);
}

// --- Modal boxes hold the run ---------------------------------------------------------

TEST_F(GenerationRunTest, BoxOpenedDuringAYieldHoldsTheRun) {
  view_.text1 = "1";
  view_.text2 = "10";
  int yields_while_open = -1;
  int steps_while_open = -1;
  view_.on_yield = [&](int n) {
    if (n != 3) return;
    // The help box: modal, the window keeps ticking and repainting while it
    // is open, but the run is suspended in this yield until it is closed.
    const int yields = view_.yields;
    const std::size_t steps = view_.picture1_steps.size();
    for (int tick = 0; tick < 5; ++tick) run_.Timer1_Timer();
    yields_while_open = view_.yields - yields;
    steps_while_open = static_cast<int>(view_.picture1_steps.size() - steps);
  };
  run_.Command1_Click();
  EXPECT_EQ(yields_while_open, 0);
  EXPECT_EQ(steps_while_open, 0);
  EXPECT_EQ(view_.yields, 10);
  EXPECT_TRUE(fs::exists(folder_.file("Phone_1.GIF")));
}

// --- The window under the boxes of a run's end ----------------------------------------

// What the window showed while a box of the run was up.
struct WindowAtBox {
  std::string title;
  std::string command1_caption;
  StartButtonColour colour = StartButtonColour::kBlink;
  bool timer1 = true;
  std::string window_caption;
  std::string label7;
  std::string label9;
  int picture1 = -1;
  int picture2 = -1;
  bool run_active = true;
};

enum class EndKind { kRefusedInput, kExistingFile, kMissingFolder, kWriteFailure, kStop, kClose };

struct EndBoxCase {
  const char* label;
  EndKind kind;
  const char* title;
};

class EndBoxTest : public ::testing::TestWithParam<EndBoxCase> {};

TEST_P(EndBoxTest, ComesOverTheIdleWindow) {
  const EndBoxCase& c = GetParam();
  TempFolder folder("run-");
  ScriptedRandom random;
  FakeView view(folder.path().string());
  FaultyFileSystem files;
  if (c.kind == EndKind::kWriteFailure) files.FailAfter(3000, FileSinkError::kWrite, 28);
  GenerationRun run(view, random, files);
  run.set_alive(true);
  view.text1 = "3";
  view.text2 = "40";
  switch (c.kind) {
    case EndKind::kRefusedInput:
      view.text2 = "5";
      break;
    case EndKind::kExistingFile:
      WriteText(view.text3, "keep me");
      break;
    case EndKind::kMissingFolder:
      view.text3 = folder.file("gone/Phone_1.GIF");
      break;
    default:
      break;
  }
  view.on_yield = [&](int n) {
    // Blinking, well into the run: the button shows a blink colour and the
    // percentage a value.
    if (n == 3) run.Timer1_Timer();
    if (n != 50) return;
    if (c.kind == EndKind::kStop) run.Command1_Click();
    if (c.kind == EndKind::kClose) run.set_alive(false);
  };
  std::vector<WindowAtBox> seen;
  view.on_message = [&](const RunMessage& message) {
    seen.push_back({message.title, view.command1_caption, view.colour, view.timer1,
                    view.window_caption, view.label7, view.label9, view.picture1, view.picture2,
                    run.run_active()});
  };
  run.Command1_Click();

  ASSERT_EQ(seen.size(), 1u);
  const WindowAtBox& at = seen[0];
  EXPECT_EQ(at.title, c.title);
  EXPECT_EQ(at.colour, StartButtonColour::kIdle);
  EXPECT_FALSE(at.timer1) << "no blinking behind the box";
  if (c.kind != EndKind::kClose) {
    // A closing run leaves the rest of the window as it is: it is going away.
    EXPECT_EQ(at.command1_caption, kStartCaption);
    EXPECT_FALSE(at.run_active);
    EXPECT_EQ(at.window_caption, kWindowCaption);
    EXPECT_EQ(at.label7, "");
    EXPECT_EQ(at.label9, "");
    EXPECT_EQ(at.picture1, 0);
    EXPECT_EQ(at.picture2, 0);
  }
  EXPECT_EQ(view.ended, c.kind == EndKind::kClose);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EndBoxTest,
    ::testing::Values(EndBoxCase{"RefusedInput", EndKind::kRefusedInput, "Ошибочка"},
                      EndBoxCase{"ExistingFile", EndKind::kExistingFile, "Ошибка"},
                      EndBoxCase{"MissingFolder", EndKind::kMissingFolder, "Ошибка"},
                      EndBoxCase{"WriteFailure", EndKind::kWriteFailure, "Ошибка"},
                      EndBoxCase{"Stop", EndKind::kStop, "Операция прервана"},
                      EndBoxCase{"Close", EndKind::kClose, "Выход из программы"}),
    [](const auto& info) { return std::string(info.param.label); });

// --- Failures of the file ---------------------------------------------------------------

TEST_F(GenerationRunTest, TargetInAMissingFolderIsReportedAndNothingIsLeft) {
  view_.text3 = folder_.file("missing/Phone_1.GIF");
  run_.Command1_Click();
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_EQ(view_.messages[0].title, "Ошибка");
  EXPECT_EQ(view_.messages[0].text.rfind("Не удалось создать файл :\r\n" + view_.text3, 0), 0u)
      << view_.messages[0].text;
  ExpectIdle(view_, run_);
  EXPECT_TRUE(folder_.Entries().empty());
  EXPECT_EQ(view_.yields, 0);
  EXPECT_TRUE(view_.completions.empty());
  EXPECT_EQ(view_.label7, "");
  EXPECT_EQ(view_.picture1, 0);
}

TEST_F(GenerationRunTest, EmptyTargetPathIsReported) {
  view_.text3 = "";
  run_.Command1_Click();
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_EQ(view_.messages[0].text.rfind("Не удалось создать файл :", 0), 0u);
  ExpectIdle(view_, run_);
}

TEST_F(GenerationRunTest, FolderThatVanishesDuringTheRunIsReportedAtTheEnd) {
  const fs::path sub = folder_.path() / "sub";
  fs::create_directory(sub);
  view_.text3 = (sub / "Phone_1.GIF").string();
  view_.text2 = "10";
  view_.on_yield = [&](int n) {
    if (n == 5) {
      // Removed and made again: the target's folder is not the one the
      // stream lives in any more, or gone altogether.
      fs::remove_all(sub);
    }
  };
  run_.Command1_Click();
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_EQ(view_.messages[0].title, "Ошибка");
  EXPECT_EQ(view_.messages[0].text.find("Не удалось"), 0u) << view_.messages[0].text;
  EXPECT_FALSE(fs::exists(sub));
  ExpectIdle(view_, run_);
  EXPECT_TRUE(view_.completions.empty());
}

struct WriteFailureCase {
  const char* label;
  FileSinkError error;
  const char* headline;
};

class WriteFailureTest : public ::testing::TestWithParam<WriteFailureCase> {
 protected:
  // Starts a run of three pictures of `size` that writes into `files`,
  // whose files fail after 5000 bytes (FailAfter on `faulty`).
  void RunFailing(FaultyFileSystem& faulty, FileSystem& files, const char* size) {
    faulty.FailAfter(5000, GetParam().error, 28);
    GenerationRun run(view_, random_, files);
    run.set_alive(true);
    view_.log.clear();
    view_.text1 = "3";
    view_.text2 = size;
    run.Command1_Click();
    ExpectIdle(view_, run);
  }

  // The run said what failed, left nothing and ended idle.
  void ExpectFailureSaid(const FaultyFileSystem& faulty) {
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_EQ(view_.messages[0].title, "Ошибка");
    EXPECT_EQ(view_.messages[0].text.rfind(std::string(GetParam().headline) + "\r\n", 0), 0u)
        << view_.messages[0].text;
    EXPECT_EQ(faulty.discarded, 1);
    EXPECT_TRUE(folder_.Entries().empty());
    EXPECT_TRUE(view_.completions.empty());
    EXPECT_FALSE(view_.Logged("NextFreeName"));
  }

  TempFolder folder_{"run-"};
  ScriptedRandom random_{kDraws};
  FakeView view_{folder_.path().string()};
};

TEST_P(WriteFailureTest, StopsAtTheNextRowAndSaysWhatFailed) {
  FaultyFileSystem files;
  RunFailing(files, files, "100");
  ExpectFailureSaid(files);
  EXPECT_LT(view_.yields, 300) << "the run gave up at the first row after the failure";
  EXPECT_LT(files.appended_after_failure, 2000u);
}

// Where a second core is usable, the run's files are written behind by a
// thread of their own: the failure shows once the chunk that met it is
// written, and the run stops then, with the same box and nothing left.
TEST_P(WriteFailureTest, WrittenBehindStopsOnceTheFailureIsSeen) {
  auto owned = std::make_unique<FaultyFileSystem>();
  FaultyFileSystem& files = *owned;
  WriteBehindFiles behind(std::move(owned));
  RunFailing(files, behind, "1000");  // about 1.5 MB: many chunks beyond the failure
  ExpectFailureSaid(files);
  EXPECT_LT(view_.yields, 3000) << "the run gave up before its end";
  EXPECT_LE(files.appended_after_failure,
            WriteBehindFile::kChunksInFlight * WriteBehindFile::kChunkBytes);
}

INSTANTIATE_TEST_SUITE_P(Failures, WriteFailureTest,
                         ::testing::Values(WriteFailureCase{"Write", FileSinkError::kWrite,
                                                            "Не удалось записать файл :"},
                                           WriteFailureCase{
                                               "DiskFull", FileSinkError::kDiskFull,
                                               "Не хватает места на диске для файла :"}),
                         test_support::LabelName<WriteFailureCase>);

TEST(OutputFailureMessageTest, NamesThePathAndTheCauseInRussianOnly) {
  // The common causes in Russian; any other is left out rather than given in
  // the system's English.
  struct Case {
    FileSinkError error;
    int system_error;
    const char* text;
  };
  for (const Case& c : {
           Case{FileSinkError::kDiskFull, ENOSPC,
                "Не хватает места на диске для файла :\r\n/media/card/Phone_3.GIF.\r\n"
                "Сохранение не произошло.\r\n(на диске не осталось места)"},
           Case{FileSinkError::kCreate, ENOENT,
                "Не удалось создать файл :\r\n/media/card/Phone_3.GIF.\r\n"
                "Сохранение не произошло.\r\n(нет такого файла или папки)"},
           Case{FileSinkError::kCreate, EACCES,
                "Не удалось создать файл :\r\n/media/card/Phone_3.GIF.\r\n"
                "Сохранение не произошло.\r\n(нет прав доступа)"},
           Case{FileSinkError::kCreate, EROFS,
                "Не удалось создать файл :\r\n/media/card/Phone_3.GIF.\r\n"
                "Сохранение не произошло.\r\n(файловая система только для чтения)"},
           Case{FileSinkError::kCreate, ENAMETOOLONG,
                "Не удалось создать файл :\r\n/media/card/Phone_3.GIF.\r\n"
                "Сохранение не произошло.\r\n(слишком длинное имя)"},
           Case{FileSinkError::kWrite, EIO,
                "Не удалось записать файл :\r\n/media/card/Phone_3.GIF.\r\n"
                "Сохранение не произошло."},
           Case{FileSinkError::kLink, 0,
                "Не удалось сохранить файл :\r\n/media/card/Phone_3.GIF.\r\n"
                "Сохранение не произошло."},
       }) {
    const RunMessage message =
        OutputFailureMessage({c.error, c.system_error}, "/media/card/Phone_3.GIF");
    EXPECT_EQ(message.title, "Ошибка");
    EXPECT_EQ(message.text, c.text);
  }
}

}  // namespace
}  // namespace zorella
