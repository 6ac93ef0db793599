// Scripted runs: plain-text scenarios played through the harness without compiling.
//
// One step a line; `#` starts a comment. Steps:
//   wait SECONDS | frames N | until-scene NAME [LIMIT] | tap NAME | tap-at X Y
//   press NAME [VALUE]            a UI button by object name; with VALUE, sets a slider
//   aim PITCH YAW [X Y Z]         turns the main camera (the phone) PITCH degrees down and YAW
//                                 right, and puts it at X Y Z when given
//   expect scene NAME | expect active NAME true|false
//   expect enabled OBJECT COMPONENT true|false | expect text NAME "..."
//   expect timescale N | expect setting KEY N | expect playing NAME true|false
//   expect field OBJECT COMPONENT FIELD VALUE
//   expect <name> ARGS...         an expectation the game registered (next-level, say)
// Objects are named by scene lookup or by path. Bad steps are all reported, with their line
// numbers, before anything runs.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/harness/harness.h"

namespace engine {

struct ScriptStep {
  int line = 0;
  std::vector<std::string> words;  // the step's words, quotes removed
  std::string text;                // the line as written
};

// What an expectation found: empty when it held, else what it got.
struct ExpectationResult {
  bool passed = false;
  std::string expected;
  std::string got;
};

class Script {
 public:
  // An expectation the game adds (`expect next-level NAME|unset`): `arity` words after its name.
  using Expectation = std::function<ExpectationResult(Harness&, const std::vector<std::string>& args)>;
  static void RegisterExpectation(std::string name, int arity, Expectation expectation);

  // Parses a script. On errors, `errors` lists "FILE:LINE: problem" and none is returned; a
  // script without an `expect` step is an error too.
  static std::optional<Script> Parse(std::string_view text, const std::string& file,
                                     std::vector<std::string>& errors);

  // Runs every step; prints "FAIL line N: expected ..., got ..." for each failed expectation
  // and ends with "N passed, N failed". Returns the number failed.
  int Run(Harness& harness, std::ostream& out) const;

  const std::vector<ScriptStep>& Steps() const { return steps_; }

 private:
  std::vector<ScriptStep> steps_;
};

}  // namespace engine
