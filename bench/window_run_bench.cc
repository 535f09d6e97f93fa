// The largest run (100 frames of 1000 x 1000) through the start button's
// run, from the Space key to the saved file, against zorella-gen --jobs 1 on
// the same job into the same kind of folder, and the cost of the per-row
// yield.
//
// Each picture is written through the safe file sink into a temporary
// folder and removed again after the iteration.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "generation/generation_run.h"
#include "generation/pattern_parameters.h"
#include "run_quietly.h"
#include "support/quiet_view.h"
#include "support/random_doubles.h"
#include "support/temp_folder.h"
#ifdef ZORELLA_BENCH_WINDOW
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "shell/window/startup_environment.h"
#include "support/window_rig.h"
#endif

namespace zorella {
namespace {

namespace fs = std::filesystem;

using test_support::QuietView;
using test_support::ScriptedRandom;
using test_support::TempFolder;

constexpr int kCount = 100;
constexpr int kSize = 1000;
// The draws below give exactly this pattern (an animation then uses wave
// index 0 either way).
constexpr const char* kPatternCode = "3,1,2,58,0,1,2";

// The draws that give kPatternCode, from the first one again at every
// reseed.
ScriptedRandom FixedRandom() { return ScriptedRandom({0.9, 0.3, 0.6, 0.99, 0.2, 0.5, 0.7}, true); }

// A view that shows nothing, of the largest run into `target`. The yield is
// a callback: nothing at all, or the real processing of the pending events
// of a Qt application.
void SetUpQuietView(QuietView& view, const std::string& target, void (*yield)()) {
  view.count_text = std::to_string(kCount);
  view.size_text = std::to_string(kSize);
  view.target_path = target;
  view.on_yield = yield;
}

double GenJobsOneSeconds();

// The counter `ratio`: the mean time of a run, `seconds` over the
// benchmark's iterations, against zorella-gen --jobs 1's median on the same
// job.
void ReportRatioToGen(benchmark::State& state, double seconds) {
  if (state.iterations() == 0) return;
  state.counters["ratio"] = seconds / static_cast<double>(state.iterations()) / GenJobsOneSeconds();
}

using Clock = std::chrono::steady_clock;
double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void NoYield() {}
void ProcessEvents() { QCoreApplication::processEvents(); }

void RunThroughController(benchmark::State& state, void (*yield)()) {
  const TempFolder folder("window-run-bench-");
  const std::string target = folder.file("Phone_1.GIF");
  ScriptedRandom random = FixedRandom();
  QuietView view;
  SetUpQuietView(view, target, yield);
  GenerationRun run(view, random);
  run.set_alive(true);
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    run.Command1_Click();
    seconds += SecondsSince(start);
    state.PauseTiming();
    if (view.completions != 1 || !view.messages.empty() ||
        FormatPatternCode(run.pattern_parameters()) != kPatternCode) {
      state.SkipWithError("the run did not write its picture");
    }
    view.completions = 0;
    fs::remove(target);
    state.ResumeTiming();
  }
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
    const TempFolder folder("window-run-bench-");
    std::vector<double> times;
    for (int k = 0; k < 5; ++k) {
      const auto t0 = std::chrono::steady_clock::now();
      if (!RunGenJobsOne(folder.file("Phone_1.GIF"))) std::abort();
      times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[2];
  }();
  return median;
}

void BM_GenJobsOneLargestRun(benchmark::State& state) {
  const TempFolder folder("window-run-bench-");
  const std::string target = folder.file("Phone_1.GIF");
  for (auto _ : state) {
    if (!RunGenJobsOne(target)) {
      state.SkipWithError("zorella-gen failed");
      break;
    }
  }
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
// The real main window on the offscreen platform, the rig's (with recording
// boxes and opener and memory settings), shown and set for the largest run.
struct BenchWindow : test_support::WindowRig {
  BenchWindow() {
    Store("tem1", "col", std::to_string(kCount));
    Store("tem1", "px", std::to_string(kSize));
    Store("tem1", "mob", "0");
    Store("met1", "ope", "0");
    midi.set_device_available(false);
    random = FixedRandom();
    Make().show();
    QCoreApplication::processEvents();
  }
};

// The whole run started on the real window by the Space key on the focused
// start button, as a user starts it (through Qt's window-system layer),
// measured from the key press to the picture saved under its name (synced)
// and the completion box shown: every row yields to the window, which
// processes its events when some are waiting (the counter `passes`: the
// yields of a run that did) and paints the bars once per frame of the
// screen.
void BM_WindowLargestRun(benchmark::State& state) {
  BenchWindow bench;
  const std::string target = bench.folder.file("Phone_1.GIF");
  auto* start = bench.window->findChild<QPushButton*>(QStringLiteral("Command1"));
  auto* path = bench.window->findChild<QLineEdit*>(QStringLiteral("Text3"));
  QWindow* window = bench.window->windowHandle();
  double seconds = 0;
  const std::int64_t passes_before = bench.window->yield_passes();
  for (auto _ : state) {
    state.PauseTiming();
    path->setText(QString::fromStdString(target));
    bench.boxes.boxes.clear();
    start->setFocus(Qt::TabFocusReason);
    state.ResumeTiming();
    const auto started = Clock::now();
    QTest::keyPress(window, Qt::Key_Space);
    QTest::keyRelease(window, Qt::Key_Space);
    const bool saved = fs::exists(target);
    seconds += SecondsSince(started);
    state.PauseTiming();
    if (!saved || bench.boxes.boxes.size() != 1 ||
        FormatPatternCode(bench.window->run().pattern_parameters()) != kPatternCode) {
      state.SkipWithError("the window did not write its picture");
    }
    fs::remove(target);
    state.ResumeTiming();
  }
  ReportRatioToGen(state, seconds);
  if (state.iterations() > 0) {
    state.counters["passes"] = static_cast<double>(bench.window->yield_passes() - passes_before) /
                               static_cast<double>(state.iterations());
  }
}

// One yield of the idle window: what each row adds to the run when nothing
// is waiting.
void BM_WindowYieldPerRow(benchmark::State& state) {
  BenchWindow bench;
  for (auto _ : state) bench.window->Yield();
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
