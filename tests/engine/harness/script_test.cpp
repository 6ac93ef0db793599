// Scripted runs and the determinism of whole runs.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/harness/harness.h"
#include "engine/harness/script.h"

namespace {

using engine::Harness;
using engine::Script;

// Draws from the engine's random stream in two places, once per frame and once per pass of a
// coroutine, so position and tag both depend on the seed and give the state hash something to
// differ in. The step counter does not depend on the seed, which lets a script compare it with an
// exact number.
class Wanderer : public engine::Component {
 public:
  int steps = 0;
  float speed = 1.0f;
  // The strings are the names by which scene text and scripts reach the members: "speed: 3" in
  // kScene and "expect field A Wanderer steps 10" both go through them. Renaming one here means
  // changing those texts too.
  static void Describe(engine::TypeBuilder<Wanderer>& type) {
    type.Field("steps", &Wanderer::steps).Field("speed", &Wanderer::speed);
  }
  void OnUpdate() override {
    ++steps;
    const float dx = engine::Random::Range(-1.0f, 1.0f) * speed * engine::Engine::Get().DeltaTime();
    GetTransform().Translate({dx, 0.0f, 0.0f});
  }
  void OnStart() override { StartRoutine(Pulse(), "Pulse"); }
  engine::Routine Pulse() {
    // The loop never ends, which works only because each pass suspends at the co_await; without
    // that wait it would never hand control back to the frame.
    for (;;) {
      co_await engine::Seconds{0.5};
      if (engine::Random::Range(0, 4) == 0) Object().SetTag("Lucky");
    }
  }
};

// A keeps the default speed of 1, while B overrides it with 3, so a script can tell a field read
// from the scene from one left alone. B sits under Group to make the path form "Group/B"
// necessary.
constexpr const char* kScene = R"(scene: Walk
objects:
  - name: A
    components:
      - type: Wanderer
  - name: Group
    children:
      - name: B
        components:
          - type: Wanderer
            speed: 3
)";

// Registers the component as well as filling in the seed. It is called in the argument of the
// Harness constructor, so the type is known by the time LoadSceneText meets "type: Wanderer". The
// determinism test calls it four times in one process, so registering the same name again has to
// be accepted.
engine::HarnessOptions Seeded(std::uint64_t seed) {
  engine::Registry::Register<Wanderer>("Wanderer");
  engine::HarnessOptions options;
  options.seed = seed;
  return options;
}

TEST(Script, BadStepsAreAllReportedWithTheirLinesBeforeAnythingRuns) {
  std::vector<std::string> errors;
  const auto script = Script::Parse(
      "# a comment\nwait 1\nframes banana\njump 3\nexpect active A maybe\nexpect text A \"open\n"
      "expect nothing-at-all 1\nwait -2\n",
      "bad.script", errors);
  EXPECT_FALSE(script);
  ASSERT_EQ(errors.size(), 6u);
  EXPECT_EQ(errors[0], "bad.script:3: expected: frames N (a whole number)");
  EXPECT_EQ(errors[1], "bad.script:4: unknown step 'jump'");
  EXPECT_NE(errors[2].find("bad.script:5:"), std::string::npos);
  EXPECT_NE(errors[3].find("bad.script:6: a quoted text is not closed"), std::string::npos);
  EXPECT_NE(errors[4].find("unknown expectation 'nothing-at-all'"), std::string::npos);
  EXPECT_NE(errors[5].find("bad.script:8:"), std::string::npos);
}

TEST(Script, NumbersBeyondWhatTheStepsCountAreRefusedWithTheirLines) {
  // Most rows hold a number the step's type or limit cannot take: 3000000000 is above the largest
  // 32-bit int, and 1e39 is above the largest float, about 3.4e38. "aim 45" is refused for its
  // missing yaw instead.
  const struct {
    const char* step;
    const char* problem;
  } cases[] = {
      {"frames 3000000000", "expected: frames N (at most 2147483647)"},
      {"frames 1e300", "expected: frames N (at most 2147483647)"},
      {"wait 1e8", "expected: wait SECONDS (at most 1000000)"},
      {"wait nan", "expected: wait SECONDS (a number, 0 or more)"},
      {"until-scene X 1e300", "expected: until-scene NAME [LIMIT SECONDS]"},
      {"until-scene X inf", "expected: until-scene NAME [LIMIT SECONDS]"},
      {"tap-at 1e300 5", "expected: tap-at X Y"},
      {"press Slider 1e39", "expected: press NAME [VALUE]"},
      {"aim 45", "expected: aim PITCH YAW [X Y Z]"},
      {"aim 45 0 1e300 0 0", "expected: aim PITCH YAW [X Y Z]"},
      {"expect setting SceneOne 3e9", "expected: expect setting KEY N"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> errors;
    EXPECT_FALSE(Script::Parse(std::string("expect scene A\n") + c.step + "\n", "big.script", errors)) << c.step;
    ASSERT_EQ(errors.size(), 1u) << c.step;
    // rfind with position 0 can match only at the very start, so this is a "starts with" test;
    // text after the expected problem is allowed.
    EXPECT_EQ(errors[0].rfind(std::string("big.script:2: ") + c.problem, 0), 0u) << errors[0];
  }
}

TEST(Script, AimHoldsThePhoneTurnedDownAndRightAndMovesItWhenAsked) {
  Harness harness(Seeded(1));
  // The camera starts away from the origin, so that "left where it is" can be told from "reset to
  // zero".
  ASSERT_TRUE(harness.LoadSceneText("scene: Phone\nobjects:\n  - name: PhoneCamera\n    tag: MainCamera\n"
                                    "    position: [5, 5, 5]\n    components:\n      - type: Camera\n"));
  std::vector<std::string> errors;
  // The expectation on the second line is there because a script without one does not parse; the
  // real checks are made on the transform afterwards.
  const auto turned = Script::Parse("aim 40 -30\nexpect scene Phone\n", "aim.script", errors);
  ASSERT_TRUE(turned) << (errors.empty() ? "" : errors.front());
  std::ostringstream out;
  EXPECT_EQ(turned->Run(harness, out), 0) << out.str();
  const engine::Transform& phone = harness.Find("PhoneCamera")->GetTransform();
  EXPECT_EQ(phone.Position(), glm::vec3(5, 5, 5)) << "turning alone leaves the phone where it is";
  const glm::vec3 forward = phone.Forward();
  // A pitch of 40 gives a y of -sin 40, about -0.64, and a yaw of -30 gives an x of -cos 40 * sin
  // 30, about -0.38. Both bounds leave a little room below those values.
  EXPECT_LT(forward.y, -0.6f) << "looking down";
  EXPECT_LT(forward.x, -0.3f) << "and to the left, for a yaw of -30";
  const auto moved = Script::Parse("aim 0 0 1 -0.5 2\nexpect scene Phone\n", "aim.script", errors);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->Run(harness, out), 0) << out.str();
  // Exact comparison works here because 1, -0.5 and 2 have exact float values. The direction comes
  // out of trigonometry, so it gets a tolerance, and zero pitch and yaw look along +z.
  EXPECT_EQ(phone.Position(), glm::vec3(1, -0.5f, 2));
  EXPECT_NEAR(phone.Forward().z, 1.0f, 1e-5f);
}

TEST(Script, AScriptWithoutAnExpectationIsAnError) {
  // Three ways to have no expectation: no text, nothing but comments and blank lines, and valid
  // steps that check nothing. The message names the file without a line, as no single line is at
  // fault.
  for (const char* text : {"", "# only a comment\n\n   # and another\n", "wait 1\nframes 3\n"}) {
    std::vector<std::string> errors;
    EXPECT_FALSE(Script::Parse(text, "idle.script", errors)) << text;
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "idle.script: the script has no expectation (an 'expect' step), so it would prove nothing");
  }
}

TEST(Script, RunsStepsAndReportsEachFailedExpectation) {
  Harness harness(Seeded(3));
  ASSERT_TRUE(harness.LoadSceneText(kScene));
  std::vector<std::string> errors;
  const auto script = Script::Parse(
      "frames 10\nexpect scene Walk\nexpect active Group/B true\nexpect field A Wanderer steps 10\n"
      "expect field Group/B Wanderer speed 3\nexpect timescale 1\nexpect enabled A Wanderer false\n"
      "expect active Nobody true\n",
      "ok.script", errors);
  ASSERT_TRUE(script) << (errors.empty() ? "" : errors.front());
  std::ostringstream out;
  EXPECT_EQ(script->Run(harness, out), 2);
  EXPECT_NE(out.str().find("FAIL line 7: expected false, got true"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("FAIL line 8:"), std::string::npos);
  EXPECT_NE(out.str().find("5 passed, 2 failed"), std::string::npos);
}

TEST(Determinism, SameSeedAndFramesGiveTheSameStateWhateverTheFrameSplit) {
  // Each call builds its own Harness, so no state carries over from one run to the next. The load
  // is checked with EXPECT because ASSERT needs a function that returns void, and this lambda
  // returns the hash.
  auto run = [](std::uint64_t seed, std::vector<int> chunks) {
    Harness harness(Seeded(seed));
    EXPECT_TRUE(harness.LoadSceneText(kScene));
    for (int frames : chunks) harness.Step(frames);
    return harness.StateHash();
  };
  const auto first = run(11, {90});
  EXPECT_EQ(first, run(11, {90}));
  // 1 + 44 + 45 is again 90 frames, so only the grouping into Step calls differs.
  EXPECT_EQ(first, run(11, {1, 44, 45}));
  // Without this check, a hash that ignored everything random would pass the equalities above.
  EXPECT_NE(first, run(12, {90}));
}

}  // namespace
