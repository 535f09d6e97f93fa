// The largest job, 100 frames of 1000 x 1000 pixels, synthesised and
// encoded on one thread, against giflib encoding the same pixel fields.
//
//   BM_Synthesis            our synthesis of all frames
//   BM_Encode               our encoder on the precomputed fields
//   BM_SynthesisAndEncode   both, frame by frame, as one thread of a run does
//   BM_GiflibEncode         giflib's EGifPutLine, row by row, to memory
//   BM_RatioToGiflib        synthesis and encoding against giflib, timed in
//                           the same iteration; the counter `ratio` is
//                           ours / giflib
//   BM_EncodeRatioToGiflib  our encoder alone against giflib on the same
//                           precomputed fields, timed in the same iteration;
//                           `ratio` is ours / giflib
//
// Every benchmark reports per-repetition times; medians are the figures to
// quote.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "generation/palette.h"
#include "generation/picture_writer.h"
#include "generation/synthesis.h"
#include "gif/lzw_encoder.h"
#include "largest_job.h"
#include "support/picture_frames.h"

namespace zorella {
namespace {

using bench::Fields;
using bench::GiflibEncode;
using bench::kFrames;
using bench::kJobs;
using bench::kSize;
using test_support::EncodeFrame;

// Keeps the last frame's bytes only: what a worker hands to the file.
class ReusedSink final : public ByteSink {
 public:
  using ByteSink::Append;
  void Append(std::span<const std::uint8_t> bytes) override {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  void Clear() { bytes_.clear(); }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

std::size_t OurEncode(int job, LzwEncoder& encoder, ReusedSink& sink) {
  std::size_t bytes = 0;
  for (const PixelField& field : Fields(job)) {
    sink.Clear();
    EncodeFrame(field, encoder, sink);
    bytes += sink.size();
  }
  return bytes;
}

std::size_t OurSynthesisAndEncode(int job, FrameSynthesizer& synthesizer, LzwEncoder& encoder,
                                  PixelField& field, ReusedSink& sink) {
  PatternParameters p = kJobs[job].parameters;
  ApplyAnimationRule(p, kFrames);
  std::size_t bytes = 0;
  for (int f = 1; f <= kFrames; ++f) {
    synthesizer.Synthesize(p, kSize, kFrames, f, kJobs[job].carpet, field);
    sink.Clear();
    EncodeFrame(field, encoder, sink);
    bytes += sink.size();
  }
  return bytes;
}

void BM_Synthesis(benchmark::State& state) {
  const int job = static_cast<int>(state.range(0));
  FrameSynthesizer synthesizer;
  PixelField field;
  for (auto _ : state) {
    PatternParameters p = kJobs[job].parameters;
    ApplyAnimationRule(p, kFrames);
    for (int f = 1; f <= kFrames; ++f) {
      synthesizer.Synthesize(p, kSize, kFrames, f, kJobs[job].carpet, field);
      benchmark::DoNotOptimize(field.pixels().data());
    }
  }
  state.SetLabel(kJobs[job].name);
}

void BM_Encode(benchmark::State& state) {
  const int job = static_cast<int>(state.range(0));
  Fields(job);
  LzwEncoder encoder;
  ReusedSink sink;
  std::size_t bytes = 0;
  for (auto _ : state) bytes = OurEncode(job, encoder, sink);
  state.counters["MB_out"] = static_cast<double>(bytes) / 1e6;
  state.SetLabel(kJobs[job].name);
}

void BM_SynthesisAndEncode(benchmark::State& state) {
  const int job = static_cast<int>(state.range(0));
  FrameSynthesizer synthesizer;
  LzwEncoder encoder;
  PixelField field;
  ReusedSink sink;
  for (auto _ : state) {
    benchmark::DoNotOptimize(OurSynthesisAndEncode(job, synthesizer, encoder, field, sink));
  }
  state.SetLabel(kJobs[job].name);
}

void BM_GiflibEncode(benchmark::State& state) {
  const int job = static_cast<int>(state.range(0));
  Fields(job);
  std::vector<std::uint8_t> out;
  std::size_t bytes = 0;
  for (auto _ : state) bytes = GiflibEncode(job, out);
  state.counters["MB_out"] = static_cast<double>(bytes) / 1e6;
  state.SetLabel(kJobs[job].name);
}

// Times `ours` (a call returning a byte count) and giflib's encoding of the
// same job in the same iterations; `ratio` is ours / giflib.
template <typename Ours>
void RatioToGiflib(benchmark::State& state, int job, Ours ours_once) {
  Fields(job);
  std::vector<std::uint8_t> out;
  double ours = 0;
  double theirs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ours_once());
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(GiflibEncode(job, out));
    const auto t2 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    theirs += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["ours_s"] = ours / state.iterations();
  state.counters["giflib_s"] = theirs / state.iterations();
  state.counters["ratio"] = ours / theirs;
  state.SetLabel(kJobs[job].name);
}

void BM_RatioToGiflib(benchmark::State& state) {
  const int job = static_cast<int>(state.range(0));
  FrameSynthesizer synthesizer;
  LzwEncoder encoder;
  PixelField field;
  ReusedSink sink;
  RatioToGiflib(state, job,
                [&] { return OurSynthesisAndEncode(job, synthesizer, encoder, field, sink); });
}

void BM_EncodeRatioToGiflib(benchmark::State& state) {
  const int job = static_cast<int>(state.range(0));
  LzwEncoder encoder;
  ReusedSink sink;
  RatioToGiflib(state, job, [&] { return OurEncode(job, encoder, sink); });
}

#define ZORELLA_JOB_BENCHMARK(name)   \
  BENCHMARK(name)                     \
      ->Arg(0)                        \
      ->Arg(1)                        \
      ->Unit(benchmark::kMillisecond) \
      ->Iterations(1)                 \
      ->Repetitions(5)                \
      ->ReportAggregatesOnly(true)

ZORELLA_JOB_BENCHMARK(BM_Synthesis);
ZORELLA_JOB_BENCHMARK(BM_Encode);
ZORELLA_JOB_BENCHMARK(BM_SynthesisAndEncode);
ZORELLA_JOB_BENCHMARK(BM_GiflibEncode);
ZORELLA_JOB_BENCHMARK(BM_RatioToGiflib);
ZORELLA_JOB_BENCHMARK(BM_EncodeRatioToGiflib);

}  // namespace
}  // namespace zorella

BENCHMARK_MAIN();
