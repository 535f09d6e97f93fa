#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace zorella {

// A safe file whose appends are written by a thread of its own, so that the
// thread that makes the stream goes on while the system copies the last
// bytes into the file and starts their writeback. Worth it only where a
// second core is free to do that.
//
// Appends are gathered into chunks of `chunk_bytes`; at most kChunksInFlight
// of them exist at once (one filling, the others queued or being written),
// so an appending thread that runs ahead of the file waits for it, and the
// memory stays a few chunks. Everything else is the inner file's, in the
// same order: the chunks reach it as one stream, and a failure of it (a full
// disk) shows in status() once the chunk that met it is written. Commit,
// CommitTo and placed() first hand over the last chunk and wait until every
// chunk is written; from then on the file is the inner one alone. Discard
// drops the chunks not yet written.
//
// When the thread cannot be started, appends go straight to the inner file.
// Like the inner file, it is used from one thread; only its own writing
// thread touches the inner file meanwhile.
class WriteBehindFile final : public SafeFile {
 public:
  static constexpr std::size_t kChunkBytes = 32 * 1024;
  static constexpr std::size_t kChunksInFlight = 8;

  explicit WriteBehindFile(std::unique_ptr<SafeFile> inner, std::size_t chunk_bytes = kChunkBytes);
  ~WriteBehindFile() override;

  WriteBehindFile(const WriteBehindFile&) = delete;
  WriteBehindFile& operator=(const WriteBehindFile&) = delete;

  using ByteSink::Append;
  void Append(std::span<const std::uint8_t> bytes) override;
  PlacedWrites* placed() override;

  FileSinkStatus Commit() override;
  FileSinkStatus CommitTo(std::string target_path) override;
  void Discard() override;
  FileSinkStatus status() const override;

 private:
  enum class Ending {
    kNo,
    kWriteQueued,  // the thread writes what is queued and ends
    kDrop          // the thread ends without writing what is queued
  };

  // The writing thread: hands each queued chunk to the inner file in turn.
  void Write();
  // Queues the chunk being filled, waiting while kChunksInFlight exist.
  void HandOver();
  // Hands over the last chunk, waits until every chunk is written and ends
  // the thread; afterwards the inner file takes appends itself.
  void Finish();
  // Ends the thread, dropping the chunks it has not written.
  void Stop();
  // Ends the thread the way `how` says and waits for it.
  void EndThread(Ending how);

  std::unique_ptr<SafeFile> inner_;
  const std::size_t chunk_bytes_;
  std::vector<std::uint8_t> filling_;  // the chunk appends go into now

  mutable std::mutex mutex_;
  std::condition_variable queued_;   // a chunk is queued, or the thread is to end
  std::condition_variable written_;  // a chunk is written
  std::deque<std::vector<std::uint8_t>> queue_;
  std::vector<std::vector<std::uint8_t>> spares_;  // written chunks, storage kept
  std::size_t in_flight_ = 0;                      // queued or being written
  Ending ending_ = Ending::kNo;
  std::atomic<bool> failed_{false};  // the inner file has failed
  std::thread thread_;
};

// The files of `inner`, each a WriteBehindFile; lookups are the inner's.
class WriteBehindFiles final : public FileSystem {
 public:
  explicit WriteBehindFiles(std::unique_ptr<FileSystem> inner) : inner_(std::move(inner)) {}

  EntryLookup Lookup(const std::string& path) const override { return inner_->Lookup(path); }
  PathState Examine(const std::string& path) const override { return inner_->Examine(path); }
  std::unique_ptr<SafeFile> NewSafeFile(const std::string& target_path) override {
    return std::make_unique<WriteBehindFile>(inner_->NewSafeFile(target_path));
  }

 private:
  std::unique_ptr<FileSystem> inner_;
};

}  // namespace zorella
