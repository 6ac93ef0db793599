// Scene files, templates, the scene manager and the object lookup.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/graphics/graphics.h"
#include "engine/harness/harness.h"
#include "engine/platform/fake_platform.h"
#include "engine/scene/scene.h"

namespace {

using engine::Harness;
using engine::LogCapture;
using engine::Ref;
using engine::SceneObject;

// A test component with one field for each kind of value these tests set from YAML: whole number,
// float, text, vector, object reference, list and template. Describe ties the members to their
// YAML names, and the hook counter lets a test tell a live object from a template asset.
class Probe : public engine::Component {
 public:
  int count = 0;
  float speed = 0.0f;
  std::string label;
  glm::vec3 offset{0.0f};
  Ref<SceneObject> target;
  std::vector<int> list;
  std::shared_ptr<engine::Template> spawn;
  // Not listed in Describe, so a scene file cannot set it. It goes up once per OnCreate: the tests
  // expect 1 on a placed object and 0 on a template asset.
  int creates = 0;
  int loadedNotificationsSeenBeforeStart = -1;

  // The strings are the keys a scene file uses under the component, and a key with no entry here
  // is refused: 'cuont' gives "has no field 'cuont'". Renaming a string breaks the YAML in the
  // tests and their content, even if the member keeps its name.
  static void Describe(engine::TypeBuilder<Probe>& type) {
    type.Field("count", &Probe::count)
        .Field("speed", &Probe::speed)
        .Field("label", &Probe::label)
        .Field("offset", &Probe::offset)
        .Field("target", &Probe::target)
        .Field("list", &Probe::list)
        .Field("spawn", &Probe::spawn)
        .Method("SetLabel", &Probe::SetLabel);
  }
  // Reached by its registered name through SendMessage in the Registry test.
  void SetLabel(std::string text) { label = std::move(text); }
  void OnCreate() override { ++creates; }
};

// Probe has to be registered before a scene that names it is read, so the tests call this while
// constructing their Harness. It runs again for each harness in the same program, which means
// registering the same name repeatedly must stay harmless.
engine::HarnessOptions Options() {
  engine::Registry::Register<Probe>("Probe");
  engine::HarnessOptions options;
  options.extraContentRoots = {REDHOOD_SOURCE_DIR "/tests/content/core"};
  return options;
}

// The expected values mirror the CoreFirst scene file in the test content, so a change to one
// needs the same change to the other.
TEST(SceneFile, SetsFieldsReferencesTransformsAndTemplateInstances) {
  Harness harness(Options());
  ASSERT_TRUE(harness.LoadScene("CoreFirst"));
  SceneObject* root = harness.Find("Root");
  ASSERT_NE(root, nullptr);
  auto* probe = root->GetComponent<Probe>();
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->count, 4);
  EXPECT_FLOAT_EQ(probe->speed, 2.5f);
  EXPECT_EQ(probe->label, "hello");
  EXPECT_EQ(probe->offset, glm::vec3(0.5f, 0.0f, -1.0f));
  EXPECT_EQ(probe->list, (std::vector<int>{1, 2, 3}));
  // The scene file gives the target as text; by the time the load returns, it has been resolved to
  // the very object that the path lookup finds.
  EXPECT_EQ(probe->target.Get(), harness.Find("Root/Hidden"));
  EXPECT_EQ(probe->creates, 1);
  EXPECT_EQ(root->GetTransform().Position(), glm::vec3(1, 2, 3));

  SceneObject* prop = harness.Find("Root/Prop");
  ASSERT_NE(prop, nullptr);
  EXPECT_EQ(prop->Tag(), "Toy");
  // This is the world position, so Root's own (1, 2, 3) is already included; Prop ends up one unit
  // above it.
  EXPECT_EQ(prop->GetTransform().Position(), glm::vec3(1, 3, 3));
  EXPECT_EQ(prop->GetComponent<Probe>()->label, "ball");
  EXPECT_EQ(harness.ActiveSceneName(), "CoreFirst");
}

// Children in a placement are matched to the template's by name. A match is edited in place, at
// any depth shown here (Glow, then Bulb inside it), and a name the template lacks becomes a new
// child.
TEST(SceneFile, ATemplatePlacementChangesTheChildrenItNamesAndAddsTheRest) {
  Harness harness(Options());
  ASSERT_TRUE(harness.LoadSceneText("scene: Lamps\n"
                                    "objects:\n"
                                    "  - name: LitLamp\n"
                                    "    template: Props/Lamp\n"
                                    "    children:\n"
                                    "      - name: Glow\n"
                                    "        active: true\n"
                                    "        position: [0, 2, 0]\n"
                                    "        children:\n"
                                    "          - name: Bulb\n"
                                    "            tag: Lit\n"
                                    "      - name: Shade\n"
                                    "  - name: DarkLamp\n"
                                    "    template: Props/Lamp\n",
                                    "Lamps.yaml"));
  SceneObject* lit = harness.Find("LitLamp");
  ASSERT_NE(lit, nullptr);
  // Shade is the one new child, so the template brings two, Glow among them. Had Glow been added
  // instead of matched, the count would be 4.
  ASSERT_EQ(lit->GetTransform().ChildCount(), 3) << "Glow changed in place, Shade added";
  SceneObject* glow = harness.Find("LitLamp/Glow");
  ASSERT_NE(glow, nullptr);
  EXPECT_TRUE(glow->ActiveSelf());
  EXPECT_EQ(glow->GetTransform().LocalPosition(), glm::vec3(0, 2, 0));
  SceneObject* bulb = harness.Find("LitLamp/Glow/Bulb");
  ASSERT_NE(bulb, nullptr);
  EXPECT_EQ(bulb->Tag(), "Lit");
  // The placement sets only Bulb's tag. Its Probe and label come from the template, so an override
  // must not replace the whole child.
  EXPECT_EQ(bulb->GetComponent<Probe>()->label, "bulb") << "what the template gave it stays";
  EXPECT_EQ(glow->GetTransform().ChildCount(), 1);
  EXPECT_NE(harness.Find("LitLamp/Shade"), nullptr);
  // Both lamps come from one template, and LitLamp switched its Glow on. This fails if an override
  // is written into the shared template instead of the instance.
  EXPECT_FALSE(harness.Find("DarkLamp/Glow")->ActiveSelf()) << "another placement keeps the template's own";
}

// Each row is one faulty scene text. A load must fail with an error that gives the file, the line
// and the problem, and must leave no object behind.
TEST(SceneFile, ErrorsNameFileLineAndProblemAndLoadNothing) {
  struct Case {
    const char* yaml;
    int line;
    // Only a part of the message, so the wording around it may change without breaking the row.
    const char* problem;
  };
  const Case cases[] = {
      {"scene: T\nobjects:\n  - name: A\n    components:\n      - type: Colider\n", 5, "unknown component 'Colider'"},
      {"scene: T\nobjects:\n  - name: A\n    components:\n      - type: Probe\n        cuont: 3\n", 6, "has no field 'cuont'"},
      {"scene: T\nobjects:\n  - name: A\n    components:\n      - type: Probe\n        count: many\n", 6, "expected a number"},
      {"scene: T\nobjects:\n  - name: A\n    components:\n      - type: Probe\n        count: 1.5\n", 6, "expected a whole number"},
      {"scene: T\nobjects:\n  - name: A\n    position: [1, 2]\n", 4, "list of three numbers"},
      {"scene: T\nobjects:\n  - name: A\n    components:\n      - type: Probe\n        target: Nowhere\n", 6, "no object 'Nowhere'"},
      {"scene: T\nobjects:\n  - tag: X\n", 3, "an object needs a 'name'"},
      {"scene: T\nobjects:\n  - name: A\n    template: Props/Missing\n", 4, "no template 'Props/Missing'"},
      {"scene: T\nobjects: [\n", 3, ""},
      // Numbers out of the field's range are refused before any cast.
      {"scene: T\nobjects:\n  - name: A\n    components:\n      - type: Probe\n        count: 3e9\n", 6, "the number 3e9 is out of range"},
      {"scene: T\nobjects:\n  - name: A\n    components:\n      - type: Probe\n        count: 1e300\n", 6, "out of range"},
      {"scene: T\nobjects:\n  - name: A\n    components:\n      - type: Probe\n        speed: 1e300\n", 6, "out of range"},
      {"scene: T\nobjects:\n  - name: A\n    components:\n      - type: Probe\n        speed: nan\n", 6, "expected a number"},
      {"scene: T\nobjects:\n  - name: A\n    components:\n      - type: Probe\n        list: [1, 3e9]\n", 6, "out of range"},
      {"scene: T\nobjects:\n  - name: A\n    layer: nan\n", 4, "'layer' must be a whole number from 0 to 31"},
      {"scene: T\nobjects:\n  - name: A\n    layer: 1e300\n", 4, "'layer' must be a whole number from 0 to 31"},
      {"scene: T\nobjects:\n  - name: A\n    hideFlags: 3e9\n", 4, "'hideFlags' must be a whole number"},
      {"scene: T\nobjects:\n  - name: A\n    position: [1e300, 0, 0]\n", 4, "list of three numbers"},
      {"scene: T\nobjects:\n  - name: A\n    scale: inf\n", 4, "list of three numbers"},
  };
  for (const Case& c : cases) {
    // A new harness and capture for each row keep one row's objects and messages from satisfying
    // the next.
    Harness harness(Options());
    LogCapture capture;
    EXPECT_FALSE(harness.LoadSceneText(c.yaml, "bad.yaml")) << c.yaml;
    const std::string where = "bad.yaml:" + std::to_string(c.line) + ": ";
    bool found = false;
    for (const auto& message : capture.Messages()) {
      // Level, place and problem must meet in a single message. Three separate messages that each
      // hold one of them do not count.
      found |= message.level == engine::LogLevel::Error && message.text.find(where) != std::string::npos &&
               message.text.find(c.problem) != std::string::npos;
    }
    EXPECT_TRUE(found) << "wanted: " << where << c.problem << "\ngot:\n" << capture.Joined();
    EXPECT_EQ(harness.Find("A"), nullptr) << "a failed load leaves no objects behind";
  }
}

TEST(SceneFile, ATemplateThatPlacesItselfIsAnErrorNamingTheFilesOfTheCycle) {
  const struct {
    const char* yaml;
    const char* where;
    const char* problem;
  } cases[] = {
      {"scene: T\nobjects:\n  - name: A\n    template: Loops/Self\n", "Loops/Self.yaml:7: ",
       "template 'Loops/Self' places itself: templates/Loops/Self.yaml -> templates/Loops/Self.yaml"},
      {"scene: T\nobjects:\n  - name: A\n    template: Loops/Ping\n", "Loops/Pong.yaml:6: ",
       "template 'Loops/Ping' places itself: templates/Loops/Ping.yaml -> templates/Loops/Pong.yaml -> "
       "templates/Loops/Ping.yaml"},
  };
  for (const auto& c : cases) {
    Harness harness(Options());
    LogCapture capture;
    EXPECT_FALSE(harness.LoadSceneText(c.yaml, "loop.yaml"));
    EXPECT_TRUE(capture.Contains(std::string(c.where) + c.problem, engine::LogLevel::Error)) << capture.Joined();
    EXPECT_EQ(harness.Find("A"), nullptr);
  }

  // Loaded as a resource, a template whose component asks for that same template.
  Harness harness(Options());
  LogCapture capture;
  // This route has no scene placement: the template is requested again by one of its own
  // components before its load has finished. The outer load must then return null with an error
  // instead of recursing.
  EXPECT_EQ(engine::Resources::Load<engine::Template>("Loops/Spawner"), nullptr);
  EXPECT_TRUE(capture.Contains("resources: template 'Loops/Spawner' refers to itself while it loads",
                               engine::LogLevel::Error))
      << capture.Joined();
}

// Depth is limited separately from cycles, since a long chain of different files never repeats a
// name. With T0 as the first level, T15 is the sixteenth and T16 would be the seventeenth, so the
// error falls on the line in T15 that places T16.
TEST(SceneFile, TemplatesNestedPastTheLimitAreAnError) {
  // Chain/T0 places Chain/T1, which places Chain/T2, and so on: twenty deep, no cycle.
  engine::TemporaryFolder root;
  std::filesystem::create_directories(root / "templates" / "Chain");
  for (int i = 0; i <= 20; ++i) {
    std::string text = "template: Chain/T" + std::to_string(i) + "\nobjects:\n  - name: T" + std::to_string(i) + "\n";
    // T20 gets no child, which ends the chain. The 'template' key written here is the sixth line
    // of each file, the line number the error below expects.
    if (i < 20) text += "    children:\n      - name: Next\n        template: Chain/T" + std::to_string(i + 1) + "\n";
    engine::WriteTextFile(root / "templates" / "Chain" / ("T" + std::to_string(i) + ".yaml"), text);
  }
  engine::HarnessOptions options = Options();
  options.extraContentRoots.push_back(root.Path());
  Harness harness(options);
  LogCapture capture;
  EXPECT_FALSE(harness.LoadSceneText("scene: T\nobjects:\n  - name: A\n    template: Chain/T0\n", "chain.yaml"));
  EXPECT_TRUE(capture.Contains("Chain/T15.yaml:6: templates placed inside templates more than 16 deep (at 'Chain/T16')",
                               engine::LogLevel::Error))
      << capture.Joined();
  // Within the limit the chain builds.
  EXPECT_TRUE(harness.LoadSceneText("scene: T\nobjects:\n  - name: A\n    template: Chain/T10\n", "chain.yaml"))
      << capture.Joined();
  // Starting at T10, the chain holds the eleven templates T10 to T20, which is under the limit.
  // T10's root is called A, and the ten steps to T20 each add one "/Next".
  std::string innermost = "A";
  for (int i = 10; i < 20; ++i) innermost += "/Next";  // each placed root takes its placer's name
  EXPECT_NE(harness.Find(innermost), nullptr);
}

// A load is checked before the old scene is given up: layer 99 is outside 0 to 31, so the text is
// refused and CoreSecond stays with its objects.
TEST(SceneFile, AFailedLoadKeepsTheCurrentScene) {
  Harness harness(Options());
  ASSERT_TRUE(harness.LoadScene("CoreSecond"));
  LogCapture capture;
  EXPECT_FALSE(harness.LoadSceneText("scene: Broken\nobjects:\n  - name: X\n    layer: 99\n", "broken.yaml"));
  EXPECT_EQ(harness.ActiveSceneName(), "CoreSecond");
  EXPECT_NE(harness.Find("Second"), nullptr);
  // An unknown name is refused at the call itself, while a scene that exists but is broken is
  // accepted here and fails later, as the fallback test shows.
  EXPECT_FALSE(harness.GetEngine().Scenes().LoadScene("NoSuchScene"));
  EXPECT_TRUE(capture.Contains("no scene named 'NoSuchScene'"));
  // CoreSecond loads by its plain name, but a name with a path in it must not reach it.
  EXPECT_FALSE(harness.GetEngine().Scenes().LoadScene("../CoreSecond"));
}

// Covers both outcomes of a scene that is found but cannot be loaded: a working fallback takes its
// place, or the manager records that there is nowhere left to go.
TEST(SceneManager, ASceneThatCannotBeLoadedGoesToTheFallbackOrSaysTheGameCannotGoOn) {
  {
    Harness harness(Options());
    auto& scenes = harness.GetEngine().Scenes();
    scenes.SetFallbackScene("CoreSecond");
    ASSERT_TRUE(harness.LoadScene("CoreFirst"));
    LogCapture capture;
    // The call returns true because the switch is only queued; the content fails when the frame
    // runs.
    ASSERT_TRUE(scenes.LoadScene("CoreBroken"));
    // A queued load waits for the end of a frame, so stepping is what lets the failure and the
    // move to the fallback happen.
    harness.Step(2);
    EXPECT_EQ(harness.ActiveSceneName(), "CoreSecond");
    EXPECT_TRUE(capture.Contains("scene: 'CoreBroken' cannot be loaded; going to 'CoreSecond' instead",
                                 engine::LogLevel::Error))
        << capture.Joined();
    EXPECT_FALSE(scenes.Unrecoverable());

    // The same through a background load.
    ASSERT_TRUE(harness.LoadScene("CoreFirst"));
    auto operation = scenes.LoadSceneAsync("CoreBroken");
    harness.Step(5);
    // The operation reports the failure of the scene it was asked for, even though the fallback
    // has become active.
    EXPECT_TRUE(operation->Failed());
    EXPECT_EQ(harness.ActiveSceneName(), "CoreSecond");
  }
  // Naming the broken scene as its own fallback must end the same way as having none, not retry it
  // forever.
  for (const char* fallback : {"", "CoreBroken"}) {
    Harness harness(Options());
    auto& scenes = harness.GetEngine().Scenes();
    // An empty entry leaves the fallback unset.
    if (*fallback != '\0') scenes.SetFallbackScene(fallback);
    ASSERT_TRUE(harness.LoadScene("CoreFirst"));
    LogCapture capture;
    scenes.LoadScene("CoreBroken");
    harness.Step(2);
    // Holds the name of the scene that could not be loaded; in the block above, with a fallback
    // that worked, it tests as false.
    EXPECT_EQ(scenes.Unrecoverable(), "CoreBroken") << fallback;
    EXPECT_TRUE(capture.Contains("'CoreBroken' cannot be loaded, and there is no scene to go to instead",
                                 engine::LogLevel::Error))
        << capture.Joined();
  }
}

// The lookup compares the whole flag value with 8 and with 61 and does not test bits. 61 also
// contains the 8 bit (32+16+8+4+1), yet so does Flagged's first value, which passes; a mask test
// would wrongly skip it.
TEST(Lookup, MatchesTheWholeExactNameActiveOrNotAndSkipsHideFlagsEightAndSixtyOne) {
  Harness harness(Options());
  ASSERT_TRUE(harness.LoadScene("CoreFirst"));
  EXPECT_NE(engine::FindObjectInScene("Hidden"), nullptr) << "inactive objects are found";
  EXPECT_EQ(engine::FindObjectInScene("hidden"), nullptr) << "case-sensitive";
  EXPECT_EQ(engine::FindObjectInScene("Hid"), nullptr) << "whole name";
  // The first "Twin" carries hide flags 8, so the second one is found.
  ASSERT_NE(engine::FindObjectInScene("Twin"), nullptr);
  EXPECT_EQ(engine::FindObjectInScene("Twin")->Tag(), "Second");
  EXPECT_NE(engine::FindObjectInScene("Flagged"), nullptr) << "8 together with another flag passes";
  engine::FindObjectInScene("Flagged")->SetHideFlags(61);
  EXPECT_EQ(engine::FindObjectInScene("Flagged"), nullptr);
  // Only the Twin whose flags equal 8 is changed. Both Twins now qualify, so the answer moves from
  // the one tagged Second to the earlier, untagged one.
  for (const auto& object : harness.GetEngine().AllObjects()) {
    if (object->Name() == "Twin" && object->HideFlags() == 8) object->SetHideFlags(0);
  }
  EXPECT_EQ(engine::FindObjectInScene("Twin")->Tag(), "Untagged") << "of two duplicates the first wins";
}

// The name lookup reaches beyond the current scene, to objects kept across loads and to the
// objects inside loaded template assets. Where names collide, creation order decides.
TEST(Lookup, KeptObjectsAndTemplateAssetsAreInMemoryAndEarlierObjectsWin) {
  Harness harness(Options());
  engine::Engine& engine = harness.GetEngine();
  SceneObject* kept = engine.CreateObject("Keeper");
  // Must come before the load below, which would otherwise take Keeper away with the old scene.
  engine.DontDestroyOnLoad(kept);
  ASSERT_TRUE(harness.LoadScene("CoreSecond"));
  EXPECT_EQ(engine::FindObjectInScene("Keeper"), kept);
  auto ball = engine::Resources::Load<engine::Template>("Props/Ball");
  ASSERT_TRUE(ball);
  SceneObject* asset = engine::FindObjectInScene("Ball");
  ASSERT_NE(asset, nullptr);
  EXPECT_TRUE(asset->IsAsset());
  EXPECT_FALSE(asset->ActiveInHierarchy());
  // The quaternion is the identity, since glm takes w first.
  SceneObject* instance = ball->Instantiate({0, 0, 5}, glm::quat(1, 0, 0, 0));
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->GetComponent<Probe>()->creates, 1);
  EXPECT_EQ(asset->GetComponent<Probe>()->creates, 0) << "template assets never run hooks";
  // The asset came into memory before the instance, so it wins although it is inactive. Code that
  // needs the instance must keep the pointer Instantiate returned, because a lookup by name gives
  // the asset.
  EXPECT_EQ(engine::FindObjectInScene("Ball"), asset) << "the earlier object wins";
  EXPECT_EQ(instance->GetTransform().Position(), glm::vec3(0, 0, 5));
}

// Progress stops at 0.9 when only activation remains, and reaches 1.0 once the new scene is in
// place. The old scene stays active during the hold.
TEST(SceneManager, AsyncLoadReportsProgressAndHoldsActivationUntilAllowed) {
  Harness harness(Options());
  ASSERT_TRUE(harness.LoadScene("CoreSecond"));
  auto operation = harness.GetEngine().Scenes().LoadSceneAsync("CoreFirst");
  operation->SetAllowSceneActivation(false);
  // Below any real progress, so the first comparison passes; after that the value may stand still
  // but not fall.
  float last = -1.0f;
  for (int i = 0; i < 20; ++i) {
    harness.Step();
    EXPECT_GE(operation->Progress(), last);
    last = operation->Progress();
  }
  EXPECT_FLOAT_EQ(operation->Progress(), 0.9f);
  EXPECT_FALSE(operation->IsDone());
  EXPECT_EQ(harness.ActiveSceneName(), "CoreSecond");
  operation->SetAllowSceneActivation(true);
  harness.Step();
  EXPECT_TRUE(operation->IsDone());
  EXPECT_FLOAT_EQ(operation->Progress(), 1.0f);
  EXPECT_EQ(harness.ActiveSceneName(), "CoreFirst");
  EXPECT_EQ(harness.Find("Second"), nullptr);
}

// A held preload would keep later background loads waiting behind it. Switching to another scene
// must therefore drop it and mark its operation as failed, so its holder can tell it will not
// activate.
TEST(SceneManager, ASceneSwitchAbandonsAHeldBackPreloadSoLaterLoadsAreNotBlocked) {
  Harness harness(Options());
  ASSERT_TRUE(harness.LoadScene("CoreSecond"));
  auto held = harness.GetEngine().Scenes().LoadSceneAsync("CoreFirst");
  held->SetAllowSceneActivation(false);
  harness.Step(5);
  ASSERT_TRUE(harness.LoadScene("CoreEmpty"));
  EXPECT_TRUE(held->Failed());
  auto next = harness.GetEngine().Scenes().LoadSceneAsync("CoreSecond");
  // The limit turns a blocked load into a failed check instead of an endless wait.
  EXPECT_TRUE(harness.RunUntil([&] { return next->IsDone(); }, 1.0));
  EXPECT_EQ(harness.ActiveSceneName(), "CoreSecond");
}

TEST(SceneManager, ASceneSwitchLetsGoOfWhatOnlyTheSceneLeftBehindUsed) {
  // Built by hand because this test needs the l10n pictures and no Probe.
  engine::HarnessOptions options;
  options.extraContentRoots = {REDHOOD_SOURCE_DIR "/tests/content/l10n"};
  Harness harness(options);
  // The same object text goes into both scenes, so this picture is in use on each side of the
  // switch and the other one only before it.
  const std::string shared = "  - name: Kept\n    components:\n      - type: SpriteRenderer\n        sprite: Textures/Intro_en\n";
  ASSERT_TRUE(harness.LoadSceneText("scene: First\nobjects:\n" + shared +
                                        "  - name: Gone\n    components:\n      - type: SpriteRenderer\n"
                                        "        sprite: Textures/Intro_bg\n",
                                    "first.yaml"));
  // Kept as weak pointers: the shared pointer Load returns dies with the statement, so the test
  // itself does not hold the pictures in memory and spoil the result.
  const std::weak_ptr<engine::Texture> kept = engine::Resources::Load<engine::Texture>("Textures/Intro_en");
  const std::weak_ptr<engine::Texture> gone = engine::Resources::Load<engine::Texture>("Textures/Intro_bg");
  ASSERT_FALSE(kept.expired());
  ASSERT_FALSE(gone.expired());

  ASSERT_TRUE(harness.LoadSceneText("scene: Second\nobjects:\n" + shared, "second.yaml"));
  // The text after << is printed on failure, so here and below it describes the fault, not the
  // expected behaviour.
  EXPECT_TRUE(gone.expired()) << "a picture only the old scene showed stays in memory";
  ASSERT_FALSE(kept.expired()) << "a picture both scenes show was let go and read again";
  // Loading again must give the same object; an equal copy read from disk would have a different
  // address.
  EXPECT_EQ(kept.lock(), engine::Resources::Load<engine::Texture>("Textures/Intro_en"));
}

// A time scale of 0 would otherwise carry over and leave the new scene frozen. Both the direct and
// the background load must set it back to 1, but only when a scene is really reached.
TEST(SceneManager, ASceneReachedWhilePausedStartsWithTimeRunning) {
  Harness harness(Options());
  ASSERT_TRUE(harness.LoadScene("CoreSecond"));
  engine::Engine& engine = harness.GetEngine();
  engine.SetTimeScale(0.0f);
  ASSERT_TRUE(engine.Scenes().LoadScene("CoreFirst"));
  harness.Step();
  ASSERT_EQ(harness.ActiveSceneName(), "CoreFirst");
  EXPECT_EQ(engine.TimeScale(), 1.0f);

  engine.SetTimeScale(0.0f);
  auto operation = engine.Scenes().LoadSceneAsync("CoreSecond");
  // The load has to finish with the time scale still at 0, so its progress must not depend on
  // scaled time.
  ASSERT_TRUE(harness.RunUntil([&] { return operation->IsDone(); }, 1.0));
  EXPECT_EQ(engine.TimeScale(), 1.0f);

  // A load that fails leaves the current scene as it was, paused.
  engine.SetTimeScale(0.0f);
  {
    LogCapture capture;
    EXPECT_FALSE(engine.Scenes().LoadScene("NoSuchScene"));
  }
  harness.Step();
  EXPECT_EQ(engine.TimeScale(), 0.0f);
}

// Writes down the order in which its own hooks and the scene-loaded notification arrive.
class LoadWatcher : public engine::Component {
 public:
  std::vector<std::string> events;
  std::uint64_t token = 0;
  void OnCreate() override {
    // Subscribing in OnCreate is early enough to hear about the scene this object belongs to,
    // because that notification goes out after the objects are created.
    token = engine::Engine::Get().Scenes().SubscribeSceneLoaded(
        [this](const engine::SceneInfo& scene, engine::LoadSceneMode) { events.push_back("loaded " + scene.name); });
    events.push_back("create");
  }
  void OnStart() override { events.push_back("start"); }
  // The subscribed lambda holds a plain 'this'. Without this call, the next scene load would run
  // it on a destroyed component.
  void OnDestroy() override { engine::Engine::Get().Scenes().UnsubscribeSceneLoaded(token); }
};

TEST(SceneManager, LoadedNotificationComesAfterCreationAndBeforeTheFirstFrameAndSwitchesAtFrameEnd) {
  engine::Registry::Register<LoadWatcher>("LoadWatcher");
  Harness harness(Options());
  // Loading from text takes effect at once, so the object can be looked up before any step; the
  // load by name further down has to wait for one.
  ASSERT_TRUE(harness.LoadSceneText("scene: Watch\nobjects:\n  - name: W\n    components:\n      - type: LoadWatcher\n"));
  auto* watcher = harness.FindComponent<LoadWatcher>("W");
  ASSERT_NE(watcher, nullptr);
  harness.Step();
  EXPECT_EQ(watcher->events, (std::vector<std::string>{"create", "loaded Watch", "start"}));

  ASSERT_TRUE(harness.GetEngine().Scenes().LoadScene("CoreSecond"));
  EXPECT_EQ(harness.ActiveSceneName(), "Watch") << "a load by name waits for the end of the frame";
  // Watch is replaced here and its objects go with it, so 'watcher' must not be used after this
  // step.
  harness.Step();
  EXPECT_EQ(harness.ActiveSceneName(), "CoreSecond");
  // Watch and CoreSecond, in load order; the first of each pair is the scene name.
  ASSERT_EQ(harness.SceneLoads().size(), 2u);
  EXPECT_EQ(harness.SceneLoads().back().first, "CoreSecond");
}

TEST(Registry, MethodsAreCallableByNameAndMessagesReachEveryComponent) {
  Harness harness(Options());
  ASSERT_TRUE(harness.LoadScene("CoreSecond"));
  SceneObject* second = harness.Find("Second");
  // The argument is a std::string, the type SetLabel takes. The result tells whether a component
  // had a method of that name, so the unknown name below gives false.
  EXPECT_TRUE(second->SendMessage("SetLabel", std::string("sent")));
  EXPECT_EQ(second->GetComponent<Probe>()->label, "sent");
  EXPECT_FALSE(second->SendMessage("NoSuchMethod"));
  EXPECT_EQ(second->GetComponentByTypeName("Probe"), second->GetComponent<Probe>());
  // Reads the member without naming its type: the registry entry turns the field of a given
  // component into text.
  const engine::FieldInfo* field = engine::Registry::Find("Probe")->FindField("label");
  EXPECT_EQ(field->format(*second->GetComponent<Probe>()), "sent");
}

}  // namespace
