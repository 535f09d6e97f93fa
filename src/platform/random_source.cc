#include "platform/random_source.h"

#include <chrono>

namespace zorella {

void ClockSeededRandom::Reseed() {
  const auto now = std::chrono::system_clock::now().time_since_epoch().count();
  std::random_device device;
  std::seed_seq seed{static_cast<std::uint32_t>(now), static_cast<std::uint32_t>(now >> 32),
                     device(), device()};
  engine_.seed(seed);
}

double ClockSeededRandom::Next() {
  // 53 random bits: uniform in [0, 1), never 1.
  return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

}  // namespace zorella
