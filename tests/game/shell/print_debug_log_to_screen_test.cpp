/*
 * Checks the on-screen log overlay: messages sent through engine::Log become entries, Field gives
 * the box that holds them, and the UI pass draws them as one debug text. Entries age in scaled
 * game time, so the tests move the clock with Step and RunFor. Start comes first in each test and
 * hands over an overlay with no entries.
 */
#include "game/shell/print_debug_log_to_screen.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/ui.h"
#include "tests/game/shell/shell_test_support.h"

namespace {

using game::PrintDebugLogToScreen;

class DebugLog : public ::testing::Test {
 protected:
  // The extra text lands right after the component's type line, so it must be YAML indented by
  // eight spaces to count as fields of that component.
  void Start(bool developmentBuild = true, const char* extra = "") {
    // The old harness goes first; assignment alone would build the new one while the old one was
    // still alive.
    harness.reset();
    harness = shell_test::MakeHarness(developmentBuild);
    ASSERT_TRUE(harness->LoadSceneText(std::string(R"(
scene: Log
objects:
  - name: DebugLog
    components:
      - type: PrintDebugLogToScreen
)") + extra));
    harness->Step();
    overlay = harness->FindComponent<PrintDebugLogToScreen>("DebugLog");
    ASSERT_NE(overlay, nullptr);
    harness->RunFor(2.1);  // the engine's own lines about the load leave first
    ASSERT_TRUE(overlay->Entries().empty());
  }
  // The debug text fields of the last UI pass.
  std::vector<engine::UiDrawItem> DrawnFields() {
    std::vector<engine::UiDrawItem> fields;
    for (const auto& item : engine::UiSystem::Find()->DrawList()) {
      // The debug flag keeps ordinary scene texts out of the result.
      if (item.debug && item.kind == engine::UiDrawItem::Kind::Text) fields.push_back(item);
    }
    return fields;
  }

  engine::LogCapture capture;  // keeps the test's lines off the console
  std::unique_ptr<engine::Harness> harness;
  PrintDebugLogToScreen* overlay = nullptr;
};

TEST_F(DebugLog, ThreeLinesMakeAFieldFiftySevenHighAndAreGoneTwoSecondsLater) {
  Start();
  engine::Log::Info("first");
  engine::Log::Warning("second");
  engine::Log::Error("third");
  harness->Step();
  ASSERT_TRUE(overlay->Field().has_value());
  // Each entry takes 19 units of height, so three make 57.
  EXPECT_EQ(overlay->Field()->height, 57.0f);
  EXPECT_EQ(overlay->Field()->x, 20.0f);
  EXPECT_EQ(overlay->Field()->y, 20.0f);
  EXPECT_EQ(overlay->Field()->width, 800.0f);
  const auto fields = DrawnFields();
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].text, "first\nsecond\nthird");
  EXPECT_EQ(fields[0].rect.height, 57.0f);
  EXPECT_EQ(fields[0].rect.width, 800.0f);
  EXPECT_EQ(fields[0].rect.x, 20.0f);
  harness->RunFor(2.0);
  EXPECT_TRUE(overlay->Entries().empty());
  EXPECT_FALSE(overlay->Field().has_value());
  EXPECT_TRUE(DrawnFields().empty());
}

TEST_F(DebugLog, NothingExpiresWhilePaused) {
  Start();
  harness->GetEngine().SetTimeScale(0.0f);
  engine::Log::Info("paused");
  harness->RunFor(5.0);
  EXPECT_EQ(overlay->Entries(), std::vector<std::string>{"paused"});
  harness->GetEngine().SetTimeScale(1.0f);
  // One frame more than the two-second lifetime, so the check does not sit on the exact moment of
  // expiry. The five paused seconds count for nothing.
  harness->RunFor(2.0 + 1.0 / 30.0);
  EXPECT_TRUE(overlay->Entries().empty());
}

TEST_F(DebugLog, AMultiLineMessageIsOneEntry) {
  Start();
  engine::Log::Info("line one\nline two");
  // The height counts entries, not line breaks: 19 rather than 38. No frame is stepped, so Field
  // must be right as soon as the message is logged.
  EXPECT_EQ(overlay->Field()->height, 19.0f);
}

TEST_F(DebugLog, StackTracesLeaveWithTheirMessage) {
  Start(true, "        printStackTrace: true\n        duration: 1\n");
  engine::Log::Info("a");
  harness->RunFor(0.5);
  engine::Log::Info("b");
  // With stack traces on, each message adds two entries, itself and its trace.
  EXPECT_EQ(overlay->Entries().size(), 4u);
  // The first message is now just over one second old and leaves with its trace; the second is
  // about 0.53 seconds old and stays until the next half second has passed.
  harness->RunFor(0.5 + 1.0 / 30.0);
  ASSERT_EQ(overlay->Entries().size(), 2u);
  EXPECT_EQ(overlay->Entries()[0], "b");
  harness->RunFor(0.5);
  EXPECT_TRUE(overlay->Entries().empty());
}

TEST_F(DebugLog, ReleaseBuildsAndDisabledOverlaysShowNothing) {
  Start(false);
  engine::Log::Info("hidden");
  harness->Step();
  EXPECT_TRUE(overlay->Entries().empty());
  EXPECT_TRUE(DrawnFields().empty());

  Start(true);
  overlay->SetEnabled(false);
  // No frame runs between disabling and logging, so the overlay has to stop listening at once.
  engine::Log::Info("not listened to");
  EXPECT_TRUE(overlay->Entries().empty());
}

}  // namespace
