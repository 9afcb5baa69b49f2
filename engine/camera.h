#pragma once
// A perspective camera: converts screen points to rays and world points.
// Nothing is drawn. An enabled camera is a post-render system of its world:
// after LateUpdate, the components of its object get OnPostRender.

#include <vector>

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
  // Every enabled camera of the current world, in the order enabled.
  static std::vector<Camera*> allCameras();

  float aspect() const;
  Ray ScreenPointToRay(Vector3 screenPoint) const;
  // screenPoint.z is the distance in front of the camera.
  Vector3 ScreenToWorldPoint(Vector3 screenPoint) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void PostRender();
};

}  // namespace engine
