// Value: a parsed data tree (scalars, lists, maps) with source lines, as read from a scene file.
//
// Lets the component registry set fields without knowing the file format.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

struct Value {
  enum class Kind { Null, Scalar, List, Map };
  Kind kind = Kind::Null;
  std::string scalar;                               // the text of a scalar
  std::vector<Value> items;                         // a list
  std::vector<std::pair<std::string, Value>> members;  // a map, in file order
  int line = 0;                                     // 1-based line in its file; 0 if unknown

  bool IsNull() const { return kind == Kind::Null; }
  bool IsScalar() const { return kind == Kind::Scalar; }
  bool IsList() const { return kind == Kind::List; }
  bool IsMap() const { return kind == Kind::Map; }
  const Value* Member(std::string_view key) const;

  std::optional<double> AsNumber() const;  // a finite number (ParseNumber), else none
  std::optional<bool> AsBool() const;  // true/false, yes/no, on/off, 1/0

  static Value Scalar(std::string text, int line = 0);
};

}  // namespace engine
