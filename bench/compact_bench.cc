// Compact pictures of the largest job, 100 frames of 1000 x 1000 pixels
// (the plain and carpet patterns of largest_job.h), against other writers
// of the same frames. Sizes are of the whole file; times are of encoding the
// precomputed frames on one thread.
//
//   BM_Compact/<job>/<preset>  our compact stream; presets, from the fastest:
//                              0 greedy   plain LZW, clear when the table is full
//                              1 lookahead  lookahead parsing, clear when full
//                              2 clear1   and a clear point chosen among the
//                                         full table and a row before or after
//                              3 default  among 4 rows before and after
//                              4 clear8   among 8 rows before and after
//                              5 clear16  among 16 rows before and after
//                              6 clear16_far  the same, trials 10000 pixels
//                                         further (the first release's default)
//   BM_CompactAgainstGiflib    the default preset and giflib's EGifPutLine
//                              timed in the same iteration: size_ratio and
//                              time_ratio are ours / giflib's
//   BM_Gifsicle                gifsicle -O3 reading giflib's file (the
//                              process's wall time, decoding included)
//   BM_Pillow                  Pillow saving the same frames (the save call
//                              only, timed inside Python)
//   BM_ClearPointBound         frames 1, 25, 50, 75, 100: the default preset
//                              against a wide search of clear points (48
//                              rows each way, every one, trials with the
//                              lookahead) and a longer lookahead; `gain` is
//                              what the default leaves on the table
//   BM_ChangedBox              the bounding box of the pixels that change
//                              from one frame to the next, and the share of
//                              pixels that stay: why no frame-level saving
//                              (sub-rectangles, repeated frames) applies
//
// Every benchmark reports per-repetition times; medians are the figures to
// quote.

#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "generation/palette.h"
#include "generation/synthesis.h"
#include "gif/compact_encoder.h"
#include "gif/gif_format.h"
#include "gif/stream_writer.h"
#include "largest_job.h"
#include "support/compact_trials.h"

namespace zorella {
namespace {

using bench::Fields;
using bench::GiflibEncode;
using bench::kFrames;
using bench::kJobs;
using bench::kSize;

struct Preset {
  const char* name;
  int lookahead;
  int lookahead_gain;
  int clear_candidates;
  int clear_stride;
  int clear_horizon;
};

constexpr Preset kPresets[] = {
    {"greedy", 0, 2, 0, 2, 1000},        {"lookahead", 3, 2, 0, 2, 1000},
    {"clear1", 3, 3, 1, 1, 1000},        {"default", 3, 3, 4, 2, 1000},
    {"clear8", 3, 3, 8, 4, 2000},        {"clear16", 3, 3, 16, 4, 2000},
    {"clear16_far", 3, 2, 16, 4, 10000},
};

CompactOptions Options(int preset) {
  const Preset& p = kPresets[preset];
  if (std::string(p.name) == "default") return CompactOptions{};
  CompactOptions options;
  options.lookahead = p.lookahead;
  options.lookahead_gain = p.lookahead_gain;
  options.clear_candidates = p.clear_candidates;
  options.clear_stride = p.clear_stride;
  options.clear_horizon = p.clear_horizon;
  return options;
}

// Bytes of the whole file around the frames' image data: the stream head,
// the compact frame heads, the trailer.
std::size_t FixedBytes() {
  MemorySink head;
  const ColourTable colours = ComputeColourTable(kJobs[0].parameters, 0, 100);
  WriteStreamHead(kSize, kSize, colours.bytes(), head);
  return head.bytes().size() + kFrames * (gif::kFrameHeadSize - 1) + 1;
}

class CountingSink final : public ByteSink {
 public:
  using ByteSink::Append;
  void Append(std::span<const std::uint8_t> bytes) override { size_ += bytes.size(); }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_ = 0;
};

std::size_t CompactFile(const std::vector<PixelField>& fields, CompactLzwEncoder& encoder) {
  CountingSink sink;
  for (const PixelField& field : fields) encoder.EncodeFrame(field.pixels(), kSize, sink);
  return FixedBytes() + sink.size();
}

std::size_t GiflibSize(int job) {
  static std::size_t sizes[2];
  if (sizes[job] == 0) {
    std::vector<std::uint8_t> out;
    sizes[job] = GiflibEncode(job, out);
  }
  return sizes[job];
}

void BM_Compact(benchmark::State& state) {
  const int job = static_cast<int>(state.range(0));
  const int preset = static_cast<int>(state.range(1));
  const auto& fields = Fields(job);
  CompactLzwEncoder encoder(Options(preset));
  std::size_t bytes = 0;
  for (auto _ : state) bytes = CompactFile(fields, encoder);
  state.counters["MB_out"] = static_cast<double>(bytes) / 1e6;
  state.counters["size_ratio"] = static_cast<double>(bytes) / static_cast<double>(GiflibSize(job));
  state.SetLabel(std::string(kJobs[job].name) + " " + kPresets[preset].name);
}

void BM_CompactAgainstGiflib(benchmark::State& state) {
  const int job = static_cast<int>(state.range(0));
  const auto& fields = Fields(job);
  CompactLzwEncoder encoder;
  std::vector<std::uint8_t> out;
  double ours = 0;
  double theirs = 0;
  std::size_t our_bytes = 0;
  std::size_t their_bytes = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    our_bytes = CompactFile(fields, encoder);
    const auto t1 = std::chrono::steady_clock::now();
    their_bytes = GiflibEncode(job, out);
    const auto t2 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    theirs += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["ours_s"] = ours / state.iterations();
  state.counters["giflib_s"] = theirs / state.iterations();
  state.counters["time_ratio"] = ours / theirs;
  state.counters["ours_MB"] = static_cast<double>(our_bytes) / 1e6;
  state.counters["giflib_MB"] = static_cast<double>(their_bytes) / 1e6;
  state.counters["size_ratio"] = static_cast<double>(our_bytes) / static_cast<double>(their_bytes);
  state.SetLabel(kJobs[job].name);
}

// A scratch folder for the outside programs' files, removed at exit.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zorella-bench-").string() + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

const std::filesystem::path& Scratch() {
  static const ScratchFolder folder;
  return folder.path();
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  ::pclose(pipe);
  return out;
}

void BM_Gifsicle(benchmark::State& state) {
  const int job = static_cast<int>(state.range(0));
  std::vector<std::uint8_t> giflib;
  GiflibEncode(job, giflib);
  const auto in = Scratch() / "giflib.gif";
  const auto out = Scratch() / "gifsicle.gif";
  WriteFile(in, giflib);
  const std::string command = "gifsicle -O3 '" + in.string() + "' -o '" + out.string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("gifsicle failed (is it installed?)");
      return;
    }
  }
  const double bytes = static_cast<double>(std::filesystem::file_size(out));
  state.counters["MB_out"] = bytes / 1e6;
  state.counters["size_ratio"] = bytes / static_cast<double>(GiflibSize(job));
  state.SetLabel(kJobs[job].name);
}

constexpr char kPillowScript[] = R"(import sys, time
from PIL import Image
raw, palette, out, size, count = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
data = open(raw, "rb").read()
colours = list(open(palette, "rb").read())
frames = []
for f in range(count):
    im = Image.frombytes("P", (size, size), data[f * size * size:(f + 1) * size * size])
    im.putpalette(colours)
    frames.append(im)
start = time.perf_counter()
frames[0].save(out, save_all=True, append_images=frames[1:], duration=50, loop=0, disposal=2)
print(time.perf_counter() - start)
)";

void BM_Pillow(benchmark::State& state) {
  const int job = static_cast<int>(state.range(0));
  const auto& fields = Fields(job);
  const auto script = Scratch() / "pillow.py";
  const auto raw = Scratch() / "frames.raw";
  const auto palette = Scratch() / "palette.raw";
  const auto out = Scratch() / "pillow.gif";
  WriteFile(script,
            std::vector<std::uint8_t>(kPillowScript, kPillowScript + std::strlen(kPillowScript)));
  std::vector<std::uint8_t> all;
  for (const PixelField& field : fields) {
    all.insert(all.end(), field.pixels().begin(), field.pixels().end());
  }
  WriteFile(raw, all);
  const ColourTable table = ComputeColourTable(kJobs[job].parameters, 0, 100);
  WriteFile(palette, std::vector<std::uint8_t>(table.rgb.begin(), table.rgb.end()));
  const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + raw.string() +
                              "' '" + palette.string() + "' '" + out.string() + "' " +
                              std::to_string(kSize) + " " + std::to_string(kFrames);
  double seconds = 0;
  for (auto _ : state) {
    const std::string said = Output(command);
    char* end = nullptr;
    seconds = std::strtod(said.c_str(), &end);
    if (end == said.c_str()) {
      state.SkipWithError(("Pillow failed: " + said).c_str());
      return;
    }
    state.SetIterationTime(seconds);
  }
  const double bytes = static_cast<double>(std::filesystem::file_size(out));
  state.counters["MB_out"] = bytes / 1e6;
  state.counters["size_ratio"] = bytes / static_cast<double>(GiflibSize(job));
  state.counters["save_s"] = seconds;
  state.SetLabel(kJobs[job].name);
}

void BM_ClearPointBound(benchmark::State& state) {
  const int job = static_cast<int>(state.range(0));
  const auto& fields = Fields(job);
  CompactOptions wide;
  wide.lookahead = 8;
  wide.clear_candidates = 48;
  wide.clear_horizon = 30000;
  wide.clear_stride = 1;
  CompactLzwEncoder ours;
  CompactLzwEncoder thorough(test_support::WithLookaheadTrials(wide));
  std::size_t default_bytes = 0;
  std::size_t wide_bytes = 0;
  for (auto _ : state) {
    default_bytes = 0;
    wide_bytes = 0;
    for (int frame : {1, 25, 50, 75, 100}) {
      CountingSink a;
      CountingSink b;
      ours.EncodeFrame(fields[frame - 1].pixels(), kSize, a);
      thorough.EncodeFrame(fields[frame - 1].pixels(), kSize, b);
      default_bytes += a.size();
      wide_bytes += b.size();
    }
  }
  state.counters["default_KB"] = static_cast<double>(default_bytes) / 1e3;
  state.counters["wide_KB"] = static_cast<double>(wide_bytes) / 1e3;
  state.counters["gain"] =
      1.0 - static_cast<double>(wide_bytes) / static_cast<double>(default_bytes);
  state.SetLabel(kJobs[job].name);
}

void BM_ChangedBox(benchmark::State& state) {
  const int job = static_cast<int>(state.range(0));
  const auto& fields = Fields(job);
  double box = 0;
  double kept = 0;
  int identical = 0;
  for (auto _ : state) {
    box = 0;
    kept = 0;
    identical = 0;
    for (int f = 1; f < kFrames; ++f) {
      int top = kSize, bottom = -1, left = kSize, right = -1;
      std::size_t same = 0;
      for (int r = 0; r < kSize; ++r) {
        for (int c = 0; c < kSize; ++c) {
          if (fields[f].at(r, c) == fields[f - 1].at(r, c)) {
            ++same;
            continue;
          }
          top = std::min(top, r);
          bottom = std::max(bottom, r);
          left = std::min(left, c);
          right = std::max(right, c);
        }
      }
      if (bottom < 0) {
        ++identical;
      } else {
        box += static_cast<double>(bottom - top + 1) * (right - left + 1) / (kSize * kSize);
      }
      kept += static_cast<double>(same) / (kSize * kSize);
    }
  }
  state.counters["box_share"] = box / (kFrames - 1);
  state.counters["kept_share"] = kept / (kFrames - 1);
  state.counters["identical_frames"] = identical;
  state.SetLabel(kJobs[job].name);
}

BENCHMARK(BM_Compact)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4, 5, 6}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CompactAgainstGiflib)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Gifsicle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Pillow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ClearPointBound)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ChangedBox)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace zorella

BENCHMARK_MAIN();
