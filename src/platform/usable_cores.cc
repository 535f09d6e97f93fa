#include "platform/usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "shared/text_split.h"

namespace zorella {
namespace {

std::optional<std::int64_t> Number(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Cores a quota of `quota` per `period` keeps busy, rounded up; none for no
// limit.
std::optional<int> QuotaCores(std::optional<std::int64_t> quota,
                              std::optional<std::int64_t> period) {
  if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
  return static_cast<int>(std::min<std::int64_t>((*quota + *period - 1) / *period, 1 << 20));
}

// A control-group hierarchy as mounted: where, and which of its groups the
// mount shows at that place.
struct Hierarchy {
  std::string mount_point;
  std::string root;
  std::string group;  // this process's group in it
};

bool HasItem(std::string_view list, std::string_view item) {
  const std::vector<std::string_view> items = Split(list, ',');
  return std::find(items.begin(), items.end(), item) != items.end();
}

// The mount of the cgroup2 hierarchy (`v2`) or of the v1 hierarchy with the
// cpu controller, from /proc/self/mountinfo:
// "ID PARENT MAJ:MIN ROOT MOUNT_POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER_OPTIONS".
std::optional<Hierarchy> FindMount(std::string_view mountinfo, bool v2) {
  for (std::string_view line : Lines(mountinfo)) {
    const std::size_t dash = line.find(" - ");
    if (dash == std::string_view::npos) continue;
    const std::vector<std::string_view> before = Split(line.substr(0, dash), ' ');
    const std::vector<std::string_view> after = Split(line.substr(dash + 3), ' ');
    if (before.size() < 5 || after.size() < 3) continue;
    const bool match =
        v2 ? after[0] == "cgroup2" : after[0] == "cgroup" && HasItem(after[2], "cpu");
    if (match) return Hierarchy{std::string(before[4]), std::string(before[3]), {}};
  }
  return std::nullopt;
}

// The folders of `hierarchy` from this process's group up to the top of the
// mount.
std::vector<std::string> GroupFolders(const Hierarchy& hierarchy) {
  std::string_view group = hierarchy.group;
  const std::string_view root = hierarchy.root == "/" ? "" : hierarchy.root;
  if (!group.starts_with(root)) return {hierarchy.mount_point};
  group.remove_prefix(root.size());
  std::vector<std::string> folders;
  std::string relative(group);
  while (!relative.empty() && relative.back() == '/') relative.pop_back();
  for (;;) {
    folders.push_back(hierarchy.mount_point + relative);
    const std::size_t slash = relative.rfind('/');
    if (relative.empty() || slash == std::string::npos) break;
    relative.resize(slash);
  }
  return folders;
}

std::optional<int> Lower(std::optional<int> a, std::optional<int> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

std::optional<int> CgroupCores(const SmallFileReader& read) {
  const std::optional<std::string> groups = read("/proc/self/cgroup");
  const std::optional<std::string> mountinfo = read("/proc/self/mountinfo");
  if (!groups || !mountinfo) return std::nullopt;
  std::optional<int> cores;
  // "HIERARCHY-ID:CONTROLLERS:PATH"; cgroup v2's line is "0::PATH".
  for (std::string_view line : Lines(*groups)) {
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) continue;
    const std::string_view id = line.substr(0, first);
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view path = line.substr(second + 1);
    const bool v2 = id == "0" && controllers.empty();
    if (!v2 && !HasItem(controllers, "cpu")) continue;
    std::optional<Hierarchy> hierarchy = FindMount(*mountinfo, v2);
    if (!hierarchy) continue;
    hierarchy->group = std::string(path);
    for (const std::string& folder : GroupFolders(*hierarchy)) {
      if (v2) {
        // "QUOTA PERIOD", or "max PERIOD" for no limit.
        if (const std::optional<std::string> max = read(folder + "/cpu.max")) {
          const std::vector<std::string_view> fields = Split(*max, ' ');
          if (fields.size() == 2)
            cores = Lower(cores, QuotaCores(Number(fields[0]), Number(fields[1])));
        }
      } else {
        const std::optional<std::string> quota = read(folder + "/cpu.cfs_quota_us");
        const std::optional<std::string> period = read(folder + "/cpu.cfs_period_us");
        if (quota && period) cores = Lower(cores, QuotaCores(Number(*quota), Number(*period)));
      }
    }
  }
  return cores;
}

int AffinityCores() {
  // Masks for up to 64 Ki CPUs; a larger machine counts as its core count.
  for (int cpus = 1024; cpus <= 65536; cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (set == nullptr) return 0;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    const bool got = ::sched_getaffinity(0, size, set) == 0;
    const int count = got ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (got) return count;
    if (errno != EINVAL) return 0;
  }
  return 0;
}

std::optional<std::string> ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

}  // namespace

int UsableCores(int affinity_cores, const SmallFileReader& read) {
  int cores =
      affinity_cores > 0 ? affinity_cores : static_cast<int>(std::thread::hardware_concurrency());
  if (const std::optional<int> limit = CgroupCores(read)) {
    cores = cores > 0 ? std::min(cores, *limit) : *limit;
  }
  return std::max(1, cores);
}

int UsableCores() { return UsableCores(AffinityCores(), ReadSmallFile); }

}  // namespace zorella
