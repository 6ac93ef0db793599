// UI: the screen-space canvas, anchored rectangles, images, texts, buttons and sliders, the
// pointer's hits on them, and the draw list the renderer paints.
//
// A Canvas covers the whole screen. Its elements are the objects below it; each lays itself out
// with a UiRect (anchors, pivot, position and size in reference units) inside its parent's
// rectangle, or, without a UiRect, fills its parent. Reference units become pixels by the
// canvas's scale. By default (scaleMode Expand) it is the smaller of screen width / reference
// width and screen height / reference height, so the whole reference rectangle fits on the
// screen whatever its shape: a layout made for 1280 x 720 is scaled by height on 16:9 and wider
// phones and by width on a 4:3 tablet, and the anchors share out the room left over. Rectangles are in screen pixels, origin at the bottom left, y up,
// as engine::Input reports the pointer. Later objects in the hierarchy draw on top of earlier
// ones; canvases draw in order of sortingOrder, then creation.
//
// The UiSystem, once a frame after the updates (step 6): on a pointer press, finds the topmost
// element under the pointer that catches it (an image with raycastTarget that is not fully
// transparent, or a text with raycastTarget) and clicks the first button or slider at or above
// it, when that control is active, enabled and interactable; a slider follows a held pointer.
// A control that came into view during the frame (its object shown or the control enabled by
// this frame's updates) lets that frame's press go: the press was made before it was there, so
// the tap that wins a level never also presses a button of the win screen it brings up.
// The press still counts as a world press for everything else (Input is not consumed). It also
// advances image opacity fades in unscaled time. In the UI pass (step 7) it builds the draw list:
// the canvases' elements in draw order, then the immediate-mode debug UI of the frame's OnGui.
//
// Scene-file forms:
//   - type: Canvas
//     referenceResolution: [1280, 720]
//     scaleMode: Expand          # or MatchHeight: screen height / reference height on every shape
//     sortingOrder: 0
//   - type: UiRect
//     anchorMin: [0, 0]          # fractions of the parent rectangle
//     anchorMax: [1, 0]
//     pivot: [0.5, 0]
//     anchoredPosition: [0, 20]  # the pivot, from the anchors' reference point (reference units)
//     sizeDelta: [-40, 120]      # added to the anchors' span (reference units)
//   - type: Image
//     sprite: Textures/UI/Buttons/SoundOnButton   # none: a plain coloured rectangle
//     color: [1, 1, 1, 1]        # RGBA
//     opacity: 1                 # the fade factor, 0..1, multiplies the colour's alpha
//     raycastTarget: true
//     preserveAspect: false
//   - type: Text
//     text: "Добро утро!"        # UTF-8
//     fontSize: 32               # reference units
//     color: [0.2, 0.2, 0.2, 1]
//     alignment: MiddleCenter    # UpperLeft ... LowerRight
//     wrap: true
//     bold: false
//   - type: Button
//     interactable: true
//     targetGraphic: SoundButton # the image tinted when pressed or disabled; default: own Image
//     onClick:
//       - target: MainMenu       # an object path; a name the file lacks is looked up on click
//         component: HomePage    # optional: which component's method (default: the first that has it)
//         method: StartChosenScene
//         argument: SceneOne     # a string or a number, as the method takes; for a method taking
//                                # an object, an object path, and without it the button itself
//   - type: Slider
//     minValue: 0.5
//     maxValue: 1.5
//     value: 1
//     wholeNumbers: false
//     fillRect: Canvas/ScaleSlider/Fill      # optional: stretched from the left to the value
//     handleRect: Canvas/ScaleSlider/Handle  # optional: moved to the value; its parent is the track
//     onValueChanged:
//       - target: InGameUI
//         method: OnScaleChanged # called with the new value
//
// Depends on engine/core (input, registry), engine/scene (looking up handler targets) and
// engine/graphics (sprites). Never draws: the desktop renderer paints the draw list.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/graphics/graphics.h"

namespace engine {

// ---- geometry ----

// A rectangle in screen pixels: origin at the bottom left, y up.
struct ScreenRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  bool Contains(glm::vec2 point) const {
    return point.x >= x && point.x <= x + width && point.y >= y && point.y <= y + height;
  }
  glm::vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

enum class TextAlignment {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

// ---- UTF-8 text ----

// The number of characters (code points) in UTF-8 text; a stray byte counts as one.
std::size_t Utf8Length(std::string_view text);
// The first `characters` characters of UTF-8 text (all of it when shorter).
std::string Utf8Prefix(std::string_view text, std::size_t characters);

// ---- canvas and layout ----

// How a canvas turns reference units into pixels.
enum class CanvasScaleMode {
  Expand,       // min(width / reference width, height / reference height): the reference fits
  MatchHeight,  // height / reference height: on a screen narrower than the reference, the
                // sides of the layout fall off it
};

// The root of a screen-space UI: the whole screen, scaled so its reference rectangle fits.
class Canvas : public Component {
 public:
  glm::vec2 referenceResolution{1280.0f, 720.0f};
  CanvasScaleMode scaleMode = CanvasScaleMode::Expand;
  int sortingOrder = 0;

  static void Describe(TypeBuilder<Canvas>& type);
  // Pixels per reference unit for the current screen.
  float ScaleFactor() const;
  ScreenRect Rect() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// An element's rectangle inside its parent's, as anchors, pivot, position and size.
class UiRect : public Component {
 public:
  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 anchoredPosition{0.0f};  // reference units
  glm::vec2 sizeDelta{100.0f};       // reference units

  static void Describe(TypeBuilder<UiRect>& type);
  // This element's rectangle in pixels on the current screen; none when it is not below an
  // active canvas.
  std::optional<ScreenRect> ComputeScreenRect() const;
  // The rectangle inside `parent` (pixels) at canvas scale `scale`.
  ScreenRect Place(const ScreenRect& parent, float scale) const;
};

// The canvas an object belongs to (the nearest ancestor with one, itself included), or nullptr.
Canvas* FindCanvas(const SceneObject& object);
// An element's rectangle in pixels: its UiRect placed in its parent's rectangle, or its parent's
// rectangle when it has none. None when it is not below a canvas.
std::optional<ScreenRect> ElementScreenRect(const SceneObject& object);

// ---- graphics ----

// A picture or a plain rectangle, with an opacity factor that fades in unscaled time.
class Image : public Component {
 public:
  std::shared_ptr<Sprite> sprite;  // none: a plain rectangle of `color`
  glm::vec4 color{1.0f};           // RGBA
  bool raycastTarget = true;       // catches the pointer (unless fully transparent)
  bool preserveAspect = false;     // keep the sprite's proportions inside the rectangle

  static void Describe(TypeBuilder<Image>& type);

  // The fade factor, 0..1: multiplies the colour's alpha when drawn.
  float Opacity() const { return opacity_; }
  // Sets the factor at once, ending any fade.
  void SetOpacity(float opacity);
  // Fades the factor from where it is now to `target` over `duration` seconds of unscaled time
  // (game time when ignoreTimeScale is false). A fade started while another runs replaces it and
  // starts from the current factor. Duration 0, or an image on a hidden object, jumps at once.
  void CrossFadeAlpha(float target, float duration, bool ignoreTimeScale = true);
  bool IsFading() const { return fading_; }
  // The colour as drawn: alpha multiplied by the factor.
  glm::vec4 DisplayedColor() const { return {color.r, color.g, color.b, color.a * opacity_}; }

  // Advances a running fade by these seconds.
  void AdvanceFade(float unscaledSeconds, float gameSeconds);
  // Advances a running fade to the engine's clocks, counting from when it started (a fade
  // started during a frame is not credited with the part of the frame before it); `hold` lets
  // no time pass (a hidden object). The UiSystem calls this once a frame.
  void AdvanceFadeTo(double unscaledNow, double gameNow, bool hold = false);

 private:
  float opacity_ = 1.0f;
  bool fading_ = false;
  float fadeFrom_ = 1.0f;
  float fadeTarget_ = 1.0f;
  double fadeDuration_ = 0.0;
  double fadeElapsed_ = 0.0;
  bool fadeUnscaled_ = true;
  double fadeSyncedUnscaled_ = 0.0;  // the clocks fadeElapsed_ was last brought up to
  double fadeSyncedGame_ = 0.0;
};

class Text : public Component {
 public:
  std::string text;                      // UTF-8
  int fontSize = 32;                     // reference units
  glm::vec4 color{0.2f, 0.2f, 0.2f, 1.0f};
  TextAlignment alignment = TextAlignment::UpperLeft;
  bool wrap = true;                      // break lines at the rectangle's width
  bool bold = false;
  bool raycastTarget = false;

  static void Describe(TypeBuilder<Text>& type);
};

// ---- events ----

// One handler of a UI event, as the scene file binds it: a registered method of a component on
// a target object, with an optional fixed argument.
struct UiEventBinding {
  std::string targetPath;        // as written; looked up on use when not resolved at load
  Ref<SceneObject> target;
  std::string component;         // a component type name, or "" for the first with the method
  std::string method;
  bool hasArgument = false;
  std::string argument;          // as written: a string, a number or an object path
  Ref<SceneObject> argumentObject;  // the object argument, when resolved at load

  // Calls the handler. `sender` is the control's object (the argument of object-taking methods
  // when none is given); `value`, when set, is passed to number-taking methods instead of the
  // fixed argument (a slider's value). Returns whether a method was called; logs why not.
  bool Invoke(SceneObject& sender, std::optional<double> value = std::nullopt) const;
  std::string Describe() const;  // "MainMenu.HomePage.StartChosenScene(SceneOne)"
};

template <>
struct FieldTraits<UiEventBinding> {
  static constexpr bool kIsReference = true;
  static std::string Name() { return "event handler"; }
  static bool Set(UiEventBinding& field, const Value& value, FieldContext& context, std::string& error);
  static std::string Format(const UiEventBinding& field) { return field.Describe(); }
};

// ---- controls ----

// The first engine frame whose press a control that comes into view now can take: the frame
// after the one running (a control shown by a frame's updates lets that frame's press go), or,
// between frames (a scene loaded, a test's set-up), the next one.
std::uint64_t FirstFramePressableFromNow();

// A control the pointer clicks. Tints its target image while pressed or not interactable.
class Button : public Component {
 public:
  bool interactable = true;
  Ref<Image> targetGraphic;  // none: the Image on this object
  glm::vec4 normalColor{1.0f};
  glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
  glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  std::vector<UiEventBinding> onClick;

  static void Describe(TypeBuilder<Button>& type);

  bool IsInteractable() const { return interactable; }
  void SetInteractable(bool value) { interactable = value; }
  // Runs the click: every scene-bound handler in order, then every listener. Does not look at
  // interactable (ui::PressButton and the pointer do).
  void Click();
  // Adds a handler called on every click after the scene's; lives as long as the button.
  void AddListener(std::function<void()> listener);
  Image* TargetImage() const;
  // The first frame whose press it takes: a press in the frame it came into view is not its.
  std::uint64_t PressableFromFrame() const { return pressableFrom_; }

 protected:
  void OnCreate() override;
  void OnEnable() override { pressableFrom_ = FirstFramePressableFromNow(); }

 private:
  std::vector<std::function<void()>> listeners_;
  std::uint64_t pressableFrom_ = 0;
};

// A horizontal slider from minValue (left) to maxValue (right).
class Slider : public Component {
 public:
  float minValue = 0.0f;
  float maxValue = 1.0f;
  bool wholeNumbers = false;
  bool interactable = true;
  Ref<UiRect> fillRect;
  Ref<UiRect> handleRect;
  std::vector<UiEventBinding> onValueChanged;

  static void Describe(TypeBuilder<Slider>& type);

  float Value() const { return value_; }
  // Clamps (and rounds, for whole numbers) the value; when it changed, moves the fill and handle
  // and calls the onValueChanged handlers and listeners with it.
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  // 0 at minValue, 1 at maxValue.
  float NormalizedValue() const;
  // The value under a pointer at screen x (pixels), from the track's rectangle.
  std::optional<float> ValueAtScreenPoint(glm::vec2 point) const;
  void AddListener(std::function<void(float)> listener);
  // The first frame whose press it takes: a press in the frame it came into view is not its.
  std::uint64_t PressableFromFrame() const { return pressableFrom_; }

 protected:
  void OnCreate() override;
  void OnEnable() override { pressableFrom_ = FirstFramePressableFromNow(); }

 private:
  float Constrained(float value) const;
  void UpdateVisuals();

  float value_ = 0.0f;
  std::vector<std::function<void(float)>> listeners_;
  std::uint64_t pressableFrom_ = 0;
};

// ---- drawing ----

// One thing to paint, in paint order.
struct UiDrawItem {
  enum class Kind { Image, Text };
  Kind kind = Kind::Image;
  ScreenRect rect;                  // pixels, origin bottom left
  glm::vec4 color{1.0f};            // final RGBA: colour, opacity factor and tint applied
  // Images:
  std::shared_ptr<Sprite> sprite;   // none: fill the rectangle with the colour
  bool preserveAspect = false;
  // Texts:
  std::string text;
  float fontSize = 0.0f;            // pixels
  TextAlignment alignment = TextAlignment::UpperLeft;
  bool wrap = true;
  bool bold = false;
  bool debug = false;               // from the immediate-mode debug UI
};
using UiDrawList = std::vector<UiDrawItem>;

// ---- immediate-mode debug UI ----

// A rectangle of the debug UI: screen pixels from the top left, y down.
struct GuiRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

struct DebugUiStyle {
  glm::vec4 textColor{1.0f};
  glm::vec4 background{0.0f, 0.0f, 0.0f, 0.6f};
  float fontSize = 16.0f;  // pixels
  TextAlignment alignment = TextAlignment::UpperLeft;
  bool wrap = true;
};

// Overlays drawn on top of every canvas for one frame. Call from Component::OnGui: what is added
// there is in this frame's draw list and gone from the next.
class DebugUi {
 public:
  static void Label(const GuiRect& rect, std::string text, const DebugUiStyle& style = {});
  static void Box(const GuiRect& rect, std::string text = {}, const DebugUiStyle& style = {});
  // A box with its text inside, as a read-only text field.
  static void TextField(const GuiRect& rect, std::string text, const DebugUiStyle& style = {});
};

// ---- the service ----

class UiSystem final : public EngineSystem {
 public:
  static UiSystem* Find();

  void AfterUpdate() override;
  void UiPass() override;

  // This frame's draw list (built in the UI pass; read by the renderer).
  const UiDrawList& DrawList() const { return drawList_; }
  // The topmost element under `point` that catches the pointer, or nullptr.
  SceneObject* Raycast(glm::vec2 point) const;

  // Used by Canvas, Image and DebugUi.
  void AddCanvas(Canvas& canvas);
  void RemoveCanvas(Canvas& canvas);
  // The enabled canvases on active objects, in creation order.
  const std::vector<Canvas*>& Canvases() const { return canvases_; }
  void StartedFade(Image& image);
  void AddDebugItem(UiDrawItem item) { debugItems_.push_back(std::move(item)); }

 private:
  void HandlePointer();

  // Kept by the canvases themselves, so a frame never searches the whole world for UI.
  std::vector<Canvas*> canvases_;
  UiDrawList drawList_;
  UiDrawList debugItems_;
  std::vector<Ref<Image>> fading_;
  Ref<Slider> dragging_;
  Ref<Button> pressed_;
};

// Visits the elements of every active canvas in draw order with their pixel rectangles.
void VisitUiElements(const std::function<void(SceneObject& element, const ScreenRect& rect)>& visit);

namespace ui {

// Clicks the button on `object` as the pointer would: only when it is active, enabled and
// interactable. Returns whether it clicked.
bool PressButton(SceneObject& object);
// Sets the slider on `object` as a drag would (handlers called when the value changes): only
// when it is active, enabled and interactable. Returns whether it did.
bool SetSliderValue(SceneObject& object, float value);
// The text of the Text on `object`, or on its first active descendant with one; "" when none.
std::string TextOf(const SceneObject& object);

}  // namespace ui

// Registers the UI components and adds the UiSystem.
void InstallUi(Engine& engine);

}  // namespace engine
