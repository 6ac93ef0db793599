/*
 * Stores the descriptions of component types and the loaders of resource types, and answers
 * lookups by name or by std::type_index. Add files a description in an owning list and in a type
 * index, while loaders sit in a map of their own. Two helpers serve the field traits: one turns
 * scene data into an object pointer, the other prints numbers.
 */
#include "engine/core/registry.h"

#include <cmath>
#include <cstdio>

namespace engine {
namespace {

struct RegistryState {
  // Each entry sits behind its own unique_ptr, so the raw pointers in byType and in callers' hands
  // stay valid when the vector grows.
  std::vector<std::unique_ptr<TypeInfo>> types;
  std::unordered_map<std::type_index, const TypeInfo*> byType;
  struct Loader {
    std::string typeName;
    Registry::ResourceLoader load;
  };
  std::unordered_map<std::type_index, Loader> loaders;
};

RegistryState& State() {
  static RegistryState state;
  return state;
}

}  // namespace

const FieldInfo* TypeInfo::FindField(std::string_view field) const {
  for (const FieldInfo& info : fields) {
    if (info.name == field) return &info;
  }
  return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view method) const {
  for (const MethodInfo& info : methods) {
    if (info.name == method) return &info;
  }
  return nullptr;
}

const TypeInfo& Registry::Add(std::unique_ptr<TypeInfo> info) {
  RegistryState& state = State();
  const TypeInfo* raw = info.get();
  // Registering one C++ type under two names leaves both findable by name, while this index keeps
  // the later one.
  state.byType[info->type] = raw;
  state.types.push_back(std::move(info));
  return *raw;
}

const TypeInfo* Registry::Find(std::string_view name) {
  for (const auto& info : State().types) {
    if (info->name == name) return info.get();
  }
  return nullptr;
}

const TypeInfo* Registry::FindByType(std::type_index type) {
  const auto& byType = State().byType;
  auto it = byType.find(type);
  return it == byType.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::All() {
  std::vector<const TypeInfo*> all;
  for (const auto& info : State().types) all.push_back(info.get());
  return all;
}

void Registry::RegisterResourceLoader(std::type_index type, std::string typeName, ResourceLoader loader) {
  State().loaders[type] = {std::move(typeName), std::move(loader)};
}

const Registry::ResourceLoader* Registry::FindResourceLoader(std::type_index type) {
  auto& loaders = State().loaders;
  auto it = loaders.find(type);
  // Points into the map: the address survives later insertions, but registering the same type
  // again replaces the loader behind it.
  return it == loaders.end() ? nullptr : &it->second.load;
}

std::string Registry::ResourceTypeName(std::type_index type) {
  auto& loaders = State().loaders;
  auto it = loaders.find(type);
  return it == loaders.end() ? std::string(type.name()) : it->second.typeName;
}

bool ReadObjectReference(const Value& value, FieldContext& context, SceneObject*& object, std::string& error) {
  object = nullptr;
  if (value.IsNull() || (value.IsScalar() && value.scalar.empty())) return true;
  if (!value.IsScalar()) {
    error = "expected an object path";
    return false;
  }
  object = context.ResolveObject(value.scalar);
  if (object == nullptr) {
    error = "no object '" + value.scalar + "'";
    return false;
  }
  return true;
}

std::string FormatNumber(double number) {
  // Whole values below 1e15 print in full, and the bound keeps the cast within long long. The rest
  // go through %g with six significant digits: 1234567 gives "1234567", but 0.1234567 gives
  // "0.123457".
  if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15) {
    return std::to_string(static_cast<long long>(number));
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", number);
  return buffer;
}

}  // namespace engine
