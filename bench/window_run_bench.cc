// The largest run (100 frames of 1000 x 1000) through the start button's
// run, against zorella-gen --jobs 1 on the same job, and the cost of the
// per-row yield when it really processes window events.
//
// Each picture is written through the safe file sink into a temporary
// folder and removed again after the iteration.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "generation/generation_run.h"
#include "generation/pattern_parameters.h"
#include "run_quietly.h"
#ifdef ZORELLA_BENCH_WINDOW
#include <QLineEdit>
#include <QPushButton>

#include "music/midi_port.h"
#include "platform/settings_store.h"
#include "shell/services/message_box.h"
#include "shell/services/opener.h"
#include "shell/services/output_naming.h"
#include "shell/services/screens.h"
#include "shell/window/main_window.h"
#include "shell/window/startup_environment.h"
#endif


namespace zorella {
namespace {

namespace fs = std::filesystem;

constexpr int kCount = 100;
constexpr int kSize = 1000;
// The draws below give exactly this pattern (an animation then uses wave
// index 0 either way).
constexpr const char* kPatternCode = "3,1,2,58,0,1,2";

class FixedRandom final : public RandomSource {
 public:
  void Reseed() override { next_ = 0; }
  double Next() override { return kValues[next_++ % 7]; }

 private:
  static constexpr double kValues[7] = {0.9, 0.3, 0.6, 0.99, 0.2, 0.5, 0.7};
  std::size_t next_ = 0;
};

fs::path BenchFolder() {
  std::string pattern = (fs::temp_directory_path() / "window-run-bench-XXXXXX").string();
  return ::mkdtemp(pattern.data());
}

// A window that shows nothing. The yield is a callback: nothing at all, or
// the real processing of the pending events of a Qt application.
class QuietView final : public RunView {
 public:
  QuietView(std::string target, void (*yield)()) : target_(std::move(target)), yield_(yield) {}

  std::string PictureCountText() const override { return std::to_string(kCount); }
  std::string PictureSizeText() const override { return std::to_string(kSize); }
  std::string TargetPathText() const override { return target_; }
  bool CarpetChecked() const override { return false; }
  bool RepeatChecked() const override { return false; }
  bool OpenAtEndChecked() const override { return false; }
  void EnableRepeat() override {}
  int Brightness() const override { return 0; }
  int Contrast() const override { return 100; }
  void SetStartCaption(std::string_view) override {}
  StartButtonColour StartColour() const override { return colour_; }
  void SetStartColour(StartButtonColour colour) override { colour_ = colour; }
  void SetWindowCaption(std::string_view) override {}
  void ShowFrameProgress(int step) override { benchmark::DoNotOptimize(step); }
  void ShowOverallProgress(int step) override { benchmark::DoNotOptimize(step); }
  void SetPercentText(std::string_view text) override { benchmark::DoNotOptimize(text.data()); }
  void SetFrameText(std::string_view text) override { benchmark::DoNotOptimize(text.data()); }
  void StartBlinkTimer() override {}
  void StopBlinkTimer() override {}
  void RefreshFileList() override {}
  void ProposeNextFreeName() override {}
  int FileNumber() const override { return 1; }
  bool AboutShown() const override { return false; }
  void HideOverallProgress() override {}
  void WritePreviewPage(const std::string&) override {}
  void ShowCompletion(int) override { ++completions; }
  void ShowProblem(const RunProblem&) override { ++messages; }
  void Yield() override { yield_(); }
  void EndProgram() override {}

  int completions = 0;
  int messages = 0;

 private:
  std::string target_;
  void (*yield_)();
  StartButtonColour colour_ = StartButtonColour::kIdle;
};

double GenJobsOneSeconds();

// The counter `ratio`: the mean time of a run, `seconds` over the
// benchmark's iterations, against zorella-gen --jobs 1's median on the same
// job.
void ReportRatioToGen(benchmark::State& state, double seconds) {
  if (state.iterations() == 0) return;
  state.counters["ratio"] =
      seconds / static_cast<double>(state.iterations()) / GenJobsOneSeconds();
}

using Clock = std::chrono::steady_clock;
double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void NoYield() {}
void ProcessEvents() { QCoreApplication::processEvents(); }

void RunThroughController(benchmark::State& state, void (*yield)()) {
  const fs::path folder = BenchFolder();
  const std::string target = (folder / "Phone_1.GIF").string();
  FixedRandom random;
  QuietView view(target, yield);
  GenerationRun run(view, random);
  run.set_alive(true);
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    run.Command1_Click();
    seconds += SecondsSince(start);
    state.PauseTiming();
    if (view.completions != 1 || view.messages != 0 ||
        FormatPatternCode(run.pattern_parameters()) != kPatternCode) {
      state.SkipWithError("the run did not write its picture");
    }
    view.completions = 0;
    fs::remove(target);
    state.ResumeTiming();
  }
  fs::remove_all(folder);
  state.counters["rows"] = kCount * kSize;
  ReportRatioToGen(state, seconds);
}

void BM_ControllerLargestRun(benchmark::State& state) { RunThroughController(state, NoYield); }

// The same run with a Qt application on the offscreen platform and one
// shown widget: every row really processes the pending window events.
void BM_ControllerLargestRunProcessingEvents(benchmark::State& state) {
  QWidget widget;
  widget.resize(536, 287);
  widget.show();
  QCoreApplication::processEvents();
  RunThroughController(state, ProcessEvents);
}

// zorella-gen --jobs 1 on the same job as a whole process, from spawn to
// exit; false when it failed.
bool RunGenJobsOne(const std::string& target) {
  const bool ok = bench::RunQuietly({ZORELLA_GEN_PATH, "--jobs", "1", "--count",
                                     std::to_string(kCount), "--size", std::to_string(kSize),
                                     "--pattern", kPatternCode, "--output", target, "--quiet"});
  std::error_code ignored;
  fs::remove(target, ignored);
  return ok;
}

// The median of five runs of zorella-gen --jobs 1, measured once: the
// baseline of the `ratio` counters below.
double GenJobsOneSeconds() {
  static const double median = [] {
    const fs::path folder = BenchFolder();
    std::vector<double> times;
    for (int k = 0; k < 5; ++k) {
      const auto t0 = std::chrono::steady_clock::now();
      if (!RunGenJobsOne((folder / "Phone_1.GIF").string())) std::abort();
      times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    fs::remove_all(folder);
    std::sort(times.begin(), times.end());
    return times[2];
  }();
  return median;
}

void BM_GenJobsOneLargestRun(benchmark::State& state) {
  const fs::path folder = BenchFolder();
  const std::string target = (folder / "Phone_1.GIF").string();
  for (auto _ : state) {
    if (!RunGenJobsOne(target)) {
      state.SkipWithError("zorella-gen failed");
      break;
    }
  }
  fs::remove_all(folder);
}

// One yield on its own: processing the (empty) queue of an offscreen
// application with one shown widget.
void BM_ProcessEventsPerRow(benchmark::State& state) {
  QWidget widget;
  widget.resize(536, 287);
  widget.show();
  QCoreApplication::processEvents();
  for (auto _ : state) QCoreApplication::processEvents();
}

#ifdef ZORELLA_BENCH_WINDOW
class AllDrivesOpen final : public DriveAccess {
 public:
  bool CanOpen(const std::string&) const override { return true; }
};

// The real main window on the offscreen platform, with recording boxes and
// opener and memory settings.
struct BenchWindow {
  explicit BenchWindow(const fs::path& folder) {
    settings.Write(kSettingsApplication, "tem1", "put", folder.string());
    settings.Write(kSettingsApplication, "tem1", "col", std::to_string(kCount));
    settings.Write(kSettingsApplication, "tem1", "px", std::to_string(kSize));
    settings.Write(kSettingsApplication, "tem1", "mob", "0");
    settings.Write(kSettingsApplication, "met1", "ope", "0");
    WindowServices services{.settings = settings,
                            .boxes = boxes,
                            .opener = opener,
                            .midi = midi,
                            .file_search = search,
                            .screens = screens,
                            .drive_access = drive_access,
                            .random = random,
                            .drives = {"/"},
                            .default_folder = folder.string(),
                            .working_folder = folder.string(),
                            .end_program = [] {}};
    window = std::make_unique<MainWindow>(services);
    window->show();
    QCoreApplication::processEvents();
  }

  MemorySettingsStore settings;
  RecordingMessageBoxes boxes;
  RecordingOpener opener;
  RecordingMidiPort midi{false};
  PosixFileSearch search;
  FixedScreenGeometry screens;
  AllDrivesOpen drive_access;
  FixedRandom random;
  std::unique_ptr<MainWindow> window;
};

// The whole run pressed on the real window: every row processes the
// window's pending events (repaints of the bars and labels included).
void BM_WindowLargestRun(benchmark::State& state) {
  const fs::path folder = BenchFolder();
  const std::string target = (folder / "Phone_1.GIF").string();
  BenchWindow bench(folder);
  auto* start = bench.window->findChild<QPushButton*>(QStringLiteral("Command1"));
  auto* path = bench.window->findChild<QLineEdit*>(QStringLiteral("Text3"));
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    path->setText(QString::fromStdString(target));
    bench.boxes.boxes.clear();
    state.ResumeTiming();
    const auto started = Clock::now();
    start->click();
    seconds += SecondsSince(started);
    state.PauseTiming();
    if (bench.boxes.boxes.size() != 1 || !fs::exists(target) ||
        FormatPatternCode(bench.window->run().pattern_parameters()) != kPatternCode) {
      state.SkipWithError("the window did not write its picture");
    }
    fs::remove(target);
    state.ResumeTiming();
  }
  fs::remove_all(folder);
  ReportRatioToGen(state, seconds);
}

// One yield of the idle window: what each row adds to the run.
void BM_WindowYieldPerRow(benchmark::State& state) {
  const fs::path folder = BenchFolder();
  BenchWindow bench(folder);
  for (auto _ : state) bench.window->Yield();
  fs::remove_all(folder);
}

BENCHMARK(BM_WindowLargestRun)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_WindowYieldPerRow)->Unit(benchmark::kNanosecond);
#endif

BENCHMARK(BM_ControllerLargestRun)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_ControllerLargestRunProcessingEvents)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);
BENCHMARK(BM_GenJobsOneLargestRun)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_ProcessEventsPerRow)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace zorella

int main(int argc, char** argv) {
  // No display needed: the offscreen platform, unless one is chosen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef ZORELLA_BENCH_WINDOW
  // As the program makes its application.
  zorella::WindowSystemChoices choices;
  QApplication application(argc, argv);
  choices.Release();
#else
  QApplication application(argc, argv);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
