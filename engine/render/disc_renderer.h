#pragma once
// A flat round mark lying on the ground (the x-z plane of its object): its
// diameter is its object's x scale, its colour its material's "_Color".
// Cameras that draw into a render texture stamp every enabled mark of their
// culling mask each frame; the marks keep a list of themselves for that, so
// a camera never looks at other objects.

#include <vector>

#include "engine/render/renderer.h"

namespace engine {

class World;

class DiscRenderer final : public Cloneable<DiscRenderer, Renderer> {
 public:
  // Half the object's lossy x scale.
  float Radius() const;
  Color DrawColor() const;

  // The enabled marks of a world, in the order they were enabled.
  static const std::vector<DiscRenderer*>& Enabled(const World& world);

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
