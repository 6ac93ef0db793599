// The scene manager: loads by name, asynchronous loads with held-back activation, and the
// scene-loaded notification.
#include "engine/core/log.h"
#include "engine/scene/scene.h"

namespace engine {
namespace {

std::optional<std::filesystem::path> SceneFile(std::string_view name) {
  return ContentPaths::Find(std::filesystem::path("scenes") / (std::string(name) + ".yaml"));
}

bool IsValidSceneName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool SceneManager::SceneExists(std::string_view name) const {
  return IsValidSceneName(name) && SceneFile(name).has_value();
}

bool SceneManager::LoadScene(std::string name) {
  if (!SceneExists(name)) {
    Log::Error("scene: no scene named '{}'", name);
    return false;
  }
  // A plain load wins over a preload still held back.
  for (auto& operation : async_) operation->failed_ = true;
  async_.clear();
  pendingName_ = std::move(name);
  return true;
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string name) {
  auto operation = std::make_shared<SceneLoadOperation>();
  operation->sceneName_ = std::move(name);
  if (!SceneExists(operation->sceneName_)) {
    Log::Error("scene: no scene named '{}'", operation->sceneName_);
    operation->failed_ = true;
    return operation;
  }
  async_.push_back(operation);
  return operation;
}

bool SceneManager::LoadSceneNow(std::string name) {
  const auto file = IsValidSceneName(name) ? SceneFile(name) : std::nullopt;
  if (!file) {
    Log::Error("scene: no scene named '{}'", name);
    return false;
  }
  auto definition = ReadSceneFile(*file);
  if (!definition) return false;
  if (definition->name.empty()) definition->name = name;
  return Activate(*definition);
}

bool SceneManager::LoadDefinitionNow(const SceneDefinition& definition) { return Activate(definition); }

void SceneManager::AdvanceAsync() {
  // One operation at a time, in request order; each frame moves it one stage on.
  if (async_.empty()) return;
  auto operation = async_.front();
  switch (operation->stage_) {
    case 0:
      operation->progress_ = 0.3f;
      operation->stage_ = 1;
      return;
    case 1: {
      const auto file = SceneFile(operation->sceneName_);
      operation->definition_ = file ? ReadSceneFile(*file) : std::nullopt;
      if (!operation->definition_) {
        operation->failed_ = true;
        async_.erase(async_.begin());
        LoadFailed(operation->sceneName_);
        return;
      }
      if (operation->definition_->name.empty()) operation->definition_->name = operation->sceneName_;
      operation->progress_ = 0.9f;
      operation->stage_ = 2;
      return;
    }
    default:
      if (!operation->allowActivation_) return;
      async_.erase(async_.begin());
      if (Activate(*operation->definition_)) {
        operation->progress_ = 1.0f;
        operation->done_ = true;
      } else {
        operation->failed_ = true;
        LoadFailed(operation->sceneName_);
      }
      return;
  }
}

void SceneManager::EndOfFrame() {
  if (pendingName_) {
    std::string name = std::move(*pendingName_);
    pendingName_.reset();
    if (!LoadSceneNow(name)) LoadFailed(name);
    return;
  }
  AdvanceAsync();
}

void SceneManager::LoadFailed(const std::string& name) {
  if (fallbackScene_ && name != *fallbackScene_ && SceneExists(*fallbackScene_)) {
    Log::Error("scene: '{}' cannot be loaded; going to '{}' instead", name, *fallbackScene_);
    pendingName_ = *fallbackScene_;
    return;
  }
  Log::Error("scene: '{}' cannot be loaded, and there is no scene to go to instead", name);
  unrecoverable_ = name;
}

bool SceneManager::Activate(const SceneDefinition& definition) {
  // The new scene is built first, as assets; a scene that fails to build leaves the old one.
  const SceneId newScene = engine_.NewSceneId();
  bool ok = false;
  std::vector<SceneObject*> roots = BuildObjects(definition, kAssetScene, nullptr, false, &ok);
  if (!ok) {
    Log::Error("scene: '{}' not loaded", definition.name);
    engine_.RemoveDestroyedObjects();
    return false;
  }
  // Whatever was still loading in the background belonged to the scene being replaced.
  for (auto& operation : async_) operation->failed_ = true;
  async_.clear();
  for (auto& system : engine_.systems_) system->BeforeSceneUnload();
  for (const auto& object : engine_.objects_) {
    if (object->Scene() != kAssetScene && object->Scene() != kPersistentScene) {
      engine_.Destroy(object.get());
    }
  }
  engine_.RemoveDestroyedObjects();
  Resources::UnloadUnused();
  // A pause belongs to the scene that made it: every scene starts with time running, whichever
  // way it was reached, so a switch made while paused never lands on a scene whose waits and
  // fades in game time would never end.
  engine_.SetTimeScale(1.0f);
  engine_.SetActiveScene(newScene);
  active_ = SceneInfo{newScene, definition.name};
  activePhrases_ = definition.phrases;
  // Join the scene, register for the frame, then run the hooks in file order.
  for (SceneObject* root : roots) {
    root->VisitDepthFirst(true, [&](const SceneObject& each) {
      auto& object = const_cast<SceneObject&>(each);
      object.scene_ = newScene;
      for (auto& component : object.components_) engine_.RegisterComponent(*component);
      return true;
    });
  }
  for (SceneObject* root : roots) {
    if (root->ActiveInHierarchy()) root->RunActivation();
  }
  for (auto& system : engine_.systems_) system->AfterSceneLoad();
  auto listeners = listeners_;
  for (auto& [token, listener] : listeners) listener(active_, LoadSceneMode::Single);
  Log::Info("scene loaded: {} at {:.2f} s", active_.name, engine_.Time());
  return true;
}

std::uint64_t SceneManager::SubscribeSceneLoaded(SceneLoadedListener listener) {
  const std::uint64_t token = nextToken_++;
  listeners_.emplace_back(token, std::move(listener));
  return token;
}

void SceneManager::UnsubscribeSceneLoaded(std::uint64_t token) {
  std::erase_if(listeners_, [token](const auto& entry) { return entry.first == token; });
}

}  // namespace engine
