// Resources by path, cached; templates are a resource type of their own.
#include <map>
#include <set>

#include "engine/core/log.h"
#include "engine/scene/scene.h"

namespace engine {
namespace {

std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>>& Cache() {
  static std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache;
  return cache;
}

std::shared_ptr<void> LoadTemplate(std::string_view path) {
  const auto file = ContentPaths::Find(std::filesystem::path("templates") / (std::string(path) + ".yaml"));
  if (!file) {
    Log::Error("resources: no template '{}' (looked for templates/{}.yaml)", path, path);
    return nullptr;
  }
  auto definition = ReadSceneFile(*file);
  if (!definition) return nullptr;
  auto loaded = std::make_shared<Template>();
  loaded->path = std::string(path);
  loaded->definition = std::move(*definition);
  // The template's objects stay in memory as inactive assets, where the lookup sees them.
  bool ok = false;
  for (SceneObject* root : BuildObjects(loaded->definition, kAssetScene, nullptr, false, &ok)) {
    loaded->assetRoots.push_back(root->Self());
  }
  if (!ok) return nullptr;
  return loaded;
}

}  // namespace

std::shared_ptr<void> Resources::LoadUntyped(std::type_index type, std::string_view path) {
  auto& cache = Cache();
  const auto key = std::make_pair(type, std::string(path));
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  // A resource that asks for itself while it loads (a template whose component names that
  // template) would load for ever: refuse the inner request.
  static std::set<std::pair<std::type_index, std::string>> loading;
  if (!loading.insert(key).second) {
    Log::Error("resources: {} '{}' refers to itself while it loads",
               type == std::type_index(typeid(Template)) ? "template" : Registry::ResourceTypeName(type), path);
    return nullptr;
  }
  struct Done {
    std::set<std::pair<std::type_index, std::string>>& loading;
    const std::pair<std::type_index, std::string>& key;
    ~Done() { loading.erase(key); }
  } done{loading, key};
  std::shared_ptr<void> loaded;
  if (type == std::type_index(typeid(Template))) {
    loaded = LoadTemplate(path);
  } else if (const auto* loader = Registry::FindResourceLoader(type)) {
    loaded = (*loader)(path);
  } else {
    Log::Error("resources: no loader for {} resources (loading '{}')", Registry::ResourceTypeName(type), path);
  }
  if (loaded) cache.emplace(key, loaded);
  return loaded;
}

void Resources::Clear() { Cache().clear(); }

std::size_t Resources::UnloadUnused() {
  auto& cache = Cache();
  std::size_t dropped = 0;
  // A resource may hold others; dropping it can leave them unheld, so go round until none goes.
  for (bool again = true; again;) {
    again = false;
    for (auto it = cache.begin(); it != cache.end();) {
      if (it->first.first != std::type_index(typeid(Template)) && it->second.use_count() == 1) {
        it = cache.erase(it);
        ++dropped;
        again = true;
      } else {
        ++it;
      }
    }
  }
  return dropped;
}

namespace {

std::map<std::type_index, Resources::StandInMaker>& StandInMakers() {
  static std::map<std::type_index, Resources::StandInMaker> makers;
  return makers;
}

}  // namespace

void Resources::RegisterStandIn(std::type_index type, StandInMaker make) { StandInMakers()[type] = std::move(make); }

std::shared_ptr<void> Resources::StandIn(std::type_index type, std::string_view path) {
  const auto maker = StandInMakers().find(type);
  return maker == StandInMakers().end() ? nullptr : maker->second(path);
}

std::shared_ptr<void> Resources::LoadOrStandIn(std::type_index type, std::string_view path) {
  if (auto loaded = LoadUntyped(type, path)) return loaded;
  auto standIn = StandIn(type, path);
  // The loader has said why; this says what the player sees instead.
  if (standIn) Log::Warning("resources: drawing a stand-in for the {} '{}'", Registry::ResourceTypeName(type), path);
  return standIn;
}

}  // namespace engine
