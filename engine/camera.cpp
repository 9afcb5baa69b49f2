/*
 * Maps between screen pixels and world space for a perspective camera, and enters the camera in
 * the world's list while it is enabled. The conversions share one path: pixels become -1 to 1
 * across the screen, then offsets in camera space scaled by the tangent of half the field of view,
 * then world space through the transform.
 */
#include "engine/camera.h"

#include <cmath>

#include "engine/application.h"
#include "engine/world.h"

namespace engine {

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
}

Camera* Camera::main() {
  for (Camera* c : World::Get().Cameras())
    if (c->IsActiveAndEnabled() && c->gameObject()->CompareTag("MainCamera")) return c;
  return nullptr;
}

void Camera::OnEnable() { World::Get().RegisterCamera(this); }
void Camera::OnDisable() { World::Get().UnregisterCamera(this); }

float Camera::aspect() const {
  // With no screen height the ratio falls back to 1 rather than dividing by zero.
  return Screen::Height() > 0 ? static_cast<float>(Screen::Width()) / Screen::Height() : 1.0f;
}

Ray Camera::ScreenPointToRay(Vector3 sp) const {
  float tanHalf = std::tan(fieldOfView * 0.5f * kDegToRad);
  float nx = 2.0f * sp.x / static_cast<float>(Screen::Width()) - 1.0f;
  float ny = 2.0f * sp.y / static_cast<float>(Screen::Height()) - 1.0f;
  Vector3 local{nx * tanHalf * aspect(), ny * tanHalf, 1.0f};
  Vector3 dir = (transform()->rotation() * local).Normalized();
  // local has z = 1, so scaling it by nearClipPlane starts the ray on the near plane, not at the
  // camera.
  Vector3 origin = transform()->position() + transform()->rotation() * (local * nearClipPlane);
  return {origin, dir};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 sp) const {
  float tanHalf = std::tan(fieldOfView * 0.5f * kDegToRad);
  float nx = 2.0f * sp.x / static_cast<float>(Screen::Width()) - 1.0f;
  float ny = 2.0f * sp.y / static_cast<float>(Screen::Height()) - 1.0f;
  // sp.z is depth along the view axis, not length along the ray.
  Vector3 local{nx * tanHalf * aspect() * sp.z, ny * tanHalf * sp.z, sp.z};
  return transform()->position() + transform()->rotation() * local;
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  Vector3 local = transform()->rotation().Inverse() * (world - transform()->position());
  float tanHalf = std::tan(fieldOfView * 0.5f * kDegToRad);
  // A point level with the camera has no projection; the division below would blow up.
  if (std::fabs(local.z) < 1e-6f) return {0, 0, local.z};
  float nx = local.x / (local.z * tanHalf * aspect());
  float ny = local.y / (local.z * tanHalf);
  // Behind the camera z is negative and x and y come out mirrored, so check z first.
  return {(nx + 1) * 0.5f * Screen::Width(), (ny + 1) * 0.5f * Screen::Height(), local.z};
}

}  // namespace engine
