#include "engine/core/Random.h"

#include <algorithm>

namespace engine {

namespace {

// 2^24 - 1: float holds every integer up to 2^24, so numerators convert exactly.
constexpr int32_t kUnitDenominator = (1 << 24) - 1;

uint64_t SplitMix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

constexpr uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

}  // namespace

Random::Random(uint64_t seed) { Seed(seed); }

void Random::Seed(uint64_t seed) {
  // splitmix64 is a bijection on its counter, so two successive outputs are
  // never both zero and the state can never be all zeros.
  const uint64_t a = SplitMix64(seed);
  const uint64_t b = SplitMix64(seed);
  state_[0] = static_cast<uint32_t>(a);
  state_[1] = static_cast<uint32_t>(a >> 32);
  state_[2] = static_cast<uint32_t>(b);
  state_[3] = static_cast<uint32_t>(b >> 32);
}

uint32_t Random::Next() {
  const uint32_t result = Rotl(state_[1] * 5, 7) * 9;
  const uint32_t t = state_[1] << 9;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = Rotl(state_[3], 11);
  return result;
}

uint32_t Random::Below(uint32_t bound) {
  // Multiply-shift with rejection of the few low products that would bias
  // the result (Lemire's method).
  uint64_t product = uint64_t{Next()} * bound;
  auto low = static_cast<uint32_t>(product);
  if (low < bound) {
    const uint32_t threshold = (0u - bound) % bound;
    while (low < threshold) {
      product = uint64_t{Next()} * bound;
      low = static_cast<uint32_t>(product);
    }
  }
  return static_cast<uint32_t>(product >> 32);
}

int Random::Range(int count) {
  if (count <= 0) return 0;
  return static_cast<int>(Below(static_cast<uint32_t>(count)));
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // The span can exceed INT_MAX (e.g. INT_MIN..INT_MAX), but always fits uint32_t.
  const auto span = static_cast<uint32_t>(int64_t{maxExclusive} - minInclusive);
  return static_cast<int>(int64_t{minInclusive} + Below(span));
}

float Random::Range(float min, float max) {
  const float value = min + (max - min) * Value();
  // Rounding in the blend may step just past an end.
  return Clamp(value, std::min(min, max), std::max(min, max));
}

float Random::Value() {
  return static_cast<float>(Next() >> 8) / static_cast<float>(kUnitDenominator);
}

int32_t Random::NextInt32() { return static_cast<int32_t>(Next()); }

int32_t Random::SignedUnitNumerator() {
  // Odd numbers from -(2^24 - 1) to 2^24 - 1: symmetric about zero.
  return 2 * static_cast<int32_t>(Next() >> 8) - kUnitDenominator;
}

Vector3 Random::InsideUnitSphere() {
  // Rejection from the cube, tested in exact integers so the accepted point
  // (and hence the sequence) never depends on float rounding or contraction.
  constexpr int64_t limit = int64_t{kUnitDenominator} * kUnitDenominator;
  for (;;) {
    const int64_t x = SignedUnitNumerator(), y = SignedUnitNumerator(), z = SignedUnitNumerator();
    if (x * x + y * y + z * z <= limit) {
      constexpr auto d = static_cast<float>(kUnitDenominator);
      return {static_cast<float>(x) / d, static_cast<float>(y) / d, static_cast<float>(z) / d};
    }
  }
}

Vector2 Random::InsideUnitCircle() {
  constexpr int64_t limit = int64_t{kUnitDenominator} * kUnitDenominator;
  for (;;) {
    const int64_t x = SignedUnitNumerator(), y = SignedUnitNumerator();
    if (x * x + y * y <= limit) {
      constexpr auto d = static_cast<float>(kUnitDenominator);
      return {static_cast<float>(x) / d, static_cast<float>(y) / d};
    }
  }
}

}  // namespace engine
