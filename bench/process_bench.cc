// zorella-gen as a user runs it: the whole process making the largest job
// (100 frames of 1000 x 1000) into a real folder of the build tree, with one
// worker and with the default workers, against giflib encoding the same
// frames to memory in the same run.
//
//   BM_GenProcess       zorella-gen from spawn to exit (file synced and
//                       named); counters: `ratio` to the median of three
//                       giflib encodings of the job's frames (EGifPutLine to
//                       memory) measured at the start of this run, `peak_MiB`
//                       the process's peak memory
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
#include <thread>
#include <vector>

#include "largest_job.h"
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

// range(0): the job; range(1): --jobs, 0 for the default.
void BM_GenProcess(benchmark::State& state) {
  const int job = static_cast<int>(state.range(0));
  const int jobs = static_cast<int>(state.range(1));
  const double giflib = GiflibMedian(job);
  const fs::path target = OutputFolder() / "Phone_1.GIF";
  std::vector<std::string> arguments = {
      ZORELLA_GEN_PATH,      "--count",   std::to_string(kFrames), "--size",
      std::to_string(kSize), "--pattern", kJobs[job].pattern_code, "--output",
      target.string(),       "--quiet"};
  if (kJobs[job].carpet) arguments.push_back("--carpet");
  if (jobs > 0) {
    arguments.push_back("--jobs");
    arguments.push_back(std::to_string(jobs));
  }
  double seconds = 0;
  long peak_kib = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    struct rusage usage {};
    if (!RunQuietly(arguments, &usage)) {
      state.SkipWithError("zorella-gen failed");
      break;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    peak_kib = std::max(peak_kib, usage.ru_maxrss);
    state.PauseTiming();
    fs::remove(target);
    state.ResumeTiming();
  }
  if (state.iterations() > 0) {
    state.counters["ratio"] = seconds / static_cast<double>(state.iterations()) / giflib;
    state.counters["peak_MiB"] = static_cast<double>(peak_kib) / 1024.0;
  }
  std::string label = std::string(kJobs[job].name) +
                      (jobs > 0 ? ", --jobs " + std::to_string(jobs) : ", default workers");
  if (OnTmpfs(OutputFolder())) label += ", tmpfs!";
  state.SetLabel(label);
}

BENCHMARK(BM_GenProcess)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"job", "jobs"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace zorella::bench

int main(int argc, char** argv) {
  benchmark::AddCustomContext("cores", std::to_string(std::thread::hardware_concurrency()));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(zorella::bench::OutputFolder(), ignored);
  return 0;
}
