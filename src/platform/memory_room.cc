#include "platform/memory_room.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace zorella {
namespace {

// The first number of a file, or nothing ("max" or no such file).
std::optional<std::uint64_t> FirstNumber(const std::string& path) {
  std::ifstream in(path);
  std::uint64_t value = 0;
  if (in >> value) return value;
  return std::nullopt;
}

void Least(std::optional<std::uint64_t>& room, std::uint64_t candidate) {
  room = room ? std::min(*room, candidate) : candidate;
}

}  // namespace

std::optional<std::uint64_t> MemoryRoom() {
  std::optional<std::uint64_t> room;
  const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const std::uint64_t mapped = FirstNumber("/proc/self/statm").value_or(0) * page;
    Least(room, limit.rlim_cur > mapped ? limit.rlim_cur - mapped : 0);
  }
  std::ifstream meminfo("/proc/meminfo");
  for (std::string key; meminfo >> key;) {
    std::uint64_t kib = 0;
    if (key == "MemAvailable:" && meminfo >> kib) {
      Least(room, kib * 1024);
      break;
    }
    meminfo.ignore(1 << 20, '\n');
  }
  // Control group v2: "0::/path" names this process's group.
  std::ifstream groups("/proc/self/cgroup");
  for (std::string line; std::getline(groups, line);) {
    if (!line.starts_with("0::")) continue;
    const std::string folder = "/sys/fs/cgroup" + line.substr(3);
    const std::optional<std::uint64_t> most = FirstNumber(folder + "/memory.max");
    const std::optional<std::uint64_t> used = FirstNumber(folder + "/memory.current");
    if (most && used) Least(room, *most > *used ? *most - *used : 0);
  }
  return room;
}

}  // namespace zorella
