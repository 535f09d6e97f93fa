#include "cli/parallel_picture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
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

  // Counts a worker about to be started; Unenlist() takes it back when its
  // thread could not be started.
  void Enlist() {
    std::lock_guard lock(mutex_);
    ++workers_;
  }
  void Unenlist() {
    std::lock_guard lock(mutex_);
    --workers_;
  }

  // A worker: takes the next frame while the window allows and makes the
  // whole frame, head and image data, with a writer of its own. A worker
  // that cannot have its writer or its buffers gives its frame back to the
  // file's writer (which makes it itself when its turn comes) and ends,
  // freeing what it held; the others go on.
  void Work() {
    int frame = 0;  // the frame this worker has taken and not delivered
    try {
      PatternParameters parameters = parameters_;
      MemorySink data;
      PictureWriter writer(settings_, parameters, data, form_);
      const int height = settings_.geometry.height;
      for (;;) {
        {
          std::unique_lock lock(mutex_);
          work_ready_.wait(lock, [&] {
            return stopping_ || next_frame_ > settings_.picture_count ||
                   next_frame_ < next_write_ + window_;
          });
          if (stopping_ || next_frame_ > settings_.picture_count) {
            --workers_;
            return;
          }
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
        if (!complete) {
          std::lock_guard lock(mutex_);
          --workers_;
          return;
        }
        if (placed_ != nullptr) {
          if (!Place(frame, data.bytes())) {
            std::lock_guard lock(mutex_);
            --workers_;
            return;
          }
          data.bytes().clear();  // its storage serves the worker's next frame
          frame = 0;
          continue;
        }
        Deliver(frame, data);
        frame = 0;
      }
    } catch (const std::bad_alloc&) {
      {
        std::lock_guard lock(mutex_);
        --workers_;
        if (frame != 0) given_back_.push_back(frame);
      }
      frame_ready_.notify_all();
    } catch (...) {
      {
        std::lock_guard lock(mutex_);
        --workers_;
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

  enum class Turn {
    kReady,   // the frame's bytes are there
    kYours,   // no worker makes the frame: the caller makes it itself
    kStopped  // progress asked to stop, or a worker failed
  };

  // Waits for `frame`, polling `progress`: kReady with its bytes (none
  // when the frame is placed); kYours when the worker that took it ran out
  // of memory, or no worker is left to take it, and then the caller makes
  // it and calls Made(); or kStopped.
  Turn Take(int frame, const RowsProgress& progress, std::vector<std::uint8_t>& bytes) {
    std::unique_lock lock(mutex_);
    for (;;) {
      Slot& slot = SlotOf(frame);
      if (failure_) return Turn::kStopped;
      if (const auto back = std::find(given_back_.begin(), given_back_.end(), frame);
          back != given_back_.end() || (!slot.ready && workers_ == 0 && frame >= next_frame_)) {
        if (back != given_back_.end()) given_back_.erase(back);
        next_frame_ = std::max(next_frame_, frame + 1);
        return Turn::kYours;
      }
      if (slot.ready) {
        bytes = std::move(slot.bytes);
        slot = {};
        next_write_ = frame + 1;
        lock.unlock();
        work_ready_.notify_one();  // the window has moved by one frame
        return Turn::kReady;
      }
      // The predicate is checked under the lock, so a frame finished while
      // progress ran below is never waited for in vain.
      frame_ready_.wait_for(lock, std::chrono::milliseconds(50), [&] {
        return failure_ || slot.ready || workers_ == 0 ||
               std::find(given_back_.begin(), given_back_.end(), frame) != given_back_.end();
      });
      if (progress && !slot.ready && !failure_) {
        lock.unlock();
        if (!progress(rows_done())) return Turn::kStopped;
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

  // A frame that Take() left to the caller is made, `rows` rows of it;
  // with placed frames, `bytes` are written at its place (false when the
  // pipeline stops meanwhile).
  bool Made(int frame, std::int64_t rows, const std::vector<std::uint8_t>& bytes = {}) {
    rows_done_.fetch_add(rows, std::memory_order_relaxed);
    const bool placed = placed_ == nullptr || Place(frame, bytes);
    {
      std::lock_guard lock(mutex_);
      SlotOf(frame) = {};
      next_write_ = frame + 1;
    }
    work_ready_.notify_all();  // the window has moved by one frame
    return placed;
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
  const PictureForm form_;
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
  int workers_ = 0;              // started and not ended
  std::vector<int> given_back_;  // frames for the file's writer to make
  bool stopping_ = false;
  std::exception_ptr failure_;
  alignas(64) std::atomic<bool> stop_flag_{false};
  alignas(64) std::atomic<std::int64_t> rows_done_{0};
};

}  // namespace

std::uint64_t WriterBytes(const RunSettings& settings, PictureForm form) {
  const std::uint64_t pixels =
      std::uint64_t(settings.geometry.width) * std::uint64_t(settings.geometry.height);
  // The pixel field, and for compact image data the encoder's copy of it.
  return pixels * (form == PictureForm::kCompact ? 2 : 1) + kWriterTableBytes;
}

std::uint64_t WorkerBytes(const RunSettings& settings, PictureForm form) {
  const std::uint64_t pixels =
      std::uint64_t(settings.geometry.width) * std::uint64_t(settings.geometry.height);
  // Its writer, the buffer it fills and the one that waits for its turn,
  // each reserved for the largest frame (1.5 bytes a pixel), and its stack
  // and allocation arena.
  return WriterBytes(settings, form) + 2 * (pixels * 3 / 2 + 512) + kThreadBytes;
}

int DefaultWorkers(const RunSettings& settings, int cores, PictureForm form) {
  const bool compact = form == PictureForm::kCompact;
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
  // On every way out: the workers end, and so does the placed part.
  const auto end_workers = [&] {
    pipeline.Stop();
    for (std::thread& worker : workers) worker.join();
    if (placed != nullptr) placed->End(pipeline.end());
  };
  bool complete = true;
  try {
    workers.reserve(static_cast<std::size_t>(jobs));
    for (int k = 0; k < jobs; ++k) {
      pipeline.Enlist();
      try {
        workers.emplace_back([&pipeline] { pipeline.Work(); });
      } catch (const std::exception&) {  // no memory for its stack or its state, a thread limit
        pipeline.Unenlist();
        break;
      }
    }
    // The frames left to this thread: made by the file's writer in the
    // file, or, when they are placed, into a buffer by a writer of their own.
    MemorySink own_bytes;
    std::optional<PictureWriter> own;
    std::vector<std::uint8_t> bytes;
    for (int frame = 1; frame <= settings.picture_count && complete; ++frame) {
      switch (pipeline.Take(frame, progress, bytes)) {
        case FramePipeline::Turn::kStopped:
          complete = false;
          break;
        case FramePipeline::Turn::kReady:
          if (placed == nullptr) {
            writer.AppendFrame(bytes);
            pipeline.GiveBack(bytes);
          }
          break;
        case FramePipeline::Turn::kYours: {
          const std::int64_t before = pipeline.rows_done();
          const FrameRows rows = [&](int done) {
            return !progress || done == 0 || progress(before + done);
          };
          if (placed == nullptr) {
            complete = writer.WriteFrame(frame, options.carpet, rows) &&
                       pipeline.Made(frame, settings.geometry.height);
          } else {
            if (!own) own.emplace(settings, parameters, own_bytes, options.form);
            own_bytes.bytes().clear();
            complete = own->WriteFrame(frame, options.carpet, rows) &&
                       pipeline.Made(frame, settings.geometry.height, own_bytes.bytes());
          }
          break;
        }
      }
      if (complete && progress && !progress(pipeline.rows_done())) complete = false;
    }
  } catch (...) {
    end_workers();
    throw;
  }
  end_workers();
  if (std::exception_ptr failure = pipeline.failure()) std::rethrow_exception(failure);
  if (!complete) return false;
  writer.Finish();
  return true;
}

}  // namespace zorella
