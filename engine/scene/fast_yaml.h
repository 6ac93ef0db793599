// A fast reader for the block-style YAML that scene files are written in.
//
// yaml-cpp's scanner dominates the cost of loading a scene, so scene files are first read by
// this small reader, which knows just the subset the content uses: block maps and lists,
// one-line flow lists, plain and quoted scalars, comments. Anything else (anchors, block
// scalars, flow maps, multi-line scalars, tabs, any doubt at all) makes it give up, and the
// caller reads the text with yaml-cpp instead, which also reports every syntax error. A test
// checks that both readers give the same tree for every shipped file.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/value.h"

namespace engine {

// How deeply collections may nest in a scene file: lists and maps inside each other, counting
// the document itself. Shipped scenes stay well below; the limit keeps hostile input (ten
// thousand '[') from exhausting the stack in either reader.
inline constexpr int kMaxYamlNesting = 64;

// The document as a Value tree, or none when the text leaves the subset (or is malformed).
// When collections nest deeper than kMaxYamlNesting, none, with `tooDeepLine` (when given)
// set to the line where they do.
std::optional<Value> ReadYamlSubset(std::string_view text, int* tooDeepLine = nullptr);

// The same text read by yaml-cpp; on a syntax error, none, with `error` and `errorLine` set.
// Nesting deeper than kMaxYamlNesting is such an error.
std::optional<Value> ReadYamlFull(std::string_view text, std::string& error, int& errorLine);

}  // namespace engine
