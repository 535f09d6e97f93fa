#include "shell/window/generation_run.h"

#include <cerrno>
#include <cmath>
#include <utility>
#include <variant>

#include "generation/palette.h"
#include "generation/synthesis.h"
#include "gif/lzw_encoder.h"
#include "gif/stream_writer.h"

namespace zorella {
namespace {

class FileRunOutput final : public RunOutput {
 public:
  explicit FileRunOutput(const std::string& target_path) : sink_(target_path) {}

  using ByteSink::Append;
  void Append(std::span<const std::uint8_t> bytes) override { sink_.Append(bytes); }
  FileSinkStatus Commit() override { return sink_.Commit(); }
  void Discard() override { sink_.Discard(); }
  FileSinkStatus status() const override { return sink_.status(); }

 private:
  FileSink sink_;
};

std::string PercentText(int percent) {
  return std::to_string(percent) + std::string(kPercentTextSuffix);
}

// floor(numerator / denominator * scale), divided first as the progress
// display has always done it (29 / 100 * 100 is 28.999..., so 28).
int ProgressStep(double numerator, double denominator, double scale) {
  return static_cast<int>(std::floor(numerator / denominator * scale));
}

}  // namespace

std::unique_ptr<RunOutput> SafeFileOutputs::Create(const std::string& target_path) {
  return std::make_unique<FileRunOutput>(target_path);
}

RunMessage OutputFailureMessage(const FileSinkStatus& status, std::string_view target_path) {
  std::string text;
  switch (status.error) {
    case FileSinkError::kCreate:
      text = "Не удалось создать файл :";
      break;
    case FileSinkError::kWrite:
      text = "Не удалось записать файл :";
      break;
    case FileSinkError::kDiskFull:
      text = "Не хватает места на диске для файла :";
      break;
    default:
      text = "Не удалось сохранить файл :";
      break;
  }
  text += "\r\n";
  text += target_path;
  text += ".\r\nСохранение не произошло.\r\n(";
  text += status.Describe();
  text += ")";
  return RunMessage{std::string(kExistingFileTitle), std::move(text)};
}

GenerationRun::GenerationRun(RunView& view, RandomSource& random)
    : view_(view),
      random_(random),
      own_search_(std::make_unique<PosixFileSearch>()),
      own_outputs_(std::make_unique<SafeFileOutputs>()),
      search_(*own_search_),
      outputs_(*own_outputs_) {}

GenerationRun::GenerationRun(RunView& view, RandomSource& random, const FileSearch& search,
                             RunOutputs& outputs)
    : view_(view), random_(random), search_(search), outputs_(outputs) {}

GenerationRun::~GenerationRun() = default;

void GenerationRun::Command1_Click() {
  if (ended_) return;
  frame_step_ = 0;
  overall_step_ = 0;
  percent_done_ = 0;
  view_.EnableRepeat();
  symmetry_choices_ = SymmetryChoicesFor(view_.CarpetChecked());
  if (!view_.RepeatChecked()) NewPatternParameters(parameters_, symmetry_choices_, random_);
  if (run_active_) {
    StopRequest();
  } else {
    StartRun();
  }
}

void GenerationRun::Timer1_Timer() {
  if (ended_) return;
  view_.SetStartColour(view_.StartColour() == StartButtonColour::kInfoBackground
                           ? StartButtonColour::kBlink
                           : StartButtonColour::kInfoBackground);
}

void GenerationRun::ResetProgress() {
  file_exists_ = false;
  frame_step_ = 0;
  view_.ShowFrameProgress(0);
  view_.ShowOverallProgress(0);
}

void GenerationRun::StopRequest() {
  view_.SetStartCaption(kStartCaption);
  run_active_ = false;
  // The stream is abandoned at once; the suspended run discards it again
  // (harmlessly) when it notices the cleared flag.
  if (active_output_ != nullptr) active_output_->Discard();
  view_.SetWindowCaption(kIdleWindowCaption);
  ShowIdleProgress();
}

void GenerationRun::ShowIdleProgress() {
  view_.ShowFrameProgress(0);
  view_.ShowOverallProgress(0);
  view_.SetPercentText("");
  view_.SetFrameText("");
}

void GenerationRun::RefuseStart(const RunMessage& message) {
  // The box comes over an idle button: no "СТОП", no blinking behind it.
  run_active_ = false;
  view_.SetStartCaption(kStartCaption);
  view_.StopBlinkTimer();
  view_.SetStartColour(StartButtonColour::kIdle);
  view_.ShowMessage(message);
}

void GenerationRun::StartRun() {
  run_active_ = true;
  view_.StartBlinkTimer();
  view_.SetStartCaption(kStopCaption);

  auto checked = CheckRunInput(view_.PictureCountText(), view_.PictureSizeText());
  if (const auto* refusal = std::get_if<RunMessage>(&checked)) {
    RefuseStart(*refusal);
    return;
  }
  settings_ = std::get<RunSettings>(checked);
  target_path_ = view_.TargetPathText();
  start_file_number_ = view_.FileNumber();
  view_.SetWindowCaption(std::string(kRunningWindowCaption) + target_path_);

  if (search_.Lookup(target_path_) == EntryLookup::kPresent) {
    file_exists_ = true;  // FinishRun says so
    FinishRun();
    return;
  }

  if (target_path_.empty()) {
    FailRun({FileSinkError::kCreate, ENOENT}, nullptr);
    return;
  }
  std::unique_ptr<RunOutput> output = outputs_.Create(target_path_);
  if (!output->status().ok()) {
    FailRun(output->status(), output.get());
    return;
  }
  // Nested runs (a START press while a stopped run is still unwinding) each
  // have their own stream; the stop request always aims at the newest.
  RunOutput* const outer_output = active_output_;
  active_output_ = output.get();
  struct Restore {
    RunOutput*& slot;
    RunOutput* value;
    ~Restore() { slot = value; }
  } restore{active_output_, outer_output};

  WriteStreamHead(settings_, ComputeColourTable(parameters_, view_.Brightness(), view_.Contrast()),
                  *output);
  view_.SetPercentText(PercentText(0));

  const int count = settings_.picture_count;
  const int size = settings_.picture_size;
  const double total = static_cast<double>(count) * size;
  FrameSynthesizer synthesizer;
  LzwEncoder encoder;
  PixelField field;
  for (int frame = 1; frame <= count; ++frame) {
    current_frame_ = frame;
    current_row_ = 0;
    view_.SetFrameText(std::string(kFrameTextPrefix) + std::to_string(frame));
    WriteFrameHead(settings_, *output);
    encoder.BeginImageData(*output);
    synthesizer.Synthesize(parameters_, size, count, frame, view_.CarpetChecked(), field);
    for (int row = 1; row <= size; ++row) {
      if (Interrupted(*output)) return;
      const int f = ProgressStep(row, size, kProgressSteps);
      if (f != frame_step_) {
        frame_step_ = f;
        view_.ShowFrameProgress(f);
      }
      const double done = static_cast<double>(frame - 1) * size + row;
      const int p = ProgressStep(done, total, 100);
      if (p != percent_done_) {
        percent_done_ = p;
        view_.SetPercentText(PercentText(p));
      }
      const int o = ProgressStep(done, total, kProgressSteps);
      if (o != overall_step_) {
        overall_step_ = o;
        view_.ShowOverallProgress(o);
      }
      encoder.EncodeRow(field.Row(row - 1));
      current_row_ = row;
      view_.Yield();
    }
    if (Interrupted(*output)) return;
    encoder.EndImageData();
  }
  WriteTrailer(*output);

  const FileSinkStatus committed = output->Commit();
  if (committed.error == FileSinkError::kExists) {
    // Someone put an entry at the target meanwhile: it stays, and the run
    // ends as if it had been there at the start.
    file_exists_ = true;
  } else if (!committed.ok()) {
    FailRun(committed, output.get());
    return;
  }
  FinishRun();
}

bool GenerationRun::Interrupted(RunOutput& output) {
  if (ended_) {
    // An inner run has already ended the program.
    output.Discard();
    return true;
  }
  if (!run_active_) {
    AbortRun(AbortReason::kStop, output);
    return true;
  }
  if (!alive_) {
    AbortRun(AbortReason::kClose, output);
    return true;
  }
  if (!output.status().ok()) {
    FailRun(output.status(), &output);
    return true;
  }
  return false;
}

void GenerationRun::AbortRun(AbortReason reason, RunOutput& output) {
  output.Discard();
  // The button stops blinking before the box, which may stay up for long.
  view_.StopBlinkTimer();
  view_.SetStartColour(StartButtonColour::kIdle);
  view_.ShowMessage(reason == AbortReason::kStop ? StoppedMessage() : ClosedMessage());
  if (reason == AbortReason::kClose) {
    ended_ = true;
    view_.EndProgram();
  }
}

void GenerationRun::FinishRun() {
  RestoreIdleWindow();
  view_.RefreshFileList();
  run_active_ = false;
  if (file_exists_) view_.ShowMessage(ExistingFileMessage(target_path_));
  view_.ProposeNextFreeName();
  if (file_exists_) {
    file_exists_ = false;
  } else if (view_.OpenAtEndChecked()) {
    view_.WritePreviewPage(target_path_);
  } else {
    view_.ShowCompletion(start_file_number_);
  }
  if (view_.AboutShown()) view_.HideOverallProgress();
}

void GenerationRun::FailRun(const FileSinkStatus& status, RunOutput* output) {
  if (output != nullptr) output->Discard();
  // The window is idle before the box appears.
  run_active_ = false;
  RestoreIdleWindow();
  if (view_.AboutShown()) view_.HideOverallProgress();
  view_.ShowMessage(OutputFailureMessage(status, target_path_));
}

void GenerationRun::RestoreIdleWindow() {
  view_.SetPercentText("");
  view_.SetFrameText("");
  view_.ShowFrameProgress(0);
  view_.ShowOverallProgress(0);
  view_.SetWindowCaption(kIdleWindowCaption);
  view_.SetStartCaption(kStartCaption);
  view_.StopBlinkTimer();
  view_.SetStartColour(StartButtonColour::kIdle);
}

}  // namespace zorella
