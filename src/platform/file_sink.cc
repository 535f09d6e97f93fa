#include "platform/file_sink.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

namespace zorella {
namespace {

std::string_view ErrorName(FileSinkError error) {
  switch (error) {
    case FileSinkError::kNone:
      return "ok";
    case FileSinkError::kCreate:
      return "cannot create the file";
    case FileSinkError::kWrite:
      return "write failed";
    case FileSinkError::kDiskFull:
      return "disk full";
    case FileSinkError::kExists:
      return "the target already exists";
    case FileSinkError::kLink:
      return "cannot give the file its name";
    case FileSinkError::kClose:
      return "close failed";
    case FileSinkError::kDiscarded:
      return "the stream was discarded";
  }
  return "unknown error";
}

bool IsSpaceError(int error) { return error == ENOSPC || error == EDQUOT; }

// Whether placed pieces may be copied into a shared mapping of the file `fd`
// (see FileSink::MapPlaced): on a file system in memory (tmpfs), where the
// kernel's writing of one call at a time is what holds the writers up. On a
// disk, writing them is faster.
bool MappableFile(int fd) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  constexpr long kTmpfsMagic = 0x01021994;
  struct statfs info {};
  return sizeof(void*) >= 8 && ::fstatfs(fd, &info) == 0 && info.f_type == kTmpfsMagic;
#else
  (void)fd;
  return false;
#endif
}

// Writes all of [data, data + size); on failure returns false with errno set.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      errno = EIO;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// The process's umask, read without changing it (umask(2) would race with
// other threads that create files).
mode_t CurrentUmask() {
  std::FILE* status = std::fopen("/proc/self/status", "re");
  if (status == nullptr) return 022;
  char line[256];
  unsigned mask = 022;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
  }
  std::fclose(status);
  return static_cast<mode_t>(mask & 0777);
}

// A failed write (or sync) of the file: a full disk, or any other error.
FileSinkStatus WriteFailure(int error) {
  return {IsSpaceError(error) ? FileSinkError::kDiskFull : FileSinkError::kWrite, error};
}

FileSinkStatus LinkFailure(int error) {
  if (error == EEXIST) return {FileSinkError::kExists, error};
  return {IsSpaceError(error) ? FileSinkError::kDiskFull : FileSinkError::kLink, error};
}

std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Last resort for file systems that have neither a no-replace rename nor hard
// links: an exclusively created target filled from the temporary file. The
// target may be seen half-written for a moment, but nothing is replaced, and
// a failure removes the target again.
FileSinkStatus CopyExclusive(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return {FileSinkError::kLink, errno};
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    return {error == EEXIST ? FileSinkError::kExists : FileSinkError::kLink, error};
  }
  FileSinkStatus status;
  std::uint8_t block[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(in, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      status = {FileSinkError::kWrite, errno};
      break;
    }
    if (got == 0) break;
    if (!WriteAll(out, block, static_cast<std::size_t>(got))) {
      status = WriteFailure(errno);
      break;
    }
  }
  if (status.ok() && ::fsync(out) != 0 && errno != EINVAL) {
    status = WriteFailure(errno);
  }
  if (::close(out) != 0 && status.ok()) status = {FileSinkError::kClose, errno};
  ::close(in);
  if (!status.ok()) ::unlink(to.c_str());
  return status;
}

// The hidden temporary name: ".zorella-" + six letters or digits (those of
// mkostemps) + ".part".
constexpr std::string_view kHiddenPrefix = ".zorella-";
constexpr std::string_view kHiddenSuffix = ".part";
constexpr std::size_t kHiddenRandom = 6;

bool IsHiddenTemporaryName(std::string_view name) {
  if (name.size() != kHiddenPrefix.size() + kHiddenRandom + kHiddenSuffix.size() ||
      !name.starts_with(kHiddenPrefix) || !name.ends_with(kHiddenSuffix)) {
    return false;
  }
  const std::string_view random = name.substr(kHiddenPrefix.size(), kHiddenRandom);
  return std::all_of(random.begin(), random.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// An open file description lock over the whole file (F_OFD_SETLK): it
// belongs to the open file, not to a process or a thread, and goes away with
// the last descriptor of it, so also when its process is killed.
bool LockWhole(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // durability of the new name only; the file itself is synced
  ::close(fd);
}

}  // namespace

int RemoveAbandonedTemporaries(const std::string& folder) {
  const int at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (at < 0) return 0;
  DIR* listing = ::fdopendir(at);
  if (listing == nullptr) {
    ::close(at);
    return 0;
  }
  int removed = 0;
  while (const dirent* entry = ::readdir(listing)) {
    if (!IsHiddenTemporaryName(entry->d_name)) continue;
    const int fd =
        ::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;  // not ours to read, a link, gone
    struct stat opened;
    struct stat named;
    // Only an ordinary file that no writer holds locked, still under its
    // name: held with a lock of our own while its name is removed, so that
    // no writer can take it meanwhile.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && LockWhole(fd, F_RDLCK) &&
        ::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(opened, named) &&
        ::unlinkat(at, entry->d_name, 0) == 0) {
      ++removed;
    }
    ::close(fd);
  }
  ::closedir(listing);
  return removed;
}

EntryLookup RealFileSystem::Lookup(const std::string& path) const {
  return PosixFileSearch().Lookup(path);
}

PathState RealFileSystem::Examine(const std::string& path) const {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) {
    return {S_ISDIR(info.st_mode) ? PathState::kFolder : PathState::kEntry};
  }
  const int error = errno;
  if (error != ENOENT) return {PathState::kUnusable, error};
  if (::lstat(path.c_str(), &info) == 0) return {PathState::kEntry};  // a dangling link
  return {PathState::kAbsent};
}

std::unique_ptr<SafeFile> RealFileSystem::NewSafeFile(const std::string& target_path) {
  return std::make_unique<FileSink>(target_path, options_);
}

std::string TargetFolder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

std::string FileSinkStatus::Describe() const {
  std::string text(ErrorName(error));
  if (system_error != 0) {
    text += ": ";
    text += std::strerror(system_error);
  }
  return text;
}

FileSink::FileSink(std::string target_path, FileSinkOptions options)
    : target_path_(std::move(target_path)), options_(options) {
  if (options_.buffer_bytes == 0) options_.buffer_bytes = 1;
  buffer_.reserve(options_.buffer_bytes);
  Open();
}

FileSink::~FileSink() {
  if (!finished_) Discard();
}

void FileSink::Fail(FileSinkError error, int system_error) {
  if (status_.ok()) status_ = {error, system_error};
  Release();
  buffer_.clear();
  buffer_.shrink_to_fit();
}

void FileSink::Append(std::span<const std::uint8_t> bytes) {
  if (!status_.ok() || finished_ || sealed_ || bytes.empty()) return;
  if (buffer_.size() + bytes.size() > options_.buffer_bytes) {
    if (!Flush()) return;
  }
  if (bytes.size() >= options_.buffer_bytes) {
    if (!WriteAll(fd_, bytes.data(), bytes.size())) {
      Fail(WriteFailure(errno));
      return;
    }
    StartWriteback(bytes.size());
    return;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void FileSink::Discard() {
  finished_ = true;
  Release();
  if (status_.ok()) status_ = {FileSinkError::kDiscarded, 0};
  buffer_.clear();
}

FileSinkStatus FileSink::Commit() {
  const FileSinkStatus status = CommitTo(target_path_);
  if (!finished_) {  // the name is taken: this sink gives up here
    finished_ = true;
    Fail(status.error, status.system_error);
  }
  return status;
}

FileSinkStatus FileSink::CommitTo(std::string target_path) {
  if (finished_) return {FileSinkError::kDiscarded, 0};
  if (TargetFolder(target_path) != TargetFolder(target_path_)) {
    finished_ = true;
    Fail(FileSinkError::kLink, EXDEV);
    return status_;
  }
  target_path_ = std::move(target_path);
  if (!sealed_) {
    if (!status_.ok() || !Flush()) {
      finished_ = true;
      Release();
      return status_;
    }
    const FileSinkStatus sealed = Seal();
    if (!sealed.ok()) {
      finished_ = true;
      Fail(sealed.error, sealed.system_error);
      return sealed;
    }
    sealed_ = true;
  }
  const FileSinkStatus linked = Link();
  if (linked.error == FileSinkError::kExists) return linked;  // kept for another name
  finished_ = true;
  if (!linked.ok()) Fail(linked.error, linked.system_error);
  Release();
  return linked;
}

void FileSink::Open() {
  const std::string folder = TargetFolder(target_path_);
  RemoveAbandonedTemporaries(folder);
  if (options_.temporary == FileSinkTemporary::kAuto) {
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    // Naming the unnamed file later goes through /proc; without /proc it
    // could never get a name, so use a hidden name instead.
    if (fd_ >= 0 && ::access(ProcPath(fd_).c_str(), F_OK) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
    if (fd_ >= 0) {
      // No other process can reach the unnamed file, so none can shorten it
      // under a mapping of it.
      mappable_ = options_.placing != FilePlacing::kWritten && MappableFile(fd_);
      return;
    }
  }
  // A name that starts with a dot and contains no ".gif" in any letter case,
  // locked for as long as this sink holds it (see RemoveAbandonedTemporaries).
  // A run that cleans up the folder may have taken the new file for an
  // abandoned one in the moment before the lock: then it is gone or going,
  // and another name is tried.
  for (int attempt = 0;; ++attempt) {
    std::string name =
        folder + "/" + std::string(kHiddenPrefix) + "XXXXXX" + std::string(kHiddenSuffix);
    fd_ = ::mkostemps(name.data(), static_cast<int>(kHiddenSuffix.size()), O_CLOEXEC);
    if (fd_ < 0) {
      Fail(FileSinkError::kCreate, errno);
      return;
    }
    const bool locked = LockWhole(fd_, F_WRLCK);
    const int lock_error = errno;
    struct stat opened;
    struct stat named;
    const bool kept =
        ::fstat(fd_, &opened) == 0 && ::stat(name.c_str(), &named) == 0 && SameFile(opened, named);
    // A file system without these locks has them nowhere: no run removes
    // the file then, and it is written unlocked.
    const bool unlockable = !locked && lock_error != EAGAIN && lock_error != EACCES;
    if ((locked || unlockable) && kept) {
      temporary_path_ = name;
      if (locked) lock_fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
      break;
    }
    ::close(fd_);
    fd_ = -1;
    if (attempt == 100) {
      Fail(FileSinkError::kCreate, EEXIST);
      return;
    }
  }
  // mkostemps makes the file 0600; give it the mode a plain create would.
  ::fchmod(fd_, 0666 & ~CurrentUmask());
}

bool FileSink::Flush() {
  if (buffer_.empty()) return true;
  if (!WriteAll(fd_, buffer_.data(), buffer_.size())) {
    Fail(WriteFailure(errno));
    return false;
  }
  StartWriteback(buffer_.size());
  buffer_.clear();
  return true;
}

void FileSink::StartWriteback(std::size_t written) {
  written_ += written;
#ifdef __linux__
  // Hands what has piled up to the disk now, without waiting for it, so that
  // the disk writes while the picture is still being made and the sync at
  // Commit() waits only for the last piece. A file system that cannot do it
  // says so here; Commit()'s fsync reports any real failure.
  if (written_ - writeback_from_ >= kWritebackBytes) {
    ::sync_file_range(fd_, static_cast<off64_t>(writeback_from_),
                      static_cast<off64_t>(written_ - writeback_from_), SYNC_FILE_RANGE_WRITE);
    writeback_from_ = written_;
  }
#endif
}

std::uint64_t FileSink::Begin() {
  placed_failure_ = {};
  placed_fd_ = status_.ok() && !finished_ && !sealed_ && Flush() ? fd_ : -1;
  if (placed_fd_ >= 0 && mappable_) MapPlaced();
  return written_;
}

void FileSink::MapPlaced() {
#ifdef MADV_POPULATE_WRITE
  // The file is made long enough for any picture (a hole, no space taken)
  // and mapped whole, once; End gives it its length again. Not under a file
  // size limit, which that length would pass (SIGXFSZ).
  struct rlimit size_limit {};
  if (::getrlimit(RLIMIT_FSIZE, &size_limit) != 0 || size_limit.rlim_cur != RLIM_INFINITY) return;
  const std::uint64_t length = written_ + kPlacedMapBytes;
  if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) return;
  void* map = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_WRITE,
                     MAP_SHARED | MAP_NORESERVE, fd_, 0);
  if (map == MAP_FAILED) {  // no room for it (ulimit -v): the pieces are written
    if (::ftruncate(fd_, static_cast<off_t>(written_)) != 0) {
      placed_fd_ = -1;
      Fail(FileSinkError::kWrite, errno);
    }
    return;
  }
  placed_map_ = static_cast<std::uint8_t*>(map);
  placed_map_bytes_ = length;
#endif
}

bool FileSink::UnmapPlaced() {
  if (placed_map_ == nullptr) return true;
  ::munmap(placed_map_, static_cast<std::size_t>(placed_map_bytes_));
  placed_map_ = nullptr;
  placed_map_bytes_ = 0;
  return fd_ < 0 || ::ftruncate(fd_, static_cast<off_t>(written_)) == 0;
}

bool FileSink::CopyMapped(std::uint64_t& offset, std::span<const std::uint8_t>& bytes) {
#ifdef MADV_POPULATE_WRITE
  static const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  while (!bytes.empty()) {
    const std::size_t size = std::min(bytes.size(), kMappedStepBytes);
    const std::uint64_t first_page = offset & ~(page - 1);
    const std::size_t span =
        static_cast<std::size_t>((offset + size - first_page + page - 1) & ~(page - 1));
    std::uint8_t* const pages = placed_map_ + first_page;
    // The pages are made (and the space for them taken) before anything is
    // copied: a full file system says so here, as an error, where a copy
    // into a page that cannot be had would end the process (SIGBUS).
    if (::madvise(pages, span, MADV_POPULATE_WRITE) != 0) return false;
    std::memcpy(placed_map_ + offset, bytes.data(), size);
    // Out of the process's memory again; the file keeps them. Pages at the
    // edges may be another piece's too: they are only mapped again then.
    ::madvise(pages, span, MADV_DONTNEED);
    offset += size;
    bytes = bytes.subspan(size);
  }
  return true;
#else
  (void)offset;
  (void)bytes;
  return false;
#endif
}

void FileSink::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (placed_fd_ < 0) return;
  // One piece at a time, the others asleep here. The kernel writes into one
  // file one call at a time anyway (under the file's own lock), and the
  // callers it holds up there spin on their cores while they wait, taking
  // them from the threads that are still making their pieces.
  std::unique_lock one_at_a_time(placed_write_mutex_, std::defer_lock);
  if (options_.placing != FilePlacing::kMapped) one_at_a_time.try_lock();
  // While one piece is written, the others are copied into the mapped file
  // beside it, where there is one; whatever the copy cannot take (a full
  // file system) is written, and so meets the error as a value.
  if (!one_at_a_time.owns_lock() && placed_map_ != nullptr &&
      offset + bytes.size() <= placed_map_bytes_ && CopyMapped(offset, bytes)) {
    return;
  }
  if (!one_at_a_time.owns_lock()) one_at_a_time.lock();
  const std::uint8_t* data = bytes.data();
  std::size_t size = bytes.size();
  while (size > 0) {
    const ssize_t written = ::pwrite(placed_fd_, data, size, static_cast<off_t>(offset));
    if (written <= 0) {
      if (written < 0 && errno == EINTR) continue;
      const int error = written < 0 ? errno : EIO;
      std::lock_guard lock(placed_mutex_);
      if (placed_failure_.ok()) {
        placed_failure_ = WriteFailure(error);
      }
      return;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
    offset += static_cast<std::uint64_t>(written);
  }
#ifdef __linux__
  // The disk writes each piece while the next ones are made (as
  // StartWriteback does for appended bytes).
  ::sync_file_range(placed_fd_, static_cast<off64_t>(offset - bytes.size()),
                    static_cast<off64_t>(bytes.size()), SYNC_FILE_RANGE_WRITE);
#endif
}

void FileSink::End(std::uint64_t end) {
  const bool placing = placed_fd_ >= 0;
  placed_fd_ = -1;
  if (!placing) return;
  if (!placed_failure_.ok()) {
    Fail(placed_failure_.error, placed_failure_.system_error);
    return;
  }
  written_ = end;
  writeback_from_ = end;
  if (!UnmapPlaced() || ::lseek(fd_, static_cast<off_t>(end), SEEK_SET) < 0) {
    Fail(FileSinkError::kWrite, errno);
  }
}

void FileSink::Release() {
  UnmapPlaced();
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_path_.empty()) {
    ::unlink(temporary_path_.c_str());
    temporary_path_.clear();
  }
  if (lock_fd_ >= 0) {  // the lock goes only once the name is gone
    ::close(lock_fd_);
    lock_fd_ = -1;
  }
}

FileSinkStatus FileSink::Seal() {
  // EINVAL: the file cannot be synced (not a regular file system); the data
  // then is as safe as the medium makes it.
  if (::fsync(fd_) != 0 && errno != EINVAL) {
    return WriteFailure(errno);
  }
  if (temporary_path_.empty()) return {};  // the unnamed file stays open until it has a name
  const int closed = ::close(fd_);
  const int close_error = errno;
  fd_ = -1;
  if (closed != 0 && close_error != EINTR) return {FileSinkError::kClose, close_error};
  return {};
}

FileSinkStatus FileSink::Link() {
  const std::string folder = TargetFolder(target_path_);
  if (temporary_path_.empty()) {
    // Unnamed file: linkat never replaces an existing entry (EEXIST).
    if (::linkat(AT_FDCWD, ProcPath(fd_).c_str(), AT_FDCWD, target_path_.c_str(),
                 AT_SYMLINK_FOLLOW) != 0) {
      return LinkFailure(errno);
    }
    const int closed = ::close(fd_);
    const int close_error = errno;
    fd_ = -1;
    if (closed != 0 && close_error != EINTR) {
      ::unlink(target_path_.c_str());  // the name this sink has just made
      return {FileSinkError::kClose, close_error};
    }
    SyncFolder(folder);
    return {};
  }

  if (::renameat2(AT_FDCWD, temporary_path_.c_str(), AT_FDCWD, target_path_.c_str(),
                  RENAME_NOREPLACE) == 0) {
    temporary_path_.clear();
    SyncFolder(folder);
    return {};
  }
  int error = errno;
  if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) return LinkFailure(error);
  // No no-replace rename here: a hard link also refuses to replace.
  if (::link(temporary_path_.c_str(), target_path_.c_str()) == 0) {
    SyncFolder(folder);
    return {};  // Release() removes the temporary name
  }
  error = errno;
  if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS) return LinkFailure(error);
  const FileSinkStatus copied = CopyExclusive(temporary_path_, target_path_);
  if (copied.ok()) SyncFolder(folder);
  return copied;
}

}  // namespace zorella
