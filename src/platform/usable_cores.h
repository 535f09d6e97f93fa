#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zorella {

// Reads a whole small file (of /proc or /sys); none when it cannot be read.
using SmallFileReader = std::function<std::optional<std::string>(const std::string& path)>;

// The number of cores this process may keep busy at once, at least 1:
// the cores of its CPU affinity mask (sched_getaffinity, as taskset and
// container runtimes set it), lowered to a CPU limit of its control group
// where one is set (cgroup v2 cpu.max, or v1 cpu.cfs_quota_us over
// cpu.cfs_period_us, of its own group or any group above it; a quota of
// 2.5 cores counts as 3). The machine's core count when neither can be read.
int UsableCores();

// The same from `affinity_cores` (the cores of the affinity mask; 0 when
// unknown) and the control-group files that `read` gives: /proc/self/cgroup,
// /proc/self/mountinfo and the limits under the mount points it names.
int UsableCores(int affinity_cores, const SmallFileReader& read);

}  // namespace zorella
