// zorella-gen as a user runs it: the whole process making the largest job
// (100 frames of 1000 x 1000) into a real folder of the build tree, with one
// worker and with the default workers, in the default form and --compact,
// against giflib encoding the same frames to memory in the same run.
//
//   BM_GenProcess       zorella-gen from spawn to exit (file synced and
//                       named); counters: `ratio` to the median of three
//                       giflib encodings of the job's frames (EGifPutLine to
//                       memory) measured at the start of this run, `peak_MiB`
//                       the process's peak memory
//   BM_LargePicture     100 frames of 4096 x 4096 (about 1.1 GB) into the
//                       disk folder and into memory (/dev/shm), with --jobs 1
//                       and the default workers; `vs_jobs1`: the default's
//                       mean against --jobs 1's into the same folder
//
// The folder must be on a disk, not in memory: a tmpfs folder would hide the
// cost of writing and syncing 49 MB. The label says "tmpfs!" when it is one.
// Medians of the repetitions are the figures to quote.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "largest_job.h"
#include "platform/usable_cores.h"
#include "run_quietly.h"

namespace zorella::bench {
namespace {

namespace fs = std::filesystem;

constexpr long kTmpfsMagic = 0x01021994;

// A fresh folder beside this benchmark's binary, on the build tree's disk.
const fs::path& OutputFolder() {
  static const fs::path folder = [] {
    std::string pattern = (fs::path(ZORELLA_BENCH_OUTPUT) / "process-bench-XXXXXX").string();
    fs::create_directories(ZORELLA_BENCH_OUTPUT);
    return fs::path(::mkdtemp(pattern.data()));
  }();
  return folder;
}

bool OnTmpfs(const fs::path& folder) {
  struct statfs info {};
  return ::statfs(folder.c_str(), &info) == 0 && info.f_type == kTmpfsMagic;
}

double GiflibSeconds(int job) {
  std::vector<std::uint8_t> out;
  const auto t0 = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(GiflibEncode(job, out));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The median of three giflib encodings of `job`, measured once per run in a
// child process, so that this process stays small: a spawned process starts
// with its parent's peak memory, and the fields of the job are 100 MB.
double GiflibMedian(int job) {
  static double median[2] = {0, 0};
  if (median[job] != 0) return median[job];
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) std::abort();
  const pid_t child = ::fork();
  if (child == 0) {
    Fields(job);
    double times[3] = {GiflibSeconds(job), GiflibSeconds(job), GiflibSeconds(job)};
    std::sort(times, times + 3);
    const ssize_t written = ::write(pipe_ends[1], &times[1], sizeof times[1]);
    ::_exit(written == sizeof times[1] ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  double seconds = 0;
  const ssize_t got = child > 0 ? ::read(pipe_ends[0], &seconds, sizeof seconds) : -1;
  ::close(pipe_ends[0]);
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  if (got != sizeof seconds) std::abort();
  median[job] = seconds;
  return seconds;
}

// Runs zorella-gen with `arguments` once per iteration of `state`, removing
// the `target` it writes after each; the seconds of all runs and the largest
// peak memory of one, in KiB.
struct Runs {
  double seconds = 0;
  long peak_kib = 0;
};
Runs RunEachIteration(benchmark::State& state, const std::vector<std::string>& arguments,
                      const fs::path& target) {
  Runs runs;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    struct rusage usage {};
    if (!RunQuietly(arguments, &usage)) {
      state.SkipWithError("zorella-gen failed");
      break;
    }
    runs.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    runs.peak_kib = std::max(runs.peak_kib, usage.ru_maxrss);
    state.PauseTiming();
    fs::remove(target);
    state.ResumeTiming();
  }
  return runs;
}

// range(0): the job; range(1): --jobs, 0 for the default; range(2): 1 for
// --compact.
void BM_GenProcess(benchmark::State& state) {
  const int job = static_cast<int>(state.range(0));
  const int jobs = static_cast<int>(state.range(1));
  const bool compact = state.range(2) == 1;
  const double giflib = GiflibMedian(job);
  const fs::path target = OutputFolder() / "Phone_1.GIF";
  std::vector<std::string> arguments = {
      ZORELLA_GEN_PATH,      "--count",   std::to_string(kFrames), "--size",
      std::to_string(kSize), "--pattern", kJobs[job].pattern_code, "--output",
      target.string(),       "--quiet"};
  if (kJobs[job].carpet) arguments.push_back("--carpet");
  if (compact) arguments.push_back("--compact");
  if (jobs > 0) {
    arguments.push_back("--jobs");
    arguments.push_back(std::to_string(jobs));
  }
  const auto [seconds, peak_kib] = RunEachIteration(state, arguments, target);
  if (state.iterations() > 0) {
    state.counters["ratio"] = seconds / static_cast<double>(state.iterations()) / giflib;
    state.counters["peak_MiB"] = static_cast<double>(peak_kib) / 1024.0;
  }
  std::string label = std::string(kJobs[job].name) + (compact ? ", --compact" : "") +
                      (jobs > 0 ? ", --jobs " + std::to_string(jobs) : ", default workers");
  if (OnTmpfs(OutputFolder())) label += ", tmpfs!";
  state.SetLabel(label);
}

// A fresh folder in memory (/dev/shm); empty when there is none.
const fs::path& MemoryFolder() {
  static const fs::path folder = []() -> fs::path {
    std::string pattern = "/dev/shm/process-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return fs::path(pattern);
  }();
  return folder;
}

// range(0): 0 the disk folder, 1 memory; range(1): --jobs, 0 for the
// default.
void BM_LargePicture(benchmark::State& state) {
  const bool memory = state.range(0) == 1;
  const int jobs = static_cast<int>(state.range(1));
  const fs::path folder = memory ? MemoryFolder() : OutputFolder();
  if (folder.empty() || (memory && !OnTmpfs(folder))) {
    state.SkipWithError("no folder in memory (/dev/shm)");
    return;
  }
  const fs::path target = folder / "Phone_1.GIF";
  std::vector<std::string> arguments = {
      ZORELLA_GEN_PATH,      "--count",  "100",           "--size", "4096x4096", "--pattern",
      kJobs[0].pattern_code, "--output", target.string(), "--quiet"};
  if (jobs > 0) {
    arguments.push_back("--jobs");
    arguments.push_back(std::to_string(jobs));
  }
  const auto [seconds, peak_kib] = RunEachIteration(state, arguments, target);
  // The means of --jobs 1 into each folder, which runs first.
  static double jobs_one_seconds[2] = {0, 0};
  static int jobs_one_runs[2] = {0, 0};
  if (state.iterations() > 0) {
    const double mean = seconds / static_cast<double>(state.iterations());
    if (jobs == 1) {
      jobs_one_seconds[memory] += mean;
      ++jobs_one_runs[memory];
    } else if (jobs_one_runs[memory] > 0) {
      state.counters["vs_jobs1"] = mean / (jobs_one_seconds[memory] / jobs_one_runs[memory]);
    }
    state.counters["peak_MiB"] = static_cast<double>(peak_kib) / 1024.0;
  }
  state.SetLabel(std::string(memory            ? "memory"
                             : OnTmpfs(folder) ? "disk folder, tmpfs!"
                                               : "disk") +
                 (jobs > 0 ? ", --jobs " + std::to_string(jobs) : ", default workers"));
}

BENCHMARK(BM_GenProcess)
    ->ArgsProduct({{0, 1}, {1, 0}, {0, 1}})
    ->ArgNames({"job", "jobs", "compact"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_LargePicture)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"memory", "jobs"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace zorella::bench

int main(int argc, char** argv) {
  // The cores this process may use (its affinity mask, its control group's
  // limit), which zorella-gen's default workers count too.
  benchmark::AddCustomContext("usable cores", std::to_string(zorella::UsableCores()));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(zorella::bench::OutputFolder(), ignored);
  if (!zorella::bench::MemoryFolder().empty()) {
    std::filesystem::remove_all(zorella::bench::MemoryFolder(), ignored);
  }
  return 0;
}
