#pragma once

#include <memory>
#include <string>

#include "platform/file_search.h"
#include "shared/byte_sink.h"

namespace zorella {

// What went wrong with a file stream, if anything.
enum class FileSinkError {
  kNone,      // the stream is (so far) fine
  kCreate,    // the temporary file could not be made (missing or read-only folder...)
  kWrite,     // a write or the flush to the disk failed
  kDiskFull,  // the medium (or the quota) ran out of space
  kExists,    // an entry appeared at the target name; it was left alone
  kLink,      // the complete file could not be given the target name
  kClose,     // closing the file reported an error
  kDiscarded  // Discard() was called, or Commit() had already been called
};

struct FileSinkStatus {
  FileSinkError error = FileSinkError::kNone;
  int system_error = 0;  // errno of the failing call

  bool ok() const { return error == FileSinkError::kNone; }
  // A short English description, e.g. "disk full: No space left on device".
  std::string Describe() const;
};

// A file that appears whole under its target name or not at all, and never
// in place of anything that already exists (FileSink is the real one).
// Append() never fails by itself: the first failure is remembered, later
// bytes are ignored, and status() and Commit() tell it.
class SafeFile : public ByteSink {
 public:
  // Completes the stream under the target name without replacing anything:
  // kExists when an entry appeared there meanwhile. Callable once; a second
  // call returns kDiscarded. On any failure the target is left as it was.
  virtual FileSinkStatus Commit() = 0;
  // Commit() under `target_path` instead, for a caller that chooses the name
  // only once the stream is complete (the lowest free number in a folder that
  // other writers fill at the same time). The name must lie in the folder of
  // the name the file was made for (TargetFolder equal), where its temporary
  // file is; otherwise kLink (EXDEV) ends the file. When the name is taken
  // (kExists) the complete stream is kept, nothing is finished, and CommitTo
  // may be called again with another name (appends are ignored from the
  // first CommitTo on); every other result ends the file as Commit() does.
  virtual FileSinkStatus CommitTo(std::string target_path) = 0;
  // Abandons the stream; removes what the file made and nothing else.
  // Idempotent.
  virtual void Discard() = 0;
  // The first failure so far (create, write, full disk), or kNone.
  virtual FileSinkStatus status() const = 0;
};

// What is at a path, links followed.
struct PathState {
  enum Kind {
    kFolder,    // a folder (or a link to one)
    kEntry,     // anything else that exists, a dangling link included
    kAbsent,    // nothing (the folder it would be in may be missing too)
    kUnusable,  // the system cannot tell: `error` says why
  };
  Kind kind = kAbsent;
  int error = 0;  // kUnusable: the errno of the failed look

  friend bool operator==(const PathState&, const PathState&) = default;
};

// Everything of the file system that a run touches: looking up one path,
// examining what an output path names, and making a safe file. The window's
// run and zorella-gen get one passed in; RealFileSystem
// (platform/file_sink.h) is the machine's, and tests swap in a double that
// fails on purpose.
class FileSystem : public FileSearch {
 public:
  // What is at `path`, links followed (stat(2), then lstat(2) for a
  // dangling link).
  virtual PathState Examine(const std::string& path) const = 0;

  // Starts a safe file for `target_path`. Never null; a failure to create
  // shows in the file's status().
  virtual std::unique_ptr<SafeFile> NewSafeFile(const std::string& target_path) = 0;
};

}  // namespace zorella
