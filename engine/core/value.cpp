/*
 * Scalars stay text until a caller asks for a number or a truth value; other kinds and
 * unrecognised text give an empty result.
 */
#include "engine/core/value.h"

#include "engine/core/number.h"

namespace engine {

// The first of duplicate keys wins; the pointer leads into `members` and dangles once that vector
// reallocates.
const Value* Value::Member(std::string_view key) const {
  for (const auto& [name, value] : members) {
    if (name == key) return &value;
  }
  return nullptr;
}

std::optional<double> Value::AsNumber() const {
  if (kind != Kind::Scalar) return std::nullopt;
  return ParseNumber(scalar);
}

std::optional<bool> Value::AsBool() const {
  if (kind != Kind::Scalar) return std::nullopt;
  // Spelling is exact: "TRUE" or "Yes" gives none.
  if (scalar == "true" || scalar == "True" || scalar == "yes" || scalar == "on" || scalar == "1") {
    return true;
  }
  if (scalar == "false" || scalar == "False" || scalar == "no" || scalar == "off" ||
      scalar == "0") {
    return false;
  }
  return std::nullopt;
}

Value Value::Scalar(std::string text, int line) {
  Value value;
  value.kind = Kind::Scalar;
  value.scalar = std::move(text);
  value.line = line;
  return value;
}

}  // namespace engine
