#include "engine/core/number.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace engine {

std::optional<double> ParseNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // strtod also reads "nan", "inf" and hexadecimal; none of them is a number a person writes
  // in a scene or a script, so only decimal digits, signs, a point and an exponent may appear.
  for (char c : text) {
    const bool allowed = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
    if (!allowed) return std::nullopt;
  }
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  const double number = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || errno == ERANGE || !std::isfinite(number)) return std::nullopt;
  return number;
}

}  // namespace engine
