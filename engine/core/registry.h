// Component registry: the engine's only reflection.
//
// Each component type registers its name, a factory, its scene-settable fields and the methods
// that UI events and by-name messages may call:
//
//   void DialogueSystem::Describe(TypeBuilder<DialogueSystem>& type) {
//     type.Field("lineNumber", &DialogueSystem::lineNumber)
//         .Field("cameraAudio", &DialogueSystem::cameraAudio)   // Ref<AudioSource>: by path
//         .Method("RepeatText", &DialogueSystem::RepeatText);
//   }
//   Registry::Register<DialogueSystem>("DialogueSystem");
//
// Field types: bool, int, float, double, std::string, glm::vec2/3/4, enums (by name or number,
// with EnumField), Ref<SceneObject>, Ref<T> for a component type (an object path; the first T
// on that object), std::shared_ptr<R> for a resource type (a resource path), and std::vector of
// any of these. Methods: void() or void(X) with X one of int, float, double, bool, std::string,
// SceneObject*.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/number.h"
#include "engine/core/scene_object.h"
#include "engine/core/value.h"

namespace engine {

// What a field setter needs from the scene loader: object paths and resources.
class FieldContext {
 public:
  virtual ~FieldContext() = default;
  // The object named by `path` in the file being loaded ("GameObjects/Wolf" from its roots, or a
  // bare name anywhere in it), or nullptr.
  virtual SceneObject* ResolveObject(std::string_view path) = 0;
  // A resource of `type` at `path`, or nullptr (the loader of that type logs why).
  virtual std::shared_ptr<void> LoadResource(std::type_index type, std::string_view path) = 0;
};

struct FieldInfo {
  std::string name;
  std::string typeName;  // for messages: "float", "Ref<AudioSource>", ...
  bool isReference = false;  // set after every object of the file exists
  // Sets the field from `value`; on bad data returns false with `error` saying why.
  std::function<bool(Component&, const Value&, FieldContext&, std::string& error)> set;
  // The field as text, as `expect field` compares it.
  std::function<std::string(const Component&)> format;
};

enum class MethodArgumentKind { None, String, Number, Object };

struct MethodInfo {
  std::string name;
  MethodArgumentKind argument = MethodArgumentKind::None;
  std::function<void(Component&, const MethodArgument&)> call;
};

struct TypeInfo {
  std::string name;
  std::type_index type = std::type_index(typeid(void));
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;

  const FieldInfo* FindField(std::string_view field) const;
  const MethodInfo* FindMethod(std::string_view method) const;
};

// Converts field values between their C++ type and scene data. Specialised below.
template <class T, class Enable = void>
struct FieldTraits;

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  // `member` may belong to T or to one of its bases.
  template <class F, class C>
    requires std::is_base_of_v<C, T>
  TypeBuilder& Field(std::string name, F C::*member) {
    using Traits = FieldTraits<F>;
    FieldInfo field;
    field.name = std::move(name);
    field.typeName = Traits::Name();
    field.isReference = Traits::kIsReference;
    field.set = [member](Component& component, const Value& value, FieldContext& context,
                         std::string& error) {
      return Traits::Set(static_cast<T&>(component).*member, value, context, error);
    };
    field.format = [member](const Component& component) {
      return Traits::Format(static_cast<const T&>(component).*member);
    };
    info_.fields.push_back(std::move(field));
    return *this;
  }

  // A field with its own reading and formatting, for data richer than the traits cover
  // (an animator's state table, say). `set` gets the field's whole value from the file.
  TypeBuilder& CustomField(std::string name, std::string typeName,
                           std::function<bool(T&, const Value&, FieldContext&, std::string&)> set,
                           std::function<std::string(const T&)> format, bool isReference = false) {
    FieldInfo field;
    field.name = std::move(name);
    field.typeName = std::move(typeName);
    field.isReference = isReference;
    field.set = [set](Component& component, const Value& value, FieldContext& context,
                      std::string& error) { return set(static_cast<T&>(component), value, context, error); };
    field.format = [format](const Component& component) {
      return format ? format(static_cast<const T&>(component)) : std::string();
    };
    info_.fields.push_back(std::move(field));
    return *this;
  }

  // An enum field read from a name in `names` (index = value + offset) or from a number.
  template <class E, class C>
    requires std::is_base_of_v<C, T>
  TypeBuilder& EnumField(std::string name, E C::*member, std::vector<std::pair<std::string, int>> names) {
    FieldInfo field;
    field.name = std::move(name);
    field.typeName = "enum";
    field.set = [member, names](Component& component, const Value& value, FieldContext&,
                                std::string& error) {
      if (!value.IsScalar()) {
        error = "expected an enum name or number";
        return false;
      }
      for (const auto& [text, number] : names) {
        if (text == value.scalar) {
          static_cast<T&>(component).*member = static_cast<E>(number);
          return true;
        }
      }
      if (auto number = value.AsNumber()) {
        if (auto whole = ToWhole<int>(*number)) {
          static_cast<T&>(component).*member = static_cast<E>(*whole);
          return true;
        }
        error = "'" + value.scalar + "' is not a whole number in range";
        return false;
      }
      error = "unknown name '" + value.scalar + "'";
      return false;
    };
    field.format = [member, names](const Component& component) {
      const int number = static_cast<int>(static_cast<const T&>(component).*member);
      for (const auto& [text, value] : names) {
        if (value == number) return text;
      }
      return std::to_string(number);
    };
    info_.fields.push_back(std::move(field));
    return *this;
  }

  template <class C>
    requires std::is_base_of_v<C, T>
  TypeBuilder& Method(std::string name, void (C::*method)()) {
    info_.methods.push_back({std::move(name), MethodArgumentKind::None,
                             [method](Component& component, const MethodArgument&) {
                               (static_cast<T&>(component).*method)();
                             }});
    return *this;
  }
  template <class A, class C>
    requires std::is_base_of_v<C, T>
  TypeBuilder& Method(std::string name, void (C::*method)(A)) {
    using Arg = std::remove_cvref_t<A>;
    MethodInfo info;
    info.name = std::move(name);
    if constexpr (std::is_same_v<Arg, std::string>) {
      info.argument = MethodArgumentKind::String;
      info.call = [method](Component& component, const MethodArgument& argument) {
        const std::string* text = std::get_if<std::string>(&argument);
        (static_cast<T&>(component).*method)(text ? *text : std::string());
      };
    } else if constexpr (std::is_same_v<Arg, SceneObject*>) {
      info.argument = MethodArgumentKind::Object;
      info.call = [method](Component& component, const MethodArgument& argument) {
        const Ref<SceneObject>* object = std::get_if<Ref<SceneObject>>(&argument);
        (static_cast<T&>(component).*method)(object ? object->Get() : nullptr);
      };
    } else {
      static_assert(std::is_arithmetic_v<Arg>, "method argument must be a number, string or object");
      info.argument = MethodArgumentKind::Number;
      info.call = [method](Component& component, const MethodArgument& argument) {
        const double* number = std::get_if<double>(&argument);
        const double passed = number ? *number : 0.0;
        // A number the parameter cannot hold is not passed: the cast would be undefined.
        std::optional<Arg> converted;
        if constexpr (std::is_same_v<Arg, bool>) converted = passed != 0.0;
        else if constexpr (std::is_integral_v<Arg>) converted = ToWhole<Arg>(passed);
        else if constexpr (std::is_same_v<Arg, float>) converted = ToFloat(passed);
        else converted = static_cast<Arg>(passed);
        if (converted) (static_cast<T&>(component).*method)(*converted);
      };
    }
    info_.methods.push_back(std::move(info));
    return *this;
  }

 private:
  TypeInfo& info_;
};

class Registry {
 public:
  // Registers T under `name`; calls T::Describe(TypeBuilder<T>&) when T has one.
  // Registering the same name again replaces nothing and returns the first registration.
  template <class T>
  static const TypeInfo& Register(std::string name) {
    static_assert(std::is_base_of_v<Component, T>);
    if (const TypeInfo* existing = Find(name)) return *existing;
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->type = std::type_index(typeid(T));
    info->create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    if constexpr (requires(TypeBuilder<T>& builder) { T::Describe(builder); }) {
      TypeBuilder<T> builder(*info);
      T::Describe(builder);
    }
    return Add(std::move(info));
  }

  static const TypeInfo* Find(std::string_view name);
  static const TypeInfo* FindByType(std::type_index type);
  static const TypeInfo* Of(const Component& component) {
    return FindByType(std::type_index(typeid(component)));
  }
  static std::vector<const TypeInfo*> All();

  // Resource loaders, by type: std::shared_ptr<R> fields and Resources::Load go through them.
  using ResourceLoader = std::function<std::shared_ptr<void>(std::string_view path)>;
  static void RegisterResourceLoader(std::type_index type, std::string typeName, ResourceLoader loader);
  static const ResourceLoader* FindResourceLoader(std::type_index type);
  static std::string ResourceTypeName(std::type_index type);

 private:
  static const TypeInfo& Add(std::unique_ptr<TypeInfo> info);
};

// ---- field traits ----

std::string FormatNumber(double number);

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_arithmetic_v<T>>> {
  static constexpr bool kIsReference = false;
  static std::string Name() {
    if constexpr (std::is_same_v<T, bool>) return "bool";
    else if constexpr (std::is_integral_v<T>) return "int";
    else return "float";
  }
  static bool Set(T& field, const Value& value, FieldContext&, std::string& error) {
    if constexpr (std::is_same_v<T, bool>) {
      if (auto flag = value.AsBool()) {
        field = *flag;
        return true;
      }
      error = "expected true or false";
      return false;
    } else {
      auto number = value.AsNumber();
      if (!number) {
        error = "expected a number";
        return false;
      }
      if constexpr (std::is_integral_v<T>) {
        const auto whole = ToWhole<T>(*number);
        if (!whole) {
          error = *number == std::trunc(*number) ? "the number " + value.scalar + " is out of range"
                                                 : "expected a whole number";
          return false;
        }
        field = *whole;
      } else if constexpr (std::is_same_v<T, float>) {
        const auto single = ToFloat(*number);
        if (!single) {
          error = "the number " + value.scalar + " is out of range";
          return false;
        }
        field = *single;
      } else {
        field = static_cast<T>(*number);
      }
      return true;
    }
  }
  static std::string Format(const T& field) {
    if constexpr (std::is_same_v<T, bool>) return field ? "true" : "false";
    else return FormatNumber(static_cast<double>(field));
  }
};

template <>
struct FieldTraits<std::string> {
  static constexpr bool kIsReference = false;
  static std::string Name() { return "string"; }
  static bool Set(std::string& field, const Value& value, FieldContext&, std::string& error) {
    if (value.IsNull()) {
      field.clear();
      return true;
    }
    if (!value.IsScalar()) {
      error = "expected text";
      return false;
    }
    field = value.scalar;
    return true;
  }
  static std::string Format(const std::string& field) { return field; }
};

template <int N>
struct VectorFieldTraits {
  using Vec = glm::vec<N, float, glm::defaultp>;
  static constexpr bool kIsReference = false;
  static std::string Name() { return "vec" + std::to_string(N); }
  static bool Set(Vec& field, const Value& value, FieldContext&, std::string& error) {
    if (!value.IsList() || value.items.size() != static_cast<std::size_t>(N)) {
      error = "expected a list of " + std::to_string(N) + " numbers";
      return false;
    }
    Vec result{};
    for (int i = 0; i < N; ++i) {
      const auto number = value.items[i].AsNumber();
      const auto single = number ? ToFloat(*number) : std::nullopt;
      if (!single) {
        error = "expected a list of " + std::to_string(N) + " numbers";
        return false;
      }
      result[i] = *single;
    }
    field = result;
    return true;
  }
  static std::string Format(const Vec& field) {
    std::string text = "(";
    for (int i = 0; i < N; ++i) {
      if (i > 0) text += ", ";
      text += FormatNumber(field[i]);
    }
    return text + ")";
  }
};
template <> struct FieldTraits<glm::vec2> : VectorFieldTraits<2> {};
template <> struct FieldTraits<glm::vec3> : VectorFieldTraits<3> {};
template <> struct FieldTraits<glm::vec4> : VectorFieldTraits<4> {};

// Reads an object reference: true with `object` null for an empty value, false on bad data.
bool ReadObjectReference(const Value& value, FieldContext& context, SceneObject*& object, std::string& error);

template <>
struct FieldTraits<Ref<SceneObject>> {
  static constexpr bool kIsReference = true;
  static std::string Name() { return "object"; }
  static bool Set(Ref<SceneObject>& field, const Value& value, FieldContext& context,
                  std::string& error) {
    SceneObject* object = nullptr;
    if (!ReadObjectReference(value, context, object, error)) return false;
    field = Ref<SceneObject>(object);
    return true;
  }
  static std::string Format(const Ref<SceneObject>& field) {
    SceneObject* object = field.Get();
    return object ? object->Name() : "none";
  }
};

template <class T>
struct FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static constexpr bool kIsReference = true;
  static std::string Name() { return "component"; }
  static bool Set(Ref<T>& field, const Value& value, FieldContext& context, std::string& error) {
    SceneObject* object = nullptr;
    if (!ReadObjectReference(value, context, object, error)) return false;
    T* component = object ? object->GetComponent<T>() : nullptr;
    if (object != nullptr && component == nullptr) {
      error = "object '" + value.scalar + "' has no component of the field's type";
      return false;
    }
    field = Ref<T>(component);
    return true;
  }
  static std::string Format(const Ref<T>& field) {
    T* component = field.Get();
    return component ? component->Object().Name() : "none";
  }
};

template <class R>
struct FieldTraits<std::shared_ptr<R>> {
  static constexpr bool kIsReference = false;
  static std::string Name() { return "resource"; }
  static bool Set(std::shared_ptr<R>& field, const Value& value, FieldContext& context,
                  std::string& error) {
    if (value.IsNull() || (value.IsScalar() && value.scalar.empty())) {
      field.reset();
      return true;
    }
    if (!value.IsScalar()) {
      error = "expected a resource path";
      return false;
    }
    auto resource = context.LoadResource(std::type_index(typeid(R)), value.scalar);
    if (!resource) {
      error = "no " + Registry::ResourceTypeName(std::type_index(typeid(R))) + " resource '" +
              value.scalar + "'";
      return false;
    }
    field = std::static_pointer_cast<R>(resource);
    return true;
  }
  static std::string Format(const std::shared_ptr<R>& field);
};

// A resource formats as its path; every resource type has a `path` member for this.
template <class R>
std::string FieldTraits<std::shared_ptr<R>>::Format(const std::shared_ptr<R>& field) {
  if constexpr (requires(const R& resource) { resource.path; }) {
    return field ? std::string(field->path) : "none";
  } else {
    return field ? "set" : "none";
  }
}

template <class T>
struct FieldTraits<std::vector<T>> {
  static constexpr bool kIsReference = FieldTraits<T>::kIsReference;
  static std::string Name() { return "list of " + FieldTraits<T>::Name(); }
  static bool Set(std::vector<T>& field, const Value& value, FieldContext& context,
                  std::string& error) {
    if (value.IsNull()) {
      field.clear();
      return true;
    }
    if (!value.IsList()) {
      error = "expected a list";
      return false;
    }
    std::vector<T> result(value.items.size());
    for (std::size_t i = 0; i < value.items.size(); ++i) {
      if (!FieldTraits<T>::Set(result[i], value.items[i], context, error)) {
        error = "item " + std::to_string(i + 1) + ": " + error;
        return false;
      }
    }
    field = std::move(result);
    return true;
  }
  static std::string Format(const std::vector<T>& field) {
    std::string text = "[";
    for (std::size_t i = 0; i < field.size(); ++i) {
      if (i > 0) text += ", ";
      text += FieldTraits<T>::Format(field[i]);
    }
    return text + "]";
  }
};

}  // namespace engine
