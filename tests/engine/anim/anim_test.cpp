// Animators: parameters, the state table, clips on parts, cross-fades and rest poses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/anim/anim.h"
#include "engine/core/log.h"
#include "engine/harness/harness.h"

namespace {

using engine::Animator;
using engine::Harness;

// A character whose legs swing when it walks, whose head bobs when it talks and who breathes
// (a clip from its own file) otherwise.
constexpr const char* kCharacter = R"(
scene: Character
objects:
  - name: Wolf
    components:
      - type: Animator
        parameters:
          - {name: Idle, value: true}
          - Talk
          - {name: Walk, type: bool}
          - {name: TalkAngry, type: trigger}
          - {name: Speed, type: float, value: 1.5}
          - {name: Step, type: int, value: 3}
        states:
          - {name: Angry, clip: growl, when: TalkAngry}
          - {name: Talk, clip: talk, when: Talk}
          - {name: Walk, clip: walk, when: Walk}
          - {name: Idle, clip: breathe}
        clips:
          talk:
            tracks:
              - {part: Body/Head, bob: {axis: [0, 1, 0], amplitude: 0.1, period: 0.4}}
          walk:
            tracks:
              - {part: LegLeft, swing: {axis: [1, 0, 0], angle: 30, period: 1.2}}
              - {part: LegRight, swing: {axis: [1, 0, 0], angle: 30, period: 1.2, phase: 0.5}}
          growl:
            loop: false
            tracks:
              - {part: Body, pulse: {amount: 0.1, period: 0.6}}
    children:
      - name: Body
        position: [0, 0.5, 0]
        children:
          - name: Head
            position: [0, 0.4, 0.1]
      - name: LegLeft
        position: [-0.1, 0.2, 0]
      - name: LegRight
        position: [0.1, 0.2, 0]
)";

// Loads the Wolf afresh for each test and hands out its Animator, so parameters and poses changed
// by one test do not reach the next. Tests change parameters, step the harness, then read part
// transforms or the current state name.
class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::HarnessOptions options;
    // Idle's clip "breathe" is not among the scene's inline clips, so its file has to be found
    // under this extra root.
    options.extraContentRoots = {std::string(REDHOOD_SOURCE_DIR) + "/tests/content/anim"};
    harness_ = std::make_unique<Harness>(options);
    ASSERT_TRUE(harness_->LoadSceneText(kCharacter));
    animator_ = harness_->FindComponent<Animator>("Wolf");
    ASSERT_NE(animator_, nullptr);
  }
  void TearDown() override { engine::Resources::Clear(); }

  engine::Transform& Part(const char* path) { return harness_->Find(path)->GetTransform(); }
  // Signed angle of a part turned about the x axis, the axis both leg tracks use. Such a
  // quaternion has x = sin(a/2) and w = cos(a/2), so twice the arctangent gives a back: x = 0.259
  // and w = 0.966 give 30 degrees. The sign tells the two legs apart; a turn about another axis
  // would not be measured.
  float SwingDegrees(const char* path) {
    const glm::quat rotation = Part(path).LocalRotation();
    return glm::degrees(2.0f * std::atan2(rotation.x, rotation.w));
  }

  std::unique_ptr<Harness> harness_;
  // Not owned: it points at the component inside the scene that harness_ holds.
  Animator* animator_ = nullptr;
};

TEST_F(AnimatorTest, ParametersKeepTheirOrderTypesAndValues) {
  std::vector<std::string> names;
  for (const auto& parameter : animator_->Parameters()) names.push_back(parameter.name);
  // The expected order is that of the scene text. "Talk" is written there as a bare name, which
  // makes it a bool that starts false.
  EXPECT_EQ(names, (std::vector<std::string>{"Idle", "Talk", "Walk", "TalkAngry", "Speed", "Step"}));
  EXPECT_TRUE(animator_->GetBool("Idle"));
  EXPECT_FALSE(animator_->GetBool("Talk"));
  EXPECT_FLOAT_EQ(animator_->GetFloat("Speed"), 1.5f);
  EXPECT_EQ(animator_->GetInteger("Step"), 3);
  animator_->SetBool("Talk", true);
  animator_->SetFloat("Speed", 0.5f);
  animator_->SetInteger("Step", 4);
  EXPECT_TRUE(animator_->GetBool("Talk"));
  EXPECT_FLOAT_EQ(animator_->GetFloat("Speed"), 0.5f);
  EXPECT_EQ(animator_->GetInteger("Step"), 4);
  // A trigger reads and clears as a bool too (the dialogue clears every "Talk…" name).
  animator_->SetTrigger("TalkAngry");
  EXPECT_TRUE(animator_->GetBool("TalkAngry"));
  animator_->SetBool("TalkAngry", false);
  EXPECT_FALSE(animator_->GetBool("TalkAngry"));

  // Capturing starts here so that the count below covers just the calls with an unknown name or a
  // wrong type.
  engine::LogCapture capture;
  EXPECT_FALSE(animator_->HasParameter("Dance"));
  EXPECT_FALSE(animator_->GetBool("Dance"));
  animator_->SetBool("Dance", true);  // warned once, changes nothing
  animator_->SetFloat("Talk", 2.0f);  // wrong type
  EXPECT_TRUE(animator_->GetBool("Talk"));
  // The three calls naming 'Dance' share one message and the float written to the bool "Talk"
  // gives the other. "Talk" still reads true from the SetBool further up.
  EXPECT_EQ(capture.Messages().size(), 2u) << capture.Joined();
  EXPECT_TRUE(capture.Contains("'Dance'", engine::LogLevel::Warning));
}

// The order of the state list decides between conditions that hold together: with Talk and Walk
// both true, Talk wins because it is listed first. Idle has no condition and comes last, so it
// catches the case where both are false.
TEST_F(AnimatorTest, TheFirstStateWhoseConditionHoldsPlays) {
  struct Case {
    bool talk, walk;
    const char* state;
  };
  const Case cases[] = {{false, false, "Idle"}, {false, true, "Walk"}, {true, true, "Talk"}, {true, false, "Talk"}};
  for (const Case& c : cases) {
    animator_->SetBool("Talk", c.talk);
    animator_->SetBool("Walk", c.walk);
    // One step is enough for the new state's name to show, even though the pose may still be
    // fading.
    harness_->Step();
    EXPECT_EQ(animator_->CurrentStateName(), c.state) << c.talk << c.walk;
  }
}

TEST_F(AnimatorTest, ClipsPosePartsFromRestCrossFadeAndGiveTheRestPoseBack) {
  // Taken before the first step, while no clip has posed the leg yet, so it can serve as the exact
  // rest pose at the end.
  const glm::quat legRest = Part("LegLeft").LocalRotation();
  animator_->SetBool("Walk", true);
  harness_->Step();  // the state starts at time 0: no swing yet
  EXPECT_NEAR(SwingDegrees("LegLeft"), 0.0f, 1e-3f);
  harness_->Step(9);  // 0.3 s, a quarter of the period: the full swing, legs opposite
  EXPECT_NEAR(SwingDegrees("LegLeft"), 30.0f, 0.05f);
  // LegRight's phase of 0.5 puts it half a period ahead: 0.25 + 0.5 = 0.75 of the cycle, the
  // opposite peak.
  EXPECT_NEAR(SwingDegrees("LegRight"), -30.0f, 0.05f);
  // The walk track swings the rotation alone, so the position must equal its rest value exactly.
  EXPECT_EQ(Part("LegLeft").LocalPosition(), glm::vec3(-0.1f, 0.2f, 0.0f));

  // Back to idle: half-way through the cross-fade the swing is part-way home...
  animator_->SetBool("Walk", false);
  harness_->Step(3);  // 0.1 s of the 0.15 s fade
  const float fading = SwingDegrees("LegLeft");
  // The bounds are wide on purpose of the check: the leg must have left its 30 degree peak without
  // having reached rest, whatever curve the fade follows.
  EXPECT_GT(std::abs(fading), 1.0f);
  EXPECT_LT(std::abs(fading), 25.0f);
  EXPECT_TRUE(animator_->IsInTransition());
  // ...and after it the legs are exactly at rest, while idle breathes the body.
  harness_->Step(3);
  EXPECT_FALSE(animator_->IsInTransition());
  // Compared without a tolerance, because after the fade the rest rotation must be given back
  // itself, not a value close to it.
  EXPECT_EQ(Part("LegLeft").LocalRotation(), legRest);
  EXPECT_EQ(animator_->CurrentStateName(), "Idle");
}

TEST_F(AnimatorTest, KeyframedClipsFromFilesInterpolateAndLoop) {
  harness_->Step();  // Idle: the breathe clip from anim/breathe.yaml
  harness_->Step(12);  // 0.4 s of the 0.75 s to the top key
  // Linear share of the way to the top key: 0.4 / 0.75 = 0.533. The body should then stand at 0.5
  // + 0.02 * 0.533 = 0.5107 and be scaled to about 1.021. The single step before starts the clip
  // at time 0, so it adds nothing to the 0.4 s.
  const float rise = 0.4f / 0.75f;
  EXPECT_NEAR(Part("Body").LocalPosition().y, 0.5f + 0.02f * rise, 1e-4f);
  EXPECT_NEAR(Part("Body").LocalScale().x, 1.0f + 0.04f * rise, 1e-4f);
  harness_->Step(45);  // one whole 1.5 s loop later: the same pose
  EXPECT_NEAR(Part("Body").LocalPosition().y, 0.5f + 0.02f * rise, 1e-4f);
}

TEST_F(AnimatorTest, APausedGameHoldsThePose) {
  animator_->SetBool("Talk", true);
  // The first step starts the clip at time 0 and the other three bring it to 0.1 s, a quarter of
  // the 0.4 s bob.
  harness_->Step(4);
  const glm::vec3 head = Part("Head").LocalPosition();
  // Makes sure the head has moved off its rest height of 0.4; otherwise holding still below would
  // prove nothing.
  EXPECT_NE(head.y, 0.4f);
  harness_->GetEngine().SetTimeScale(0.0f);
  harness_->Step(10);
  EXPECT_EQ(Part("Head").LocalPosition(), head);
}

// Angry's condition is a trigger and its clip "growl" does not loop, so the state has to end by
// itself and hand back to Idle.
TEST_F(AnimatorTest, ATriggerStatePlaysItsClipOnceAndUsesTheTriggerUp) {
  harness_->Step();
  animator_->SetTrigger("TalkAngry");
  harness_->Step();
  EXPECT_EQ(animator_->CurrentStateName(), "Angry");
  // Entering the state has already cleared the trigger. Angry must therefore stay until its clip
  // ends, although its condition no longer holds.
  EXPECT_FALSE(animator_->GetBool("TalkAngry"));
  harness_->RunFor(0.5);  // still within the 0.6 s clip
  EXPECT_EQ(animator_->CurrentStateName(), "Angry");
  // 0.7 s in total since the state was entered, past the clip's 0.6 s.
  harness_->RunFor(0.2);
  EXPECT_EQ(animator_->CurrentStateName(), "Idle");
}

TEST_F(AnimatorTest, DisablingTheAnimatorPutsEveryPartBackAtRest) {
  animator_->SetBool("Talk", true);
  harness_->Step(4);
  EXPECT_NE(Part("Head").LocalPosition(), glm::vec3(0.0f, 0.4f, 0.1f));
  // No step follows, so the rest pose has to be back by the time this call returns.
  animator_->SetEnabled(false);
  EXPECT_EQ(Part("Head").LocalPosition(), glm::vec3(0.0f, 0.4f, 0.1f));
  EXPECT_EQ(Part("Body").LocalPosition(), glm::vec3(0.0f, 0.5f, 0.0f));
}

// Uses its own harness instead of the fixture, since the scenes here are meant to fail. Faults in
// the scene text must stop the load, while a fault in a separate clip file must show up later,
// when the clip is needed.
TEST(AnimatorSceneForm, BadDataNamesTheFileAndLine) {
  engine::HarnessOptions options;
  options.extraContentRoots = {std::string(REDHOOD_SOURCE_DIR) + "/tests/content/anim"};
  Harness harness(options);
  struct Case {
    const char* component;
    const char* says;
  };
  const Case cases[] = {
      {"parameters: [{name: Run, type: boolean2}]", "unknown parameter type 'boolean2'"},
      {"states: [{name: Idle, clip: idle, if: Idle}]", "unknown key 'if'"},
      {"clips: {walk: {tracks: [{part: Leg, swing: {period: 0}}]}}", "period must be above 0"},
      {"clips: {walk: {tracks: [{part: Leg}]}}", "exactly one of keys, bob, swing, turn, pulse"},
  };
  for (const Case& c : cases) {
    engine::LogCapture capture;
    const std::string scene = std::string("scene: Bad\nobjects:\n  - name: Wolf\n    components:\n") +
                              "      - type: Animator\n        " + c.component + "\n";
    EXPECT_FALSE(harness.LoadSceneText(scene, "bad.yaml"));
    EXPECT_TRUE(capture.Contains("bad.yaml:6", engine::LogLevel::Error)) << capture.Joined();
    EXPECT_TRUE(capture.Contains(c.says, engine::LogLevel::Error)) << capture.Joined();
  }

  // A broken clip file is reported with its own file and line when a state first needs it.
  ASSERT_TRUE(harness.LoadSceneText(
      "scene: Lazy\nobjects:\n  - name: Wolf\n    components:\n"
      "      - {type: Animator, states: [{name: Idle, clip: broken}]}\n"));
  // Starts after the load has succeeded, so the message must come from the step, in which Idle
  // first asks for its clip.
  engine::LogCapture capture;
  harness.Step();
  EXPECT_TRUE(capture.Contains("broken.yaml:4: unknown key 'wobble'", engine::LogLevel::Error)) << capture.Joined();
}

}  // namespace
