/*
 * Keeps one generator in a static and derives integer and float draws from its 64-bit output. All
 * draws share its state, so after Seed the results depend on the order of calls across the whole
 * program.
 */
#include "engine/core/random.h"

#include <random>

namespace engine {
namespace {

// xoshiro256** seeded through splitmix64: small, fast and the same everywhere.
struct Generator {
  std::uint64_t s[4] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull, 1};

  static std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  void Seed(std::uint64_t seed) {
    // SplitMix advances `seed` by reference, so the four words come from four different inputs.
    // They can't all be zero, a state Next would never leave.
    for (auto& word : s) word = SplitMix(seed);
  }
  static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t Next() {
    const std::uint64_t result = Rotl(s[1] * 5, 7) * 9;
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
  }
};

Generator& SharedGenerator() {
  static Generator generator = [] {
    Generator g;
    std::random_device device;
    g.Seed((static_cast<std::uint64_t>(device()) << 32) ^ device());
    return g;
  }();
  return generator;
}

}  // namespace

void Random::Seed(std::uint64_t seed) { SharedGenerator().Seed(seed); }

void Random::SeedFromEntropy() {
  std::random_device device;
  SharedGenerator().Seed((static_cast<std::uint64_t>(device()) << 32) ^ device());
}

std::uint64_t Random::NextBits() { return SharedGenerator().Next(); }

int Random::Range(int low, int high) {
  // Returns without drawing, so an empty range leaves the sequence where it was.
  if (high <= low) return low;
  // Widened first because the difference may not fit an int: INT_MIN to INT_MAX gives 4294967295.
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low);
  // Rejection keeps every value equally likely.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  std::uint64_t bits;
  do {
    bits = NextBits();
  } while (bits >= limit);
  // With low -2 and high 3 the span is 5, and bits that leave remainder 4 give 2, the largest
  // result.
  return static_cast<int>(low + static_cast<std::int64_t>(bits % span));
}

float Random::Value() {
  // 24 random bits over 2^24 - 1, so that both 0 and 1 can come out.
  return static_cast<float>(NextBits() >> 40) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float low, float high) { return low + (high - low) * Value(); }

}  // namespace engine
