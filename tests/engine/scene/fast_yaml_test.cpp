// The fast scene-file reader must read every shipped file exactly as yaml-cpp does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/scene/fast_yaml.h"

namespace {

using engine::Value;

void ExpectSame(const Value& fast, const Value& full, const std::string& where) {
  ASSERT_EQ(static_cast<int>(fast.kind), static_cast<int>(full.kind)) << where;
  if (!fast.IsNull()) {
    EXPECT_EQ(fast.line, full.line) << where;
  }
  EXPECT_EQ(fast.scalar, full.scalar) << where;
  ASSERT_EQ(fast.items.size(), full.items.size()) << where;
  for (std::size_t i = 0; i < fast.items.size(); ++i) {
    ExpectSame(fast.items[i], full.items[i], where + "[" + std::to_string(i) + "]");
  }
  ASSERT_EQ(fast.members.size(), full.members.size()) << where;
  for (std::size_t i = 0; i < fast.members.size(); ++i) {
    EXPECT_EQ(fast.members[i].first, full.members[i].first) << where;
    ExpectSame(fast.members[i].second, full.members[i].second, where + "." + fast.members[i].first);
  }
}

Value Full(std::string_view text) {
  std::string error;
  int line = 0;
  auto value = engine::ReadYamlFull(text, error, line);
  EXPECT_TRUE(value) << error << " at line " << line;
  return value.value_or(Value{});
}

TEST(FastYaml, ReadsEveryShippedSceneAndTemplateAsYamlCppDoes) {
  int files = 0;
  for (const char* folder : {REDHOOD_SOURCE_DIR "/content", REDHOOD_SOURCE_DIR "/tests/content"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (entry.path().extension() != ".yaml") continue;
      std::ifstream stream(entry.path());
      std::ostringstream text;
      text << stream.rdbuf();
      const auto fast = engine::ReadYamlSubset(text.str());
      ASSERT_TRUE(fast) << entry.path() << " leaves the fast reader's subset: keep content plain";
      ExpectSame(*fast, Full(text.str()), entry.path().string());
      ++files;
    }
  }
  EXPECT_GT(files, 0);
}

TEST(FastYaml, AgreesOnTheFormsItKnowsAndGivesUpOnTheRest) {
  const char* known[] = {
      "a: 1\nb: [1, -2.5, 'x y', \"q\\\"z\"]\nc:\n  - d: e  # comment\n    f: ~\n  -\n    g: h\n",
      "list:\n- one\n- two\nempty:\nnested: [[1, 2], []]\n",
      "text: 'it''s'\nurl: http://a/b#c\n",
      "long: [a, b,\n        c, [d,\n  e]]\nafter: 1\n",
      "keys:\n  - {time: 0, at: [0, 1], name: 'x'}\n  - {}\n",
  };
  for (const char* text : known) {
    const auto fast = engine::ReadYamlSubset(text);
    ASSERT_TRUE(fast) << text;
    ExpectSame(*fast, Full(text), text);
  }
  const char* outside[] = {
      "a: &x 1\nb: *x\n", "a: |\n  block\n", "a: {b: 1, b: 2}\n", "a: b\n  c\n", "a:\n\t- 1\n",
      "---\na: 1\n", "a: [1,\n2]\n", "a: 1\na: 2\n", "a: b: c\n", "- a\nb: 1\n",
  };
  for (const char* text : outside) EXPECT_FALSE(engine::ReadYamlSubset(text)) << text;
}

}  // namespace
