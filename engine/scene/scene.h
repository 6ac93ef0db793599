// Scenes: scene files, templates, resources by path, the scene manager and object lookup.
//
// A scene file (content/scenes/NAME.yaml) or template file (content/templates/PATH.yaml):
//
//   scene: SceneOne                  # templates say `template: SpawnPoints/SpawnPointsBoxes`
//   phrases: [phrases/shared.csv, phrases/SceneOne.csv]   # read by the localisation table
//   objects:
//     - name: GameObjects
//       tag: Untagged                # optional, as are all keys below but name
//       layer: 0
//       active: true
//       hideFlags: 0
//       position: [0, 0, 0]          # local, metres
//       rotation: [0, 90, 0]         # local Euler angles in degrees
//       scale: [1, 1, 1]             # or one number
//       components:
//         - type: DialogueSystem
//           enabled: true
//           lineNumber: 0            # any field the registry lists for the type
//           cameraAudio: CameraTracker          # an object path; the first AudioSource there
//       children:
//         - name: Wolf
//           template: characters/Wolf           # builds that template's objects here
//
// Every load error names the file, the line and the problem, and the load yields nothing.
// Depends on engine/core and yaml-cpp (inside the .cpp only).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/value.h"

namespace engine {

// A scene or template file, parsed but not built.
struct SceneDefinition {
  std::string name;           // scene name, or template path
  std::string file;           // the file it was read from, for messages
  std::vector<std::string> phrases;  // phrase table paths, relative to the content root
  Value root;                 // the whole document
};

// Reads a scene or template file. On bad data logs "scene: FILE:LINE: problem" and returns none.
std::optional<SceneDefinition> ReadSceneFile(const std::filesystem::path& file);
// Parses scene text (for tests and tools); `file` only names it in messages.
std::optional<SceneDefinition> ParseSceneText(std::string_view text, std::string file);

// Where content lives: scenes/, templates/, resources/, phrases/ below each root, searched in
// order. The first root is the game's content folder; tests add their own in front.
class ContentPaths {
 public:
  static void SetRoots(std::vector<std::filesystem::path> roots);
  static void AddRootInFront(std::filesystem::path root);
  static const std::vector<std::filesystem::path>& Roots();
  // The first existing `relative` below a root, or none.
  static std::optional<std::filesystem::path> Find(const std::filesystem::path& relative);
  // The game's installed or source content folder, found next to the executable or through
  // REDHOOD_CONTENT.
  static std::filesystem::path DefaultRoot();
};

// Resources by path ("Textures/UI/Buttons/SoundOnButton", "SpawnPoints/SpawnPointsBoxes"),
// loaded once and cached. Each resource type registers a loader with the registry.
class Resources {
 public:
  template <class R>
  static std::shared_ptr<R> Load(std::string_view path) {
    return std::static_pointer_cast<R>(LoadUntyped(std::type_index(typeid(R)), path));
  }
  static std::shared_ptr<void> LoadUntyped(std::type_index type, std::string_view path);
  // Drops the cache (template assets included); tests call it between cases.
  static void Clear();
  // Drops every cached resource that nothing else holds any more (templates stay: their asset
  // objects live on). The scene manager calls it on each scene switch, once the old scene is
  // gone and the new one holds what it uses, so music, voices and meshes of scenes left behind
  // do not pile up over a play of the story. Returns how many were dropped.
  static std::size_t UnloadUnused();

  // A resource type may name a stand-in for a resource that is missing or cannot be read (a
  // texture: a conspicuous checkerboard), so a scene that names it still loads and the fault
  // shows. `make` gets the path asked for.
  using StandInMaker = std::function<std::shared_ptr<void>(std::string_view path)>;
  static void RegisterStandIn(std::type_index type, StandInMaker make);
  // The stand-in for `path` when the type has one; null otherwise.
  static std::shared_ptr<void> StandIn(std::type_index type, std::string_view path);
  // The resource at `path`, or its type's stand-in (logged) when it cannot be loaded and the
  // type has one; null otherwise. Scene fields load their resources like this too.
  static std::shared_ptr<void> LoadOrStandIn(std::type_index type, std::string_view path);
  template <class R>
  static std::shared_ptr<R> LoadOrStandIn(std::string_view path) {
    return std::static_pointer_cast<R>(LoadOrStandIn(std::type_index(typeid(R)), path));
  }
};

// A template: a reusable tree of objects built into a scene at a pose.
// Loading one keeps its objects in memory as inactive assets (the lookup sees them).
class Template {
 public:
  std::string path;
  SceneDefinition definition;
  std::vector<Ref<SceneObject>> assetRoots;

  // Builds the template's objects into the active scene (under `parent` when given), at the
  // given world pose, runs their hooks and returns the first root.
  SceneObject* Instantiate(glm::vec3 position, glm::quat rotation, SceneObject* parent = nullptr) const;
};

// Progress of an asynchronous scene load.
class SceneLoadOperation {
 public:
  // 0..1; holds at 0.9 while activation is held back.
  float Progress() const { return progress_; }
  bool IsDone() const { return done_; }
  bool AllowSceneActivation() const { return allowActivation_; }
  void SetAllowSceneActivation(bool allow) { allowActivation_ = allow; }
  const std::string& SceneName() const { return sceneName_; }
  bool Failed() const { return failed_; }

 private:
  friend class SceneManager;
  std::string sceneName_;
  float progress_ = 0.0f;
  bool done_ = false;
  bool failed_ = false;
  bool allowActivation_ = true;
  int stage_ = 0;
  std::optional<SceneDefinition> definition_;
};

enum class LoadSceneMode { Single };

struct SceneInfo {
  SceneId id = 0;
  std::string name;
};

class SceneManager {
 public:
  explicit SceneManager(Engine& engine) : engine_(engine) {}

  // Replaces the active scene at the end of this frame. An unknown scene logs an error and
  // keeps the current one. Returns false if no such scene file exists. Every scene switch (by
  // any of the loads below) sets the time scale back to 1 before the new scene's hooks run.
  bool LoadScene(std::string name);
  // Loads over the following frames; with activation allowed, the switch happens at the end of
  // the frame in which the scene is ready. A plain LoadScene abandons a pending one.
  std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string name);
  // Loads at once (between frames); the harness and the runner start scenes like this. Any
  // scene switch abandons the asynchronous loads still pending.
  bool LoadSceneNow(std::string name);
  // Builds a scene from a definition at once, as if loaded by name (tests).
  bool LoadDefinitionNow(const SceneDefinition& definition);

  const SceneInfo& ActiveScene() const { return active_; }
  const std::string& ActiveSceneName() const { return active_.name; }
  const std::vector<std::string>& ActiveScenePhrases() const { return activePhrases_; }
  bool SceneExists(std::string_view name) const;

  // Scene-loaded notification: after the new objects' creation hooks, before their first frame.
  using SceneLoadedListener = std::function<void(const SceneInfo&, LoadSceneMode)>;
  std::uint64_t SubscribeSceneLoaded(SceneLoadedListener listener);
  void UnsubscribeSceneLoaded(std::uint64_t token);

  // Called by the engine at the end of each frame.
  void EndOfFrame();
  bool SwitchPending() const { return pendingName_.has_value(); }

  // The scene to go to when a scene asked for by LoadScene or LoadSceneAsync cannot be loaded
  // (the game's menu), so that a broken scene never leaves the game on a dead screen.
  void SetFallbackScene(std::string name) { fallbackScene_ = std::move(name); }
  // The scene that could not be loaded when there was nowhere to go instead (no fallback, or
  // the fallback itself failed): the game cannot go on and should end with an error. None
  // while all is well.
  const std::optional<std::string>& Unrecoverable() const { return unrecoverable_; }

 private:
  void AdvanceAsync();
  bool Activate(const SceneDefinition& definition);
  void LoadFailed(const std::string& name);

  Engine& engine_;
  SceneInfo active_;
  std::vector<std::string> activePhrases_;
  std::optional<std::string> pendingName_;
  std::optional<SceneDefinition> pendingDefinition_;
  std::vector<std::shared_ptr<SceneLoadOperation>> async_;
  std::vector<std::pair<std::uint64_t, SceneLoadedListener>> listeners_;
  std::uint64_t nextToken_ = 1;
  std::optional<std::string> fallbackScene_;
  std::optional<std::string> unrecoverable_;
};

// Builds the objects of a definition into `scene`, under `parent`; returns the roots. Sets
// fields, then references, then (when `activate`) runs the hooks. Errors name file and line.
std::vector<SceneObject*> BuildObjects(const SceneDefinition& definition, SceneId scene,
                                       SceneObject* parent, bool activate, bool* ok = nullptr);

// The scene object lookup: the first object in memory (loaded scene, kept-alive objects,
// template assets; active or not; in creation order) whose name is exactly `name` and whose
// hide flags are neither exactly 8 nor exactly 61. nullptr when none.
SceneObject* FindObjectInScene(std::string_view name);
// An object by path from the active scene's roots ("GameObjects/Wolf"), or by plain name.
SceneObject* FindObjectByPath(std::string_view path);

}  // namespace engine
