#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "generation/pattern_parameters.h"
#include "generation/picture_writer.h"
#include "generation/run_checks.h"
#include "platform/file_system.h"
#include "platform/random_source.h"
#include "shared/run_messages.h"
#include "shared/run_problem.h"

namespace zorella {

// Number of steps of a progress bar: step s (0..32) shows bitmap 200 + s.
inline constexpr int kProgressSteps = 32;

// The texts the run puts on the window. The window's caption while no run
// is active, and the two captions of the start button:
inline constexpr std::string_view kWindowCaption = "Зорелла-1";
inline constexpr std::string_view kStartCaption =
    "                 СТАРТ                 (Создаём  файл  GIF) ";
inline constexpr std::string_view kStopCaption = "СТОП";
// The window's caption during a run: this, then the target path.
inline constexpr std::string_view kRunningWindowCaption = "Зорелла-1 - Создание файла ";
// Label9: this, then the frame number; Label7: the percentage, then this.
inline constexpr std::string_view kFrameTextPrefix = "Создаётся картинка  №  ";
inline constexpr std::string_view kPercentTextSuffix = " %  готово";

// The faces of the start button. The window maps them onto colours:
// kIdle is RGB(255, 255, 238), kInfoBackground the system's tooltip
// background, kBlink RGB(187, 255, 255).
enum class StartButtonColour { kIdle, kInfoBackground, kBlink };

// The part of the main window that a generation run reads and changes. The
// window implements it; tests implement it with a fake. All calls come on the
// user-interface thread, from inside GenerationRun's entry points.
class RunView {
 public:
  virtual ~RunView() = default;

  // Texts of Text1 (number of pictures), Text2 (size) and Text3 (target
  // path), UTF-8, as they stand.
  virtual std::string PictureCountText() const = 0;
  virtual std::string PictureSizeText() const = 0;
  virtual std::string TargetPathText() const = 0;

  // Check1 (Persian carpet), Check4 (repeat the previous picture), Check5
  // (open for viewing at the end): ticked or clear.
  virtual bool CarpetChecked() const = 0;
  virtual bool RepeatChecked() const = 0;
  virtual bool OpenAtEndChecked() const = 0;
  // Enables Check4 (it stays enabled for the window's life).
  virtual void EnableRepeat() = 0;

  // The brightness (SliderAnv1) and contrast (SliderAnv2) slider values.
  virtual int Brightness() const = 0;
  virtual int Contrast() const = 0;

  // Command1: caption, background colour.
  virtual void SetStartCaption(std::string_view caption) = 0;
  virtual StartButtonColour StartColour() const = 0;
  virtual void SetStartColour(StartButtonColour colour) = 0;

  // The main window's caption.
  virtual void SetWindowCaption(std::string_view caption) = 0;

  // Picture1 (frame progress) and Picture2 (overall progress) show progress
  // bitmap 200 + step. REQUIRES: 0 <= step <= kProgressSteps.
  virtual void ShowFrameProgress(int step) = 0;
  virtual void ShowOverallProgress(int step) = 0;
  // Label7 (percentage) and Label9 (frame number) captions.
  virtual void SetPercentText(std::string_view text) = 0;
  virtual void SetFrameText(std::string_view text) = 0;

  // Timer1, the 1000 ms blink timer: its ticks go to
  // GenerationRun::Timer1_Timer. Starting a running timer or stopping a
  // stopped one is harmless.
  virtual void StartBlinkTimer() = 0;
  virtual void StopBlinkTimer() = 0;

  // Points the file list File1 at the folder list Dir1's path, so that it
  // shows a new file.
  virtual void RefreshFileList() = 0;
  // Runs NextFreeName: sets the window's file number and proposed path and
  // writes the proposal into Text3.
  virtual void ProposeNextFreeName() = 0;
  // The window's file number (the n of the current proposal).
  virtual int FileNumber() const = 0;

  // The about flag (the About screen is shown), and hiding Picture2 there.
  virtual bool AboutShown() const = 0;
  virtual void HideOverallProgress() = 0;

  // The end of a completed run: WritePreviewPage writes "prosmotr.html" for
  // `target_path` and opens it; ShowCompletion is `got` with the number of
  // the file just written (modal, returns when closed).
  virtual void WritePreviewPage(const std::string& target_path) = 0;
  virtual void ShowCompletion(int file_number) = 0;

  // Tells the user why the run wrote no file: the window shows MessageFor
  // (`problem`) in a modal box with the exclamation icon and one OK button,
  // and returns when the user has closed it.
  virtual void ShowProblem(const RunProblem& problem) = 0;

  // Processes all window events waiting at this moment and returns. Any
  // handler of the window may run inside it, GenerationRun::Command1_Click
  // (a stop request) and Form_Unload (GenerationRun::set_alive(false))
  // included. Must not return while a modal box opened inside it is still
  // open.
  virtual void Yield() = 0;

  // Ends the program at once: after the handler now on the stack has
  // returned, no more window events are processed and the process exits.
  // The run calls it only after its closing message has been shown, so the
  // application must not have left its event loop before that (quitting on
  // the last window closed must wait for the run). The window must stay
  // alive until the run's handler has returned.
  virtual void EndProgram() = 0;
};

// What a file that could not be created, written or saved is to the user:
// kCannotCreate, kCannotWrite, kDiskFull or kCannotSave for `target_path`,
// with the status's description as the detail.
RunProblem OutputProblem(const FileSinkStatus& status, std::string_view target_path);

// The start button's run: START press to the finished file, the stop request,
// the closing of the window during a run, and the blinking button. Holds the
// generation state and the pattern parameters for the window's life.
//
// The run is a nested event loop: Command1_Click writes the whole picture and
// after each encoded row calls RunView::Yield, inside which any handler, a
// second Command1_Click (the stop request) included, may run. After every
// yield it tests the run-active flag, then the alive flag, before it writes
// anything more. The picture is written by a PictureWriter into a SafeFile of
// the run's FileSystem, so a run that does not complete (a stop, the window
// closing, a write failure) leaves no file, and an entry at the target path
// is never replaced or removed.
//
// Not thread-safe: user-interface thread only. The view, the random source
// and the file system must outlive the run.
class GenerationRun {
 public:
  // Uses the machine's file system (RealFileSystem), its files written
  // behind by a thread of their own where a second core is usable
  // (WriteBehindFiles).
  GenerationRun(RunView& view, RandomSource& random);
  GenerationRun(RunView& view, RandomSource& random, FileSystem& files);
  ~GenerationRun();

  GenerationRun(const GenerationRun&) = delete;
  GenerationRun& operator=(const GenerationRun&) = delete;

  // The press of Command1. Every press resets the progress steps, enables
  // Check4, sets SymmetryChoices from Check1 and, with Check4 clear, draws new
  // PatternParameters; then it is a stop request when a run is active, else
  // the start of a run, which returns only when that run has ended (finished,
  // refused, failed, stopped or closed).
  void Command1_Click();

  // The tick of Timer1: toggles Command1 between the info background and
  // the blink colour (any other colour turns to the info background).
  void Timer1_Timer();

  // Form_Load's part of the progress display: clears the file-exists flag,
  // sets the frame progress step to 0 and shows the empty bar in Picture1 and
  // Picture2.
  void ResetProgress();

  // The alive flag: set by Form_Load, cleared first thing by Form_Unload. A
  // run that finds it cleared after a yield discards its stream, shows
  // "Выход из программы" and calls RunView::EndProgram.
  void set_alive(bool alive) { alive_ = alive; }
  bool alive() const { return alive_; }

  // For an end of the program that cannot wait for the run to unwind (a
  // signal): removes the stream of the active run, if any, so that no file
  // is left. The run itself is left as it stands.
  void DiscardStream() {
    if (active_output_ != nullptr) active_output_->Discard();
  }

  // The form of the pictures the run writes: the window's own, kDefault,
  // unless set otherwise (for the same files as zorella-gen's --compact).
  // REQUIRES: a GIF form (kDefault or kCompact): the run names its pictures
  // .GIF and may write animations.
  void set_picture_form(PictureForm form) { form_ = form; }

  // True from the START press until the run ends (or a stop is requested).
  bool run_active() const { return run_active_; }
  // True once a run has ended the program; nothing more happens then.
  bool ended() const { return ended_; }

  // The generation state, for the window and for tests.
  const PatternParameters& pattern_parameters() const { return parameters_; }
  std::uint8_t symmetry_choices() const { return symmetry_choices_; }
  const RunSettings& settings() const { return settings_; }
  const std::string& target_path() const { return target_path_; }
  int start_file_number() const { return start_file_number_; }
  bool file_exists() const { return file_exists_; }
  int current_frame() const { return current_frame_; }
  // The row of the current frame last encoded (from 1), 0 before the first.
  int current_row() const { return current_row_; }
  int frame_progress_step() const { return frame_step_; }
  int overall_progress_step() const { return overall_step_; }
  int percent_done() const { return percent_done_; }

 private:
  enum class AbortReason { kStop, kClose };

  void StopRequest();
  void StartRun();
  // Tests the flags after a yield; true when the run must end now (then it
  // has ended through AbortRun).
  bool Interrupted(SafeFile& output);
  // Every box of a run's end (stopped, closed, failed, existing file,
  // refused input) comes over the idle button: Timer1 stopped, the idle
  // colour given, before the box.
  void AbortRun(AbortReason reason, SafeFile& output);
  // The end of a completed run, or of one refused for an existing target
  // (file-exists flag set: its box, after the idle window).
  void FinishRun();
  // A stream that could not be created, written or saved: discards it
  // (`output` may be null), returns to idle and then says what failed.
  void FailRun(const FileSinkStatus& status, SafeFile* output);
  // The window of an ended run, in this order: empty percent and frame
  // texts, both bars at 0, the idle window and START captions, the blink
  // timer stopped, START in its idle colour.
  void RestoreIdleWindow();
  void RefuseStart(const RunProblem& problem);
  void ShowIdleProgress();

  RunView& view_;
  RandomSource& random_;
  std::unique_ptr<FileSystem> own_files_;
  FileSystem& files_;

  PictureForm form_ = PictureForm::kDefault;
  SafeFile* active_output_ = nullptr;  // the stream of the newest active run
  bool run_active_ = false;
  bool alive_ = false;
  bool ended_ = false;
  RunSettings settings_;
  std::string target_path_;
  int start_file_number_ = 0;
  bool file_exists_ = false;
  int current_frame_ = 0;
  int current_row_ = 0;
  int frame_step_ = 0;
  int overall_step_ = 0;
  int percent_done_ = 0;
  std::uint8_t symmetry_choices_ = 0;
  PatternParameters parameters_;
};

}  // namespace zorella
