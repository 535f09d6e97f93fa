#include "platform/write_behind.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace zorella {

WriteBehindFile::WriteBehindFile(std::unique_ptr<SafeFile> inner, std::size_t chunk_bytes)
    : inner_(std::move(inner)), chunk_bytes_(std::max<std::size_t>(chunk_bytes, 1)) {
  if (!inner_->status().ok()) return;  // nothing to write into
  try {
    filling_.reserve(chunk_bytes_);
    spares_.reserve(kChunksInFlight);  // the thread allocates nothing
    thread_ = std::thread([this] { Write(); });
  } catch (const std::exception&) {  // no memory for the chunk or the thread: write directly
    filling_ = {};
  }
}

WriteBehindFile::~WriteBehindFile() { Stop(); }

void WriteBehindFile::Append(std::span<const std::uint8_t> bytes) {
  if (!thread_.joinable()) {
    inner_->Append(bytes);
    return;
  }
  while (!bytes.empty() && !failed_.load(std::memory_order_acquire)) {
    const std::size_t take = std::min(chunk_bytes_ - filling_.size(), bytes.size());
    filling_.insert(filling_.end(), bytes.begin(),
                    bytes.begin() + static_cast<std::ptrdiff_t>(take));
    bytes = bytes.subspan(take);
    if (filling_.size() == chunk_bytes_) HandOver();
  }
}

void WriteBehindFile::HandOver() {
  std::vector<std::uint8_t> next;
  bool wake = false;
  {
    std::unique_lock lock(mutex_);
    written_.wait(lock, [&] { return in_flight_ + 1 < kChunksInFlight; });
    queue_.push_back(std::move(filling_));
    ++in_flight_;
    // The thread is woken once half the chunks wait, not for each one: a
    // wake-up costs more than copying a chunk. It then writes all that are
    // queued. This thread waits above only beyond that half, when the
    // writing thread has been woken.
    wake = in_flight_ >= kChunksInFlight / 2;
    if (!spares_.empty()) {
      next = std::move(spares_.back());
      spares_.pop_back();
    }
  }
  if (wake) queued_.notify_one();
  if (next.capacity() < chunk_bytes_) next.reserve(chunk_bytes_);
  filling_ = std::move(next);
}

void WriteBehindFile::Write() {
  for (;;) {
    std::vector<std::uint8_t> chunk;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [&] { return ending_ != Ending::kNo || !queue_.empty(); });
      if (ending_ == Ending::kDrop || queue_.empty()) return;
      chunk = std::move(queue_.front());
      queue_.pop_front();
    }
    if (!failed_.load(std::memory_order_relaxed)) {
      inner_->Append(chunk);
      if (!inner_->status().ok()) failed_.store(true, std::memory_order_release);
    }
    chunk.clear();
    {
      std::lock_guard lock(mutex_);
      spares_.push_back(std::move(chunk));
      --in_flight_;
    }
    written_.notify_all();
  }
}

void WriteBehindFile::Finish() {
  if (!thread_.joinable()) return;
  if (!filling_.empty() && !failed_.load(std::memory_order_acquire)) HandOver();
  EndThread(Ending::kWriteQueued);
}

void WriteBehindFile::Stop() {
  if (thread_.joinable()) EndThread(Ending::kDrop);
}

void WriteBehindFile::EndThread(Ending how) {
  {
    std::lock_guard lock(mutex_);
    ending_ = how;
  }
  queued_.notify_one();
  thread_.join();
  filling_ = {};
  queue_.clear();
  spares_.clear();
}

PlacedWrites* WriteBehindFile::placed() {
  Finish();
  return inner_->placed();
}

FileSinkStatus WriteBehindFile::Commit() {
  Finish();
  return inner_->Commit();
}

FileSinkStatus WriteBehindFile::CommitTo(std::string target_path) {
  Finish();
  return inner_->CommitTo(std::move(target_path));
}

void WriteBehindFile::Discard() {
  Stop();
  inner_->Discard();
}

FileSinkStatus WriteBehindFile::status() const {
  // While the thread writes, the inner file is its own; it is read here
  // only once the thread has seen it fail (and appends no more) or has ended.
  if (thread_.joinable() && !failed_.load(std::memory_order_acquire)) return {};
  return inner_->status();
}

}  // namespace zorella
