#pragma once
// The glorp camera: a top-down camera drawing the dogs' marks into the
// glorp render texture, which the arena's floor shows. It keeps what it
// drew between frames; "ClearRenderTexture" (the match's first clock
// packet) clears it once, so each match starts from a clean floor.

#include <memory>

#include "engine/render/material.h"
#include "engine/objects/object.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/time/routine.h"

class CameraPee : public engine::Component {
 public:
  engine::MaterialPtr ground;                    // the arena floor's material
  engine::Ref<engine::Renderer> groundRenderer;  // what draws the floor
  std::shared_ptr<engine::RenderTexture> peeTexture;

  // Heard on "ClearRenderTexture": one frame cleared with the camera's
  // background colour, then marks accumulate again.
  void ClearRenderTexture();

 protected:
  void Start() override;

 private:
  engine::Routine Clear();
};
