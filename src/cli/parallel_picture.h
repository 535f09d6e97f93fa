#pragma once

#include <cstdint>
#include <functional>

#include "generation/pattern_parameters.h"
#include "generation/picture_writer.h"
#include "generation/run_checks.h"
#include "shared/byte_sink.h"

namespace zorella {

// Asked now and then with the rows encoded so far (of picture_count x
// geometry.height); return false to stop the picture. Always called on the
// thread that called WritePictureOnThreads, at least once per frame written
// and, while that thread waits for a frame, about every 50 ms.
using RowsProgress = std::function<bool(std::int64_t rows_done)>;

// Writes the same bytes as WritePicture (the head, every frame in the form
// options.form, the end of the stream) into `sink`, making the frames on
// `jobs` worker threads: each worker makes whole frames
// (PictureWriter::WriteFrame) into a buffer of its own with a PictureWriter
// of its own, and the calling thread's writer appends the frames to `sink`
// strictly in order (AppendFrame); frames of kPlacedFramePixels or more go
// into a sink that takes placed pieces (ByteSink::placed) by the worker that
// made them, at the offset the frames before them give. At most 2 x jobs
// frames are in flight (being made or waiting for their turn), which bounds
// the memory to a pixel field, an encoder's tables and two frame buffers per
// worker, whatever the number of frames, while letting a worker run ahead of
// a slow frame. With jobs 1 (or a single frame) no thread is started and the
// picture is written by WritePicture on the calling thread.
//
// Returns true when the picture is complete; false when `progress` asked to
// stop, in which case `sink` holds an incomplete stream for the caller to
// discard and every worker has ended. An animation sets parameters.WaveIndex
// to 0 as WritePicture does. `sink` is used on the calling thread only, but
// for its placed pieces.
//
// Short of memory, it makes do with fewer workers: the workers that the
// system cannot start (no memory for a stack) are left out, and a worker
// that cannot have its writer or its buffers (std::bad_alloc) ends, freeing
// what it held, and leaves its frame to the calling thread, which makes it
// itself in its turn (and every frame that no worker is left to take, all
// of them when no worker could be started). When the calling thread itself
// runs short, or on any other failure, the workers are stopped and the
// exception is rethrown on the calling thread; `sink` then holds an
// incomplete stream.
// REQUIRES: jobs >= 1; settings checked (CheckRunInput); parameters in range.
bool WritePictureOnThreads(const RunSettings& settings, PatternParameters& parameters,
                           const PictureOptions& options, ByteSink& sink, int jobs,
                           const RowsProgress& progress = {});

// Frames of at least this many pixels are written by the workers that make
// them, each at its place in the sink (ByteSink::placed, where the sink can);
// smaller ones by the calling thread, which is faster for them.
inline constexpr std::int64_t kPlacedFramePixels = 2048 * 2048;

// The number of workers that makes the picture of `settings` soonest on a
// machine with `cores` usable cores: one worker per kPixelsPerWorker pixels
// of the whole picture (a worker costs its start and its first-touched
// tables and buffers, about what it takes to encode that many pixels, so a
// small picture is fastest on the calling thread alone), at most one per
// frame and per core; for the default image data also at most
// kMaxDefaultWorkers (beyond that the frames arrive faster than one thread
// writes them, and more workers only add memory). Compact image data takes
// about ten times as long per pixel, so it takes a worker per tenth as many
// pixels, and beyond kMaxDefaultWorkers as many more as the cores give while
// all of them fit in kCompactWorkersMemory (a compact worker holds about
// kCompactWorkerBytesPerPixel bytes per pixel of a frame and
// kCompactWorkerBase more), so that large frames keep the memory of
// kMaxDefaultWorkers workers.
inline constexpr std::int64_t kPixelsPerWorker = 2'000'000;
inline constexpr std::int64_t kCompactPixelsPerWorker = kPixelsPerWorker / 10;

// What making the picture of `settings` takes, in bytes of address space
// (the most that a limit such as ulimit -v counts): WriterBytes for the
// calling thread's writer (with one job, all of it), WorkerBytes for each
// worker, frame buffers, stack and allocation arena included.
inline constexpr std::uint64_t kWriterTableBytes = 8u << 20;  // encoder tables, replay, slack
inline constexpr std::uint64_t kThreadBytes = 72u << 20;      // 8 MiB stack, 64 MiB arena
std::uint64_t WriterBytes(const RunSettings& settings, PictureForm form = PictureForm::kDefault);
std::uint64_t WorkerBytes(const RunSettings& settings, PictureForm form = PictureForm::kDefault);
inline constexpr int kMaxDefaultWorkers = 6;
inline constexpr std::int64_t kCompactWorkersMemory = 256 << 20;
inline constexpr std::int64_t kCompactWorkerBytesPerPixel = 2;
inline constexpr std::int64_t kCompactWorkerBase = 4 << 20;
int DefaultWorkers(const RunSettings& settings, int cores,
                   PictureForm form = PictureForm::kDefault);

}  // namespace zorella
