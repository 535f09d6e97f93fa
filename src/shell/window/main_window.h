#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/process_runner.h"
#include "desktop/wallpaper.h"
#include "generation/generation_run.h"
#include "music/midi_port.h"
#include "music/music_player.h"
#include "music/song_table.h"
#include "platform/file_search.h"
#include "platform/random_source.h"
#include "platform/settings_store.h"
#include "shell/services/message_box.h"
#include "shell/services/opener.h"
#include "shell/services/output_naming.h"
#include "shell/services/screens.h"
#include "shell/window/event_loop_watch.h"
#include "shell/window/window_widgets.h"

namespace zorella {

// Everything of the platform that the main window uses. The references must
// outlive the window.
struct WindowServices {
  SettingsStore& settings;
  MessageBoxes& boxes;
  Opener& opener;
  MidiPort& midi;
  const FileSearch& file_search;
  const ScreenGeometry& screens;
  const DriveAccess& drive_access;
  RandomSource& random;
  // Where the run looks up and writes its pictures; null: the machine's own
  // (RealFileSystem).
  FileSystem* files = nullptr;
  // The drive roots of Drive1, and the output folder when "put" is absent.
  std::vector<std::string> drives;
  std::string default_folder;
  // The folder of the preview page (the program's working folder).
  std::string working_folder;
  // Ends the program: asked for once the window has closed and no run is
  // left to finish, or by a run that was ended by the closing. Null:
  // QCoreApplication::exit(0).
  std::function<void()> end_program;
  // False where the window system places windows itself (Wayland): moving
  // the window has no effect there and the position it reports is not where
  // the window is, so the stored position is written back unchanged.
  bool window_placement = true;
  // What File1's "Сделать фоном рабочего стола" runs the desktop's tools
  // with and reads the session from; null: SpawnProcessRunner and the
  // process's environment.
  ProcessRunner* processes = nullptr;
  EnvironmentLookup environment = {};
};

// The program's only window, "Зорелла-1", with its two screens: the program
// screen with every control for making pictures and the About screen with the
// about text, the contact labels and the tune.
//
// The constructor builds every control (objectName = the control's name,
// positions and sizes from twips at the screens' logical dpi) and runs
// Form_Load, so the window is ready to show on the program screen. Closing
// the window (Command4, the close box) runs Form_Unload, which also runs when
// the desktop session ends or the application is about to quit; it runs at
// most once and never asks the user. The window does not quit the
// application while a generation run is still on the stack: the run ends the
// program itself after its closing message, or, when it had already been
// stopped (or was showing its last box), the press that started it ends the
// program once the run has returned.
//
// Every caption gets the table's font, narrowed or made smaller only as far
// as this screen needs to keep it whole in its control (FitCaptions). Enter
// on a focused button presses it. The window is placed so that its whole
// frame lies on one screen (WholeOnOneScreen): at Form_Load with its client
// area, and again once the window system has framed it; moves after that
// are the user's.
//
// The window is the generation run's view (RunView); Command1's press and
// Timer1's tick go to the run. Everything on the user-interface thread.
class MainWindow final : public QWidget, public RunView {
  Q_OBJECT
 public:
  explicit MainWindow(const WindowServices& services, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Handlers of the window, public so that tests drive them as the controls
  // do.
  void Form_Load();
  void Form_Unload();
  // The end of the program by a signal (the session ending, the terminal
  // closing): Form_Unload, then the stream of a run in progress is removed,
  // so no file is left. Shows nothing and waits for nothing; the caller ends
  // the process right after.
  void EndAtOnce();
  void Command1_Click();  // START / STOP, passed to the run
  void Command2_Click();  // help
  void Command3_Click();  // About screen
  void Command4_Click();  // exit
  void Command7_Click();  // back to the program screen
  void Check2_Click();    // the user clicked the mobile-size box
  void Text2_LostFocus();
  void Timer3_Timer();  // one step of the tune
  void Label10_Click();
  void Label15_Click();
  void File1_DblClick();
  // File1's context menu for the picture at `pos` (in the list's viewport):
  // "Сделать фоном рабочего стола", shown without waiting (file_menu()).
  // Nothing where no picture is.
  void File1_ContextMenu(const QPoint& pos);
  // Makes the picture `name` of File1's folder the desktop's background
  // (SetWallpaper); a box tells only a failure.
  void File1_SetBackground(const std::string& name);
  // The menu File1_ContextMenu last opened, or null.
  QMenu* file_menu() const { return file_menu_.get(); }

  // The help box.
  void info();

  // Window state.
  bool alive() const { return run_->alive(); }
  bool about_shown() const { return about_; }
  bool unloaded() const { return unloaded_; }
  float remembered_size() const { return remembered_size_; }
  // The lines printed on the window surface since it was last cleared.
  const QStringList& surface_lines() const { return surface_lines_; }
  const QTimer& timer1() const { return timer1_; }
  const QTimer& timer3() const { return timer3_; }
  const MusicPlayer& player() const { return player_; }
  const SongTable& song() const { return song_; }
  const OutputNaming& naming() const { return *naming_; }
  GenerationRun& run() { return *run_; }
  // Twips to pixels at the screens' logical dpi.
  int Px(int twips) const;
  // The run's yields so far (calls of Yield), and how many of them processed
  // the window's events (the others found none waiting).
  std::int64_t yields() const { return yields_; }
  std::int64_t yield_passes() const { return yield_passes_; }

  // RunView.
  std::string PictureCountText() const override;
  std::string PictureSizeText() const override;
  std::string TargetPathText() const override;
  bool CarpetChecked() const override;
  bool RepeatChecked() const override;
  bool OpenAtEndChecked() const override;
  void EnableRepeat() override;
  int Brightness() const override;
  int Contrast() const override;
  void SetStartCaption(std::string_view caption) override;
  StartButtonColour StartColour() const override { return start_colour_; }
  void SetStartColour(StartButtonColour colour) override;
  void SetWindowCaption(std::string_view caption) override;
  void ShowFrameProgress(int step) override;
  void ShowOverallProgress(int step) override;
  void SetPercentText(std::string_view text) override;
  void SetFrameText(std::string_view text) override;
  void StartBlinkTimer() override;
  void StopBlinkTimer() override;
  void RefreshFileList() override;
  void ProposeNextFreeName() override;
  int FileNumber() const override;
  bool AboutShown() const override { return about_; }
  void HideOverallProgress() override;
  void WritePreviewPage(const std::string& target_path) override;
  void ShowCompletion(int file_number) override;
  void ShowProblem(const RunProblem& problem) override;
  void Yield() override;
  void EndProgram() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Shows progress step `step` in `bar`, which shows `shown_step`.
  void ShowProgress(PictureBox& bar, int& shown_step, int step);
  // The run's display (the two bars, the percentage and the frame number)
  // between the passes of its yields: each change is taken at once, but the
  // display is painted only in a pass, at most once per frame of the screen.
  // Released (painted again as it stands) before anything the run shows or
  // waits for outside its yields, and when a press returns.
  void HoldRunDisplay();
  void ReleaseRunDisplay();
  void RunDisplayChanged() { run_display_changed_ = true; }
  // The time between two frames of the window's screen.
  std::chrono::nanoseconds FrameInterval() const;
  template <typename Widget>
  Widget* Make(const char* name, int left, int top, int width, int height);
  void BuildControls();
  void SetTabOrder();
  void FitCaptionFonts();
  // Names every control for screen readers, in the window's own words.
  void NameControls();
  // Moves the window so that its whole frame lies on one screen, until the
  // window system has framed it (WholeOnOneScreen).
  void PlaceWholeFrame();
  void ShowProgramScreen(bool shown);
  void ClearSurface();
  void Print(const QString& line);

  SettingsStore& settings_;
  MessageBoxes& boxes_;
  Opener& opener_;
  MidiPort& midi_;
  const FileSearch& file_search_;
  const ScreenGeometry& screens_;
  const DriveAccess& drive_access_;
  std::vector<std::string> drives_;
  std::string default_folder_;
  std::string working_folder_;
  std::function<void()> end_program_;
  bool window_placement_;
  SpawnProcessRunner spawn_;
  ProcessRunner& processes_;
  EnvironmentLookup environment_;
  std::unique_ptr<QMenu> file_menu_;

  // Controls, owned by the window as Qt children.
  QFrame* Shape1 = nullptr;
  QFrame* Shape2 = nullptr;
  QFrame* Shape3 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label7 = nullptr;
  QLabel* Label9 = nullptr;
  QLabel* about_text_ = nullptr;  // the lines printed on the surface
  ClickableLabel* Label10 = nullptr;
  ClickableLabel* Label15 = nullptr;
  QLabel* yarkost = nullptr;
  QLabel* kontrast = nullptr;
  QLineEdit* Text1 = nullptr;
  QLineEdit* Text2 = nullptr;
  QLineEdit* Text3 = nullptr;
  QCheckBox* Check1 = nullptr;
  QCheckBox* Check2 = nullptr;
  QCheckBox* Check4 = nullptr;
  QCheckBox* Check5 = nullptr;
  QSlider* SliderAnv1 = nullptr;
  QSlider* SliderAnv2 = nullptr;
  CaptionButton* Command1 = nullptr;
  QPushButton* Command2 = nullptr;
  QPushButton* Command3 = nullptr;
  QPushButton* Command4 = nullptr;
  QPushButton* Command7 = nullptr;
  DriveCombo* Drive1 = nullptr;
  FolderTree* Dir1 = nullptr;
  PictureFileList* File1 = nullptr;
  PictureBox* Picture1 = nullptr;
  PictureBox* Picture2 = nullptr;
  int frame_picture_step_ = 0;    // the step Picture1 shows
  int overall_picture_step_ = 0;  // the step Picture2 shows

  QTimer timer1_;  // Timer1: blinks Command1 during a run
  QTimer timer3_;  // Timer3: one step of the tune per tick

  std::array<QPixmap, 33> progress_pixmaps_;
  QStringList surface_lines_;

  std::unique_ptr<LineEditPathField> path_field_;
  std::unique_ptr<OutputNaming> naming_;
  SongTable song_;
  MusicPlayer player_;
  std::unique_ptr<GenerationRun> run_;

  bool about_ = false;
  bool unloaded_ = false;
  int command1_presses_ = 0;   // presses of Command1 still on the stack
  bool end_deferred_ = false;  // closed with a press on the stack
  float remembered_size_ = 0;
  QPoint restored_twips_;      // the window position read at start-up
  QPoint restored_pixels_;     // the same in pixels, where the window was put
  bool frame_placed_ = false;  // the framed window has been placed whole on a screen
  StartButtonColour start_colour_ = StartButtonColour::kIdle;

  // The yield: it processes the window's events when the loop may have some
  // waiting, and at least once per frame of the screen.
  EventLoopWatch loop_watch_;
  EventLoopWatch::Clock::time_point next_pass_{};
  std::int64_t yields_ = 0;
  std::int64_t yield_passes_ = 0;
  bool run_display_held_ = false;
  bool run_display_changed_ = false;
};

// The remembered size written as decimal text: whole numbers without a
// decimal point ("350"; zero as "0", without a sign), others with the digits
// a single-precision value needs ("256.7").
std::string SizeText(float size);

}  // namespace zorella
