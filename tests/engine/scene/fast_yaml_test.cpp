// The fast scene-file reader must read every shipped file exactly as yaml-cpp does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/scene/fast_yaml.h"
#include "engine/scene/scene.h"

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

// Text that yaml-cpp reads otherwise than a naive reader would, or refuses: the fast reader
// must give up on each (so yaml-cpp decides), or else read it exactly as yaml-cpp does.
TEST(FastYaml, NeverReadsWhatYamlCppReadsDifferentlyOrRefuses) {
  using namespace std::string_literals;
  const std::string cases[] = {
      "a\t: 1\n"s,                   // yaml-cpp drops the tab from the key
      "a: 1\tb\n"s,
      "a: x\0y\n"s,                  // yaml-cpp refuses a NUL
      "a: x\x01y\n"s,                // and drops other control bytes
      "a: b\x7f" "c\n"s,
      "a: 1\rb: 2\n"s,                // a lone CR is a line break to yaml-cpp
      "\xFF\xFE" "a\0:\0 \0" "1\0\n\0"s,  // UTF-16 with its byte-order mark
      "null: 1\n"s,                   // a null key, which has no text
      "~: 1\n"s,
      "a: {null: 1}\n"s,
      "a: [9?]\n"s,                   // yaml-cpp: unknown token
      "a: [?9]\n"s,
      "a: [b, c?d]\n"s,
      "a: 1\r\nb: [x, y]\r\n"s,       // Windows line ends: the same tree either way
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(::testing::PrintToString(text));
    std::string error;
    int line = 0;
    const auto full = engine::ReadYamlFull(text, error, line);
    const auto fast = engine::ReadYamlSubset(text);
    if (!fast) continue;
    ASSERT_TRUE(full) << "the fast reader read what yaml-cpp refuses: " << error;
    ExpectSame(*fast, *full, "case");
  }
}

TEST(FastYaml, NestingPastTheLimitIsAnErrorWithItsLineInBothReaders) {
  std::string flow = "a: " + std::string(10000, '[') + std::string(10000, ']') + "\n";
  std::string dashes = "a:\n  ";
  for (int i = 0; i < 10000; ++i) dashes += "- ";
  dashes += "x\n";
  std::string maps;  // a map a line: line 65 starts the 65th
  for (int i = 0; i < 200; ++i) maps += std::string(static_cast<std::size_t>(i), ' ') + "k:\n";
  // Past the fast reader (an anchor on the first line), yaml-cpp gets the deep text itself.
  const std::string cases[][2] = {
      {flow, "deep.yaml:1: "},
      {dashes, "deep.yaml:2: "},
      {maps, "deep.yaml:65: "},
      {"x: &anchor 1\n" + flow, "deep.yaml:2: "},
      {"x: &anchor 1\n" + maps, "deep.yaml:66: "},
  };
  for (const auto& [text, where] : cases) {
    SCOPED_TRACE(where);
    engine::LogCapture capture;
    EXPECT_FALSE(engine::ParseSceneText(text, "deep.yaml"));
    EXPECT_TRUE(capture.Contains(where + "lists and maps nest deeper than 64 levels", engine::LogLevel::Error))
        << capture.Joined();
  }
  // As deep as the limit allows is fine.
  std::string deepest = "a: " + std::string(62, '[') + std::string(62, ']') + "\n";
  EXPECT_TRUE(engine::ReadYamlSubset(deepest));
  EXPECT_TRUE(engine::ParseSceneText(deepest, "deep.yaml"));
}

TEST(FastYaml, InvalidUtf8IsAnErrorWithItsLineInBothReaders) {
  const struct {
    std::string text;
    const char* where;
  } cases[] = {
      {"scene: T\nobjects:\n  - name: \xC3(\n", "bad.yaml:3: "},                // read by the fast reader
      {"scene: &s T\nobjects:\n  - name: ok\n  - name: \xFF\n", "bad.yaml:4: "},  // read by yaml-cpp
      {"scene: T\nobjects:\n  - name: \xED\xA0\x80\n", "bad.yaml:3: "},        // a surrogate
  };
  for (const auto& c : cases) {
    engine::LogCapture capture;
    EXPECT_FALSE(engine::ParseSceneText(c.text, "bad.yaml"));
    EXPECT_TRUE(capture.Contains(std::string(c.where) + "not valid UTF-8 text", engine::LogLevel::Error))
        << capture.Joined();
  }
  EXPECT_TRUE(engine::ParseSceneText("scene: T\nobjects:\n  - name: \xD0\x92\xD1\x8A\xD0\xBB\xD0\xBA\n", "ok.yaml"));
}

}  // namespace
