#pragma once

#include <cstdint>
#include <random>

namespace zorella {

// The only randomness of the system: a uniform value in [0, 1) per draw,
// reseeded from the clock each time a new pattern is drawn.
class RandomSource {
 public:
  virtual ~RandomSource() = default;

  // Starts a new sequence; called once per NewPatternParameters.
  virtual void Reseed() = 0;

  // A fresh uniform value in [0, 1).
  virtual double Next() = 0;
};

// Reseeds a Mersenne twister from the system clock and the random device.
class ClockSeededRandom final : public RandomSource {
 public:
  void Reseed() override;
  double Next() override;

 private:
  std::mt19937_64 engine_;
};

}  // namespace zorella
