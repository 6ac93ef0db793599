// Event handlers bound in scene files, buttons and sliders.
#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"

namespace engine {

namespace {

// The first component on `object` (of type `typeName` when given) with a registered method
// `method`; nullptr when none.
const MethodInfo* FindHandler(const SceneObject& object, std::string_view typeName, std::string_view method,
                              Component** found) {
  for (const auto& component : object.Components()) {
    const TypeInfo* type = Registry::Of(*component);
    // An empty `typeName` lets every registered component through, so the first one with the
    // method wins in component order. With a name given, the search goes on past components of
    // other types.
    if (type == nullptr || (!typeName.empty() && type->name != typeName)) continue;
    // `found` is written only on a match; after a nullptr result the caller's pointer still holds
    // what it had before.
    if (const MethodInfo* info = type->FindMethod(method)) {
      *found = component.get();
      return info;
    }
  }
  return nullptr;
}

// A slash makes it a path: "Menu/Play" is looked up as a path, "Play" as an object's name in the
// scene.
SceneObject* LookUp(std::string_view path) {
  if (path.find('/') != std::string_view::npos) return FindObjectByPath(path);
  return FindObjectInScene(path);
}

// Meant for use after FindHandler has returned nullptr: it does not check that there is a problem,
// it only tells a missing component from a missing method.
std::string HandlerProblem(const SceneObject& object, std::string_view typeName, std::string_view method) {
  if (!typeName.empty() && object.GetComponentByTypeName(typeName) == nullptr) {
    return "'" + object.Name() + "' has no component " + std::string(typeName);
  }
  return "no component on '" + object.Name() + "' has a method '" + std::string(method) + "'";
}

// Checks a fixed argument against the method's parameter; "" when it fits.
std::string ArgumentProblem(const MethodInfo& info, const UiEventBinding& binding) {
  // Having no fixed argument suits every kind of method, because Invoke then fills one in: the
  // control's value or 0 for a number, the sender for an object, empty text for a string.
  if (!binding.hasArgument) return {};
  switch (info.argument) {
    case MethodArgumentKind::None:
      return "the method '" + binding.method + "' takes no argument";
    case MethodArgumentKind::Number:
      if (!Value::Scalar(binding.argument).AsNumber()) {
        return "the method '" + binding.method + "' takes a number, not '" + binding.argument + "'";
      }
      return {};
    case MethodArgumentKind::Object:
      // Relies on Set having tried to resolve `argumentObject` before this check runs.
      if (!binding.argumentObject) return "no object '" + binding.argument + "' to pass";
      return {};
    case MethodArgumentKind::String:
      return {};
  }
  return {};
}

}  // namespace

// ---- UiEventBinding ----

bool FieldTraits<UiEventBinding>::Set(UiEventBinding& field, const Value& value, FieldContext& context,
                                      std::string& error) {
  if (!value.IsMap()) {
    error = "expected a handler with `target` and `method`";
    return false;
  }
  // Filled as a local and moved into `field` only after the last check, so a refused handler
  // leaves the field as it was.
  UiEventBinding binding;
  for (const auto& [name, member] : value.members) {
    const bool known = name == "target" || name == "component" || name == "method" || name == "argument";
    if (!known) {
      error = "unknown key '" + name + "' (expected target, component, method, argument)";
      return false;
    }
    // A null `argument` gets past this test; further down, only a scalar one sets hasArgument.
    if (!member.IsScalar() && !(name == "argument" && member.IsNull())) {
      error = "`" + name + "` must be a single value";
      return false;
    }
  }
  const Value* target = value.Member("target");
  const Value* method = value.Member("method");
  if (target == nullptr || target->scalar.empty() || method == nullptr || method->scalar.empty()) {
    error = "a handler needs a `target` object and a `method`";
    return false;
  }
  binding.targetPath = target->scalar;
  binding.method = method->scalar;
  if (const Value* component = value.Member("component")) binding.component = component->scalar;
  // The flag is kept apart from the text so that an argument given as empty text still differs
  // from none at all.
  if (const Value* argument = value.Member("argument"); argument != nullptr && argument->IsScalar()) {
    binding.hasArgument = true;
    binding.argument = argument->scalar;
    // Tried for any argument, since the method's kind is not known yet. Failing to resolve is no
    // error here: "5" may simply be a number.
    if (SceneObject* object = context.ResolveObject(binding.argument)) binding.argumentObject = object->Self();
  }
  // A target outside the file (a template's button calling into the scene) is looked up when
  // the handler runs; one inside is checked now.
  if (SceneObject* object = context.ResolveObject(binding.targetPath)) {
    binding.target = object->Self();
    Component* component = nullptr;
    // The component found serves only this check. Invoke searches again by name on each call.
    const MethodInfo* info = FindHandler(*object, binding.component, binding.method, &component);
    if (info == nullptr) {
      error = HandlerProblem(*object, binding.component, binding.method);
      return false;
    }
    if (std::string problem = ArgumentProblem(*info, binding); !problem.empty()) {
      error = problem;
      return false;
    }
  }
  field = std::move(binding);
  return true;
}

// Returns true once the method has been called, and false, with an error logged, when the object
// or the method cannot be found. `value` is the control's current value: a slider passes one, a
// button does not.
bool UiEventBinding::Invoke(SceneObject& sender, std::optional<double> value) const {
  SceneObject* object = target.Get();
  // The result is not stored, so the lookup repeats on each call while `target` is empty, and an
  // object that enters the scene later is found then.
  if (object == nullptr && !targetPath.empty()) object = LookUp(targetPath);
  if (object == nullptr) {
    Log::Error("ui: '{}': no object '{}' for the handler {}", sender.Name(), targetPath, Describe());
    return false;
  }
  Component* component = nullptr;
  // `this->component` is the type name from the binding; the local `component` hides it.
  const MethodInfo* info = FindHandler(*object, this->component, method, &component);
  if (info == nullptr) {
    Log::Error("ui: '{}': {} (handler {})", sender.Name(), HandlerProblem(*object, this->component, method), Describe());
    return false;
  }
  MethodArgument passed;
  switch (info->argument) {
    case MethodArgumentKind::None:
      break;
    // A string method gets the fixed text even from a slider, whose value is not turned into text.
    case MethodArgumentKind::String:
      passed = argument;
      break;
    case MethodArgumentKind::Number:
      // The live value wins over the fixed argument: with argument "5", a slider at 0.4 passes 0.4
      // and a button passes 5. Text that is not a number passes 0, which can happen when the
      // target was not there to check at load.
      if (value) passed = *value;
      else passed = Value::Scalar(argument).AsNumber().value_or(0.0);
      break;
    case MethodArgumentKind::Object:
      if (!hasArgument) {
        passed = sender.Self();
      } else if (SceneObject* argumentTarget = argumentObject ? argumentObject.Get() : LookUp(argument)) {
        passed = argumentTarget->Self();
      } else {
        // The method is still called, with an empty reference, so an object method has to cope
        // with one.
        passed = Ref<SceneObject>();
      }
      break;
  }
  info->call(*component, passed);
  return true;
}

// Target "Menu", component "Panel", method "Show" and argument "3" give "Menu.Panel.Show(3)";
// without the component it is "Menu.Show(3)".
std::string UiEventBinding::Describe() const {
  std::string text = targetPath + ".";
  if (!component.empty()) text += component + ".";
  text += method + "(" + (hasArgument ? argument : std::string()) + ")";
  return text;
}

// ---- controls ----

std::uint64_t FirstFramePressableFromNow() {
  // Inside frame N the count is N, and between frames it is the frame just ended: either way
  // the next frame is the first whose press was made with the control in view.
  const Engine* engine = Engine::Current();
  // A count of 7 gives 8. Without an engine the 0 is not above any frame number, so it holds back
  // no press.
  return engine != nullptr ? engine->FrameCount() + 1 : 0;
}

// ---- Button ----

void Button::Describe(TypeBuilder<Button>& type) {
  type.Field("interactable", &Button::interactable)
      .Field("targetGraphic", &Button::targetGraphic)
      .Field("normalColor", &Button::normalColor)
      .Field("pressedColor", &Button::pressedColor)
      .Field("disabledColor", &Button::disabledColor)
      .Field("onClick", &Button::onClick);
}

void Button::OnCreate() {
  // A graphic set in the scene is kept; otherwise the image beside the button is used. If there is
  // none, TargetImage gives nullptr and UiPass tints nothing for this button.
  if (!targetGraphic) targetGraphic = Ref<Image>(GetComponent<Image>());
}

Image* Button::TargetImage() const { return targetGraphic.Get(); }

// Does not look at `interactable` or the enabled state; HandlePointer and ui::PressButton test
// those before calling. Scene bindings run first, then listeners, and a binding that fails does
// not stop the rest.
void Button::Click() {
  // Copies: a handler may add listeners or rebind the button.
  const auto bindings = onClick;
  const auto listeners = listeners_;
  for (const UiEventBinding& binding : bindings) binding.Invoke(Object());
  for (const auto& listener : listeners) listener();
}

// Listeners run in the order they were added, and one added twice runs twice. An empty function
// must not be passed, as calling it throws.
void Button::AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }

// ---- Slider ----

void Slider::Describe(TypeBuilder<Slider>& type) {
  // `value` is bound straight to value_, past the range check; OnCreate applies the range
  // afterwards.
  type.Field("minValue", &Slider::minValue)
      .Field("maxValue", &Slider::maxValue)
      .Field("value", &Slider::value_)
      .Field("wholeNumbers", &Slider::wholeNumbers)
      .Field("interactable", &Slider::interactable)
      .Field("fillRect", &Slider::fillRect)
      .Field("handleRect", &Slider::handleRect)
      .Field("onValueChanged", &Slider::onValueChanged);
}

// Brings the loaded value into range and places the visuals without telling any handler.
void Slider::OnCreate() {
  value_ = Constrained(value_);
  UpdateVisuals();
}

float Slider::Constrained(float value) const {
  // The ends are sorted first because std::clamp is undefined when low exceeds high; a slider may
  // run backwards, say from 10 to 0.
  const float low = std::min(minValue, maxValue);
  const float high = std::max(minValue, maxValue);
  value = std::clamp(value, low, high);
  if (wholeNumbers) value = std::round(value);
  return value;
}

float Slider::NormalizedValue() const {
  // Equal ends would divide by zero below. A backwards range works: from 10 to 0 with value 7.5,
  // -2.5 / -10 gives 0.25.
  if (maxValue == minValue) return 0.0f;
  return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetValueWithoutNotify(float value) {
  value_ = Constrained(value);
  UpdateVisuals();
}

void Slider::SetValue(float value) {
  const float constrained = Constrained(value);
  // Compared after constraining, so dragging a whole-number slider from 3 to 3.2 notifies nobody.
  // It also stops a handler that sets the same value again from recursing.
  if (constrained == value_) return;
  // Stored and shown before the handlers run, so one that reads the slider sees the new value.
  value_ = constrained;
  UpdateVisuals();
  // Copied because a handler may add listeners or change the bindings while the loops run.
  const auto bindings = onValueChanged;
  const auto listeners = listeners_;
  // Reads value_ afresh for each handler, so if one sets the slider again, those after it get the
  // newer value.
  for (const UiEventBinding& binding : bindings) binding.Invoke(Object(), static_cast<double>(value_));
  for (const auto& listener : listeners) listener(value_);
}

void Slider::AddListener(std::function<void(float)> listener) { listeners_.push_back(std::move(listener)); }

std::optional<float> Slider::ValueAtScreenPoint(glm::vec2 point) const {
  // The track: the handle's parent (its slide area), else the fill's parent, else the slider.
  const SceneObject* track = &Object();
  if (UiRect* handle = handleRect.Get(); handle != nullptr && handle->Object().Parent() != nullptr) {
    track = handle->Object().Parent();
  } else if (UiRect* fill = fillRect.Get(); fill != nullptr && fill->Object().Parent() != nullptr) {
    track = fill->Object().Parent();
  }
  // No canvas above the track, or a track without width, gives no value, and HandlePointer then
  // leaves the slider alone.
  const auto rect = ElementScreenRect(*track);
  if (!rect || rect->width <= 0.0f) return std::nullopt;
  // Only x counts, so a drag goes on when the pointer strays above or below. With a track at x
  // 100, 200 wide, and a range of 0 to 10, x 150 gives 0.25 and the value 2.5.
  const float normalized = std::clamp((point.x - rect->x) / rect->width, 0.0f, 1.0f);
  return Constrained(minValue + normalized * (maxValue - minValue));
}

void Slider::UpdateVisuals() {
  const float normalized = NormalizedValue();
  if (UiRect* fill = fillRect.Get()) {
    fill->anchorMin.x = 0.0f;
    fill->anchorMax.x = normalized;
  }
  // Both anchors meet at one point, so the handle's width comes from its sizeDelta alone, while
  // the fill stretches from the left edge to the value.
  if (UiRect* handle = handleRect.Get()) {
    handle->anchorMin.x = normalized;
    handle->anchorMax.x = normalized;
  }
}

}  // namespace engine
