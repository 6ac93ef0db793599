// Harness: runs the engine headless for tests, the scripted runner and the autoplay demo.
//
// Loads real scenes, steps fixed frames (1/30 s by default), runs for a time or until a
// condition, presses at a screen point, taps an object through the main camera, presses UI
// buttons by name, and reads state. Each Harness owns one Engine with every engine service
// installed, and (unless told otherwise) a fresh settings folder of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/core/engine.h"
#include "engine/scene/scene.h"

namespace engine {

struct HarnessOptions {
  bool developmentBuild = false;
  bool editor = false;
  std::optional<std::uint64_t> seed = 1;  // none: unseeded, as a real run
  std::optional<std::filesystem::path> dataDir;  // none: a fresh temporary folder
  std::vector<std::filesystem::path> extraContentRoots;  // searched before the game's content
  double frameSeconds = 1.0 / 30.0;
  int screenWidth = 1280;
  int screenHeight = 720;
};

class Harness {
 public:
  explicit Harness(HarnessOptions options = {});
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  Engine& GetEngine() { return *engine_; }
  const HarnessOptions& Options() const { return options_; }
  std::filesystem::path DataDir() const { return dataDir_; }

  // Replaces the scene at once (between frames). False when it does not exist or fails.
  bool LoadScene(std::string_view name);
  bool LoadSceneText(std::string_view yaml, std::string file = "test.yaml");
  std::string ActiveSceneName() const;

  void Step(int frames = 1);
  // Steps frames for `seconds` of unscaled time (rounded to whole frames).
  void RunFor(double seconds);
  // Steps until `condition` holds (tested after each frame) or `limitSeconds` pass; returns
  // whether it held.
  bool RunUntil(const std::function<bool()>& condition, double limitSeconds);
  bool RunUntilScene(std::string_view name, double limitSeconds);

  // A primary-pointer press at a screen point (pixels, origin bottom left): the pointer goes
  // down in the next frame, which this steps, and up before the frame after.
  void PressAt(glm::vec2 screenPoint);
  // Taps the object through the main camera (its collider's centre). False if it cannot be
  // seen or tapped.
  bool TapObject(std::string_view nameOrPath);
  // Presses a UI button as a click would. False when not found, hidden or not interactable.
  bool PressButton(std::string_view nameOrPath);
  bool SetSlider(std::string_view nameOrPath, float value);

  // An object by the scene lookup or by path ("GameObjects/Wolf").
  SceneObject* Find(std::string_view nameOrPath) const;
  template <class T>
  T* FindComponent(std::string_view nameOrPath) const {
    SceneObject* object = Find(nameOrPath);
    return object ? object->GetComponent<T>() : nullptr;
  }

  // Game time at which each scene was loaded, in order.
  const std::vector<std::pair<std::string, double>>& SceneLoads() const { return sceneLoads_; }

  // A hash of the whole world's state: objects, poses, flags and every registered field.
  std::uint64_t StateHash() const;

 private:
  HarnessOptions options_;
  std::filesystem::path dataDir_;
  bool ownsDataDir_ = false;
  std::unique_ptr<Engine> engine_;
  std::vector<std::pair<std::string, double>> sceneLoads_;
  std::uint64_t sceneToken_ = 0;
};

}  // namespace engine
