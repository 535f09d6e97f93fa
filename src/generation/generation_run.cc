#include "generation/generation_run.h"

#include <cerrno>
#include <cmath>
#include <utility>
#include <variant>

#include "generation/picture_writer.h"
#include "platform/file_sink.h"
#include "platform/usable_cores.h"
#include "platform/write_behind.h"

namespace zorella {
namespace {

std::string PercentText(int percent) {
  return std::to_string(percent) + std::string(kPercentTextSuffix);
}

// floor(numerator / denominator * scale), divided first as the progress
// display has always done it (29 / 100 * 100 is 28.999..., so 28).
int ProgressStep(double numerator, double denominator, double scale) {
  return static_cast<int>(std::floor(numerator / denominator * scale));
}

// The machine's file system. The run makes the picture on the window's
// thread; where a second core is usable, a thread of each file's own copies
// the bytes into it meanwhile.
std::unique_ptr<FileSystem> MachineFiles() {
  auto real = std::make_unique<RealFileSystem>();
  if (UsableCores() < 2) return real;
  return std::make_unique<WriteBehindFiles>(std::move(real));
}

}  // namespace

RunProblem OutputProblem(const FileSinkStatus& status, std::string_view target_path) {
  RunProblemKind kind;
  switch (status.error) {
    case FileSinkError::kCreate:
      kind = RunProblemKind::kCannotCreate;
      break;
    case FileSinkError::kWrite:
      kind = RunProblemKind::kCannotWrite;
      break;
    case FileSinkError::kDiskFull:
      kind = RunProblemKind::kDiskFull;
      break;
    default:
      kind = RunProblemKind::kCannotSave;
      break;
  }
  return RunProblem{kind, std::string(target_path), status.Describe(), status.system_error};
}

GenerationRun::GenerationRun(RunView& view, RandomSource& random)
    : view_(view), random_(random), own_files_(MachineFiles()), files_(*own_files_) {}

GenerationRun::GenerationRun(RunView& view, RandomSource& random, FileSystem& files)
    : view_(view), random_(random), files_(files) {}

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
  view_.SetWindowCaption(kWindowCaption);
  ShowIdleProgress();
}

void GenerationRun::ShowIdleProgress() {
  view_.ShowFrameProgress(0);
  view_.ShowOverallProgress(0);
  view_.SetPercentText("");
  view_.SetFrameText("");
}

void GenerationRun::RefuseStart(const RunProblem& problem) {
  // The box comes over an idle button: no "СТОП", no blinking behind it.
  run_active_ = false;
  view_.SetStartCaption(kStartCaption);
  view_.StopBlinkTimer();
  view_.SetStartColour(StartButtonColour::kIdle);
  view_.ShowProblem(problem);
}

void GenerationRun::StartRun() {
  run_active_ = true;
  view_.StartBlinkTimer();
  view_.SetStartCaption(kStopCaption);

  auto checked = CheckRunInput(view_.PictureCountText(), view_.PictureSizeText());
  if (const auto* refusal = std::get_if<RunProblem>(&checked)) {
    RefuseStart(*refusal);
    return;
  }
  settings_ = std::get<RunSettings>(checked);
  target_path_ = view_.TargetPathText();
  start_file_number_ = view_.FileNumber();
  view_.SetWindowCaption(std::string(kRunningWindowCaption) + target_path_);

  if (files_.Lookup(target_path_) == EntryLookup::kPresent) {
    file_exists_ = true;  // FinishRun says so
    FinishRun();
    return;
  }

  if (target_path_.empty()) {
    FailRun({FileSinkError::kCreate, ENOENT}, nullptr);
    return;
  }
  std::unique_ptr<SafeFile> output = files_.NewSafeFile(target_path_);
  if (!output->status().ok()) {
    FailRun(output->status(), output.get());
    return;
  }
  // Nested runs (a START press while a stopped run is still unwinding) each
  // have their own stream; the stop request always aims at the newest.
  SafeFile* const outer_output = active_output_;
  active_output_ = output.get();
  struct Restore {
    SafeFile*& slot;
    SafeFile* value;
    ~Restore() { slot = value; }
  } restore{active_output_, outer_output};

  PictureWriter writer(settings_, parameters_, *output, form_);
  writer.BeginStream(view_.Brightness(), view_.Contrast());
  view_.SetPercentText(PercentText(0));

  const int count = settings_.picture_count;
  const int size = settings_.picture_size;
  const double total = static_cast<double>(count) * size;
  for (int frame = 1; frame <= count; ++frame) {
    current_frame_ = frame;
    current_row_ = 0;
    view_.SetFrameText(std::string(kFrameTextPrefix) + std::to_string(frame));
    // Before each row: the flags, then the progress display; after each
    // row: one yield. The flags are tested once more after the last yield.
    const bool complete = writer.WriteFrame(frame, view_.CarpetChecked(), [&](int rows_done) {
      if (rows_done > 0) {
        current_row_ = rows_done;
        view_.Yield();
      }
      if (Interrupted(*output)) return false;
      if (rows_done == size) return true;
      const int row = rows_done + 1;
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
      return true;
    });
    if (!complete) return;
  }
  writer.Finish();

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

bool GenerationRun::Interrupted(SafeFile& output) {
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

void GenerationRun::AbortRun(AbortReason reason, SafeFile& output) {
  output.Discard();
  // The button stops blinking before the box, which may stay up for long.
  view_.StopBlinkTimer();
  view_.SetStartColour(StartButtonColour::kIdle);
  view_.ShowProblem(
      {reason == AbortReason::kStop ? RunProblemKind::kStopped : RunProblemKind::kClosed, {}, {}});
  if (reason == AbortReason::kClose) {
    ended_ = true;
    view_.EndProgram();
  }
}

void GenerationRun::FinishRun() {
  RestoreIdleWindow();
  view_.RefreshFileList();
  run_active_ = false;
  if (file_exists_) view_.ShowProblem({RunProblemKind::kExistingFile, target_path_, {}});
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

void GenerationRun::FailRun(const FileSinkStatus& status, SafeFile* output) {
  if (output != nullptr) output->Discard();
  // The window is idle before the box appears.
  run_active_ = false;
  RestoreIdleWindow();
  if (view_.AboutShown()) view_.HideOverallProgress();
  view_.ShowProblem(OutputProblem(status, target_path_));
}

void GenerationRun::RestoreIdleWindow() {
  view_.SetPercentText("");
  view_.SetFrameText("");
  view_.ShowFrameProgress(0);
  view_.ShowOverallProgress(0);
  view_.SetWindowCaption(kWindowCaption);
  view_.SetStartCaption(kStartCaption);
  view_.StopBlinkTimer();
  view_.SetStartColour(StartButtonColour::kIdle);
}

}  // namespace zorella
