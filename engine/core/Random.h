#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

/// Seeded pseudo-random numbers that come out the same on every platform,
/// compiler and standard library, so recorded games replay exactly.
/// (xoshiro128** generator, state filled from the seed by splitmix64.)
class Random {
 public:
  explicit Random(uint64_t seed = 0);

  /// Restarts the sequence; the same seed always gives the same numbers.
  void Seed(uint64_t seed);

  /// Uniform in [0, count); 0 when count <= 0.
  int Range(int count);
  /// Uniform in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  /// Uniform between min and max, both ends included.
  float Range(float min, float max);
  /// Uniform in [0, 1], both ends included.
  float Value();
  /// Uniform over every int32_t value.
  int32_t NextInt32();
  /// Uniform point in the solid unit ball.
  Vector3 InsideUnitSphere();
  /// Uniform point in the unit disc.
  Vector2 InsideUnitCircle();

 private:
  uint32_t Next();
  /// Uniform in [0, bound) for bound >= 1, without modulo bias.
  uint32_t Below(uint32_t bound);
  /// Numerator over 2^24 - 1 of an evenly spaced value in [-1, 1]; kept as
  /// an integer so rejection tests are exact.
  int32_t SignedUnitNumerator();

  uint32_t state_[4] = {};
};

}  // namespace engine
