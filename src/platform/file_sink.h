#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace zorella {

// How the temporary file is made. kAuto is what real callers want; the other
// value exists so that the path taken on file systems without unnamed files
// (vfat, exFAT, NFS, FUSE) can be exercised anywhere.
enum class FileSinkTemporary {
  kAuto,  // an unnamed file (Linux O_TMPFILE) where the file system has them, else a hidden name
  kHiddenName  // always a hidden name
};

// How pieces placed by several threads (ByteSink::placed) reach the file.
// kAuto is what real callers want; the others exist so that each path can be
// exercised on its own.
enum class FilePlacing {
  kAuto,    // written, and meanwhile copied into a mapping where the file allows one
  kMapped,  // all copied into a mapping where the file allows one, else written
  kWritten  // all written (pwrite), the path of every other file
};

struct FileSinkOptions {
  FileSinkTemporary temporary = FileSinkTemporary::kAuto;
  std::size_t buffer_bytes = 64 * 1024;
  FilePlacing placing = FilePlacing::kAuto;
};

// The folder that `target_path` lies in, where a FileSink for it keeps its
// temporary file: "." for a bare name, "/" for a name in the root.
std::string TargetFolder(const std::string& target_path);

// A picture file that appears whole or not at all, and never in place of
// anything that already exists.
//
// The constructor makes a temporary file in the target's folder: an unnamed
// one where the system allows it, otherwise one under a hidden name
// (".zorella-XXXXXX.part") that the file list's "*.GIF*" pattern does not
// show. Append() buffers and writes into it. Commit() flushes, syncs it to the
// disk and gives it the target name with an operation that fails rather than
// replace an existing entry (a file, a hidden file, a folder, a link, also a
// dangling one). Until Commit() succeeds, nothing exists under the target name
// that this sink made.
//
// Errors are values. The first failure (create, write, full disk) is
// remembered, later appends are ignored (as ByteSink says) and the temporary
// file is removed at once; status() tells the failure so far and Commit()
// returns it. Commit() reports success only when every byte was written,
// synced and closed without error and the target name now holds exactly this
// stream. On every failure the target name is left as it was and no
// temporary file remains.
//
// Discard(), the destructor without a successful Commit(), and every failed
// Commit() remove the sink's own temporary file and nothing else; they are the
// way to abandon a stream (a stop, a closing window). A process killed at any
// moment leaves no file under the target name; with an unnamed temporary file
// it leaves nothing at all, with a hidden name it may leave that hidden file,
// which the next sink made for that folder removes: the hidden file is locked
// from its creation until its name is gone, with a lock that ends with the
// last descriptor of it (so with its process), and the constructor first
// calls RemoveAbandonedTemporaries on the target's folder.
// (One exception: on a file system with neither a no-replace rename nor hard
// links, Commit() copies the stream into an exclusively created target, and
// a kill during that copy leaves the part copied so far.)
//
// Not thread-safe: one thread appends and commits; only the placed pieces
// (placed(), PlacedWrites) come from several threads, each written with
// pwrite(2) at its place, one piece at a time (the threads wait for their
// turn asleep); on a file system in memory (tmpfs), the pieces that would
// wait are copied meanwhile into a shared mapping of the unnamed file, their
// pages made first, so a full file system is an error, as for a write. A
// failed piece ends the stream at End() as a failed append does. The target's folder must stay the
// same folder while the stream is written.
class FileSink final : public SafeFile, private PlacedWrites {
 public:
  explicit FileSink(std::string target_path, FileSinkOptions options = {});
  ~FileSink() override;

  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  using ByteSink::Append;
  void Append(std::span<const std::uint8_t> bytes) override;

  // Completes the stream under the target name (see above). Callable once;
  // a second call returns kDiscarded.
  FileSinkStatus Commit() override;

  // See SafeFile. target_path() is the name last tried.
  FileSinkStatus CommitTo(std::string target_path) override;

  // Abandons the stream and removes the temporary file. Idempotent.
  void Discard() override;

  PlacedWrites* placed() override { return this; }

  // The first failure so far, or kNone.
  FileSinkStatus status() const override { return status_; }
  const std::string& target_path() const { return target_path_; }
  // Empty while the temporary file is unnamed, or after it is gone.
  const std::string& temporary_path() const { return temporary_path_; }
  // Whether placed pieces may be copied into a mapping of the file.
  bool maps_placed_pieces() const { return mappable_; }

 private:
  void Open();
  bool Flush();
  void Fail(FileSinkError error, int system_error);
  void Fail(const FileSinkStatus& failure) { Fail(failure.error, failure.system_error); }
  void Release();
  FileSinkStatus Seal();
  FileSinkStatus Link();
  // Counts `written` more bytes in the file and starts their writeback to
  // the disk once kWritebackBytes have piled up.
  void StartWriteback(std::size_t written);

  // Maps the unnamed file, for placed pieces on a file system where that is
  // faster than writing them (mappable_).
  void MapPlaced();
  // Unmaps it and gives the file its length (written_) again; false when
  // that fails.
  bool UnmapPlaced();
  // Copies `bytes` into the mapping at `offset`, kMappedStepBytes at a time;
  // false, with the bytes not copied and their offset left, when the pages
  // cannot be had.
  bool CopyMapped(std::uint64_t& offset, std::span<const std::uint8_t>& bytes);

  // PlacedWrites.
  std::uint64_t Begin() override;
  void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
  void End(std::uint64_t end) override;

  static constexpr std::uint64_t kWritebackBytes = 4 * 1024 * 1024;
  // The room of the mapping for placed pieces, beyond what the file holds
  // (the largest picture takes about 10 GB); pieces beyond it are written.
  static constexpr std::uint64_t kPlacedMapBytes = std::uint64_t{64} << 30;
  // Copied into the mapping at a time: the pages mapped at once, so what a
  // copying thread adds to the process's memory.
  static constexpr std::size_t kMappedStepBytes = 128 * 1024;

  std::string target_path_;
  FileSinkOptions options_;
  FileSinkStatus status_;
  std::vector<std::uint8_t> buffer_;
  std::string temporary_path_;  // hidden-name mode only
  int fd_ = -1;
  // Holds the lock of the hidden temporary file from its creation until its
  // name is gone (renamed or removed), also after fd_ is closed.
  int lock_fd_ = -1;
  bool finished_ = false;               // committed or discarded
  bool sealed_ = false;                 // every byte written and synced; only the name is missing
  std::uint64_t written_ = 0;           // bytes written into the file so far
  std::uint64_t writeback_from_ = 0;    // the first byte whose writeback is not started
  int placed_fd_ = -1;                  // the file the placed pieces go into, from Begin to End
  bool mappable_ = false;               // the unnamed file on a file system in memory
  std::uint8_t* placed_map_ = nullptr;  // the file mapped for placed pieces, from Begin to End
  std::uint64_t placed_map_bytes_ = 0;
  std::mutex placed_write_mutex_;  // held while a piece is written and its writeback started
  std::mutex placed_mutex_;
  FileSinkStatus placed_failure_;  // the first failed piece
};

// Removes from `folder` the hidden temporary files of sinks whose writer is
// gone: ordinary files named ".zorella-" + six letters or digits + ".part"
// that this process may read and that no lock holds. Files it cannot read,
// links, folders, other names and files that a live sink holds locked are
// left alone, and so is everything on a file system without these locks.
// Returns how many it removed.
int RemoveAbandonedTemporaries(const std::string& folder);

// The file system of this machine: PosixFileSearch's lookup, and FileSink
// (with `options`) for every safe file.
class RealFileSystem final : public FileSystem {
 public:
  explicit RealFileSystem(FileSinkOptions options = {}) : options_(options) {}

  EntryLookup Lookup(const std::string& path) const override;
  PathState Examine(const std::string& path) const override;
  std::unique_ptr<SafeFile> NewSafeFile(const std::string& target_path) override;

 private:
  FileSinkOptions options_;
};

}  // namespace zorella
