// zorella-gen's default workers under a CPU affinity mask set by taskset,
// as a user or a container runtime sets one: the worker count follows the
// cores of the mask, and the file is the same as without the mask.

#include <gtest/gtest.h>
#include <sched.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_folder.h"

namespace zorella {
namespace {

namespace fs = std::filesystem;
using test_support::ChildProcess;
using test_support::OnPath;
using test_support::ReadBytes;
using test_support::TempFolder;

// The first two cores of this process's own mask ("a,b"), or empty.
std::string TwoAllowedCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return {};
  std::vector<int> cores;
  for (int cpu = 0; cpu < CPU_SETSIZE && cores.size() < 2; ++cpu) {
    if (CPU_ISSET(cpu, &set)) cores.push_back(cpu);
  }
  if (cores.size() < 2) return {};
  return std::to_string(cores[0]) + "," + std::to_string(cores[1]);
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `argv` to its end with its output in `output`; its exit code.
int RunToEnd(const std::vector<std::string>& argv, const fs::path& output) {
  ChildProcess child;
  if (!child.Start(argv, output)) return -1;
  return child.Wait();
}

class WorkerCountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("taskset")) GTEST_SKIP() << "taskset (util-linux) is not installed";
    cores_ = TwoAllowedCores();
    if (cores_.empty()) GTEST_SKIP() << "this process may run on one core only";
  }

  std::string cores_;
  TempFolder folder_{"worker-count-"};
};

TEST_F(WorkerCountTest, TwoCoresOfTheMaskGiveTwoWorkersForEitherForm) {
  const fs::path output = folder_.file("probe.txt");
  ASSERT_EQ(RunToEnd({"taskset", "-c", cores_, ZORELLA_WORKER_COUNT_PROBE}, output), 0)
      << ReadText(output);
  EXPECT_EQ(ReadText(output), "cores 2\nworkers 2\ncompact_workers 2\n");
}

TEST_F(WorkerCountTest, TheFileUnderTheMaskIsTheFileOfOneJob) {
  const std::vector<std::string> job = {"--count",        "12",     "--size", "1000", "--pattern",
                                        "1,2,3,30,1,0,0", "--quiet"};
  const auto make = [&](std::vector<std::string> prefix, const std::string& name,
                        std::vector<std::string> extra) {
    std::vector<std::string> argv = std::move(prefix);
    argv.push_back(ZORELLA_GEN_PATH);
    argv.insert(argv.end(), job.begin(), job.end());
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back("--output");
    argv.push_back(folder_.file(name));
    return RunToEnd(argv, folder_.file(name + ".out"));
  };
  for (const char* form : {"", "--compact"}) {
    SCOPED_TRACE(*form != '\0' ? form : "default form");
    std::vector<std::string> extra;
    if (*form != '\0') extra.push_back(form);
    const std::string masked = std::string("masked") + form + ".gif";
    const std::string one = std::string("one") + form + ".gif";
    ASSERT_EQ(make({"taskset", "-c", cores_}, masked, extra), 0)
        << ReadText(folder_.file(masked + ".out"));
    std::vector<std::string> one_job = extra;
    one_job.insert(one_job.end(), {"--jobs", "1"});
    ASSERT_EQ(make({}, one, one_job), 0) << ReadText(folder_.file(one + ".out"));
    EXPECT_TRUE(ReadBytes(folder_.file(masked)) == ReadBytes(folder_.file(one)));
  }
}

}  // namespace
}  // namespace zorella
