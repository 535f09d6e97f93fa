#pragma once

// A file system that fails on purpose, for the callers of the file system
// seam (the window's run, zorella-gen): a full disk after so many bytes, a
// folder that cannot take a file, a path that cannot be examined, an entry
// that appears at the target while the stream is written. Everything it does not break goes to a
// real file system underneath, so the files that survive are real files. A double of the file
// system seam for the tests of its callers.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/file_sink.h"
#include "platform/file_system.h"

namespace zorella::test_support {

// Counts what it was given, all files together. Not thread-safe, but for the
// placed pieces of a file (ByteSink::placed), which any thread may write.
class FaultyFileSystem final : public FileSystem {
 public:
  // The files it lets through are made by a RealFileSystem with `options`.
  explicit FaultyFileSystem(FileSinkOptions options = {}) : real_(options) {}

  // From now on every lookup finds nothing, as it does for a writer whose
  // lookup came just before other writers linked their files.
  void HideEntries() { hide_entries_ = true; }

  // Every file made from now on fails with `error` once more than `limit`
  // bytes have been appended to it, as a full disk does: the file is
  // abandoned then and later bytes are ignored.
  void FailAfter(std::size_t limit, FileSinkError error, int system_error) {
    fail_after_ = limit;
    failure_ = {error, system_error};
  }

  // Every file made from now on cannot be created (a missing or read-only
  // folder): its status is `error` from the start.
  void FailCreate(FileSinkError error, int system_error) {
    create_failure_ = FileSinkStatus{error, system_error};
  }

  // Just before a file is committed, a file holding `text` appears at its
  // target (at each name CommitTo tries), made by someone else.
  void TargetAppearsAtCommit(std::string text) { appearing_ = std::move(text); }

  // Examining `path` fails with `error` (EACCES for a folder that may not
  // be searched, say), as it does for a path the system cannot tell about.
  void ExamineFails(const std::string& path, int error) { unusable_[path] = error; }

  EntryLookup Lookup(const std::string& path) const override {
    return hide_entries_ ? EntryLookup::kAbsent : real_.Lookup(path);
  }

  PathState Examine(const std::string& path) const override {
    if (const auto it = unusable_.find(path); it != unusable_.end()) {
      return {PathState::kUnusable, it->second};
    }
    return real_.Examine(path);
  }

  // A SafeFile over a real one, failing as set above.
  std::unique_ptr<SafeFile> NewSafeFile(const std::string& target_path) override;

  int files_made = 0;
  int discarded = 0;                       // Discard calls, all files together
  std::size_t written = 0;                 // bytes taken before a failure
  std::size_t appended_after_failure = 0;  // bytes offered after it

 private:
  class File;

  RealFileSystem real_;
  bool hide_entries_ = false;
  std::optional<std::size_t> fail_after_;
  FileSinkStatus failure_;
  std::optional<FileSinkStatus> create_failure_;
  std::optional<std::string> appearing_;
  std::map<std::string, int> unusable_;
};

}  // namespace zorella::test_support
