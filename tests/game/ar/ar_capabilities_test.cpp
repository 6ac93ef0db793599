// ARCapabilities: the detection table, the override, the kept instance across scene loads.
#include "tests/game/ar/ar_test_support.h"

namespace {

using artest::ArTest;
using engine::ArAvailability;
using game::ARCapabilities;
using game::ARPlatforms;

// The base fixture's SetUp and TearDown put the AR settings and the virtual room back to their
// defaults, so a test here may change the configuration and leave it changed.
class ARCapabilitiesTest : public ArTest {};

// One row of the detection table: the state in which the simulated check ends, and the back-end
// that must be chosen once Ready() turns true.
struct DetectionCase {
  ArAvailability endsIn;
  ARPlatforms expected;
};

// Each row gets its own harness and boot scene, so the instance decides from nothing every time.
// The row is checked at three moments: after one frame, shortly before the check ends, and once it
// has ended.
TEST_F(ARCapabilitiesTest, EveryAvailabilityStateAfterTheCheckGivesItsBackEnd) {
  const DetectionCase cases[] = {
      {ArAvailability::Unsupported, ARPlatforms::VUFORIA_NO_GROUND_PLANE},
      {ArAvailability::NeedsInstall, ARPlatforms::AR_FOUNDATION},
      {ArAvailability::Installing, ARPlatforms::AR_FOUNDATION},
      {ArAvailability::Ready, ARPlatforms::AR_FOUNDATION},
      {ArAvailability::SessionInitializing, ARPlatforms::AR_FOUNDATION},
      {ArAvailability::SessionTracking, ARPlatforms::AR_FOUNDATION},
      // The check ended without an answer.
      {ArAvailability::None, ARPlatforms::AR_FOUNDATION},
      {ArAvailability::CheckingAvailability, ARPlatforms::AR_FOUNDATION},
  };
  for (const DetectionCase& test : cases) {
    // All rows fail on the same source lines, so the state's name in the trace is what tells them
    // apart.
    SCOPED_TRACE(std::string(engine::ArAvailabilityName(test.endsIn)));
    engine::ArConfig config;
    config.availability = test.endsIn;
    // The length leaves a window in which the undecided state can be seen: one frame plus the 0.4
    // s run below must stay under 0.5 s. Changing either number means checking the other.
    config.checkSeconds = 0.5;
    engine::SetArConfig(config);
    engine::Harness harness(Options());
    ASSERT_TRUE(harness.LoadSceneText(artest::BootScene("NONE")));
    harness.Step();
    ARCapabilities* capabilities = ARCapabilities::Instance();
    ASSERT_NE(capabilities, nullptr);
    // Deciding: not ready, and the platform session until then.
    EXPECT_FALSE(capabilities->Ready());
    // Seven of the eight rows also end on AR_FOUNDATION, so for them only Ready() shows that a
    // decision was made. The Unsupported row is the one where the value itself changes.
    EXPECT_EQ(capabilities->ARPlatform(), ARPlatforms::AR_FOUNDATION);
    EXPECT_TRUE(engine::ArSession::Current()->IsCheckRunning());
    harness.RunFor(0.4);
    EXPECT_FALSE(capabilities->Ready());
    // The limit is counted from here, about 0.4 s into the check, so 1.0 s is ample for the
    // remaining 0.1 s.
    ASSERT_TRUE(harness.RunUntil([&] { return capabilities->Ready(); }, 1.0));
    EXPECT_EQ(capabilities->ARPlatform(), test.expected);
  }
}

// The counterpart of the table above: with the answer known at the start, a single Step must be
// enough, with no waiting and no check left running.
TEST_F(ARCapabilitiesTest, AStateKnownOnTheFirstFrameDecidesInThatFrame) {
  engine::ArConfig config;
  config.availability = ArAvailability::Unsupported;
  config.availabilityKnownAtStart = true;
  engine::SetArConfig(config);
  engine::Harness harness(Options());
  ASSERT_TRUE(harness.LoadSceneText(artest::BootScene("NONE")));
  harness.Step();
  EXPECT_TRUE(ARCapabilities::Instance()->Ready());
  EXPECT_EQ(ARCapabilities::Instance()->ARPlatform(), ARPlatforms::VUFORIA_NO_GROUND_PLANE);
  EXPECT_FALSE(engine::ArSession::Current()->IsCheckRunning());
}

// Nothing is stepped between loading the scene and the first expectations, so the decision has to
// be made during the load itself.
TEST_F(ARCapabilitiesTest, AnOverrideDecidesOnCreationWithoutACheck) {
  // The scene member is the text written after OverwriteARPlatform, or nullptr to leave the field
  // out of the scene.
  struct OverrideCase {
    const char* scene;
    ARPlatforms expected;
  };
  // An untouched field (nullptr: the scene leaves it out) holds AR_FOUNDATION, which also
  // skips detection; a number is read as the value it stands for.
  const OverrideCase cases[] = {{"VUFORIA", ARPlatforms::VUFORIA},
                                {"VUFORIA_NO_GROUND_PLANE", ARPlatforms::VUFORIA_NO_GROUND_PLANE},
                                {"AR_FOUNDATION", ARPlatforms::AR_FOUNDATION},
                                {"1", ARPlatforms::VUFORIA},
                                {nullptr, ARPlatforms::AR_FOUNDATION}};
  for (const OverrideCase& test : cases) {
    SCOPED_TRACE(test.scene ? test.scene : "untouched");
    engine::Harness harness(Options());
    // BootScene always writes the override field, so the nullptr row needs scene text of its own
    // without it.
    const std::string scene = test.scene ? artest::BootScene(test.scene)
                                         : "scene: Boot\nobjects:\n  - name: ARBackEnd\n    components:\n"
                                           "      - type: ARCapabilities\n";
    ASSERT_TRUE(harness.LoadSceneText(scene));
    ASSERT_NE(ARCapabilities::Instance(), nullptr);
    EXPECT_TRUE(ARCapabilities::Instance()->Ready());
    EXPECT_EQ(ARCapabilities::Instance()->ARPlatform(), test.expected);
    // These frames give a check the chance to start. The default settings would make a check end
    // in Ready, so an availability still at None afterwards shows that none was run.
    harness.Step(3);
    EXPECT_FALSE(engine::ArSession::Current()->IsCheckRunning());
    EXPECT_EQ(engine::ArSession::Current()->Availability(), ArAvailability::None);
  }
}

TEST_F(ARCapabilitiesTest, TheRunsPlatformChoiceStandsInForTheScenesValue) {
  // The second argument is the platform choice for the run. The scene below says NONE, which on
  // its own would leave the instance undecided after loading, so being ready before any frame
  // comes from this choice.
  engine::ConfigureAr(std::nullopt, std::string("marker-no-ground"), std::nullopt);
  engine::Harness harness(Options());
  ASSERT_TRUE(harness.LoadSceneText(artest::BootScene("NONE")));
  EXPECT_TRUE(ARCapabilities::Instance()->Ready());
  EXPECT_EQ(ARCapabilities::Instance()->ARPlatform(), ARPlatforms::VUFORIA_NO_GROUND_PLANE);
}

TEST_F(ARCapabilitiesTest, ALaterCopyIsDestroyedAndDetectionIsNotRepeated) {
  engine::ArConfig config;
  config.availability = ArAvailability::Unsupported;
  engine::SetArConfig(config);
  engine::Harness harness(Options());
  artest::Boot(harness);
  // The address is held for the whole test: the kept instance must be this very object after both
  // later loads, not merely one with the same values.
  ARCapabilities* kept = ARCapabilities::Instance();
  ASSERT_EQ(kept->ARPlatform(), ARPlatforms::VUFORIA_NO_GROUND_PLANE);

  // The session would now answer differently; a repeated detection would show it.
  config.availability = ArAvailability::Ready;
  engine::SetArConfig(config);
  ASSERT_TRUE(harness.LoadSceneText(artest::BootScene("NONE", "Again")));
  // Thirty frames leave time for the second scene's copy to go away and for a repeated check to
  // show itself.
  harness.Step(30);
  EXPECT_EQ(ARCapabilities::Instance(), kept);
  EXPECT_EQ(kept->ARPlatform(), ARPlatforms::VUFORIA_NO_GROUND_PLANE);
  EXPECT_FALSE(engine::ArSession::Current()->IsCheckRunning());
  int copies = 0;
  // The count covers the engine's whole object list, because the kept instance came from the first
  // scene and not from the one now loaded.
  for (const auto& object : harness.GetEngine().AllObjects()) {
    if (object->GetComponent<ARCapabilities>() != nullptr) ++copies;
  }
  // Zero would mean that the kept instance was lost with its scene, two that the later copy
  // survived.
  EXPECT_EQ(copies, 1);

  // A copy with an override still forces the kept instance's choice.
  ASSERT_TRUE(harness.LoadSceneText(artest::BootScene("VUFORIA", "Forced")));
  // No frame runs after this load either, so the copy must hand over its override while the scene
  // is loading.
  EXPECT_EQ(ARCapabilities::Instance(), kept);
  EXPECT_EQ(kept->ARPlatform(), ARPlatforms::VUFORIA);
  EXPECT_TRUE(kept->Ready());
}

// This is a plain TEST without the fixture, so it has to reset the AR settings itself, at the
// start and again at the end.
TEST(ArConfig, BadAvailabilityWordsAndConfigLinesAreReportedAndChangeNothing) {
  engine::SetArConfig({});
  {
    engine::LogCapture log;
    engine::ConfigureAr(std::string("maybe"), std::nullopt, std::nullopt);
    EXPECT_TRUE(log.Contains("unknown state 'maybe' (valid: none, unsupported, checking, needs-install", engine::LogLevel::Error));
    // Ready is the default availability, so finding it here and after each bad file shows that
    // nothing was applied.
    EXPECT_EQ(engine::CurrentArConfig().availability, ArAvailability::Ready);
  }
  // The process id keeps test processes running side by side from writing to the same file.
  const auto file = std::filesystem::temp_directory_path() / ("redhood-ar-config-" + std::to_string(::getpid()));
  struct BadLine {
    const char* text;
    const char* expected;
  };
  const BadLine cases[] = {
      {"# ok\nar-availability = unsupported\nar-check-seconds = soon\n", ":3: 'ar-check-seconds' expects seconds"},
      {"ar-platform = phone\n", ":1: unknown AR platform 'phone'"},
      {"\n\nar-availability unsupported\n", ":3: expected key = value"},
      {"ar-focus-accepted = maybe\n", ":1: 'ar-focus-accepted' expects true or false"},
      {"language = English\n", ":1: unknown key 'language'"},
      {"ar-check-seconds = -1\n", ":1: 'ar-check-seconds' expects seconds from 0 to 3600"},
  };
  for (const BadLine& bad : cases) {
    SCOPED_TRACE(bad.text);
    // The temporary stream truncates the file, writes and closes at the end of this statement, so
    // the text is on disk before ConfigureAr reads it.
    std::ofstream(file) << bad.text;
    engine::LogCapture log;
    engine::ConfigureAr(std::nullopt, std::nullopt, file.string());
    EXPECT_TRUE(log.Contains(file.string() + bad.expected, engine::LogLevel::Error)) << log.Joined();
    EXPECT_EQ(engine::CurrentArConfig().availability, ArAvailability::Ready);
  }
  // The good file also covers the looser forms: a comment after a value, "no" for false, and a key
  // with no spaces around the equals sign.
  std::ofstream(file) << "ar-availability = needs-install  # the store has it\nar-focus-accepted = no\nar-check-seconds=2\n";
  engine::ConfigureAr(std::nullopt, std::nullopt, file.string());
  EXPECT_EQ(engine::CurrentArConfig().availability, ArAvailability::NeedsInstall);
  EXPECT_FALSE(engine::CurrentArConfig().focusModeAccepted);
  EXPECT_EQ(engine::CurrentArConfig().checkSeconds, 2.0);
  // The command line wins over the file.
  engine::ConfigureAr(std::string("unsupported"), std::nullopt, file.string());
  // The file still says needs-install, so this value can only have come from the argument.
  EXPECT_EQ(engine::CurrentArConfig().availability, ArAvailability::Unsupported);
  std::filesystem::remove(file);
  // Without a TearDown, this keeps the last settings from reaching the next test in the same
  // process.
  engine::SetArConfig({});
}

}  // namespace
