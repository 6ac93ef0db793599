// Checked numbers: what is read as a number, and which conversions are refused.
#include "engine/core/number.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

using engine::ParseNumber;
using engine::ToFloat;
using engine::ToRounded;
using engine::ToWhole;

TEST(Number, ParsesOnlyFiniteDecimalNumbersWrittenWhole) {
  // Text is refused as a whole if any of it does not belong: a space on either side counts, and
  // "1.5.2" is not cut down to 1.5. "1e400" is well formed but beyond the range of double, so it
  // gives nothing instead of infinity.
  const struct {
    const char* text;
    std::optional<double> number;
  } cases[] = {
      {"12", 12.0},     {"-0.5", -0.5},         {"3e9", 3e9},          {"+1", 1.0},
      {"1e300", 1e300}, {"", std::nullopt},     {"nan", std::nullopt}, {"-inf", std::nullopt},
      {"infinity", std::nullopt}, {"0x10", std::nullopt}, {"1e400", std::nullopt}, {" 1", std::nullopt},
      {"1 ", std::nullopt}, {"1.5.2", std::nullopt}, {"e", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseNumber(c.text), c.number) << "'" << c.text << "'";
}

TEST(Number, ConversionsRefuseWhatTheTypeCannotHold) {
  // A double holds both int limits exactly, so the checks sit right on the limit and one past it.
  EXPECT_EQ(ToWhole<int>(2147483647.0), INT_MAX);
  EXPECT_EQ(ToWhole<int>(-2147483648.0), INT_MIN);
  EXPECT_EQ(ToWhole<int>(2147483648.0), std::nullopt);
  EXPECT_EQ(ToWhole<int>(-2147483649.0), std::nullopt);
  EXPECT_EQ(ToWhole<int>(3e9), std::nullopt);
  EXPECT_EQ(ToWhole<int>(1.5), std::nullopt);
  EXPECT_EQ(ToWhole<int>(std::nan("")), std::nullopt);
  // LLONG_MAX itself has no exact double and rounds up to 2^63, so a plain "not above the maximum"
  // comparison would let this value through. The lower limit, -2^63, is exact and is accepted.
  EXPECT_EQ(ToWhole<long long>(9223372036854775808.0), std::nullopt);  // 2^63
  EXPECT_EQ(ToWhole<long long>(-9223372036854775808.0), LLONG_MIN);
  EXPECT_EQ(ToWhole<long long>(1e300), std::nullopt);
  EXPECT_EQ(ToWhole<std::uint8_t>(255.0), 255);
  EXPECT_EQ(ToWhole<std::uint8_t>(256.0), std::nullopt);
  EXPECT_EQ(ToWhole<unsigned>(-1.0), std::nullopt);
  // A half goes up to 3, not to the even neighbour 2.
  EXPECT_EQ(ToRounded<long long>(2.5), 3);
  // The product is about 9.3e18, just over the long long limit of about 9.22e18.
  EXPECT_EQ(ToRounded<long long>(3.1e17 * 30.0), std::nullopt);
  EXPECT_EQ(ToRounded<int>(-std::numeric_limits<double>::infinity()), std::nullopt);
  EXPECT_EQ(ToFloat(0.25), 0.25f);
  EXPECT_EQ(ToFloat(1e300), std::nullopt);
  EXPECT_EQ(ToFloat(std::nan("")), std::nullopt);
}

}  // namespace
