/*
 * Advances a texture offset once per frame and writes it to one material of the object's mesh
 * renderer, logging the first failure to do so.
 */
#include "game/scene_helpers/scrolling_uv.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/graphics/graphics.h"
#include "engine/scene/scene.h"

namespace game {

void ScrollingUV::Describe(engine::TypeBuilder<ScrollingUV>& type) {
  type.Field("materialIndex", &ScrollingUV::materialIndex)
      .Field("uvAnimationRate", &ScrollingUV::uvAnimationRate)
      .Field("textureName", &ScrollingUV::textureName)
      .Field("uvOffset", &ScrollingUV::uvOffset);
}

void ScrollingUV::OnLateUpdate() {
  engine::Engine& engine = engine::Engine::Get();
  // Comes before the early returns, so the count goes on whether or not the offset can be shown.
  uvOffset += uvAnimationRate * engine.DeltaTime();
  auto* renderer = GetComponent<engine::MeshRenderer>();
  // A switched-off renderer leaves here, so its bad material or texture name is not logged until
  // it is switched on.
  if (renderer != nullptr && !renderer->Enabled()) return;
  engine::Material* material = renderer ? renderer->GetMaterial(materialIndex) : nullptr;
  const bool applied = material != nullptr && material->SetTextureOffset(textureName, uvOffset);
  if (applied || reported_) return;
  // One flag serves all three faults and is never cleared, so a different fault appearing later
  // stays silent.
  reported_ = true;
  const std::string& scene = engine.Scenes().ActiveSceneName();
  // The tests follow the order of the lookups above, so the last branch can only mean that the
  // texture name was refused.
  if (renderer == nullptr) {
    engine::Log::Error("scene helpers: {}: ScrollingUV on '{}' has no mesh renderer to scroll", scene,
                       Object().Name());
  } else if (material == nullptr) {
    engine::Log::Error("scene helpers: {}: ScrollingUV on '{}': material {} is out of range (the renderer has {})",
                       scene, Object().Name(), materialIndex, renderer->materials.size());
  } else {
    engine::Log::Error("scene helpers: {}: ScrollingUV on '{}': the material has no texture '{}'", scene,
                       Object().Name(), textureName);
  }
}

}  // namespace game
