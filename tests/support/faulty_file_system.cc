#include "support/faulty_file_system.h"

#include <cstdint>
#include <fstream>
#include <mutex>
#include <span>

namespace zorella::test_support {

class FaultyFileSystem::File final : public SafeFile, private PlacedWrites {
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
    std::lock_guard lock(mutex_);
    if (!status_.ok() || !real_) return status_;
    return real_->status();
  }

  // Placed pieces go to the real file's, and the same limit holds for them:
  // a piece that would end beyond it fails, as a full disk does.
  PlacedWrites* placed() override {
    real_placed_ = real_ && status().ok() ? real_->placed() : nullptr;
    return real_placed_ != nullptr ? this : nullptr;
  }

 private:
  std::uint64_t Begin() override { return real_placed_->Begin(); }

  void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    {
      std::lock_guard lock(mutex_);
      if (!status_.ok()) {
        owner_.appended_after_failure += bytes.size();
        return;
      }
      if (owner_.fail_after_ && offset + bytes.size() > *owner_.fail_after_) {
        status_ = owner_.failure_;  // the real file is discarded at End
        return;
      }
      owner_.written += bytes.size();
    }
    real_placed_->WriteAt(offset, bytes);
  }

  void End(std::uint64_t end) override {
    real_placed_->End(end);
    if (!status_.ok()) real_->Discard();
  }

  FaultyFileSystem& owner_;
  std::string target_path_;
  std::unique_ptr<SafeFile> real_;
  FileSinkStatus status_;
  std::size_t taken_ = 0;
  PlacedWrites* real_placed_ = nullptr;
  mutable std::mutex mutex_;  // status_ and the owner's counts, for the placed pieces
};

std::unique_ptr<SafeFile> FaultyFileSystem::NewSafeFile(const std::string& target_path) {
  ++files_made;
  return std::make_unique<File>(*this, target_path);
}

}  // namespace zorella::test_support
