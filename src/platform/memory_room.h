#pragma once

#include <cstdint>
#include <optional>

namespace zorella {

// How many more bytes this process may take before an allocation fails or
// the machine starts to swap: the least of the room left under its address
// space limit (ulimit -v, counted against what it has mapped now), the
// memory that the system reports available, and the room left under the
// memory limit of its control group. Nothing when none of them can be told.
// A snapshot: other processes change it at any moment.
std::optional<std::uint64_t> MemoryRoom();

}  // namespace zorella
