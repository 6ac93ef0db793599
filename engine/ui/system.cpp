// The UI system: pointer hits, fades, the draw list, the debug UI, the harness's helpers and the
// service's install.
#include <algorithm>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui.h"

namespace engine {

namespace {

// Whether the element catches the pointer: an image that is not fully transparent, or a text,
// with raycastTarget set.
bool CatchesPointer(const SceneObject& element) {
  if (const Image* image = element.GetComponent<Image>()) {
    if (image->Enabled() && image->raycastTarget && image->DisplayedColor().a > 0.0f) return true;
  }
  if (const Text* text = element.GetComponent<Text>()) {
    if (text->Enabled() && text->raycastTarget) return true;
  }
  return false;
}

// The control that handles a press on `element`: the first button or slider on it or above it.
// Disabled components do not handle presses; a non-interactable control takes the press and
// does nothing with it.
Component* HandlerFor(SceneObject& element) {
  for (SceneObject* at = &element; at != nullptr; at = at->Parent()) {
    if (Button* button = at->GetComponent<Button>(); button != nullptr && button->Enabled()) return button;
    if (Slider* slider = at->GetComponent<Slider>(); slider != nullptr && slider->Enabled()) return slider;
  }
  return nullptr;
}

UiDrawItem TextItem(const Text& text, const ScreenRect& rect, float scale) {
  UiDrawItem item;
  item.kind = UiDrawItem::Kind::Text;
  item.rect = rect;
  item.color = text.color;
  item.text = text.text;
  item.fontSize = static_cast<float>(text.fontSize) * scale;
  item.alignment = text.alignment;
  item.wrap = text.wrap;
  item.bold = text.bold;
  return item;
}

}  // namespace

UiSystem* UiSystem::Find() {
  Engine* engine = Engine::Current();
  return engine != nullptr ? engine->System<UiSystem>() : nullptr;
}

void UiSystem::AddCanvas(Canvas& canvas) {
  if (std::find(canvases_.begin(), canvases_.end(), &canvas) != canvases_.end()) return;
  // In creation order, so canvases of equal sorting order draw as the scene lists them.
  const auto at = std::upper_bound(canvases_.begin(), canvases_.end(), &canvas, [](const Canvas* a, const Canvas* b) {
    return a->Object().Sequence() < b->Object().Sequence();
  });
  canvases_.insert(at, &canvas);
}

void UiSystem::RemoveCanvas(Canvas& canvas) { std::erase(canvases_, &canvas); }

void UiSystem::StartedFade(Image& image) {
  const Ref<Image> ref(&image);
  if (std::find(fading_.begin(), fading_.end(), ref) == fading_.end()) fading_.push_back(ref);
}

SceneObject* UiSystem::Raycast(glm::vec2 point) const {
  SceneObject* topmost = nullptr;
  VisitUiElements([&](SceneObject& element, const ScreenRect& rect) {
    if (rect.Contains(point) && CatchesPointer(element)) topmost = &element;
  });
  return topmost;
}

void UiSystem::HandlePointer() {
  if (Input::PointerDown()) {
    dragging_ = nullptr;
    pressed_ = nullptr;
    const glm::vec2 point = Input::PointerPosition();
    const Engine* engine = Engine::Current();
    const std::uint64_t frame = engine != nullptr ? engine->FrameCount() : 0;
    if (SceneObject* hit = Raycast(point)) {
      Component* handler = HandlerFor(*hit);
      // A control that came into view in this frame takes nothing: the press was made before
      // it was there (often it was the press that brought it up). It still covers what is below.
      if (auto* button = dynamic_cast<Button*>(handler); button != nullptr && button->PressableFromFrame() > frame) {
        handler = nullptr;
      } else if (auto* slider = dynamic_cast<Slider*>(handler); slider != nullptr && slider->PressableFromFrame() > frame) {
        handler = nullptr;
      }
      if (auto* button = dynamic_cast<Button*>(handler); button != nullptr && button->interactable) {
        pressed_ = Ref<Button>(button);
        button->Click();
      } else if (auto* slider = dynamic_cast<Slider*>(handler); slider != nullptr && slider->interactable) {
        dragging_ = Ref<Slider>(slider);
        if (auto value = slider->ValueAtScreenPoint(point)) slider->SetValue(*value);
      }
    }
    return;
  }
  if (!Input::PointerHeld()) {
    dragging_ = nullptr;
    pressed_ = nullptr;
    return;
  }
  if (Slider* slider = dragging_.Get()) {
    if (!slider->IsActiveAndEnabled() || !slider->interactable) {
      dragging_ = nullptr;
    } else if (auto value = slider->ValueAtScreenPoint(Input::PointerPosition())) {
      slider->SetValue(*value);
    }
  }
}

void UiSystem::AfterUpdate() {
  HandlePointer();
  Engine* engine = Engine::Current();
  const double unscaled = engine != nullptr ? engine->UnscaledTime() : 0.0;
  const double scaled = engine != nullptr ? engine->Time() : 0.0;
  std::erase_if(fading_, [&](const Ref<Image>& ref) {
    Image* image = ref.Get();
    if (image == nullptr || !image->IsFading()) return true;
    // A fade holds while its object is hidden and goes on when it is shown again.
    image->AdvanceFadeTo(unscaled, scaled, !image->Object().ActiveInHierarchy());
    return !image->IsFading();
  });
}

void UiSystem::UiPass() {
  drawList_.clear();
  // Tints of the buttons' target images.
  std::vector<std::pair<const Image*, glm::vec4>> tints;
  VisitUiElements([&](SceneObject& element, const ScreenRect&) {
    const Button* button = element.GetComponent<Button>();
    if (button == nullptr || !button->Enabled()) return;
    const Image* image = button->TargetImage();
    if (image == nullptr) return;
    glm::vec4 tint = button->normalColor;
    if (!button->interactable) tint = button->disabledColor;
    else if (pressed_.Get() == button && Input::PointerHeld()) tint = button->pressedColor;
    tints.emplace_back(image, tint);
  });
  VisitUiElements([&](SceneObject& element, const ScreenRect& rect) {
    const Canvas* canvas = FindCanvas(element);
    const float scale = canvas != nullptr ? canvas->ScaleFactor() : 1.0f;
    if (const Image* image = element.GetComponent<Image>(); image != nullptr && image->Enabled()) {
      UiDrawItem item;
      item.kind = UiDrawItem::Kind::Image;
      item.rect = rect;
      item.color = image->DisplayedColor();
      for (const auto& [tinted, tint] : tints) {
        if (tinted == image) item.color *= tint;
      }
      item.sprite = image->sprite;
      item.preserveAspect = image->preserveAspect;
      if (item.color.a > 0.0f) drawList_.push_back(std::move(item));
    }
    if (const Text* text = element.GetComponent<Text>(); text != nullptr && text->Enabled() && !text->text.empty()) {
      drawList_.push_back(TextItem(*text, rect, scale));
    }
  });
  for (UiDrawItem& item : debugItems_) drawList_.push_back(std::move(item));
  debugItems_.clear();
}

// ---- DebugUi ----

namespace {

ScreenRect FromGuiRect(const GuiRect& rect) {
  // The debug UI measures from the top left, y down; the draw list from the bottom left, y up.
  return {rect.x, static_cast<float>(Screen::Height()) - rect.y - rect.height, rect.width, rect.height};
}

void AddDebugText(const GuiRect& rect, std::string text, const DebugUiStyle& style) {
  UiSystem* system = UiSystem::Find();
  if (system == nullptr || text.empty()) return;
  UiDrawItem item;
  item.kind = UiDrawItem::Kind::Text;
  item.rect = FromGuiRect(rect);
  item.color = style.textColor;
  item.text = std::move(text);
  item.fontSize = style.fontSize;
  item.alignment = style.alignment;
  item.wrap = style.wrap;
  item.debug = true;
  system->AddDebugItem(std::move(item));
}

void AddDebugBox(const GuiRect& rect, const DebugUiStyle& style) {
  UiSystem* system = UiSystem::Find();
  if (system == nullptr) return;
  UiDrawItem item;
  item.kind = UiDrawItem::Kind::Image;
  item.rect = FromGuiRect(rect);
  item.color = style.background;
  item.debug = true;
  system->AddDebugItem(std::move(item));
}

}  // namespace

void DebugUi::Label(const GuiRect& rect, std::string text, const DebugUiStyle& style) {
  AddDebugText(rect, std::move(text), style);
}

void DebugUi::Box(const GuiRect& rect, std::string text, const DebugUiStyle& style) {
  AddDebugBox(rect, style);
  DebugUiStyle centred = style;
  centred.alignment = TextAlignment::UpperCenter;
  AddDebugText(rect, std::move(text), centred);
}

void DebugUi::TextField(const GuiRect& rect, std::string text, const DebugUiStyle& style) {
  AddDebugBox(rect, style);
  AddDebugText(rect, std::move(text), style);
}

// ---- harness helpers ----

namespace ui {

bool PressButton(SceneObject& object) {
  Button* button = object.GetComponent<Button>();
  if (button == nullptr || !button->IsActiveAndEnabled() || !button->interactable) return false;
  button->Click();
  return true;
}

bool SetSliderValue(SceneObject& object, float value) {
  Slider* slider = object.GetComponent<Slider>();
  if (slider == nullptr || !slider->IsActiveAndEnabled() || !slider->interactable) return false;
  slider->SetValue(value);
  return true;
}

std::string TextOf(const SceneObject& object) {
  if (const Text* text = object.GetComponent<Text>()) return text->text;
  if (const Text* text = object.GetComponentInChildren<Text>()) return text->text;
  return {};
}

}  // namespace ui

void InstallUi(Engine& engine) {
  Registry::Register<Canvas>("Canvas");
  Registry::Register<UiRect>("UiRect");
  Registry::Register<Image>("Image");
  Registry::Register<Text>("Text");
  Registry::Register<Button>("Button");
  Registry::Register<Slider>("Slider");
  if (engine.System<UiSystem>() == nullptr) engine.AddSystem<UiSystem>();
}

}  // namespace engine
