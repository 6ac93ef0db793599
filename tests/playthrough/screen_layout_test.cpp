// Every screen of the game keeps every control on the screen and apart from every other, on a
// 4:3 tablet, a 16:9 screen and a 19.5:9 phone: the real scenes and templates, brought to each
// of their pages as a child would bring them there.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "engine/core/input.h"
#include "engine/core/scene_object.h"
#include "engine/harness/harness.h"
#include "engine/ui/ui.h"
#include "game/register.h"
#include "game/shell/level_progress_manager.h"

namespace {

struct ScreenShape {
  int width;
  int height;
};
constexpr ScreenShape kShapes[] = {{1024, 768}, {1280, 720}, {2340, 1080}};

// One page of a screen: how to reach it, and the controls that must be seen on it (so a page
// that shows nothing cannot pass).
struct Page {
  const char* name;
  std::function<bool(engine::Harness&)> open;
  std::vector<const char*> expected;
};

// What a child sees of the UI: the controls (buttons, sliders, texts, pictures) with their
// rectangles, leaving out the full-screen backdrops and whatever a modal or opaque backdrop
// covers.
struct Control {
  engine::SceneObject* object;
  engine::SceneObject* whole;  // the button or slider it is part of (itself when none)
  engine::ScreenRect rect;
};

bool IsAncestor(const engine::SceneObject* ancestor, const engine::SceneObject* object) {
  for (const engine::SceneObject* at = object->Parent(); at != nullptr; at = at->Parent()) {
    if (at == ancestor) return true;
  }
  return false;
}

engine::SceneObject* WholeControl(engine::SceneObject& object) {
  engine::SceneObject* whole = &object;
  for (engine::SceneObject* at = &object; at != nullptr && at->GetComponent<engine::Canvas>() == nullptr;
       at = at->Parent()) {
    if (at->GetComponent<engine::Button>() != nullptr || at->GetComponent<engine::Slider>() != nullptr) whole = at;
  }
  return whole;
}

std::vector<Control> VisibleControls() {
  std::vector<Control> controls;
  const engine::ScreenRect screen{0.0f, 0.0f, static_cast<float>(engine::Screen::Width()),
                                  static_cast<float>(engine::Screen::Height())};
  engine::VisitUiElements([&](engine::SceneObject& element, const engine::ScreenRect& rect) {
    const auto* image = element.GetComponent<engine::Image>();
    const auto* text = element.GetComponent<engine::Text>();
    const bool drawnImage = image != nullptr && image->Enabled() && image->DisplayedColor().a > 0.0f;
    const bool drawnText = text != nullptr && text->Enabled() && !text->text.empty();
    const bool control = element.GetComponent<engine::Button>() != nullptr ||
                         element.GetComponent<engine::Slider>() != nullptr;
    if (rect == screen) {
      // A backdrop. One that catches the pointer (a modal layer) or hides what lies under it
      // leaves only its own subtree to be seen.
      if (drawnImage && (image->raycastTarget || image->DisplayedColor().a >= 0.99f)) {
        std::erase_if(controls, [&](const Control& under) { return !IsAncestor(&element, under.object); });
      }
      return;
    }
    if (drawnImage || drawnText || control) controls.push_back({&element, WholeControl(element), rect});
  });
  return controls;
}

std::string Describe(const Control& control) {
  std::ostringstream out;
  out << control.object->Name() << " [" << control.rect.x << ", " << control.rect.y << ", " << control.rect.width
      << " x " << control.rect.height << "]";
  return out.str();
}

// Half a pixel of slack for edges that meet.
constexpr float kSlack = 0.5f;

bool OnScreen(const engine::ScreenRect& rect) {
  return rect.x >= -kSlack && rect.y >= -kSlack && rect.x + rect.width <= engine::Screen::Width() + kSlack &&
         rect.y + rect.height <= engine::Screen::Height() + kSlack;
}

bool Overlap(const engine::ScreenRect& a, const engine::ScreenRect& b) {
  const float width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const float height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return width > kSlack && height > kSlack;
}

std::unique_ptr<engine::Harness> StartHarness(ScreenShape shape) {
  game::RegisterGameComponents();
  game::LevelProgressManager::NextLevel.reset();
  engine::HarnessOptions options;
  options.screenWidth = shape.width;
  options.screenHeight = shape.height;
  return std::make_unique<engine::Harness>(options);
}

bool RunUntilClear(engine::Harness& harness, std::string_view fader, double limit) {
  return harness.RunUntil(
      [&] {
        const auto* image = harness.FindComponent<engine::Image>(fader);
        return image != nullptr && image->Opacity() < 0.01f;
      },
      limit);
}

bool Show(engine::Harness& harness, std::string_view path, bool shown = true) {
  engine::SceneObject* object = harness.Find(path);
  if (object == nullptr) return false;
  object->SetActive(shown);
  harness.Step();
  return true;
}

// The menu once it has shown the floor notice (a second after the AR back-end is ready).
bool ShowsNotice(engine::Harness& harness) {
  return harness.RunUntil([&] { return harness.Find("GameState")->ActiveSelf(); }, 5.0) && (harness.Step(), true);
}

// The in-level frame of a story scene: the bar and the dialogue box, from the game's templates.
constexpr const char* kStoryFrame = R"(scene: StoryFrame
phrases: [phrases/InLevelBar.csv]
objects:
  - name: MainCamera
    tag: MainCamera
    components:
      - type: Camera
  - name: DialogueBox
    template: ui/DialogueBox
  - name: InLevelBar
    template: ui/InLevelBar
)";

bool OpenStoryFrame(engine::Harness& harness) {
  if (!harness.LoadSceneText(kStoryFrame, "StoryFrame.yaml")) return false;
  harness.Step(2);
  if (auto* text = harness.FindComponent<engine::Text>("DialogueText")) {
    text->text = "Good morning, Grandmother! I have brought you cakes and a pot of butter.";
  }
  return true;
}

const std::vector<const char*> kBar = {"SoundButton", "PauseButton",  "RepeatButton", "SkipButton",
                                       "ScaleSlider", "ReloadButton", "BackButton"};
const std::vector<const char*> kMenu = {"Title", "StartStoryButton", "ChooseSceneButton", "PuzzleButton",
                                        "LanguageButton", "PrintPuzzleFooterButton"};

std::vector<const char*> Plus(std::vector<const char*> names, std::initializer_list<const char*> more) {
  names.insert(names.end(), more);
  return names;
}

std::vector<Page> Pages() {
  return {
      {"splash logo",
       [](engine::Harness& h) { return h.LoadScene("SplashScreen") && RunUntilClear(h, "Fader", 4.0); },
       {"CompanyLogo"}},
      {"splash safety warning",
       [](engine::Harness& h) {
         return h.LoadScene("SplashScreen") &&
                h.RunUntil([&] { return h.Find("ARSafetyWarning")->ActiveSelf(); }, 7.0) && RunUntilClear(h, "Fader", 4.0);
       },
       {"Title", "Pictures", "LookAround", "ClearSpace", "AdultNearby"}},
      {"menu", [](engine::Harness& h) { return h.LoadScene("MainMenu") && ShowsNotice(h); }, Plus(kMenu, {"GameState"})},
      {"menu in Bulgarian",
       [](engine::Harness& h) {
         return h.LoadScene("MainMenu") && (h.Step(2), h.PressButton("LanguageButton")) && ShowsNotice(h);
       },
       Plus(kMenu, {"GameState"})},
      {"menu on a device that cannot find the floor",
       [](engine::Harness& h) {
         return h.LoadScene("MainMenu") && Show(h, "UnsupportedGroundPlaneWarning") &&
                Show(h, "LinkToPrintableMarkerButton");
       },
       Plus(kMenu, {"UnsupportedGroundPlaneWarning", "LinkToPrintableMarkerButton"})},
      {"scene chooser",
       [](engine::Harness& h) {
         // Once the menu has locked the scenes a fresh install has not reached.
         return h.LoadScene("MainMenu") && ShowsNotice(h) && h.PressButton("ChooseSceneButton") && (h.Step(), true);
       },
       {"Title", "BackButton", "SceneOneButton", "SceneTwoButton", "SceneThreeButton", "SceneFourButton",
        "SceneFiveButton", "SceneSixButton", "Lock", "Caption"}},
      {"parental gate",
       [](engine::Harness& h) {
         return h.LoadScene("MainMenu") && (h.Step(2), h.PressButton("PrintPuzzleFooterButton")) && (h.Step(), true);
       },
       {"Title", "Prompt", "Question", "Answer1", "Answer6", "CloseButton"}},
      {"loading",
       [](engine::Harness& h) {
         game::LevelProgressManager::NextLevel = "PuzzleBox";
         return h.LoadScene("Loading") && (h.Step(), true);
       },
       {"Picture", "LoadingText", "LoadingBar"}},
      {"story intro",
       [](engine::Harness& h) {
         game::LevelProgressManager::NextLevel = "SceneOne";
         return h.LoadScene("LevelTransitionScene") &&
                h.RunUntil([&] { return h.Find("SkipAndRepeatButtons")->ActiveSelf(); }, 7.0) &&
                RunUntilClear(h, "Fader", 1.0);
       },
       {"IntroText", "RepeatButton", "SkipButton", "Label"}},
      {"story intro picture",
       [](engine::Harness& h) {
         game::LevelProgressManager::NextLevel = "SceneOne";
         return h.LoadScene("LevelTransitionScene") &&
                h.RunUntil([&] { return h.PressButton("SkipButton"); }, 7.0) &&
                h.RunUntil([&] { return h.Find("NextSceneImage")->ActiveSelf(); }, 3.0) &&
                RunUntilClear(h, "Fader", 3.0);
       },
       {"NextSceneImage"}},
      {"story scene bar and dialogue box", OpenStoryFrame, Plus(kBar, {"DialogueText"})},
      // The puzzle box has no diorama to scale.
      {"puzzle box bar", [](engine::Harness& h) { return h.LoadScene("PuzzleBox") && (h.Step(2), true); },
       {"SoundButton", "PauseButton", "RepeatButton", "SkipButton", "ReloadButton", "BackButton"}},
      {"paused",
       [](engine::Harness& h) { return h.LoadScene("PuzzleBox") && (h.Step(2), h.PressButton("PauseButton")); },
       {"PausedTitle", "ResumeButton", "PausedReloadButton", "PausedBackButton"}},
      {"win screen", [](engine::Harness& h) { return OpenStoryFrame(h) && Show(h, "GameWin"); },
       {"WinTitle", "WinPlayAgainButton", "WinPlayAgainLabel", "WinNextButton", "WinNextLabel"}},
      // The story's last screen: the closing sequence hides the dialogue box and shows the dance.
      {"dance button",
       [](engine::Harness& h) { return OpenStoryFrame(h) && Show(h, "DialogueText", false) && Show(h, "DanceButton"); },
       Plus(kBar, {"DanceButton", "DanceLabel"})},
      {"outro",
       [](engine::Harness& h) {
         if (!OpenStoryFrame(h) || !Show(h, "OutroImage")) return false;
         h.FindComponent<engine::Text>("OutroText")->text = "And they all lived happily ever after.";
         return true;
       },
       {"OutroText"}},
  };
}

TEST(ScreenLayout, EveryControlOfEveryScreenIsOnScreenAndApartAtEveryScreenShape) {
  for (const ScreenShape shape : kShapes) {
    for (const Page& page : Pages()) {
      SCOPED_TRACE(testing::Message() << page.name << " at " << shape.width << "x" << shape.height);
      auto harness = StartHarness(shape);
      ASSERT_TRUE(page.open(*harness));
      const std::vector<Control> controls = VisibleControls();
      for (const char* name : page.expected) {
        EXPECT_TRUE(std::any_of(controls.begin(), controls.end(),
                                [&](const Control& control) { return control.object->Name() == name; }))
            << name << " is not seen";
      }
      for (std::size_t i = 0; i < controls.size(); ++i) {
        EXPECT_TRUE(OnScreen(controls[i].rect)) << Describe(controls[i]) << " runs off the screen";
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
          const Control& a = controls[i];
          const Control& b = controls[j];
          if (a.whole == b.whole || IsAncestor(a.object, b.object) || IsAncestor(b.object, a.object)) continue;
          EXPECT_FALSE(Overlap(a.rect, b.rect)) << Describe(a) << " overlaps " << Describe(b);
        }
      }
    }
  }
}

}  // namespace
