// The cores a process may use, from its affinity mask and the CPU limits of
// its control groups as /proc and /sys show them (given here as files).

#include "platform/usable_cores.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "support/case_names.h"

namespace zorella {
namespace {

// A cgroup v2 system: the group /user.slice/session under /sys/fs/cgroup.
const char* const kV2Groups = "0::/user.slice/session\n";
const char* const kV2Mounts =
    "24 1 0:22 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n"
    "25 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n";
// A cgroup v1 system with the cpu controller beside cpuacct; the process is
// in /docker/abc.
const char* const kV1Groups =
    "4:memory:/docker/abc\n3:cpu,cpuacct:/docker/abc\n1:name=systemd:/docker/abc\n0::/\n";
const char* const kV1Mounts =
    "30 25 0:26 / /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n"
    "31 25 0:27 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n";
// Inside a container: the mount shows the container's own group as its top.
const char* const kV2InsideGroups = "0::/\n";
const char* const kV2InsideMounts =
    "600 590 0:30 /docker/abc /sys/fs/cgroup ro - cgroup2 cgroup rw\n";

struct CoresCase {
  const char* label;
  int affinity;
  std::map<std::string, std::string> files;
  int cores;
};

class UsableCoresTest : public ::testing::TestWithParam<CoresCase> {};

TEST_P(UsableCoresTest, AffinityLoweredToTheGroupsLimit) {
  const CoresCase& c = GetParam();
  const auto read = [&](const std::string& path) -> std::optional<std::string> {
    const auto found = c.files.find(path);
    if (found == c.files.end()) return std::nullopt;
    return found->second;
  };
  EXPECT_EQ(UsableCores(c.affinity, read), c.cores);
}

INSTANTIATE_TEST_SUITE_P(
    Systems, UsableCoresTest,
    ::testing::Values(
        CoresCase{"NoGroupFiles", 5, {}, 5},
        CoresCase{"V2NoLimit",
                  15,
                  {{"/proc/self/cgroup", kV2Groups},
                   {"/proc/self/mountinfo", kV2Mounts},
                   {"/sys/fs/cgroup/user.slice/session/cpu.max", "max 100000\n"}},
                  15},
        CoresCase{"V2QuotaOfTwoAndAHalfCountsThree",
                  15,
                  {{"/proc/self/cgroup", kV2Groups},
                   {"/proc/self/mountinfo", kV2Mounts},
                   {"/sys/fs/cgroup/user.slice/session/cpu.max", "250000 100000\n"}},
                  3},
        CoresCase{"V2LimitOfAGroupAbove",
                  15,
                  {{"/proc/self/cgroup", kV2Groups},
                   {"/proc/self/mountinfo", kV2Mounts},
                   {"/sys/fs/cgroup/user.slice/session/cpu.max", "max 100000\n"},
                   {"/sys/fs/cgroup/user.slice/cpu.max", "400000 100000\n"}},
                  4},
        CoresCase{"V2AffinityBelowTheLimit",
                  2,
                  {{"/proc/self/cgroup", kV2Groups},
                   {"/proc/self/mountinfo", kV2Mounts},
                   {"/sys/fs/cgroup/user.slice/session/cpu.max", "800000 100000\n"}},
                  2},
        CoresCase{"V2InsideAContainer",
                  15,
                  {{"/proc/self/cgroup", kV2InsideGroups},
                   {"/proc/self/mountinfo", kV2InsideMounts},
                   {"/sys/fs/cgroup/cpu.max", "150000 100000\n"}},
                  2},
        CoresCase{"V2QuotaBelowOneCoreCountsOne",
                  15,
                  {{"/proc/self/cgroup", kV2Groups},
                   {"/proc/self/mountinfo", kV2Mounts},
                   {"/sys/fs/cgroup/user.slice/session/cpu.max", "20000 100000\n"}},
                  1},
        CoresCase{"V1Quota",
                  15,
                  {{"/proc/self/cgroup", kV1Groups},
                   {"/proc/self/mountinfo", kV1Mounts},
                   {"/sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_quota_us", "300000\n"},
                   {"/sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_period_us", "100000\n"}},
                  3},
        CoresCase{"V1NoQuota",
                  15,
                  {{"/proc/self/cgroup", kV1Groups},
                   {"/proc/self/mountinfo", kV1Mounts},
                   {"/sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_quota_us", "-1\n"},
                   {"/sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_period_us", "100000\n"},
                   {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n"},
                   {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
                  15},
        CoresCase{"UnreadableLimitIsNoLimit",
                  6,
                  {{"/proc/self/cgroup", kV2Groups},
                   {"/proc/self/mountinfo", kV2Mounts},
                   {"/sys/fs/cgroup/user.slice/session/cpu.max", "garbage\n"}},
                  6}),
    test_support::LabelName<CoresCase>);

}  // namespace
}  // namespace zorella
