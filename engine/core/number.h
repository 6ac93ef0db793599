// Checked numbers: reading numbers from outside (scene files, scripts, the command line) and
// converting them to the types the code keeps them in.
//
// A cast of a double to an integer type, or to float, is undefined when the value does not
// fit; NaN fits nothing and passes every range test written with < and >. Every number that
// comes from outside goes through these before any cast. Depends on the standard library only.
#pragma once

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <string_view>

namespace engine {

// The whole of `text` as a finite number in decimal or exponent form ("12", "-0.5", "3e9").
// None for anything else: empty text, trailing characters, "nan", "inf", hexadecimal, and
// numbers beyond double's range.
std::optional<double> ParseNumber(std::string_view text);

// `number` as an Int when it is whole and within Int's range. None for fractions, NaN,
// infinities and anything too large or too small.
template <std::integral Int>
std::optional<Int> ToWhole(double number) {
  if (!std::isfinite(number) || number != std::trunc(number)) return std::nullopt;
  // Int's limits as doubles are exact powers of two (or zero), so these bounds are exact:
  // lowest() is -2^k, and max() + 1 is 2^k.
  constexpr double kLowest = static_cast<double>(std::numeric_limits<Int>::lowest());
  constexpr double kPastMax = (static_cast<double>(std::numeric_limits<Int>::max() / 2 + 1)) * 2.0;
  if (number < kLowest || number >= kPastMax) return std::nullopt;
  return static_cast<Int>(number);
}

// `number` rounded to the nearest Int (halves away from zero), when that is within Int's range.
template <std::integral Int>
std::optional<Int> ToRounded(double number) {
  if (!std::isfinite(number)) return std::nullopt;
  return ToWhole<Int>(std::round(number));
}

// `number` as a float when it is finite and within float's range (it may lose precision).
inline std::optional<float> ToFloat(double number) {
  if (!std::isfinite(number) || std::fabs(number) > static_cast<double>(std::numeric_limits<float>::max())) {
    return std::nullopt;
  }
  return static_cast<float>(number);
}

}  // namespace engine
