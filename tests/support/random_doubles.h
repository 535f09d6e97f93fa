#pragma once

// Doubles of the random source: draws a test knows in advance.

#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "platform/random_source.h"

namespace zorella::test_support {

// Hands out `values` in turn, starting again at the first after the last
// (or at every reseed, when `restart_at_reseed` is set), and records when
// each reseed came. The values must lie in [0, 1) and must not be empty.
class ScriptedRandom final : public RandomSource {
 public:
  explicit ScriptedRandom(std::vector<double> values = {0.25}, bool restart_at_reseed = false)
      : values(std::move(values)), restart_at_reseed(restart_at_reseed) {}

  void Reseed() override {
    reseeds_at.push_back(drawn);
    if (restart_at_reseed) next = 0;
  }
  double Next() override {
    const double value = values[next % values.size()];
    ++next;
    ++drawn;
    return value;
  }

  int reseeds() const { return static_cast<int>(reseeds_at.size()); }

  std::vector<double> values;
  bool restart_at_reseed;
  std::size_t next = 0;                 // index (modulo the size) of the next value
  std::size_t drawn = 0;                // draws so far, all reseeds together
  std::vector<std::size_t> reseeds_at;  // `drawn` at each reseed, in order
};

// A Mersenne twister with a fixed seed: patterns drawn as the window draws
// them, but the same on every run of a test. Reseed changes nothing.
class SeededRandom final : public RandomSource {
 public:
  explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}
  void Reseed() override {}
  double Next() override { return std::uniform_real_distribution<double>(0, 1)(engine_); }

 private:
  std::mt19937_64 engine_;
};

}  // namespace zorella::test_support
