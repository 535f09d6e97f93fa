// Large frames written by the workers that make them, each at its place in
// the file: the same bytes as one thread writes, for every number of jobs,
// and a full disk, an interruption or an entry appearing at the target leave
// nothing of the picture behind.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/gen_run.h"
#include "cli/parallel_picture.h"
#include "platform/file_sink.h"
#include "platform/random_source.h"
#include "string_output.h"
#include "support/faulty_file_system.h"
#include "support/private_mounts.h"
#include "support/temp_folder.h"

namespace zorella {
namespace {

namespace fs = std::filesystem;
using test_support::FaultyFileSystem;
using test_support::PrivateMounts;
using test_support::ReadBytes;
using test_support::StringOutput;
using test_support::TempFolder;
using test_support::Unmount;

// Frames just large enough to be placed, few enough to be quick.
const std::string kSize = "2048x2048";
static_assert(std::int64_t{2048} * 2048 >= kPlacedFramePixels);

struct GenRun {
  int status = -1;
  std::string err;
};

GenRun Gen(FileSystem& files, std::vector<std::string> arguments,
           const std::atomic<int>* interrupted = nullptr) {
  StringOutput out;
  std::ostringstream err;
  ClockSeededRandom random;
  GenEnvironment env{.out = out,
                     .err = err,
                     .files = files,
                     .random = random,
                     .cores = 4,
                     .interrupted = interrupted};
  arguments.insert(arguments.end(),
                   {"--count", "5", "--size", kSize, "--pattern", "1,2,3,30,1,0,0", "--quiet"});
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  return {RunGen(views, env), err.str()};
}

// Where the pictures go: the test's own folder, or a file system in memory
// (a private tmpfs), where every placed frame is copied into a mapping of
// the file.
enum class Where { kFolder, kMemory };

class PlacedFramesTest : public ::testing::TestWithParam<Where> {
 protected:
  void SetUp() override {
    if (GetParam() != Where::kMemory) return;
    if (!PrivateMounts() ||
        ::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, "size=512m") != 0) {
      GTEST_SKIP() << "SKIPPED: cannot mount a tmpfs here: " << std::strerror(errno);
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) Unmount(folder_.str());
  }
  FileSinkOptions Options() const {
    return {.placing = GetParam() == Where::kMemory ? FilePlacing::kMapped : FilePlacing::kAuto};
  }

  TempFolder folder_{"placed-frames-"};
  bool mounted_ = false;
};

TEST_P(PlacedFramesTest, EveryNumberOfJobsWritesTheBytesOfOne) {
  RealFileSystem files(Options());
  const std::string one = folder_.file("one.gif");
  ASSERT_EQ(Gen(files, {"--jobs", "1", "--output", one}).status, 0);
  const std::vector<std::uint8_t> expected = ReadBytes(one);
  for (const char* form : {"", "--compact"}) {
    for (const char* jobs : {"2", "3", "5"}) {
      SCOPED_TRACE(std::string(jobs) + " jobs " + form);
      const std::string target = folder_.file(std::string("jobs") + jobs + form + ".gif");
      std::vector<std::string> arguments = {"--jobs", jobs, "--output", target};
      if (*form != '\0') {
        arguments.push_back(form);
        const std::string one_compact = folder_.file("one-compact.gif");
        if (!fs::exists(one_compact)) {
          ASSERT_EQ(Gen(files, {"--jobs", "1", "--compact", "--output", one_compact}).status, 0);
        }
      }
      ASSERT_EQ(Gen(files, arguments).status, 0);
      EXPECT_TRUE(ReadBytes(target) ==
                  (*form != '\0' ? ReadBytes(folder_.file("one-compact.gif")) : expected));
    }
  }
}

TEST_P(PlacedFramesTest, AFullDiskInAPlacedFrameLeavesNothing) {
  for (const std::size_t limit : {std::size_t{1000}, std::size_t{3'000'000}}) {
    SCOPED_TRACE(limit);
    FaultyFileSystem files(Options());
    files.FailAfter(limit, FileSinkError::kDiskFull, ENOSPC);
    const GenRun run = Gen(files, {"--jobs", "4", "--output", folder_.str()});
    EXPECT_EQ(run.status, kExitNotWritten);
    EXPECT_NE(run.err.find(std::strerror(ENOSPC)), std::string::npos) << run.err;
    EXPECT_TRUE(folder_.Entries().empty());
  }
}

TEST_P(PlacedFramesTest, AnInterruptionLeavesNothing) {
  RealFileSystem files(Options());
  const std::atomic<int> interrupted{SIGINT};
  const GenRun run = Gen(files, {"--jobs", "4", "--output", folder_.str()}, &interrupted);
  EXPECT_EQ(run.status, kExitNotWritten);
  EXPECT_TRUE(folder_.Entries().empty());
}

TEST_P(PlacedFramesTest, AnEntryAppearingAtTheTargetStays) {
  FaultyFileSystem files(Options());
  files.TargetAppearsAtCommit("someone else's");
  const std::string target = folder_.file("Phone_1.GIF");
  const GenRun run = Gen(files, {"--jobs", "4", "--output", target});
  EXPECT_EQ(run.status, kExitNotWritten);
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"Phone_1.GIF"});
  const std::vector<std::uint8_t> kept = ReadBytes(target);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "someone else's");
}

// A real file system in memory that fills up inside a placed frame: the
// pages of the frame cannot be had, and the run says the disk is full.
TEST(PlacedFramesInMemoryTest, AFullFileSystemLeavesNothing) {
  TempFolder folder("placed-frames-full-");
  if (!PrivateMounts() || ::mount("tmpfs", folder.path().c_str(), "tmpfs", 0, "size=4m") != 0) {
    GTEST_SKIP() << "SKIPPED: cannot mount a small tmpfs here: " << std::strerror(errno);
  }
  for (const FilePlacing placing : {FilePlacing::kAuto, FilePlacing::kMapped}) {
    SCOPED_TRACE(placing == FilePlacing::kAuto ? "auto" : "mapped");
    RealFileSystem files({.placing = placing});
    const GenRun run = Gen(files, {"--jobs", "4", "--output", folder.str()});
    EXPECT_EQ(run.status, kExitNotWritten);
    EXPECT_NE(run.err.find(std::strerror(ENOSPC)), std::string::npos) << run.err;
    EXPECT_TRUE(folder.Entries().empty());
  }
  Unmount(folder.str());
}

INSTANTIATE_TEST_SUITE_P(Places, PlacedFramesTest,
                         ::testing::Values(Where::kFolder, Where::kMemory), [](const auto& info) {
                           return info.param == Where::kFolder ? "Folder" : "Memory";
                         });

}  // namespace
}  // namespace zorella
