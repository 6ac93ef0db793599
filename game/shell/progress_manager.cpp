/*
 * Runs the loading scene as a chain started from the update: an optional dataset copy, then the
 * load of the next level. The flags obbisok and loading make each stage start once, although the
 * update keeps running while the routines wait. With an expansion file the copy routine itself
 * calls StartApp at its end; otherwise the first update does so directly.
 */
#include "game/shell/progress_manager.h"

#include <filesystem>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "game/shell/level_progress_manager.h"

namespace game {

// The names are joined to the folder with a slash, as in "Vuforia/PuzzleMarker.dat", so the same
// relative path serves as source and destination.
std::vector<std::string> ProgressManager::DatasetFiles() {
  std::vector<std::string> files;
  for (const char* name : {"PuzzleMarker.dat", "PuzzleMarker.xml", "PaidPuzzleMarker.dat",
                           "PaidPuzzleMarker.xml", "PuzzleBoxBG.dat", "PuzzleBoxBG.xml",
                           "PuzzleBoxEN.dat", "PuzzleBoxEN.xml"}) {
    files.push_back(std::string(kDatasetFolder) + "/" + name);
  }
  return files;
}

void ProgressManager::Describe(engine::TypeBuilder<ProgressManager>& type) {
  type.Field("slider", &ProgressManager::slider);
}

// Game time runs at normal speed during the dataset copy too; LoadLevel sets it again before
// loading.
void ProgressManager::OnCreate() { engine::Engine::Get().SetTimeScale(1.0f); }

bool ProgressManager::splitAndroidObbCheck() const {
  const engine::PlatformServices& platform = engine::PlatformServices::Current();
  return platform.Platform() == engine::RuntimePlatform::Android &&
         platform.DataPath().find(".obb") != std::string::npos;
}

void ProgressManager::OnUpdate() {
  if (splitAndroidObbCheck()) {
    // Once started, the copy itself starts the level load when it ends.
    if (!obbisok) {
      obbisok = true;
      StartRoutine(ExtractDatasets(), "ExtractDatasets");
    }
  } else if (!loading) {
    StartApp();
  }
}

engine::Routine ProgressManager::ExtractDatasets() {
  engine::PlatformServices& platform = engine::PlatformServices::Current();
  const std::string sourceFolder = platform.StreamingAssetsPath();
  const std::string destinationFolder = platform.PersistentDataPath();
  for (const std::string& file : filesToExtract) {
    const std::string destination = destinationFolder + "/" + file;
    // Only presence is checked, never content, so whatever stands under this name is kept on later
    // runs.
    if (platform.FileExists(destination)) continue;
    const std::filesystem::path directory = std::filesystem::path(destination).parent_path();
    if (!platform.DirectoryExists(directory)) platform.CreateDirectories(directory);
    const engine::WebRequest request = platform.Get(sourceFolder + "/" + file);
    while (!request.IsDone()) co_await engine::NextFrame{};
    // Save returns no result: after a failed file the loop goes on with the next one, and the
    // level still loads at the end.
    Save(request, destination);
    co_await engine::EndOfFrame{};
  }
  StartApp();
}

void ProgressManager::Save(const engine::WebRequest& datasetFiles, const std::string& outputPath) {
  engine::PlatformServices& platform = engine::PlatformServices::Current();
  if (!datasetFiles.Data()) {
    engine::Log::Warning("Donloaded file is empty. Will not write to output file: {}", outputPath);
  }
  // A failed read may still have something to show; writing it would leave a broken dataset
  // that is never copied again, since present files are kept.
  if (!datasetFiles.Succeeded()) {
    engine::Log::Error("shell: reading {} failed ({}: {}); nothing written to {}", datasetFiles.Url(),
                       engine::WebRequestResultName(datasetFiles.Result()), datasetFiles.Error(),
                       outputPath);
    return;
  }
  // A read that succeeded without data was already logged above and leaves no file, so the next
  // run tries it again.
  if (!datasetFiles.Data()) return;
  platform.WriteAllAtomically(outputPath, *datasetFiles.Data());
  if (platform.FileExists(outputPath)) {
    engine::Log::Info("File successfully saved at: {}", outputPath);
  } else {
    engine::Log::Warning("Failure!! - File does not exist at: {}", outputPath);
  }
}

void ProgressManager::StartApp() {
  // Set before the routine starts, so that the next update does not start a second load.
  loading = true;
  StartRoutine(LoadLevel(), "LoadLevel");
}

engine::Routine ProgressManager::LoadLevel() {
  engine::Engine& engine = engine::Engine::Get();
  engine.SetTimeScale(1.0f);
  std::string destination(scenes::kMainMenu);
  const auto& next = LevelProgressManager::NextLevel;
  // The scene's existence is tested before unlocking, so a name without a scene never gets a
  // stored flag. UnlockNextLevel reads NextLevel itself, which therefore has to be still unchanged
  // here.
  if (next && engine.Scenes().SceneExists(*next)) {
    LevelProgressManager::UnlockNextLevel();
    destination = *next;
  } else {
    engine::Log::Error("shell: the next level '{}' names no scene; loading {} instead",
                       next.value_or("(unset)"), scenes::kMainMenu);
  }
  std::shared_ptr<engine::SceneLoadOperation> operation = engine.Scenes().LoadSceneAsync(destination);
  while (!operation->IsDone()) {
    // Failure is handled before the wait, and the replacement operation is tested at once through
    // the continue.
    if (operation->Failed()) {
      // Another scene switch took over: it replaces this scene at the end of the frame.
      if (engine.Scenes().SwitchPending()) co_return;
      // Broken on the way: the menu is the one place the child can go on from.
      engine::Log::Error("shell: loading '{}' failed; loading {} instead", destination, scenes::kMainMenu);
      // The menu is the last resort; giving up here keeps a failing menu load from being retried
      // endlessly.
      if (destination == scenes::kMainMenu) co_return;
      destination = std::string(scenes::kMainMenu);
      operation = engine.Scenes().LoadSceneAsync(destination);
      continue;
    }
    // Progress is scaled to the slider's range, so 0.42 shows as 42.
    if (engine::Slider* bar = slider.Get()) bar->SetValue(operation->Progress() * 100.0f);
    co_await engine::NextFrame{};
  }
}

}  // namespace game
