// Canvas, anchored rectangles, the element walk in draw order, and UTF-8 helpers.
#include <algorithm>

#include "engine/core/input.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui.h"

namespace engine {

// ---- UTF-8 ----

namespace {

// Continuation bytes have the top bits 10: in "é" (C3 A9), A9 masked with C0 gives 80, while C3
// gives C0.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

// A character starts at every byte that is not a continuation byte (and at the first byte, so
// stray continuation bytes count with the character before them or as one of their own).
std::size_t Utf8Length(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 0 || !IsContinuationByte(text[i])) ++count;
  }
  return count;
}

// Cuts only between characters: two characters of "aéb" are its first three bytes. Shorter text
// comes back whole, and 0 gives an empty string.
std::string Utf8Prefix(std::string_view text, std::size_t characters) {
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!IsContinuationByte(text[i]) || i == 0) {
      // Tested before the next character is taken in, so the bytes of the last one wanted are
      // already included.
      if (count == characters) break;
      ++count;
    }
    ++i;
    while (i < text.size() && IsContinuationByte(text[i])) ++i;
  }
  return std::string(text.substr(0, i));
}

// ---- Canvas ----

void Canvas::Describe(TypeBuilder<Canvas>& type) {
  type.Field("referenceResolution", &Canvas::referenceResolution)
      .EnumField("scaleMode", &Canvas::scaleMode,
                 {{"Expand", static_cast<int>(CanvasScaleMode::Expand)},
                  {"MatchHeight", static_cast<int>(CanvasScaleMode::MatchHeight)}})
      .Field("sortingOrder", &Canvas::sortingOrder);
}

// Screen pixels per reference unit. A 1024 x 768 screen with a 1280 x 720 reference gives 0.8 by
// width and about 1.07 by height: Expand takes 0.8, so the whole reference area fits, and
// MatchHeight takes 1.07.
float Canvas::ScaleFactor() const {
  // A zero or negative reference size falls back to a default, which keeps the division valid.
  const float referenceHeight = referenceResolution.y > 0.0f ? referenceResolution.y : 720.0f;
  const float byHeight = static_cast<float>(Screen::Height()) / referenceHeight;
  if (scaleMode == CanvasScaleMode::MatchHeight) return byHeight;
  const float referenceWidth = referenceResolution.x > 0.0f ? referenceResolution.x : 1280.0f;
  const float byWidth = static_cast<float>(Screen::Width()) / referenceWidth;
  return std::min(byWidth, byHeight);
}

void Canvas::OnEnable() {
  if (UiSystem* system = UiSystem::Find()) system->AddCanvas(*this);
}

// The system's list holds plain pointers, so a canvas has to leave it here; VisitUiElements starts
// only from canvases in that list.
void Canvas::OnDisable() {
  if (UiSystem* system = UiSystem::Find()) system->RemoveCanvas(*this);
}

ScreenRect Canvas::Rect() const {
  return {0.0f, 0.0f, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
}

// ---- UiRect ----

void UiRect::Describe(TypeBuilder<UiRect>& type) {
  type.Field("anchorMin", &UiRect::anchorMin)
      .Field("anchorMax", &UiRect::anchorMax)
      .Field("pivot", &UiRect::pivot)
      .Field("anchoredPosition", &UiRect::anchoredPosition)
      .Field("sizeDelta", &UiRect::sizeDelta);
}

// In a 1280 x 720 parent at scale 1, with anchors and pivot at 0.5, sizeDelta 200 x 50 and
// anchoredPosition (0, 100), the pivot point is (640, 460) and the rectangle starts at (540, 435).
ScreenRect UiRect::Place(const ScreenRect& parent, float scale) const {
  const glm::vec2 parentMin{parent.x, parent.y};
  const glm::vec2 parentSize{parent.width, parent.height};
  // The parent's size is already in pixels, so only sizeDelta and anchoredPosition are scaled.
  // With anchors from 0 to 1, sizeDelta is added to the parent's size: -20 leaves 1260 of 1280.
  const glm::vec2 size = (anchorMax - anchorMin) * parentSize + sizeDelta * scale;
  // The pivot sits at the anchors' reference point (the anchors blended by the pivot), moved by
  // the anchored position.
  const glm::vec2 reference = parentMin + (anchorMin + (anchorMax - anchorMin) * pivot) * parentSize;
  const glm::vec2 pivotPoint = reference + anchoredPosition * scale;
  const glm::vec2 min = pivotPoint - pivot * size;
  return {min.x, min.y, size.x, size.y};
}

std::optional<ScreenRect> UiRect::ComputeScreenRect() const { return ElementScreenRect(Object()); }

// Starts at the object itself, so a canvas's own object finds that canvas and not one further up.
Canvas* FindCanvas(const SceneObject& object) {
  for (const SceneObject* at = &object; at != nullptr; at = at->Parent()) {
    if (Canvas* canvas = at->GetComponent<Canvas>()) return canvas;
  }
  return nullptr;
}

std::optional<ScreenRect> ElementScreenRect(const SceneObject& object) {
  // The chain from the canvas down to the object, placed top-down.
  std::vector<const SceneObject*> chain;
  const Canvas* canvas = nullptr;
  for (const SceneObject* at = &object; at != nullptr; at = at->Parent()) {
    // Stops before the canvas's object joins the chain: its rectangle is the screen, whatever
    // UiRect it carries.
    if ((canvas = at->GetComponent<Canvas>()) != nullptr) break;
    chain.push_back(at);
  }
  if (canvas == nullptr) return std::nullopt;
  const float scale = canvas->ScaleFactor();
  ScreenRect rect = canvas->Rect();
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    // An object without a UiRect hands its parent's rectangle on unchanged.
    if (const UiRect* layout = (*it)->GetComponent<UiRect>()) rect = layout->Place(rect, scale);
  }
  return rect;
}

// ---- the element walk ----

namespace {

void VisitSubtree(SceneObject& object, const ScreenRect& parentRect, float scale,
                  const std::function<void(SceneObject&, const ScreenRect&)>& visit) {
  // Skips the children too, so hiding an object hides everything under it.
  if (!object.ActiveSelf()) return;
  ScreenRect rect = parentRect;
  if (const UiRect* layout = object.GetComponent<UiRect>()) rect = layout->Place(parentRect, scale);
  // Parents come before children and siblings keep their order. UiPass draws in this order and
  // Raycast keeps the last hit, so both take later elements as being on top.
  visit(object, rect);
  for (SceneObject* child : object.GetTransform().Children()) VisitSubtree(*child, rect, scale, visit);
}

}  // namespace

void VisitUiElements(const std::function<void(SceneObject& element, const ScreenRect& rect)>& visit) {
  const UiSystem* system = UiSystem::Find();
  if (system == nullptr) return;
  std::vector<Canvas*> canvases;
  for (Canvas* canvas : system->Canvases()) {
    // A canvas inside another is part of the outer one's tree.
    const SceneObject* parent = canvas->Object().Parent();
    // Without this the inner canvas's elements would be visited twice, and so drawn twice.
    if (parent != nullptr && FindCanvas(*parent) != nullptr) continue;
    canvases.push_back(canvas);
  }
  // Must be stable: canvases of equal sortingOrder keep the creation order that AddCanvas
  // maintains.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  for (Canvas* canvas : canvases) {
    // The outer canvas's scale holds for its whole tree, including any canvas nested in it.
    const float scale = canvas->ScaleFactor();
    const ScreenRect screen = canvas->Rect();
    SceneObject& root = canvas->Object();
    visit(root, screen);
    for (SceneObject* child : root.GetTransform().Children()) VisitSubtree(*child, screen, scale, visit);
  }
}

}  // namespace engine
