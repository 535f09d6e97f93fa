#include "cli/parallel_picture.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

#include "generation/picture_writer.h"
#include "generation/run_checks.h"
#include "support/address_space.h"

namespace zorella {
namespace {

std::vector<std::uint8_t> OneThread(const RunSettings& settings, PatternParameters parameters,
                                    const PictureOptions& options) {
  MemorySink sink;
  EXPECT_TRUE(WritePicture(settings, parameters, options, sink));
  return sink.bytes();
}

const char* FormName(PictureForm form) {
  return form == PictureForm::kCompact ? "compact" : "default";
}

TEST(ParallelPictureTest, WritesTheBytesOfOneThreadForAnyNumberOfJobs) {
  struct Case {
    int count, size;
    PatternParameters parameters;
    PictureOptions options;
  };
  constexpr PictureForm kDefault = PictureForm::kDefault;
  constexpr PictureForm kCompact = PictureForm::kCompact;
  const Case cases[] = {
      {1, 10, {1, 2, 3, 4, 1, 0, 0}, {.form = kDefault}},
      {2, 64, {3, 0, 1, 58, 1, 2, 1}, {.carpet = true, .form = kDefault}},
      {9,
       37,
       {0, 1, 2, 30, 0, 1, 2},
       {.carpet = true, .brightness = -100, .contrast = 200, .form = kDefault}},
      {31,
       25,
       {2, 3, 0, 0, 2, 0, 0},
       {.carpet = false, .brightness = 55, .contrast = 9, .form = kDefault}},
      {1, 10, {1, 2, 3, 4, 1, 0, 0}, {.form = kCompact}},
      {9,
       97,
       {3, 0, 1, 58, 1, 2, 1},
       {.carpet = true, .brightness = -30, .contrast = 170, .form = kCompact}},
      {31,
       25,
       {3, 0, 1, 58, 1, 2, 1},
       {.carpet = false, .brightness = -30, .contrast = 170, .form = kCompact}},
  };
  for (const Case& c : cases) {
    const RunSettings settings = MakeRunSettings(c.count, c.size);
    const std::vector<std::uint8_t> expected = OneThread(settings, c.parameters, c.options);
    for (int jobs : {1, 2, 3, 4, 8, 40}) {
      SCOPED_TRACE(::testing::Message() << c.count << " frames, " << FormName(c.options.form)
                                        << ", " << jobs << " jobs");
      PatternParameters parameters = c.parameters;
      MemorySink sink;
      std::int64_t last = 0;
      ASSERT_TRUE(WritePictureOnThreads(settings, parameters, c.options, sink, jobs,
                                        [&](std::int64_t rows) {
                                          EXPECT_GE(rows, last) << "progress went back";
                                          last = rows;
                                          return true;
                                        }));
      EXPECT_EQ(sink.bytes(), expected);
      EXPECT_EQ(last, std::int64_t{c.count} * c.size) << "the last report is the whole picture";
      EXPECT_EQ(parameters.WaveIndex, c.count > 1 ? 0 : c.parameters.WaveIndex);
    }
  }
}

// Wide and tall pictures: rows are counted over the height, frames are made
// with the sides of the settings.
TEST(ParallelPictureTest, WideAndTallWriteTheBytesOfOneThread) {
  struct Case {
    const char* name;
    int count;
    PictureGeometry geometry;
    bool carpet;
    PictureForm form;
  };
  const Case cases[] = {
      {"wide", 5, {1000, 10}, true, PictureForm::kDefault},
      {"tall", 5, {10, 1000}, false, PictureForm::kDefault},
      {"screen", 3, {1920, 1080}, true, PictureForm::kDefault},
      {"wide", 6, {600, 40}, true, PictureForm::kCompact},
      {"tall", 5, {10, 1000}, false, PictureForm::kCompact},
  };
  for (const Case& c : cases) {
    const RunSettings settings = MakeRunSettings(c.count, c.geometry);
    const PatternParameters drawn{1, 2, 3, 4, 2, 1, 2};
    const PictureOptions options{.carpet = c.carpet, .form = c.form};
    const std::vector<std::uint8_t> expected = OneThread(settings, drawn, options);
    for (int jobs : {1, 2, 4}) {
      SCOPED_TRACE(::testing::Message()
                   << c.name << ", " << FormName(c.form) << ", " << jobs << " jobs");
      PatternParameters parameters = drawn;
      MemorySink sink;
      std::int64_t last = 0;
      ASSERT_TRUE(
          WritePictureOnThreads(settings, parameters, options, sink, jobs, [&](std::int64_t rows) {
            last = rows;
            return true;
          }));
      EXPECT_EQ(sink.bytes(), expected);
      EXPECT_EQ(last, std::int64_t{c.count} * c.geometry.height);
    }
  }
}

TEST(ParallelPictureTest, StopsWhenAskedAndEndsItsWorkers) {
  const RunSettings settings = MakeRunSettings(100, 300);
  for (const PictureForm form : {PictureForm::kDefault, PictureForm::kCompact}) {
    for (int jobs : {1, 4}) {
      for (std::int64_t stop_at : {0, 1, 5000, 29'999}) {
        SCOPED_TRACE(::testing::Message()
                     << FormName(form) << ", " << jobs << " jobs, stop at " << stop_at);
        PatternParameters parameters{1, 1, 1, 1, 1, 1, 1};
        MemorySink sink;
        int calls_after_stop = 0;
        bool stopped = false;
        EXPECT_FALSE(WritePictureOnThreads(settings, parameters, {.form = form}, sink, jobs,
                                           [&](std::int64_t rows) {
                                             if (stopped) ++calls_after_stop;
                                             stopped = stopped || rows >= stop_at;
                                             return !stopped;
                                           }));
        EXPECT_EQ(calls_after_stop, 0);
        EXPECT_NE(sink.bytes().back(), 0x3B) << "no trailer on a stopped picture";
      }
    }
  }
}

TEST(ParallelPictureTest, DefaultWorkersGrowWithTheWorkAndStayWithinTheBounds) {
  struct Case {
    int count, size, cores, workers;
  };
  const Case cases[] = {
      {1, 1000, 16, 1},   // one frame: nothing to share
      {2, 10, 16, 1},     // a small picture is fastest without threads
      {100, 100, 16, 1},  // 1 million pixels
      {10, 500, 16, 1},   // 2.5 million
      {20, 500, 16, 2},   // 5 million
      {3, 1000, 16, 1},   // 3 million
      {5, 1000, 16, 2},   // 5 million
      {100, 1000, 16, kMaxDefaultWorkers},
      {100, 1000, 2, 2},  // never more than the cores
      {100, 1000, 1, 1},
      {4, 1000, 16, 2},  // 4 million: two workers
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " x " << c.size << " on " << c.cores);
    EXPECT_EQ(DefaultWorkers(MakeRunSettings(c.count, c.size), c.cores), c.workers);
  }
  // Pictures that are not square count their pixels as W x H.
  EXPECT_EQ(DefaultWorkers(MakeRunSettings(5, PictureGeometry{2000, 500}), 16), 2);
  EXPECT_EQ(DefaultWorkers(MakeRunSettings(5, PictureGeometry{500, 2000}), 16), 2);
  EXPECT_EQ(DefaultWorkers(MakeRunSettings(100, PictureGeometry{1920, 1080}), 16),
            kMaxDefaultWorkers);
  EXPECT_EQ(DefaultWorkers(MakeRunSettings(100, PictureGeometry{8192, 10}), 16), 4);

  // Compact image data: a worker per 200,000 pixels, as many as the cores,
  // the frames and the memory of the workers allow.
  const Case compact_cases[] = {
      {1, 1000, 16, 1},     // one frame
      {2, 10, 16, 1},       // a small picture
      {100, 100, 16, 5},    // 1 million pixels
      {3, 1000, 16, 3},     // one per frame
      {100, 1000, 15, 15},  // one per core, beyond the default form's bound
      {100, 1000, 64, 43},  // as many as fit in the memory of compact workers
      {100, 1000, 2, 2},   {100, 1000, 1, 1},
  };
  for (const Case& c : compact_cases) {
    SCOPED_TRACE(::testing::Message()
                 << "compact " << c.count << " x " << c.size << " on " << c.cores);
    EXPECT_EQ(DefaultWorkers(MakeRunSettings(c.count, c.size), c.cores, PictureForm::kCompact),
              c.workers);
  }
  // Large frames keep the memory of the default form's bound.
  EXPECT_EQ(
      DefaultWorkers(MakeRunSettings(100, PictureGeometry{8192, 8192}), 16, PictureForm::kCompact),
      kMaxDefaultWorkers);
  EXPECT_EQ(
      DefaultWorkers(MakeRunSettings(100, PictureGeometry{4096, 4096}), 16, PictureForm::kCompact),
      7);
}

// Under an address-space limit (ulimit -v) that holds a few workers, far
// fewer than asked for, the threads that cannot be started are left out and
// a worker that cannot have its buffers gives its frames to the others: the
// bytes are those of one thread. Run in a child process, whose limit does
// not reach this one.
TEST(ParallelPictureTest, ShortOfMemoryFewerWorkersMakeTheSameBytes) {
  if (!test_support::kAddressSpaceBoundable) {
    GTEST_SKIP() << "SKIPPED: a sanitizer's runtime cannot run under an address-space limit";
  }
  const RunSettings settings = MakeRunSettings(12, 1000);
  const PatternParameters code{1, 2, 3, 40, 0, 1, 2};
  const PictureOptions options{.carpet = true};
  const std::vector<std::uint8_t> expected = OneThread(settings, code, options);
  for (const int workers_room : {1, 3}) {
    SCOPED_TRACE(::testing::Message() << "room for " << workers_room << " workers");
    const pid_t child = ::fork();
    if (child == 0) {
      std::uint64_t pages = 0;
      std::ifstream("/proc/self/statm") >> pages;
      const std::uint64_t mapped = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
      // The mapped bytes now, the stream in memory, the calling thread's
      // writer, and room for `workers_room` workers.
      const rlim_t limit = mapped + 2 * expected.size() + WriterBytes(settings) +
                           workers_room * WorkerBytes(settings) + (4u << 20);
      const rlimit bound{limit, limit};
      if (::setrlimit(RLIMIT_AS, &bound) != 0) ::_exit(3);
      PatternParameters parameters = code;
      MemorySink sink;
      sink.bytes().reserve(expected.size());
      bool complete = false;
      try {
        complete = WritePictureOnThreads(settings, parameters, options, sink, 64);
      } catch (const std::bad_alloc&) {
        // The calling thread itself ran short (the workers that failed
        // still held their stacks): as zorella-gen does, the picture is
        // made again on that thread alone.
        sink.bytes().clear();
        try {
          complete = WritePictureOnThreads(settings, parameters, options, sink, 1);
        } catch (const std::bad_alloc&) {
          ::_exit(4);
        }
      }
      ::_exit(!complete ? 1 : sink.bytes() == expected ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: incomplete, 2: other bytes, 3: no limit, 4: no memory";
  }
}

}  // namespace
}  // namespace zorella
