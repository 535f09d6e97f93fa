#pragma once

// A file system that fails on purpose, for the callers of the file system
// seam (the window's run, zorella-gen): a full disk after so many bytes, a
// folder that cannot take a file, an entry that appears at the target while
// the stream is written. Everything it does not break goes to a real file
// system underneath, so the files that survive are real files.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "platform/file_sink.h"
#include "platform/file_system.h"

namespace zorella::test_support {

class FaultyFileSystem final : public FileSystem {
 public:
  FaultyFileSystem() = default;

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

  EntryLookup Lookup(const std::string& path) const override { return real_.Lookup(path); }

  std::unique_ptr<SafeFile> NewSafeFile(const std::string& target_path) override {
    ++files_made;
    return std::make_unique<File>(*this, target_path);
  }

  int files_made = 0;
  int discarded = 0;                       // Discard calls, all files together
  std::size_t written = 0;                 // bytes taken before a failure
  std::size_t appended_after_failure = 0;  // bytes offered after it

 private:
  class File final : public SafeFile {
   public:
    File(FaultyFileSystem& owner, const std::string& target_path)
        : owner_(owner), target_path_(target_path) {
      if (owner_.create_failure_) {
        status_ = *owner_.create_failure_;
      } else {
        real_ = owner_.real_.NewSafeFile(target_path);
      }
    }

    using ByteSink::Append;
    void Append(std::span<const std::uint8_t> bytes) override {
      if (!status().ok()) {
        owner_.appended_after_failure += bytes.size();
        return;
      }
      if (owner_.fail_after_ && taken_ + bytes.size() > *owner_.fail_after_) {
        const std::size_t room = *owner_.fail_after_ - taken_;
        real_->Append(bytes.first(room));
        owner_.written += room;
        status_ = owner_.failure_;
        real_->Discard();
        return;
      }
      taken_ += bytes.size();
      owner_.written += bytes.size();
      real_->Append(bytes);
    }

    FileSinkStatus Commit() override {
      if (!status_.ok()) {
        if (real_) real_->Discard();
        return status_;
      }
      if (owner_.appearing_) std::ofstream(target_path_, std::ios::binary) << *owner_.appearing_;
      return real_->Commit();
    }

    FileSinkStatus CommitTo(std::string target_path) override {
      if (!status_.ok()) {
        if (real_) real_->Discard();
        return status_;
      }
      if (owner_.appearing_) std::ofstream(target_path, std::ios::binary) << *owner_.appearing_;
      return real_->CommitTo(std::move(target_path));
    }

    void Discard() override {
      ++owner_.discarded;
      if (real_) real_->Discard();
      if (status_.ok()) status_ = {FileSinkError::kDiscarded, 0};
    }

    FileSinkStatus status() const override {
      if (!status_.ok() || !real_) return status_;
      return real_->status();
    }

   private:
    FaultyFileSystem& owner_;
    std::string target_path_;
    std::unique_ptr<SafeFile> real_;
    FileSinkStatus status_;
    std::size_t taken_ = 0;
  };

  RealFileSystem real_;
  std::optional<std::size_t> fail_after_;
  FileSinkStatus failure_;
  std::optional<FileSinkStatus> create_failure_;
  std::optional<std::string> appearing_;
};

}  // namespace zorella::test_support
