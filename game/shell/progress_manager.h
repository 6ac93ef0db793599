// ProgressManager: the loading scene. Copies the marker datasets out of an expansion-file
// package when needed, marks NextLevel as reached, and loads it behind a progress bar.
//
// On Android builds whose data path contains ".obb" the eight dataset files are copied, one web
// request at a time, from the package data folder into the writable data folder; files already
// there are kept. A read that fails writes nothing, and every write goes through a temporary
// file renamed into place, so a broken or half-written dataset never stays behind. Then the
// flag of NextLevel is stored and NextLevel loads asynchronously, the slider showing progress
// from 0 to 100. A NextLevel that names no scene sends the child back to the main menu instead
// of leaving the loading screen up for good.
//
// Depends on engine/core, engine/scene, engine/platform (files and web requests) and engine/ui
// (the slider). All messages go to the engine's log.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"
#include "engine/platform/platform.h"
#include "engine/ui/ui.h"

namespace engine {
class SceneLoadOperation;
}

namespace game {

class ProgressManager : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<ProgressManager>& type);

  // The marker engine's dataset folder, the same below the package and the writable folder.
  static constexpr std::string_view kDatasetFolder = "Vuforia";
  // The dataset files in copy order, relative to the package and writable data folders.
  static std::vector<std::string> DatasetFiles();

  // The progress bar; its range is 0 to 100.
  engine::Ref<engine::Slider> slider;

  const std::vector<std::string>& FilesToExtract() const { return filesToExtract; }
  bool CopyStarted() const { return obbisok; }
  bool LoadStarted() const { return loading; }

 protected:
  void OnCreate() override;
  void OnUpdate() override;

 private:
  // Whether this build's data lies in an Android expansion file.
  bool splitAndroidObbCheck() const;
  engine::Routine ExtractDatasets();
  void Save(const engine::WebRequest& datasetFiles, const std::string& outputPath);
  void StartApp();
  engine::Routine LoadLevel();

  std::vector<std::string> filesToExtract = DatasetFiles();
  bool obbisok = false;
  bool loading = false;
};

}  // namespace game
