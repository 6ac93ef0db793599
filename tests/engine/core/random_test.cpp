/*
 * Checks that integer ranges keep to their bounds and that a seed fixes the sequence. The
 * generator is shared static state, so each test seeds it before drawing and does not depend on
 * what ran earlier.
 */
#include <gtest/gtest.h>

#include "engine/core/random.h"

TEST(Random, RangeStaysInsideHalfOpenBoundsAndEqualBoundsGiveLow) {
  engine::Random::Seed(7);
  bool sawLow = false;
  bool sawHighMinusOne = false;
  // With only four possible values, 2000 draws make it practically certain that both ends, 3 and
  // 6, turn up.
  for (int i = 0; i < 2000; ++i) {
    const int value = engine::Random::Range(3, 7);
    ASSERT_GE(value, 3);
    ASSERT_LT(value, 7);
    sawLow |= value == 3;
    sawHighMinusOne |= value == 6;
  }
  EXPECT_TRUE(sawLow && sawHighMinusOne);
  EXPECT_EQ(engine::Random::Range(5, 5), 5);
  EXPECT_EQ(engine::Random::Range(5, 2), 5);
}

TEST(Random, SameSeedGivesTheSameSequence) {
  engine::Random::Seed(42);
  const int a = engine::Random::Range(0, 1000000);
  const float b = engine::Random::Range(0.0f, 1.0f);
  // The draws after reseeding repeat the same calls in the same order, an int and then a float,
  // because each draw moves the shared state on.
  engine::Random::Seed(42);
  EXPECT_EQ(engine::Random::Range(0, 1000000), a);
  EXPECT_EQ(engine::Random::Range(0.0f, 1.0f), b);
}
