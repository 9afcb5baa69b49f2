/*
 * Gives a renderer its own material on first request, then hands out that same one.
 */
#include "engine/render/renderer.h"

namespace engine {

MaterialPtr Renderer::material() {
  if (!instance_) {
    instance_ = sharedMaterial ? std::make_shared<Material>(*sharedMaterial) : std::make_shared<Material>();
    instance_->SetName(instance_->name() + " (Instance)");
  }
  return instance_;
}

}  // namespace engine
