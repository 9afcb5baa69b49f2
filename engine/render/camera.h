#pragma once
// A camera: converts screen points to rays and world points. The screen
// is not drawn. An enabled camera is a post-render system of its world:
// after LateUpdate it draws into its target texture, when it has one, and
// then the components of its object get OnPostRender.
//
// Drawing into a texture: the clear flags decide whether the texture is
// first filled with the background colour (SolidColor) or keeps what it
// held (Depth, Nothing: marks accumulate). An orthographic camera then
// stamps the ground marks (DiscRenderer) of its culling mask, each as the
// disc it projects to, in the order they were enabled.

#include <memory>
#include <optional>
#include <vector>

#include "engine/objects/component.h"
#include "engine/math/color.h"
#include "engine/physics/physics.h"

namespace engine {

class RenderTexture;

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera final : public Cloneable<Camera> {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  bool orthographic = false;
  float orthographicSize = 5;  // half the view's height, in world units
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0, 0, 0, 0};
  int cullingMask = ~0;
  // Drawn into after every frame; the screen when none.
  std::shared_ptr<RenderTexture> targetTexture;

  // The first enabled camera whose object is tagged "MainCamera".
  static Camera* main();
  // Every enabled camera of the current world, in the order enabled.
  static std::vector<Camera*> allCameras();

  // Of the target texture when there is one, else of the screen.
  float aspect() const;
  // Draws the ground marks into the target texture; what the frame does.
  void Render();
  Ray ScreenPointToRay(Vector3 screenPoint) const;
  // screenPoint.z is the distance in front of the camera.
  Vector3 ScreenToWorldPoint(Vector3 screenPoint) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  // Where an orthographic camera puts a world point on its target texture,
  // in pixels (x from the left, y from the bottom), as Render stamps the
  // marks; nothing without a target or for a camera that is not orthographic.
  std::optional<Vector2> TargetPixel(Vector3 world) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void PostRender();
};

}  // namespace engine
