#include "platform/write_behind.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_sink.h"
#include "support/faulty_file_system.h"
#include "support/temp_folder.h"

namespace zorella {
namespace {

namespace fs = std::filesystem;
using test_support::FaultyFileSystem;
using test_support::Slurp;
using test_support::TempFolder;

// Small chunks, so that a short stream crosses many of them.
constexpr std::size_t kChunk = 1000;

std::vector<std::uint8_t> Bytes(std::size_t count, unsigned seed = 1) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + seed);
  return bytes;
}

std::string Text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

class WriteBehindTest : public ::testing::Test {
 protected:
  std::string Target(const std::string& name = "Phone_1.GIF") const {
    return (folder_.path() / name).string();
  }
  std::unique_ptr<WriteBehindFile> Open(FileSystem& files, const std::string& target) {
    return std::make_unique<WriteBehindFile>(files.NewSafeFile(target), kChunk);
  }

  TempFolder folder_{"write_behind_test_"};
  RealFileSystem real_;
};

TEST_F(WriteBehindTest, TheFileHoldsEveryAppendedByteInOrder) {
  struct Case {
    const char* name;
    std::vector<std::size_t> appends;  // sizes, in order
  };
  const Case cases[] = {
      {"nothing", {}},
      {"one byte", {1}},
      {"exactly one chunk", {kChunk}},
      {"around a chunk's end", {kChunk - 1, 1, 1, kChunk + 1}},
      {"many small appends", std::vector<std::size_t>(3000, 7)},
      {"one append of many chunks", {50 * kChunk + 3}},
      {"large and small mixed", {5, 20 * kChunk, 2, kChunk - 2, 9 * kChunk}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = Target(std::string(c.name) + ".GIF");
    std::vector<std::uint8_t> expected;
    auto file = Open(real_, target);
    unsigned seed = 0;
    for (const std::size_t size : c.appends) {
      const std::vector<std::uint8_t> bytes = Bytes(size, ++seed);
      file->Append(bytes);
      expected.insert(expected.end(), bytes.begin(), bytes.end());
      EXPECT_TRUE(file->status().ok());
    }
    EXPECT_FALSE(fs::exists(target));  // nothing under the name before the commit
    ASSERT_TRUE(file->Commit().ok());
    EXPECT_EQ(Slurp(target), Text(expected));
  }
}

TEST_F(WriteBehindTest, AFullDiskIsReportedAtTheCommitAndLeavesNothing) {
  FaultyFileSystem faulty;
  faulty.FailAfter(5 * kChunk + 10, FileSinkError::kDiskFull, ENOSPC);
  const std::string target = Target();
  auto file = Open(faulty, target);
  const std::vector<std::uint8_t> piece = Bytes(100);
  for (int i = 0; i < 400; ++i) file->Append(piece);  // 40 chunks, far beyond the limit
  const FileSinkStatus committed = file->Commit();
  EXPECT_EQ(committed.error, FileSinkError::kDiskFull);
  EXPECT_EQ(committed.system_error, ENOSPC);
  EXPECT_EQ(file->status().error, FileSinkError::kDiskFull);
  EXPECT_TRUE(folder_.Entries().empty());
  // Once the failure is seen, no more chunks are handed on: at most those
  // already filled and queued reach the file after it.
  EXPECT_LE(faulty.appended_after_failure, WriteBehindFile::kChunksInFlight * kChunk);
}

TEST_F(WriteBehindTest, AFileThatCannotBeMadeSaysSoAtOnce) {
  FaultyFileSystem faulty;
  faulty.FailCreate(FileSinkError::kCreate, EACCES);
  auto file = Open(faulty, Target());
  EXPECT_EQ(file->status().error, FileSinkError::kCreate);
  file->Append(Bytes(3 * kChunk));
  EXPECT_EQ(file->Commit().error, FileSinkError::kCreate);
  EXPECT_TRUE(folder_.Entries().empty());
}

TEST_F(WriteBehindTest, AnAbandonedStreamLeavesNothing) {
  FaultyFileSystem faulty;
  {
    auto discarded = Open(faulty, Target("Phone_1.GIF"));
    discarded->Append(Bytes(10 * kChunk + 1));
    discarded->Discard();
    EXPECT_EQ(faulty.discarded, 1);
    EXPECT_NE(discarded->Commit().error, FileSinkError::kNone);
  }
  {
    auto dropped = Open(faulty, Target("Phone_2.GIF"));
    dropped->Append(Bytes(10 * kChunk + 1));
  }  // destroyed without a commit
  EXPECT_TRUE(folder_.Entries().empty());
}

TEST_F(WriteBehindTest, PlacedPiecesGoAfterEveryAppendedByte) {
  const std::string target = Target();
  auto file = Open(real_, target);
  const std::vector<std::uint8_t> head = Bytes(3 * kChunk + 17, 1);
  const std::vector<std::uint8_t> first = Bytes(2 * kChunk, 2);
  const std::vector<std::uint8_t> second = Bytes(kChunk + 5, 3);
  const std::vector<std::uint8_t> tail = Bytes(kChunk / 2, 4);
  file->Append(head);
  PlacedWrites* placed = file->placed();
  ASSERT_NE(placed, nullptr);
  const std::uint64_t base = placed->Begin();
  ASSERT_EQ(base, head.size());
  placed->WriteAt(base + first.size(), second);  // pieces in any order
  placed->WriteAt(base, first);
  placed->End(base + first.size() + second.size());
  file->Append(tail);
  ASSERT_TRUE(file->Commit().ok());
  EXPECT_EQ(Slurp(target), Text(head) + Text(first) + Text(second) + Text(tail));
}

TEST_F(WriteBehindTest, ATakenNameKeepsTheStreamForTheNext) {
  const std::string taken = Target("Phone_1.GIF");
  test_support::WriteText(taken, "someone else's");
  auto file = Open(real_, taken);
  const std::vector<std::uint8_t> bytes = Bytes(7 * kChunk + 3);
  file->Append(bytes);
  EXPECT_EQ(file->CommitTo(taken).error, FileSinkError::kExists);
  ASSERT_TRUE(file->CommitTo(Target("Phone_2.GIF")).ok());
  EXPECT_EQ(Slurp(taken), "someone else's");
  EXPECT_EQ(Slurp(Target("Phone_2.GIF")), Text(bytes));
}

}  // namespace
}  // namespace zorella
