#pragma once
// A perspective camera: converts screen points to rays and world points.
// Nothing is drawn; objects on a camera's object get OnPostRender each frame.

#include "engine/component.h"
#include "engine/physics.h"

namespace engine {

class Camera final : public Cloneable<Camera> {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;

  // The first enabled camera whose object is tagged "MainCamera".
  static Camera* main();

  float aspect() const;
  Ray ScreenPointToRay(Vector3 screenPoint) const;
  // screenPoint.z is the distance in front of the camera.
  Vector3 ScreenToWorldPoint(Vector3 screenPoint) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
