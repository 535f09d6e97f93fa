#include "platform/file_sink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "support/private_mounts.h"
#include "support/temp_folder.h"

namespace zorella {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Bytes(std::size_t count, unsigned seed = 1) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + seed);
  return bytes;
}

using test_support::BindReadOnly;
using test_support::Entries;
using test_support::PrivateMounts;
using test_support::Slurp;
using test_support::TempFolder;
using test_support::Unmount;
using test_support::WriteText;

// The file list shows names matching "*.GIF*" in any letter case.
bool ListedAsPicture(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return name.find(".GIF") != std::string::npos;
}

class FileSinkTest : public ::testing::TestWithParam<FileSinkTemporary> {
 protected:
  FileSinkOptions Options(std::size_t buffer_bytes = 4096) const {
    return {.temporary = GetParam(), .buffer_bytes = buffer_bytes};
  }
  fs::path Target() const { return folder_.path() / "Phone_1.GIF"; }

  TempFolder folder_{"file_sink_test_"};
};

TEST_P(FileSinkTest, CommitPublishesEveryByteUnderTheTargetName) {
  const std::vector<std::uint8_t> bytes = Bytes(100'000);
  FileSink sink(Target().string(), Options());
  ASSERT_TRUE(sink.status().ok()) << sink.status().Describe();
  // Pieces smaller than, equal to and larger than the buffer, and single bytes.
  std::size_t at = 0;
  for (std::size_t piece : {1u, 7u, 4096u, 4095u, 10'000u, 1u, 3u}) {
    sink.Append(std::span(bytes).subspan(at, piece));
    at += piece;
  }
  for (; at < 50'000; ++at) sink.Append(bytes[at]);
  sink.Append(std::span(bytes).subspan(at));

  EXPECT_FALSE(fs::exists(fs::symlink_status(Target())));
  const FileSinkStatus status = sink.Commit();
  ASSERT_TRUE(status.ok()) << status.Describe();
  EXPECT_EQ(Slurp(Target()), std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(Entries(folder_.path()), std::vector<std::string>{"Phone_1.GIF"});
  EXPECT_TRUE(sink.temporary_path().empty());

  // The mode of a plain create: 0666 less the umask.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  struct stat info;
  ASSERT_EQ(::stat(Target().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);

  EXPECT_EQ(sink.Commit().error, FileSinkError::kDiscarded) << "a second commit";
  EXPECT_EQ(Slurp(Target()), std::string(bytes.begin(), bytes.end()));
}

TEST_P(FileSinkTest, WhileWritingNothingLooksLikeAPicture) {
  FileSink sink(Target().string(), Options());
  sink.Append(Bytes(20'000));
  for (const std::string& name : Entries(folder_.path())) {
    EXPECT_FALSE(ListedAsPicture(name)) << name;
    EXPECT_EQ(name.front(), '.') << name << " is not hidden";
  }
  if (GetParam() == FileSinkTemporary::kHiddenName) {
    EXPECT_EQ(Entries(folder_.path()).size(), 1u);
    EXPECT_FALSE(sink.temporary_path().empty());
  }
  ASSERT_TRUE(sink.Commit().ok());
}

TEST_P(FileSinkTest, DiscardAndDestructorLeaveNothing) {
  {
    FileSink sink(Target().string(), Options());
    sink.Append(Bytes(10'000));
  }
  EXPECT_TRUE(Entries(folder_.path()).empty());

  FileSink sink(Target().string(), Options());
  sink.Append(Bytes(10'000));
  sink.Discard();
  sink.Discard();
  EXPECT_TRUE(Entries(folder_.path()).empty());
  EXPECT_EQ(sink.Commit().error, FileSinkError::kDiscarded);
  EXPECT_TRUE(Entries(folder_.path()).empty());
}

// Every kind of entry that may already sit at the target name.
enum class Entry { kFile, kFolder, kLinkToFile, kDanglingLink };

TEST_P(FileSinkTest, NeverReplacesAnExistingEntry) {
  for (Entry kind : {Entry::kFile, Entry::kFolder, Entry::kLinkToFile, Entry::kDanglingLink}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TempFolder folder("file_sink_test_");
    const fs::path target = folder.path() / "Phone_1.GIF";
    const fs::path other = folder.path() / "other.txt";
    switch (kind) {
      case Entry::kFile:
        WriteText(target, "precious");
        break;
      case Entry::kFolder:
        fs::create_directory(target);
        break;
      case Entry::kLinkToFile:
        WriteText(other, "precious");
        fs::create_symlink(other, target);
        break;
      case Entry::kDanglingLink:
        fs::create_symlink(folder.path() / "nowhere", target);
        break;
    }
    const std::vector<std::string> before = Entries(folder.path());

    FileSink sink(target.string(), Options());
    sink.Append(Bytes(10'000));
    const FileSinkStatus status = sink.Commit();
    EXPECT_EQ(status.error, FileSinkError::kExists) << status.Describe();

    EXPECT_EQ(Entries(folder.path()), before);
    switch (kind) {
      case Entry::kFile:
        EXPECT_EQ(Slurp(target), "precious");
        break;
      case Entry::kFolder:
        EXPECT_TRUE(fs::is_empty(target));
        break;
      case Entry::kLinkToFile:
        EXPECT_EQ(fs::read_symlink(target), other);
        EXPECT_EQ(Slurp(other), "precious");
        break;
      case Entry::kDanglingLink:
        EXPECT_EQ(fs::read_symlink(target), folder.path() / "nowhere");
        EXPECT_FALSE(fs::exists(folder.path() / "nowhere"));
        break;
    }
  }
}

TEST_P(FileSinkTest, ATargetThatAppearsWhileWritingIsKeptAndReported) {
  FileSink sink(Target().string(), Options());
  sink.Append(Bytes(30'000));
  WriteText(Target(), "written by someone else meanwhile");
  sink.Append(Bytes(30'000));
  const FileSinkStatus status = sink.Commit();
  EXPECT_EQ(status.error, FileSinkError::kExists);
  EXPECT_EQ(Slurp(Target()), "written by someone else meanwhile");
  EXPECT_EQ(Entries(folder_.path()), std::vector<std::string>{"Phone_1.GIF"});
}

TEST_P(FileSinkTest, AFolderThatIsMissingFailsAtCreate) {
  const fs::path target = folder_.path() / "gone" / "Phone_1.GIF";
  FileSink sink(target.string(), Options());
  EXPECT_EQ(sink.status().error, FileSinkError::kCreate);
  sink.Append(Bytes(100));
  const FileSinkStatus status = sink.Commit();
  EXPECT_EQ(status.error, FileSinkError::kCreate);
  EXPECT_EQ(status.system_error, ENOENT);
  EXPECT_TRUE(Entries(folder_.path()).empty());
}

// The file size limit makes the kernel refuse every write past N bytes: a
// sink whose file fails part way, without a special file system.
TEST_P(FileSinkTest, AWriteThatFailsAfterNBytesLeavesNothing) {
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  for (std::size_t limit : {0u, 1u, 4095u, 4096u, 50'000u}) {
    SCOPED_TRACE(limit);
    struct rlimit small = saved;
    small.rlim_cur = limit;
    FileSinkStatus status;
    std::error_code ignored;
    {
      FileSink sink(Target().string(), Options());
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
      const std::vector<std::uint8_t> bytes = Bytes(60'000);
      for (std::size_t at = 0; at < bytes.size(); at += 1000) {
        sink.Append(std::span(bytes).subspan(at, 1000));
      }
      status = sink.Commit();
      ::setrlimit(RLIMIT_FSIZE, &saved);
    }
    EXPECT_EQ(status.error, FileSinkError::kWrite) << status.Describe();
    EXPECT_EQ(status.system_error, EFBIG);
    EXPECT_TRUE(Entries(folder_.path()).empty());
  }
  std::signal(SIGXFSZ, old_handler);
}

TEST_P(FileSinkTest, AFullFileSystemIsReportedAndCleanedUp) {
  if (!PrivateMounts()) GTEST_SKIP() << "SKIPPED: cannot make a private mount namespace here";
  if (::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "SKIPPED: cannot mount a small tmpfs here: " << std::strerror(errno);
  }
  {
    FileSink sink(Target().string(), Options());
    ASSERT_TRUE(sink.status().ok()) << sink.status().Describe();
    const std::vector<std::uint8_t> bytes = Bytes(200'000);
    sink.Append(std::span(bytes).first(100'000));
    EXPECT_EQ(sink.status().error, FileSinkError::kDiskFull);
    sink.Append(std::span(bytes).subspan(100'000));
    const FileSinkStatus status = sink.Commit();
    EXPECT_EQ(status.error, FileSinkError::kDiskFull) << status.Describe();
    EXPECT_EQ(status.system_error, ENOSPC);
    EXPECT_TRUE(Entries(folder_.path()).empty());
  }
  // The space is free again: a small stream fits.
  FileSink sink(Target().string(), Options());
  sink.Append(Bytes(30'000));
  EXPECT_TRUE(sink.Commit().ok());
  EXPECT_EQ(Slurp(Target()).size(), 30'000u);
  Unmount(folder_.path().string());
}

TEST_P(FileSinkTest, AReadOnlyFolderFailsAtCreate) {
  if (!PrivateMounts()) GTEST_SKIP() << "SKIPPED: cannot make a private mount namespace here";
  const fs::path inside = folder_.path() / "inside";
  fs::create_directory(inside);
  WriteText(inside / "Phone_2.GIF", "kept");
  if (const int error = BindReadOnly(inside.string()); error != 0) {
    GTEST_SKIP() << "SKIPPED: cannot make a read-only bind mount here: " << std::strerror(error);
  }
  FileSink sink((inside / "Phone_1.GIF").string(), Options());
  EXPECT_EQ(sink.status().error, FileSinkError::kCreate);
  sink.Append(Bytes(1000));
  const FileSinkStatus status = sink.Commit();
  EXPECT_EQ(status.error, FileSinkError::kCreate);
  EXPECT_EQ(status.system_error, EROFS) << status.Describe();
  EXPECT_EQ(Entries(inside), std::vector<std::string>{"Phone_2.GIF"});
  Unmount(inside.string());
}

// A writer killed while it writes under a hidden name (kill -9, a crash)
// leaves its .part file; the next sink made for that folder, of either kind
// (the window's runs and zorella-gen's all make one), removes it and nothing
// else: not another writer's live file, not other names, links or folders.
TEST_P(FileSinkTest, TheNextSinkRemovesTheFileOfAKilledWriterAndNothingElse) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t writer = ::fork();
  if (writer == 0) {
    ::close(ready[0]);
    FileSink sink((folder_.path() / "killed.GIF").string(),
                  {.temporary = FileSinkTemporary::kHiddenName, .buffer_bytes = 16});
    sink.Append(Bytes(4096));
    const std::string path = sink.temporary_path() + "\n";
    if (::write(ready[1], path.data(), path.size()) < 0) ::_exit(1);
    for (;;) ::pause();  // until killed
  }
  ::close(ready[1]);
  std::string left;
  char block[512];
  for (ssize_t got; (got = ::read(ready[0], block, sizeof block)) > 0;) {
    left.append(block, static_cast<std::size_t>(got));
    if (left.ends_with("\n")) break;
  }
  ::close(ready[0]);
  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
  ASSERT_TRUE(left.ends_with("\n")) << left;
  left.pop_back();
  ASSERT_TRUE(fs::exists(left)) << "the killed writer left nothing to remove";

  // What must stay: names that are not the sinks', and a live sink's file.
  const std::vector<std::string> others = {".zorella-abc.part", ".zorella-abcdef.part.keep",
                                           "zorella-abcdef.part", ".zorella-abc_ef.part"};
  for (const std::string& name : others) WriteText(folder_.path() / name, "not a sink's");
  fs::create_directory(folder_.path() / ".zorella-folder.part");
  fs::create_symlink("nowhere", folder_.path() / ".zorella-linked.part");
  std::vector<std::string> kept = Entries(folder_.path());
  kept.erase(std::remove(kept.begin(), kept.end(), fs::path(left).filename().string()), kept.end());

  FileSink live((folder_.path() / "live.GIF").string(), Options());
  EXPECT_FALSE(fs::exists(left));
  live.Append(Bytes(100));
  if (!live.temporary_path().empty()) {
    kept.push_back(fs::path(live.temporary_path()).filename().string());
    std::sort(kept.begin(), kept.end());
  }
  EXPECT_EQ(Entries(folder_.path()), kept);
  // The live file outlasts the next sink, and both are complete.
  FileSink next(Target().string(), {.temporary = FileSinkTemporary::kHiddenName});
  EXPECT_EQ(Entries(folder_.path()).size(), kept.size() + 1);
  next.Append(Bytes(10));
  ASSERT_TRUE(next.Commit().ok());
  ASSERT_TRUE(live.Commit().ok());
  EXPECT_EQ(test_support::ReadBytes(folder_.path() / "live.GIF"), Bytes(100));
  EXPECT_EQ(test_support::ReadBytes(Target()), Bytes(10));
}

// Pieces placed by several threads, through every path they can take: on
// the test's own folder, and on a file system in memory (a private tmpfs),
// where the unnamed file's pieces may be copied into a mapping of it.
class PlacedPiecesTest
    : public ::testing::TestWithParam<std::tuple<FileSinkTemporary, FilePlacing>> {
 protected:
  FileSinkOptions Options() const {
    return {.temporary = std::get<0>(GetParam()),
            .buffer_bytes = 4096,
            .placing = std::get<1>(GetParam())};
  }
  // Only the unnamed file of a file system in memory is mapped.
  bool Mapped(bool in_memory) const {
    return in_memory && std::get<0>(GetParam()) == FileSinkTemporary::kAuto &&
           std::get<1>(GetParam()) != FilePlacing::kWritten;
  }
  // Mounts a tmpfs of `size` on the folder; false (and the test skipped)
  // where the system does not allow it.
  bool InMemory(const char* size) {
    if (!PrivateMounts()) return false;
    const std::string options = std::string("size=") + size;
    if (::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
    mounted_ = true;
    return true;
  }
  void TearDown() override {
    if (mounted_) Unmount(folder_.str());
  }
  fs::path Target() const { return folder_.path() / "Phone_1.GIF"; }

  TempFolder folder_{"placed_pieces_test_"};
  bool mounted_ = false;
};

// The middle of `bytes` as placed pieces of different sizes, none on a
// page's edge, each by a thread of its own, the last one first, between an
// appended head and tail.
FileSinkStatus WritePlaced(FileSink& sink, const std::vector<std::uint8_t>& bytes) {
  constexpr std::size_t kHead = 1000;
  constexpr std::size_t kTail = 500;
  constexpr std::size_t kPieces = 12;
  sink.Append(std::span(bytes).first(kHead));
  PlacedWrites* placed = sink.placed();
  if (placed == nullptr || placed->Begin() != kHead) return {FileSinkError::kWrite, 0};
  const std::size_t middle = bytes.size() - kHead - kTail;
  std::vector<std::thread> writers;
  for (std::size_t k = kPieces; k-- > 0;) {
    writers.emplace_back([&, k] {
      const std::size_t from = kHead + middle * k / kPieces + k;
      const std::size_t to =
          k + 1 == kPieces ? kHead + middle : kHead + middle * (k + 1) / kPieces + k + 1;
      placed->WriteAt(from, std::span(bytes).subspan(from, to - from));
    });
  }
  for (std::thread& writer : writers) writer.join();
  placed->End(kHead + middle);
  sink.Append(std::span(bytes).last(kTail));
  return sink.Commit();
}

TEST_P(PlacedPiecesTest, PiecesFromManyThreadsMakeOneStream) {
  const std::vector<std::uint8_t> bytes = Bytes(3'000'000);
  for (const bool in_memory : {false, true}) {
    SCOPED_TRACE(in_memory ? "in memory" : "in the test's folder");
    if (in_memory && !InMemory("16m")) {
      GTEST_SKIP() << "SKIPPED: cannot mount a tmpfs here: " << std::strerror(errno);
    }
    FileSink sink(Target().string(), Options());
    ASSERT_TRUE(sink.status().ok()) << sink.status().Describe();
    if (in_memory) {
      EXPECT_EQ(sink.maps_placed_pieces(), Mapped(true));
    }
    const FileSinkStatus status = WritePlaced(sink, bytes);
    ASSERT_TRUE(status.ok()) << status.Describe();
    EXPECT_TRUE(test_support::ReadBytes(Target()) == bytes);
    EXPECT_EQ(Entries(folder_.path()), std::vector<std::string>{"Phone_1.GIF"});
    fs::remove(Target());
  }
}

// A placed piece that does not fit: its pages cannot be had in the mapping
// (or it cannot be written), the stream fails at End as a failed append
// does, later appends are ignored, and nothing is left.
TEST_P(PlacedPiecesTest, APieceOnAFullFileSystemIsReportedAndCleanedUp) {
  if (!InMemory("256k")) {
    GTEST_SKIP() << "SKIPPED: cannot mount a small tmpfs here: " << std::strerror(errno);
  }
  {
    const std::vector<std::uint8_t> bytes = Bytes(400'000);
    FileSink sink(Target().string(), Options());
    ASSERT_TRUE(sink.status().ok()) << sink.status().Describe();
    EXPECT_EQ(sink.maps_placed_pieces(), Mapped(true));
    sink.Append(std::span(bytes).first(1000));
    PlacedWrites* placed = sink.placed();
    ASSERT_NE(placed, nullptr);
    const std::uint64_t from = placed->Begin();
    std::thread fits([&] { placed->WriteAt(from, std::span(bytes).subspan(from, 10'000)); });
    std::thread too_large(
        [&] { placed->WriteAt(from + 10'000, std::span(bytes).subspan(from + 10'000, 300'000)); });
    fits.join();
    too_large.join();
    placed->End(from + 310'000);
    EXPECT_EQ(sink.status().error, FileSinkError::kDiskFull);
    sink.Append(std::span(bytes).subspan(from + 310'000));
    const FileSinkStatus status = sink.Commit();
    EXPECT_EQ(status.error, FileSinkError::kDiskFull) << status.Describe();
    EXPECT_EQ(status.system_error, ENOSPC);
    EXPECT_TRUE(Entries(folder_.path()).empty());
  }
  // The space is free again.
  FileSink sink(Target().string(), Options());
  sink.Append(Bytes(200'000));
  EXPECT_TRUE(sink.Commit().ok());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PlacedPiecesTest,
    ::testing::Combine(::testing::Values(FileSinkTemporary::kAuto, FileSinkTemporary::kHiddenName),
                       ::testing::Values(FilePlacing::kAuto, FilePlacing::kMapped,
                                         FilePlacing::kWritten)),
    [](const auto& info) {
      const FilePlacing placing = std::get<1>(info.param);
      return std::string(std::get<0>(info.param) == FileSinkTemporary::kAuto ? "Unnamed"
                                                                             : "Hidden") +
             (placing == FilePlacing::kAuto     ? "Auto"
              : placing == FilePlacing::kMapped ? "Mapped"
                                                : "Written");
    });

INSTANTIATE_TEST_SUITE_P(Temporaries, FileSinkTest,
                         ::testing::Values(FileSinkTemporary::kAuto,
                                           FileSinkTemporary::kHiddenName),
                         [](const auto& info) {
                           return info.param == FileSinkTemporary::kAuto ? "Unnamed" : "Hidden";
                         });

// What the machine's file system says an output path names, links
// followed (a dangling link is an entry all the same).
TEST(RealFileSystemTest, ExaminesWhatAPathNames) {
  const TempFolder folder("examine-");
  std::filesystem::create_directory(folder.path() / "folder");
  std::filesystem::create_directory_symlink("folder", folder.path() / "to_folder");
  WriteText(folder.path() / "file.txt", "a file");
  std::filesystem::create_symlink("nowhere", folder.path() / "dangling");
  std::filesystem::create_symlink("loop", folder.path() / "loop");
  const struct {
    const char* name;
    PathState state;
  } cases[] = {
      {"folder", {PathState::kFolder}},
      {"to_folder", {PathState::kFolder}},
      {"file.txt", {PathState::kEntry}},
      {"dangling", {PathState::kEntry}},
      {"missing", {PathState::kAbsent}},
      {"missing/x.gif", {PathState::kAbsent}},
      {"file.txt/x.gif", {PathState::kUnusable, ENOTDIR}},
      {"loop", {PathState::kUnusable, ELOOP}},
  };
  const RealFileSystem files;
  for (const auto& c : cases) {
    EXPECT_EQ(files.Examine(folder.file(c.name)), c.state) << c.name;
  }
  EXPECT_EQ(files.Examine(folder.file(std::string(300, 'n'))),
            (PathState{PathState::kUnusable, ENAMETOOLONG}));
}

TEST(FileSinkStatusTest, DescribesTheFailureAndTheSystemReason) {
  EXPECT_EQ((FileSinkStatus{FileSinkError::kDiskFull, ENOSPC}).Describe(),
            std::string("disk full: ") + std::strerror(ENOSPC));
  EXPECT_EQ(FileSinkStatus{}.Describe(), "ok");
}

}  // namespace
}  // namespace zorella
