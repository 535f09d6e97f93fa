#include "cli/parallel_picture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "generation/picture_writer.h"

namespace zorella {
namespace {

// The frames of one picture, handed out to workers in order and collected
// back in order.
class FramePipeline {
 public:
  // With `placed`, each worker writes its own frames at their places from
  // `base` on; without, the frames are handed to the calling thread.
  FramePipeline(const RunSettings& settings, const PatternParameters& parameters,
                const PictureOptions& options, int jobs, PlacedWrites* placed = nullptr,
                std::uint64_t base = 0)
      : settings_(settings),
        parameters_(parameters),
        carpet_(options.carpet),
        form_(options.form),
        window_(2 * jobs),
        placed_(placed),
        slots_(static_cast<std::size_t>(window_)),
        end_(base) {}

  // A worker: takes the next frame while the window allows and makes the
  // whole frame, head and image data, with a writer of its own.
  void Work() {
    try {
      PatternParameters parameters = parameters_;
      MemorySink data;
      PictureWriter writer(settings_, parameters, data, form_);
      const int height = settings_.geometry.height;
      for (;;) {
        int frame;
        {
          std::unique_lock lock(mutex_);
          work_ready_.wait(lock, [&] {
            return stopping_ || next_frame_ > settings_.picture_count ||
                   next_frame_ < next_write_ + window_;
          });
          if (stopping_ || next_frame_ > settings_.picture_count) return;
          frame = next_frame_++;
        }
        if (placed_ == nullptr) data.bytes() = TakeSpare();
        // Room for the largest frame there can be (every pixel its own
        // 12-bit code, plus the sub-block size bytes and the frame head), so
        // that the buffer never moves while it fills; only the pages written
        // are used.
        const std::size_t pixels =
            static_cast<std::size_t>(settings_.geometry.width) * static_cast<std::size_t>(height);
        data.bytes().reserve(pixels * 3 / 2 + pixels * 3 / 2 / 254 + 512);
        // Rows are counted in batches: one shared counter bumped by every
        // worker at every row would bounce between the cores.
        constexpr int kBatch = 32;
        const bool complete = writer.WriteFrame(frame, carpet_, [&](int rows_done) {
          if (rows_done == 0 || (rows_done % kBatch != 0 && rows_done != height)) return true;
          if (stop_flag_.load(std::memory_order_relaxed)) return false;
          rows_done_.fetch_add(((rows_done - 1) % kBatch) + 1, std::memory_order_relaxed);
          return true;
        });
        if (!complete) return;
        if (placed_ != nullptr) {
          if (!Place(frame, data.bytes())) return;
          data.bytes().clear();  // its storage serves the worker's next frame
          continue;
        }
        Deliver(frame, data);
      }
    } catch (...) {
      {
        std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
      }
      Stop();
    }
  }

  // Gives a frame's buffer back once it is written, so that its storage
  // serves a later frame.
  void GiveBack(std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    std::lock_guard lock(mutex_);
    spares_.push_back(std::move(bytes));
    bytes = {};
  }

  // Waits for `frame`, polling `progress`. Returns its bytes, or false
  // through `stopped` when progress asked to stop or a worker failed.
  bool Take(int frame, const RowsProgress& progress, std::vector<std::uint8_t>& bytes) {
    std::unique_lock lock(mutex_);
    for (;;) {
      Slot& slot = SlotOf(frame);
      if (failure_) return false;
      if (slot.ready) {
        bytes = std::move(slot.bytes);
        slot = {};
        next_write_ = frame + 1;
        lock.unlock();
        work_ready_.notify_one();  // the window has moved by one frame
        return true;
      }
      // The predicate is checked under the lock, so a frame finished while
      // progress ran below is never waited for in vain.
      frame_ready_.wait_for(lock, std::chrono::milliseconds(50),
                            [&] { return failure_ || slot.ready; });
      if (progress && !slot.ready && !failure_) {
        lock.unlock();
        if (!progress(rows_done())) return false;
        lock.lock();
      }
    }
  }

  void Stop() {
    stop_flag_.store(true, std::memory_order_relaxed);
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_ready_.notify_all();
    frame_ready_.notify_all();
    placed_ready_.notify_all();
  }

  // The end of the placed frames so far (all of them once every worker has
  // ended).
  std::uint64_t end() {
    std::lock_guard lock(mutex_);
    return end_;
  }

  std::int64_t rows_done() const { return rows_done_.load(std::memory_order_relaxed); }
  std::exception_ptr failure() {
    std::lock_guard lock(mutex_);
    return failure_;
  }

 private:
  struct Slot {
    std::vector<std::uint8_t> bytes;
    bool ready = false;  // delivered, or written at its place
    // Placed frames: the size once made, the offset once the frames before
    // it are made.
    std::uint64_t size = 0;
    bool sized = false;
    std::uint64_t offset = 0;
    bool placed = false;
  };
  Slot& SlotOf(int frame) { return slots_[static_cast<std::size_t>(frame % window_)]; }

  // Hands a finished frame to the file's writer.
  void Deliver(int frame, MemorySink& data) {
    {
      std::lock_guard lock(mutex_);
      Slot& slot = SlotOf(frame);
      slot.bytes = std::move(data.bytes());
      slot.ready = true;
    }
    frame_ready_.notify_all();
  }

  // Writes a made frame at its place, once the frames before it are made
  // (their sizes give its offset); false when the pipeline stops meanwhile.
  bool Place(int frame, const std::vector<std::uint8_t>& bytes) {
    std::unique_lock lock(mutex_);
    Slot& slot = SlotOf(frame);
    slot.size = bytes.size();
    slot.sized = true;
    bool moved = false;
    while (next_place_ <= settings_.picture_count && SlotOf(next_place_).sized &&
           !SlotOf(next_place_).placed) {
      Slot& next = SlotOf(next_place_);
      next.offset = end_;
      end_ += next.size;
      next.placed = true;
      ++next_place_;
      moved = true;
    }
    if (moved) placed_ready_.notify_all();
    placed_ready_.wait(lock, [&] { return stopping_ || slot.placed; });
    if (stopping_) return false;
    const std::uint64_t offset = slot.offset;
    lock.unlock();
    placed_->WriteAt(offset, bytes);
    lock.lock();
    slot.ready = true;
    lock.unlock();
    frame_ready_.notify_all();
    return true;
  }

  std::vector<std::uint8_t> TakeSpare() {
    std::lock_guard lock(mutex_);
    if (spares_.empty()) return {};
    std::vector<std::uint8_t> spare = std::move(spares_.back());
    spares_.pop_back();
    return spare;
  }

  const RunSettings settings_;
  const PatternParameters parameters_;
  const bool carpet_;
  const ImageData form_;
  // Frames in flight: next_write_ <= frame < next_write_ + window_. Twice the
  // workers, so that a frame that takes longer does not hold up the others.
  const int window_;
  PlacedWrites* const placed_;

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable frame_ready_;
  std::condition_variable placed_ready_;
  std::vector<Slot> slots_;
  int next_place_ = 1;                             // the first frame whose offset is not known
  std::uint64_t end_ = 0;                          // the offset after the frames placed so far
  std::vector<std::vector<std::uint8_t>> spares_;  // written buffers, empty, storage kept
  int next_frame_ = 1;
  int next_write_ = 1;
  bool stopping_ = false;
  std::exception_ptr failure_;
  alignas(64) std::atomic<bool> stop_flag_{false};
  alignas(64) std::atomic<std::int64_t> rows_done_{0};
};

}  // namespace

int DefaultWorkers(const RunSettings& settings, int cores, ImageData form) {
  const bool compact = form == ImageData::kCompact;
  const std::int64_t pixels =
      std::int64_t{settings.geometry.width} * settings.geometry.height * settings.picture_count;
  const std::int64_t by_work =
      std::max<std::int64_t>(1, pixels / (compact ? kCompactPixelsPerWorker : kPixelsPerWorker));
  const std::int64_t frame_pixels =
      std::int64_t{settings.geometry.width} * settings.geometry.height;
  const std::int64_t fit_in_memory =
      kCompactWorkersMemory / (kCompactWorkerBase + frame_pixels * kCompactWorkerBytesPerPixel);
  const int form_bound =
      compact ? static_cast<int>(std::max<std::int64_t>(
                    kMaxDefaultWorkers, std::min<std::int64_t>(cores, fit_in_memory)))
              : kMaxDefaultWorkers;
  const int bound = std::max(1, std::min({cores, settings.picture_count, form_bound}));
  return static_cast<int>(std::min<std::int64_t>(by_work, bound));
}

bool WritePictureOnThreads(const RunSettings& settings, PatternParameters& parameters,
                           const PictureOptions& options, ByteSink& sink, int jobs,
                           const RowsProgress& progress) {
  jobs = std::clamp(jobs, 1, std::max(1, settings.picture_count));
  if (jobs == 1) {
    const std::int64_t height = settings.geometry.height;
    const RowProgress rows = [&](int frame, int row) {
      return !progress || progress((frame - 1) * height + row);
    };
    return WritePicture(settings, parameters, options, sink, rows);
  }

  // The file's writer makes the head and the trailer and appends the
  // frames that the workers' writers make.
  PictureWriter writer(settings, parameters, sink, options.form);
  writer.BeginStream(options.brightness, options.contrast);

  // Large frames are written by the workers themselves, each at its place:
  // one thread alone copying them into the file holds the others up.
  PlacedWrites* const placed =
      std::int64_t{settings.geometry.width} * settings.geometry.height >= kPlacedFramePixels
          ? sink.placed()
          : nullptr;
  const std::uint64_t base = placed != nullptr ? placed->Begin() : 0;
  FramePipeline pipeline(settings, parameters, options, jobs, placed, base);
  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(jobs));
  bool complete = true;
  try {
    for (int k = 0; k < jobs; ++k) workers.emplace_back([&pipeline] { pipeline.Work(); });
    std::vector<std::uint8_t> bytes;
    for (int frame = 1; frame <= settings.picture_count && complete; ++frame) {
      if (!pipeline.Take(frame, progress, bytes)) {
        complete = false;
        break;
      }
      if (placed == nullptr) {
        writer.AppendFrame(bytes);
        pipeline.GiveBack(bytes);
      }
      if (progress && !progress(pipeline.rows_done())) complete = false;
    }
  } catch (...) {
    pipeline.Stop();
    for (std::thread& worker : workers) worker.join();
    if (placed != nullptr) placed->End(pipeline.end());
    throw;
  }
  pipeline.Stop();
  for (std::thread& worker : workers) worker.join();
  if (placed != nullptr) placed->End(pipeline.end());
  if (std::exception_ptr failure = pipeline.failure()) std::rethrow_exception(failure);
  if (!complete) return false;
  writer.Finish();
  return true;
}

}  // namespace zorella
