#pragma once

// A double of the window as the generation run sees it, for the callers
// that only need the run's result (the same-file test, the benchmarks).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "generation/generation_run.h"

namespace zorella::test_support {

// The controls as plain values; everything the run shows is accepted and
// forgotten except its completions, problems and yields. `on_yield`, when
// set, runs inside each yield.
class QuietView final : public RunView {
 public:
  std::string PictureCountText() const override { return count_text; }
  std::string PictureSizeText() const override { return size_text; }
  std::string TargetPathText() const override { return target_path; }
  bool CarpetChecked() const override { return carpet; }
  bool RepeatChecked() const override { return repeat; }
  bool OpenAtEndChecked() const override { return false; }
  void EnableRepeat() override {}
  int Brightness() const override { return brightness; }
  int Contrast() const override { return contrast; }
  void SetStartCaption(std::string_view) override {}
  StartButtonColour StartColour() const override { return colour_; }
  void SetStartColour(StartButtonColour colour) override { colour_ = colour; }
  void SetWindowCaption(std::string_view) override {}
  void ShowFrameProgress(int) override {}
  void ShowOverallProgress(int) override {}
  void SetPercentText(std::string_view) override {}
  void SetFrameText(std::string_view) override {}
  void StartBlinkTimer() override {}
  void StopBlinkTimer() override {}
  void RefreshFileList() override {}
  void ProposeNextFreeName() override {}
  int FileNumber() const override { return 1; }
  bool AboutShown() const override { return false; }
  void HideOverallProgress() override {}
  void WritePreviewPage(const std::string&) override {}
  void ShowCompletion(int) override { ++completions; }
  void ShowProblem(const RunProblem& problem) override { messages.push_back(MessageFor(problem)); }
  void Yield() override {
    ++yields;
    if (on_yield) on_yield();
  }
  void EndProgram() override {}

  std::string count_text = "1";
  std::string size_text = "10";
  std::string target_path;
  bool carpet = false;
  bool repeat = false;
  int brightness = 0;
  int contrast = 100;

  int completions = 0;
  std::int64_t yields = 0;
  std::vector<RunMessage> messages;
  std::function<void()> on_yield;

 private:
  StartButtonColour colour_ = StartButtonColour::kIdle;
};

}  // namespace zorella::test_support
