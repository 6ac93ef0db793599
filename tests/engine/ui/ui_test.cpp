// The UI: layout, fades, buttons and sliders bound in scene files, pointer hits, the draw list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "engine/harness/harness.h"
#include "engine/ui/ui.h"

namespace {

using engine::Button;
using engine::Harness;
using engine::Image;
using engine::SceneObject;
using engine::ScreenRect;
using engine::Slider;
using engine::UiSystem;

// Records the calls the UI makes on it.
class UiTestReceiver : public engine::Component {
 public:
  // Scene text binds handlers by these names. Between them the methods take no argument, a string,
  // an int, an object and a float, so each kind of conversion from a scene argument has a method
  // to land in.
  static void Describe(engine::TypeBuilder<UiTestReceiver>& type) {
    type.Method("Ping", &UiTestReceiver::Ping)
        .Method("Say", &UiTestReceiver::Say)
        .Method("Count", &UiTestReceiver::Count)
        .Method("Pick", &UiTestReceiver::Pick)
        .Method("OnScaleChanged", &UiTestReceiver::OnScaleChanged);
  }
  void Ping() { calls.push_back("Ping"); }
  void Say(std::string text) { calls.push_back("Say " + text); }
  void Count(int n) { calls.push_back("Count " + std::to_string(n)); }
  // A null object is recorded as "none" instead of being dereferenced, so a missing argument would
  // show up as a readable mismatch.
  void Pick(SceneObject* object) { calls.push_back("Pick " + (object ? object->Name() : std::string("none"))); }
  void OnScaleChanged(float value) { calls.push_back("Scale " + engine::FormatNumber(value)); }
  // Kept in call order, so comparing the whole vector checks the sequence and the number of calls
  // too. Tests clear it between steps.
  std::vector<std::string> calls;
};

// Buttons 100 x 50 reference units along the bottom, a slider and a full-screen overlay on top.
constexpr const char* kScene = R"(
scene: UiTest
objects:
  - name: Logic
    components:
      - type: UiTestReceiver
  - name: Canvas
    components:
      - type: Canvas
    children:
      - name: PingButton
        components:
          - {type: UiRect, anchorMin: [0, 0], anchorMax: [0, 0], pivot: [0, 0], anchoredPosition: [10, 10], sizeDelta: [100, 50]}
          - {type: Image, color: [1, 0.5, 0.5, 1]}
          - type: Button
            onClick:
              - {target: Logic, method: Ping}
        children:
          - name: Label
            components:
              - {type: Text, text: "Пинг", fontSize: 20, alignment: MiddleCenter}
      - name: SayButton
        components:
          - {type: UiRect, anchorMin: [0, 0], anchorMax: [0, 0], pivot: [0, 0], anchoredPosition: [120, 10], sizeDelta: [100, 50]}
          - type: Image
          - type: Button
            onClick:
              - {target: Logic, method: Say, argument: SceneOne}
      - name: CountButton
        components:
          - {type: UiRect, anchorMin: [0, 0], anchorMax: [0, 0], pivot: [0, 0], anchoredPosition: [230, 10], sizeDelta: [100, 50]}
          - type: Image
          - type: Button
            onClick:
              - {target: Logic, component: UiTestReceiver, method: Count, argument: 7}
      - name: PickButton
        components:
          - {type: UiRect, anchorMin: [0, 0], anchorMax: [0, 0], pivot: [0, 0], anchoredPosition: [340, 10], sizeDelta: [100, 50]}
          - type: Image
          - type: Button
            onClick:
              - {target: Logic, method: Pick}
              - {target: Logic, method: Pick, argument: Canvas/SayButton}
      - name: ScaleSlider
        components:
          - {type: UiRect, anchorMin: [0.5, 0], anchorMax: [0.5, 0], pivot: [0, 0], anchoredPosition: [0, 10], sizeDelta: [400, 40]}
          - {type: Image, color: [0.8, 0.8, 0.8, 1]}
          - type: Slider
            minValue: 0.5
            maxValue: 1.5
            value: 1
            fillRect: Canvas/ScaleSlider/Fill
            onValueChanged:
              - {target: Logic, method: OnScaleChanged}
        children:
          - name: Fill
            components:
              - {type: UiRect, anchorMin: [0, 0], anchorMax: [1, 1], sizeDelta: [0, 0]}
              - {type: Image, color: [0.2, 0.6, 1, 1]}
      - name: Overlay
        components:
          - {type: Image, color: [0, 0, 0, 1], opacity: 0}
)";

class UiScene : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before the load, because the scene names this type and its handlers are looked
    // up while loading. It runs again for each test.
    engine::Registry::Register<UiTestReceiver>("UiTestReceiver");
    ASSERT_TRUE(harness.LoadSceneText(kScene));
    receiver = harness.FindComponent<UiTestReceiver>("Logic");
    ASSERT_NE(receiver, nullptr);
  }
  // Gives the point in screen coordinates that PressAt expects. The name must exist, since the
  // result of Find is dereferenced.
  glm::vec2 CenterOf(std::string_view name) {
    auto rect = engine::ElementScreenRect(*harness.Find(name));
    // The function returns a value, so a fatal ASSERT cannot be used here. The check only records
    // the failure, and the caller gets (-1, -1), a point off the screen.
    EXPECT_TRUE(rect.has_value());
    return rect ? rect->Center() : glm::vec2(-1.0f);
  }

  Harness harness;
  UiTestReceiver* receiver = nullptr;
};

TEST_F(UiScene, PressingAButtonCallsItsBoundMethodWithEachKindOfArgument) {
  // PickButton has two handlers, which run in the order they are listed. The first gives no
  // argument and so receives the pressed button itself; the second names an object by its path and
  // receives that one.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"PingButton", {"Ping"}},
      {"SayButton", {"Say SceneOne"}},
      {"CountButton", {"Count 7"}},
      {"PickButton", {"Pick PickButton", "Pick SayButton"}},
  };
  for (const auto& [button, calls] : cases) {
    receiver->calls.clear();
    EXPECT_TRUE(engine::ui::PressButton(*harness.Find(button))) << button;
    EXPECT_EQ(receiver->calls, calls) << button;
  }
}

TEST_F(UiScene, AButtonThatIsNotInteractableHiddenOrDisabledIsNotPressed) {
  SceneObject& ping = *harness.Find("PingButton");
  auto* button = ping.GetComponent<Button>();
  button->interactable = false;
  EXPECT_FALSE(engine::ui::PressButton(ping));
  // The same refusal is tried through the pointer while the button is not interactable. Its
  // outcome shows in the final check that no call was recorded.
  harness.PressAt(CenterOf("PingButton"));
  button->interactable = true;
  button->SetEnabled(false);
  EXPECT_FALSE(engine::ui::PressButton(ping));
  button->SetEnabled(true);
  // Each state is undone before the next is tried, so every refusal has a single cause: first the
  // flag, then the disabled component, now the inactive object.
  ping.SetActive(false);
  EXPECT_FALSE(engine::ui::PressButton(ping));
  EXPECT_TRUE(receiver->calls.empty());
}

TEST_F(UiScene, APointerPressOnAButtonClicksItAndStillCountsAsAWorldPress) {
  bool sawPress = false;
  class PressWatcher : public engine::Component {
   public:
    bool* saw = nullptr;
    // PointerDown holds only for the frame of the press, so the flag is latched: once true it
    // stays true through later frames.
    void OnUpdate() override { *saw = *saw || engine::Input::PointerDown(); }
  };
  // The pointer is set before any frame runs, because OnUpdate dereferences it without a check.
  harness.GetEngine().CreateObject("Watcher")->AddComponent<PressWatcher>()->saw = &sawPress;
  harness.PressAt(CenterOf("CountButton"));
  EXPECT_EQ(receiver->calls, (std::vector<std::string>{"Count 7"}));
  EXPECT_TRUE(sawPress);
  receiver->calls.clear();
  // The controls end at a height of 60, so this point near the top right has only the invisible
  // overlay over it.
  harness.PressAt({1200.0f, 700.0f});
  EXPECT_TRUE(receiver->calls.empty()) << "a press on no control clicks nothing";
}

TEST_F(UiScene, TheTopmostElementTakesThePressUnlessItIsFullyTransparent) {
  Image* overlay = harness.FindComponent<Image>("Overlay");
  // The overlay comes last in the hierarchy and covers the whole screen. It has no button of its
  // own, so once it is opaque it swallows the press and nothing is called.
  overlay->SetOpacity(1.0f);
  harness.PressAt(CenterOf("PingButton"));
  EXPECT_TRUE(receiver->calls.empty()) << "the opaque overlay covers the button";
  overlay->SetOpacity(0.0f);
  harness.PressAt(CenterOf("PingButton"));
  EXPECT_EQ(receiver->calls, (std::vector<std::string>{"Ping"}));
}

TEST_F(UiScene, AControlThatAPressBringsUpTakesNotThatPressButTheNext) {
  // A level that a tap wins: its update shows the control under the tapped point.
  class ShowOnPress : public engine::Component {
   public:
    SceneObject* control = nullptr;
    // Runs within the frame of the press, so the control becomes active under the pointer while
    // that press is still current.
    void OnUpdate() override {
      if (engine::Input::PointerDown()) control->SetActive(true);
    }
  };
  // Measured while the slider is still active; the loop below hides each control before pressing
  // where it was.
  const ScreenRect track = *engine::ElementScreenRect(*harness.Find("ScaleSlider"));
  const std::pair<const char*, glm::vec2> cases[] = {
      {"PingButton", CenterOf("PingButton")},
      {"ScaleSlider", {track.x + track.width * 0.25f, track.y + track.height * 0.5f}},
  };
  for (const auto& [name, point] : cases) {
    SCOPED_TRACE(name);
    receiver->calls.clear();
    SceneObject* control = harness.Find(name);
    control->SetActive(false);
    SceneObject* shower = harness.GetEngine().CreateObject("Shower");
    shower->AddComponent<ShowOnPress>()->control = control;
    harness.PressAt(point);
    EXPECT_TRUE(control->ActiveSelf());
    EXPECT_TRUE(receiver->calls.empty()) << "the press that brought it up pressed it";
    // Removed before the second press, so that press meets a control that was already showing and
    // nothing else reacts to it.
    harness.GetEngine().Destroy(shower);
    harness.PressAt(point);
    EXPECT_EQ(receiver->calls.size(), 1u) << "the next press does";
  }
  // Shown between frames (a scene loaded, a screen opened before the press), it takes the press.
  receiver->calls.clear();
  SceneObject& ping = *harness.Find("PingButton");
  ping.SetActive(false);
  // One whole frame passes with the button hidden. It is then shown between frames, so it is
  // already there when the press arrives.
  harness.Step();
  ping.SetActive(true);
  harness.PressAt(CenterOf("PingButton"));
  EXPECT_EQ(receiver->calls, (std::vector<std::string>{"Ping"}));
}

TEST_F(UiScene, TheSliderCallsItsHandlerWithTheValueOnlyWhenItChanges) {
  SceneObject& slider = *harness.Find("ScaleSlider");
  EXPECT_TRUE(engine::ui::SetSliderValue(slider, 0.5f));
  // Setting the same value again still returns true, as the slider accepts it, but the handler is
  // not called. The result says whether the slider took the request, not whether it changed.
  EXPECT_TRUE(engine::ui::SetSliderValue(slider, 0.5f));
  EXPECT_TRUE(engine::ui::SetSliderValue(slider, 9.0f));
  EXPECT_EQ(receiver->calls, (std::vector<std::string>{"Scale 0.5", "Scale 1.5"})) << "clamped; unchanged calls nothing";
  // The fill shows the value through its right anchor, as a fraction of the range: (1.5 - 0.5) /
  // (1.5 - 0.5) = 1, the full width.
  EXPECT_FLOAT_EQ(harness.FindComponent<engine::UiRect>("Canvas/ScaleSlider/Fill")->anchorMax.x, 1.0f);

  receiver->calls.clear();
  const ScreenRect track = *engine::ElementScreenRect(slider);
  // The track starts at x = 640 and is 400 wide, so the press lands at x = 740, a quarter along,
  // which gives 0.75.
  harness.PressAt({track.x + track.width * 0.25f, track.y + track.height * 0.5f});
  EXPECT_EQ(receiver->calls, (std::vector<std::string>{"Scale 0.75"}));

  slider.GetComponent<Slider>()->interactable = false;
  // 1.0 lies within the range and differs from the current 0.75, so only the interactable flag can
  // be the reason for the refusal.
  EXPECT_FALSE(engine::ui::SetSliderValue(slider, 1.0f));
}

TEST_F(UiScene, WholeNumberSlidersRound) {
  auto* slider = harness.FindComponent<Slider>("ScaleSlider");
  slider->minValue = 0;
  slider->maxValue = 10;
  slider->wholeNumbers = true;
  // 3.6 is rounded to the nearest whole number; cutting off the fraction would give 3.
  slider->SetValue(3.6f);
  EXPECT_EQ(slider->Value(), 4.0f);
}

TEST_F(UiScene, TheDrawListPaintsInHierarchyOrderWithScaledTextAndTints) {
  // Half opaque, so that the overlay's tint can be told apart from its default and from full
  // opacity in the item checked below.
  harness.FindComponent<Image>("Overlay")->SetOpacity(0.5f);
  harness.FindComponent<Button>("SayButton")->interactable = false;
  // The list is read after a frame has run with the changed opacity and button state. It is held
  // by reference, so no further frame is stepped while it is in use.
  harness.Step();
  const auto& items = UiSystem::Find()->DrawList();
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.back().kind, engine::UiDrawItem::Kind::Image);
  EXPECT_EQ(items.back().rect, (ScreenRect{0, 0, 1280, 720})) << "the overlay, last in the hierarchy, is drawn last";
  EXPECT_FLOAT_EQ(items.back().color.a, 0.5f);
  const auto text = std::find_if(items.begin(), items.end(), [](const auto& item) { return item.text == "Пинг"; });
  ASSERT_NE(text, items.end());
  EXPECT_EQ(text->rect, (ScreenRect{10, 10, 100, 50})) << "a child without a UiRect fills its parent";
  // At 1280 x 720 the canvas scale is 1, so the font size comes through unchanged from the scene.
  EXPECT_EQ(text->fontSize, 20.0f);
  // Images carry no name in the list, so the button is found by its left edge: 120 at scale 1,
  // which no other element in the scene shares.
  const auto say = std::find_if(items.begin(), items.end(), [](const auto& item) { return item.rect.x == 120.0f; });
  ASSERT_NE(say, items.end());
  EXPECT_FLOAT_EQ(say->color.a, 0.5f) << "a non-interactable button's image is tinted with its disabled colour";
}

TEST(UiLayout, RectanglesScaleWithTheScreenHeight) {
  // The screen size is passed in when the harness is built, and twice the usual 1280 x 720 in both
  // directions makes the canvas scale 2.
  engine::HarnessOptions options;
  options.screenWidth = 2560;
  options.screenHeight = 1440;
  Harness harness(options);
  engine::Registry::Register<UiTestReceiver>("UiTestReceiver");
  ASSERT_TRUE(harness.LoadSceneText(kScene));
  // Position and size both double: (10, 10, 100, 50) becomes (20, 20, 200, 100).
  EXPECT_EQ(*engine::ElementScreenRect(*harness.Find("PingButton")), (ScreenRect{20, 20, 200, 100}));
  // Anchored at the bottom centre with its pivot at its left edge.
  EXPECT_EQ(*engine::ElementScreenRect(*harness.Find("ScaleSlider")), (ScreenRect{1280, 20, 800, 80}));
  // The fill stretches over the slider from the left to the value (1 of 0.5..1.5: half way).
  EXPECT_EQ(*engine::ElementScreenRect(*harness.Find("Canvas/ScaleSlider/Fill")), (ScreenRect{1280, 20, 400, 80}));
}

TEST(UiLayout, TheReferenceRectangleFitsEveryScreenShapeUnlessTheCanvasMatchesHeight) {
  struct Case {
    int width;
    int height;
    float fitted;    // the default: by width on a narrow screen, by height on a wide one
    float byHeight;  // scaleMode MatchHeight
  };
  // The fitted scale is the smaller of width / 1280 and height / 720. For 1024 x 768 that is
  // min(0.8, 1.067) = 0.8, and for 2340 x 1080 it is min(1.828, 1.5) = 1.5. Matching by height
  // uses the second ratio alone, so the two modes differ only on the narrow shapes.
  for (const Case& shape : {Case{1024, 768, 0.8f, 768.0f / 720.0f}, Case{1280, 720, 1.0f, 1.0f},
                            Case{2340, 1080, 1.5f, 1.5f}, Case{640, 720, 0.5f, 1.0f}}) {
    engine::HarnessOptions options;
    options.screenWidth = shape.width;
    options.screenHeight = shape.height;
    // A new harness for each shape, as the screen size is fixed by the options given at
    // construction.
    Harness harness(options);
    ASSERT_TRUE(harness.LoadSceneText(R"(
scene: Shapes
objects:
  - name: Fitted
    components:
      - type: Canvas
        referenceResolution: [1280, 720]
    children:
      - name: Corner
        components:
          - type: UiRect
            anchorMin: [1, 1]
            anchorMax: [1, 1]
            pivot: [1, 1]
            sizeDelta: [1280, 100]
  - name: ByHeight
    components:
      - type: Canvas
        referenceResolution: [1280, 720]
        scaleMode: MatchHeight
)"));
    SCOPED_TRACE(testing::Message() << shape.width << "x" << shape.height);
    EXPECT_FLOAT_EQ(harness.FindComponent<engine::Canvas>("Fitted")->ScaleFactor(), shape.fitted);
    EXPECT_FLOAT_EQ(harness.FindComponent<engine::Canvas>("ByHeight")->ScaleFactor(), shape.byHeight);
    // A bar as wide as the reference still fits, flush with the top right corner.
    const ScreenRect corner = *engine::ElementScreenRect(*harness.Find("Corner"));
    // On 1024 x 768 the bar is 1280 * 0.8 = 1024 wide and starts at exactly 0, so the small
    // tolerance absorbs float rounding. On the wide 2340 screen it is 1920 wide and starts at 420.
    EXPECT_GE(corner.x, -1e-3f);
    EXPECT_FLOAT_EQ(corner.x + corner.width, static_cast<float>(shape.width));
    EXPECT_FLOAT_EQ(corner.y + corner.height, static_cast<float>(shape.height));
  }
}

TEST(UiSceneFile, AHandlerThatNamesNoMethodIsALoadErrorWithItsLine) {
  Harness harness;
  engine::Registry::Register<UiTestReceiver>("UiTestReceiver");
  // Must exist before the load, since the errors are logged during it.
  engine::LogCapture capture;
  EXPECT_FALSE(harness.LoadSceneText(R"(
scene: Broken
objects:
  - name: Logic
    components:
      - type: UiTestReceiver
  - name: Canvas
    components:
      - type: Canvas
      - type: Button
        onClick:
          - {target: Logic, method: Pong}
          - {target: Logic, method: Ping, argument: 3}
)",
                                     "broken.yaml"));
  EXPECT_TRUE(capture.Contains("broken.yaml:12", engine::LogLevel::Error)) << capture.Joined();
  EXPECT_TRUE(capture.Contains("no component on 'Logic' has a method 'Pong'", engine::LogLevel::Error));
}

// ---- fades ----

struct FadeFixture {
  // Declared ahead of image because the object that image points to lives in this harness and goes
  // away with it.
  Harness harness;
  Image* image = nullptr;
  // Builds the smallest scene a fade needs, one image under a canvas. Tests create the struct as a
  // local instead of deriving from it, so each one starts with a fresh engine.
  FadeFixture() {
    SceneObject* canvas = harness.GetEngine().CreateObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
    image = harness.GetEngine().CreateObject("Fade", canvas)->AddComponent<Image>();
    harness.Step();  // the first frame is at time 0: the clocks run from the next one on
  }
};

TEST(ImageFade, CrossFadeRunsInUnscaledTimeWhileTheGameIsPaused) {
  FadeFixture f;
  f.harness.GetEngine().SetTimeScale(0.0f);
  f.image->CrossFadeAlpha(0.0f, 1.5f);
  f.harness.Step(15);
  // 1.5 s is 45 frames, so after 15 of them a third of the opacity is gone.
  EXPECT_NEAR(f.image->Opacity(), 1.0f - 15.0f / 45.0f, 1e-4);
  f.harness.Step(30);
  // Compared exactly: a fade that ends must set its target, not a value that rounding left close
  // to it.
  EXPECT_EQ(f.image->Opacity(), 0.0f);
  EXPECT_FALSE(f.image->IsFading());
}

// Starts a fade from inside a frame, as game code does, and waits as long as it lasts.
class FadesWithAWait : public engine::Component {
 public:
  // Has to be set before the routine resumes after its first wait, where it is used without a
  // check.
  Image* image = nullptr;
  // Opacity is never negative, so -1 means "not recorded yet". The test waits on the second of
  // these fields to learn that the routine is done.
  float opacityWhenTheWaitEnds = -1.0f;
  float opacityAtTheEndOfThatFrame = -1.0f;
  void OnStart() override { StartRoutine(Run(), "Run"); }

 private:
  engine::Routine Run() {
    // Waiting one frame first makes sure the fade starts from a routine resumed in the middle of a
    // running frame, not from OnStart.
    co_await engine::NextFrame{};
    image->CrossFadeAlpha(0.0f, 1.5f);
    // Unscaled like the fade itself; a wait in game time would never end here, because the test
    // sets the time scale to 0.
    co_await engine::UnscaledSeconds{1.5f};
    // Read when the wait resumes, before the image has taken its step for this frame; the read
    // after EndOfFrame sees the fade with that step done.
    opacityWhenTheWaitEnds = image->Opacity();
    co_await engine::EndOfFrame{};
    opacityAtTheEndOfThatFrame = image->Opacity();
  }
};

TEST(ImageFade, AFadeStartedInAFrameEndsInTheFrameAWaitOfItsLengthEnds) {
  FadeFixture f;
  f.harness.GetEngine().SetTimeScale(0.0f);
  auto* fader = f.image->Object().AddComponent<FadesWithAWait>();
  fader->image = f.image;
  ASSERT_TRUE(f.harness.RunUntil([&] { return fader->opacityAtTheEndOfThatFrame >= 0.0f; }, 3.0));
  // At this point 44 of the 45 steps are done, which leaves 1/45. A fade that had also counted the
  // frame it was started in would already be at 0.
  EXPECT_NEAR(fader->opacityWhenTheWaitEnds, 1.0f / 45.0f, 1e-4) << "not credited with the frame before it started";
  EXPECT_EQ(fader->opacityAtTheEndOfThatFrame, 0.0f);
}

TEST(ImageFade, ANewFadeReplacesARunningOneFromTheCurrentFactor) {
  FadeFixture f;
  f.image->CrossFadeAlpha(0.0f, 2.0f);
  f.harness.Step(30);
  EXPECT_NEAR(f.image->Opacity(), 0.5f, 1e-4);
  f.image->CrossFadeAlpha(1.0f, 1.0f);
  // Half a second into a one-second fade from 0.5 to 1 gives 0.75. Starting over from 0 would give
  // 0.5, and starting from full opacity would give 1.
  f.harness.Step(15);
  EXPECT_NEAR(f.image->Opacity(), 0.75f, 1e-4);
  f.harness.Step(15);
  EXPECT_EQ(f.image->Opacity(), 1.0f);
}

TEST(ImageFade, AZeroDurationOrAHiddenImageJumpsAtOnce) {
  FadeFixture f;
  f.image->CrossFadeAlpha(0.0f, 0.0f);
  // No frame is stepped between the call and the check, so the jump has to happen inside the call
  // itself.
  EXPECT_EQ(f.image->Opacity(), 0.0f);
  f.image->Object().SetActive(false);
  // The three seconds are ignored because the image is inactive: it takes the target value at once
  // and is not left with a pending fade.
  f.image->CrossFadeAlpha(1.0f, 3.0f);
  EXPECT_EQ(f.image->Opacity(), 1.0f);
  EXPECT_FALSE(f.image->IsFading());
}

// ---- debug UI ----

class DebugOverlay : public engine::Component {
 public:
  int frames = 1;
  void OnGui() override {
    // The counter lets only the first OnGui call draw. Later calls draw nothing, so whatever
    // remains in the list after the second frame would be left over from the first.
    if (frames-- > 0) engine::DebugUi::TextField({20, 20, 800, 57}, "a\nb\nc");
  }
};

TEST(DebugUi, ItemsFromOnGuiAreDrawnOnTopForThatFrameOnly) {
  Harness harness;
  harness.GetEngine().CreateObject("Log")->AddComponent<DebugOverlay>();
  harness.Step();
  const auto& items = UiSystem::Find()->DrawList();
  // One text field yields two items, its box and then the text, in the order they are painted.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(items[0].debug);
  // Debug rectangles are given from the top left, while the draw list measures y from the bottom.
  // The box's lower edge is therefore at 720 - 20 - 57 = 643.
  EXPECT_EQ(items[0].rect, (ScreenRect{20, 720 - 20 - 57, 800, 57})) << "measured from the top left";
  EXPECT_EQ(items[1].text, "a\nb\nc");
  harness.Step();
  EXPECT_TRUE(UiSystem::Find()->DrawList().empty());
}

// ---- text ----

TEST(Utf8, CountsAndCutsCharactersNotBytes) {
  // Nine Cyrillic letters of two bytes each and a space make 19 bytes but 10 characters.
  EXPECT_EQ(engine::Utf8Length("Добро утро"), 10u);
  // Three characters are six bytes here; cutting after three bytes would split the second letter.
  EXPECT_EQ(engine::Utf8Prefix("Добро утро", 3), "Доб");
  EXPECT_EQ(engine::Utf8Prefix("Hi", 0), "");
  // A count beyond the end returns the whole string, so callers need not clamp it.
  EXPECT_EQ(engine::Utf8Prefix("Hi", 5), "Hi");
}

TEST_F(UiScene, TextOfReadsTheTextOnAnObjectOrBelowIt) {
  // The button has no Text of its own, so the string comes from its Label child.
  EXPECT_EQ(engine::ui::TextOf(*harness.Find("PingButton")), "Пинг");
  // With no text on the object or below it the result is an empty string, not an error.
  EXPECT_EQ(engine::ui::TextOf(*harness.Find("Logic")), "");
}

}  // namespace
