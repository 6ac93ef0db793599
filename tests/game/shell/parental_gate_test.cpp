/*
 * Plays the parental gate through its buttons: opening it asks a multiplication, one of the six
 * answers is right, and the outcome is read from whether the panel is still active and which
 * addresses the fake platform recorded. Each tested answer closes the gate, but only the right one
 * may open the print address. CorrectButtonIndex counts from 0 while the objects are named Answer1
 * to Answer6, hence the + 1 wherever the two meet. The last test swaps the real menu for a small
 * scene with too few buttons.
 */
#include "game/shell/parental_gate.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/fake_platform.h"
#include "engine/storage/storage.h"
#include "engine/ui/ui.h"
#include "tests/game/shell/shell_test_support.h"

namespace {

using game::ParentalGate;

// The fake platform is declared before the harness, so it is in place when the harness is built
// and outlives it on destruction. The gate pointer is borrowed from the loaded scene and is valid
// only as long as that scene is.
class Gate : public ::testing::Test {
 protected:
  void SetUp() override {
    // The space in this path has to come out as %20 in the address that is opened.
    fake->SetStreamingAssetsPath("/opt/red hood/StreamingAssets");
    harness = shell_test::MakeHarness();
    ASSERT_TRUE(harness->LoadScene("MainMenu"));
    harness->Step();
    gate = harness->FindComponent<ParentalGate>("ParentalGatePanel");
    ASSERT_NE(gate, nullptr);
  }
  // A failed ASSERT in a helper returns from the helper only; the calling test records the failure
  // and carries on.
  void OpenGate() { ASSERT_TRUE(harness->PressButton("PrintPuzzleFooterButton")); }
  std::string Shows(int answer) {
    return engine::ui::TextOf(*harness->Find("Answer" + std::to_string(answer)));
  }
  std::string Question() { return gate->mathField.Get()->text; }
  bool Open() { return harness->Find("ParentalGatePanel")->ActiveSelf(); }

  engine::ScopedFakePlatform fake;
  std::unique_ptr<engine::Harness> harness;
  ParentalGate* gate = nullptr;
};

TEST_F(Gate, AsksAProductOfThreeToNineWithTheAnswerAmongTheFirstFiveButtons) {
  // The numbers are random, so the ranges are checked over many rounds; closing at the end of a
  // round lets the next one open the gate afresh.
  for (int round = 0; round < 40; ++round) {
    OpenGate();
    int a = 0;
    int b = 0;
    ASSERT_EQ(std::sscanf(Question().c_str(), "%d x %d", &a, &b), 2) << Question();
    // sscanf ignores whatever follows the second number, so rebuilding the text is what proves
    // that nothing else is in it.
    EXPECT_EQ(Question(), std::to_string(a) + " x " + std::to_string(b));
    EXPECT_GE(a, 3);
    EXPECT_LE(a, 9);
    EXPECT_GE(b, 3);
    EXPECT_LE(b, 9);
    ASSERT_GE(gate->CorrectButtonIndex(), 0);
    ASSERT_LT(gate->CorrectButtonIndex(), 5);
    // With 7 x 8 and index 2, Answer3 must show 56.
    EXPECT_EQ(Shows(gate->CorrectButtonIndex() + 1), std::to_string(a * b));
    for (int answer = 1; answer <= 6; ++answer) {
      const int shown = std::stoi(Shows(answer));
      EXPECT_GE(shown, 3);
      // Distractors are drawn from 3 to 99, and the products, 9 to 81, fall inside the same range,
      // so size alone does not give the answer away.
      EXPECT_LE(shown, 99);
      EXPECT_TRUE(harness->FindComponent<engine::Button>("Answer" + std::to_string(answer))->IsInteractable());
    }
    ASSERT_TRUE(harness->PressButton("CloseButton"));
  }
}

TEST_F(Gate, ReproducesTheDrawOrderOfTheSharedGenerator) {
  engine::Random::Seed(77);
  OpenGate();
  // Seeding again rewinds the shared generator, so the draws below replay those the gate has just
  // made. An extra draw or a changed order in the gate shifts the results and fails the test.
  engine::Random::Seed(77);
  const int a = engine::Random::Range(3, 10);
  const int b = engine::Random::Range(3, 10);
  // Six numbers are drawn, one for each button, although the right button ends up showing the
  // product. They must be used up here before the index is drawn.
  for (int i = 0; i < 6; ++i) engine::Random::Range(3, 100);
  const int correct = engine::Random::Range(0, 5);
  EXPECT_EQ(Question(), std::to_string(a) + " x " + std::to_string(b));
  EXPECT_EQ(gate->CorrectButtonIndex(), correct);
}

TEST_F(Gate, TheRightButtonOpensTheShippedMarkerPageAndClosesTheGate) {
  OpenGate();
  ASSERT_TRUE(harness->PressButton("Answer" + std::to_string(gate->CorrectButtonIndex() + 1)));
  EXPECT_FALSE(Open());
  EXPECT_EQ(fake->OpenedUrls(),
            std::vector<std::string>{"file:///opt/red%20hood/StreamingAssets/print/marker.html"});
}

TEST_F(Gate, ADistractorShowingTheSameNumberStillClosesWithoutOpening) {
  OpenGate();
  const int correct = gate->CorrectButtonIndex();
  // This is a button number, not an index: for index 0 the right button is Answer1, so Answer2 is
  // pressed; for any other index Answer1 is a wrong one.
  const int other = correct == 0 ? 2 : 1;
  // Make the other button show the right product too: only the name counts.
  auto* text = harness->Find("Answer" + std::to_string(other))->GetComponentInChildren<engine::Text>();
  text->text = Shows(correct + 1);
  ASSERT_TRUE(harness->PressButton("Answer" + std::to_string(other)));
  EXPECT_FALSE(Open());
  EXPECT_TRUE(fake->OpenedUrls().empty());
}

TEST_F(Gate, ReopeningAsksANewQuestionAndTheSixthButtonIsNeverRight) {
  OpenGate();
  // The question alone could repeat by chance, one time in 49 for two factors of seven values
  // each; adding three of the shown numbers makes an equal string very unlikely.
  const std::string first = Question() + "|" + Shows(1) + Shows(2) + Shows(3);
  ASSERT_TRUE(harness->PressButton("CloseButton"));
  OpenGate();
  EXPECT_NE(Question() + "|" + Shows(1) + Shows(2) + Shows(3), first);
  // The right index is drawn from 0 to 4, so index 5, this button, cannot be it.
  ASSERT_TRUE(harness->PressButton("Answer6"));
  EXPECT_FALSE(Open());
  EXPECT_TRUE(fake->OpenedUrls().empty());
}

TEST_F(Gate, TheAddressIsASettingAndOnlyWebAndFileAddressesAreOpened) {
  engine::LogCapture log;
  struct Case {
    const char* setting;
    bool opened;
  };
  for (const Case& c : {Case{"https://example.org/redhood/marker.pdf", true},
                        Case{"javascript:alert(1)", false}, Case{"file:///tmp/marker.html", true}}) {
    engine::Settings::SetString(ParentalGate::kPrintLinkSetting, c.setting);
    // The record of opened addresses grows across the cases, so each compares with the count
    // before it: 0 to 1, then 1 to 1 for the refused address, then 1 to 2.
    const std::size_t before = fake->OpenedUrls().size();
    OpenGate();
    ASSERT_TRUE(harness->PressButton("Answer" + std::to_string(gate->CorrectButtonIndex() + 1)));
    EXPECT_FALSE(Open());
    EXPECT_EQ(fake->OpenedUrls().size(), before + (c.opened ? 1 : 0)) << c.setting;
    if (c.opened) {
      EXPECT_EQ(fake->OpenedUrls().back(), c.setting);
    }
  }
}

TEST_F(Gate, TearDownLocksTheAnswers) {
  OpenGate();
  gate->TearDown();
  EXPECT_FALSE(harness->PressButton("Answer1"));
}

}  // namespace

namespace {

// A gate built with too few answer buttons for the draw is a content mistake: it says so, and
// an answer still just closes it.
TEST(GateContent, TooFewAnswerButtonsAreReportedAndNeverCrash) {
  engine::ScopedFakePlatform fake;
  auto harness = shell_test::MakeHarness();
  engine::LogCapture log;
  ASSERT_TRUE(harness->LoadSceneText(R"(
scene: SmallGate
objects:
  - name: Canvas
    components:
      - type: Canvas
    children:
      - name: Panel
        active: false
        components:
          - type: ParentalGate
            parentalGate: Canvas/Panel
            mathField: Canvas/Panel/Question
            AnswerButtons: [Canvas/Panel/A, Canvas/Panel/B]
        children:
          - name: Question
            components:
              - type: Text
          - name: A
            components:
              - type: Image
              - type: Button
                onClick:
                  - target: Canvas/Panel
                    method: OnClicked
            children:
              - name: Number
                components:
                  - type: Text
          - name: B
            components:
              - type: Image
              - type: Button
)"));
  // A right index from 0 to 4 can point past the two buttons of this scene, so the round is
  // repeated to meet different draws. The panel is activated directly because the scene has no
  // button that opens it.
  for (int round = 0; round < 20; ++round) {
    harness->Find("Panel")->SetActive(true);
    ASSERT_TRUE(harness->PressButton("A"));
    EXPECT_FALSE(harness->Find("Panel")->ActiveSelf());
  }
  EXPECT_TRUE(log.Contains("has 2 answer buttons and needs 5", engine::LogLevel::Error));
}

}  // namespace
