/*
 * Converts between pixels, rays and world points for a perspective view, and stamps disc marks
 * into a texture for an orthographic one. OnEnable and OnDisable keep the shared camera list and
 * the world's post-render subscription in step; that subscription calls PostRender, which draws
 * first and then runs the hooks of the object's components. Render and TargetPixel share the
 * arithmetic of TargetView, so a queried pixel agrees with a stamped one. In camera space z is the
 * depth along forward.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/app/application.h"
#include "engine/render/disc_renderer.h"
#include "engine/objects/layers.h"
#include "engine/objects/lifecycle.h"
#include "engine/render/render_texture.h"
#include "engine/objects/world.h"

namespace engine {

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
}

namespace {
// Enabled cameras of every world, in the order enabled (main thread only).
std::vector<Camera*>& Enabled() {
  static auto* cameras = new std::vector<Camera*>();  // lives to process exit
  return *cameras;
}
}  // namespace

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  for (Camera* c : Enabled())
    if (c->gameObject()->world() == &World::Get()) out.push_back(c);
  return out;
}

// Disabling and enabling a camera again moves it to the end of the list, which can change the
// answer when several carry the tag.
Camera* Camera::main() {
  for (Camera* c : Enabled())
    if (c->gameObject()->world() == &World::Get() && c->IsActiveAndEnabled() &&
        c->gameObject()->CompareTag("MainCamera"))
      return c;
  return nullptr;
}

void Camera::OnEnable() {
  Enabled().push_back(this);
  gameObject()->world()->PostRender().Add(Delegate<>::Bind<&Camera::PostRender>(this));
}

void Camera::OnDisable() {
  std::erase(Enabled(), this);
  // Binds the same method and object as OnEnable did, so that Remove can match the delegate added
  // there.
  gameObject()->world()->PostRender().Remove(Delegate<>::Bind<&Camera::PostRender>(this));
}

// The object's components in execution order, passing over those known to
// have no OnPostRender of their own (usually all of them, and then nothing
// is copied); named by id, as a hook may destroy another.
void Camera::PostRender() {
  if (!IsActiveAndEnabled()) return;
  // Before the hooks, so that an OnPostRender that reads the texture finds this frame's picture.
  if (targetTexture) Render();
  const auto& components = gameObject()->components();
  if (std::none_of(components.begin(), components.end(), [](const auto& c) { return c->MayPostRender(); })) return;
  std::vector<Component*> list;
  for (const auto& c : components)
    if (c->MayPostRender()) list.push_back(c.get());
  // Stable, so components with equal execution order keep the order in which the object holds
  // them.
  std::stable_sort(list.begin(), list.end(),
                   [](const Component* a, const Component* b) { return a->executionOrder() < b->executionOrder(); });
  std::vector<ObjectId> ids;
  for (Component* c : list) ids.push_back(c->Id());
  for (ObjectId id : ids) {
    auto* c = static_cast<Component*>(Object::Resolve(id));
    // Resolve gives null for a component destroyed by an earlier hook; one that was merely
    // disabled is caught by the second test.
    if (c && c->IsActiveAndEnabled()) CallHook(*c, Hooks::OnPostRender);
  }
}

namespace {
// The orthographic view of a camera onto its target texture.
struct TargetView {
  // The half sizes become divisors in Pixel, so orthographicSize must be above 0; both users check
  // that first.
  TargetView(const Camera& camera, const RenderTexture& target)
      : origin(camera.transform()->position()),
        toView(camera.transform()->rotation().Inverse()),
        halfHeight(camera.orthographicSize),
        halfWidth(camera.orthographicSize * camera.aspect()),
        width(static_cast<float>(target.width())),
        height(static_cast<float>(target.height())) {}
  Vector3 Local(Vector3 world) const { return toView * (world - origin); }
  // Maps -half to +half onto 0 to the full size. With a half width of 5 and 20 pixels, x = 2.5
  // gives (0.5 + 1) * 0.5 * 20 = 15.
  Vector2 Pixel(Vector3 local) const {
    return {(local.x / halfWidth + 1) * 0.5f * width, (local.y / halfHeight + 1) * 0.5f * height};
  }
  Vector3 origin;
  Quaternion toView;
  float halfHeight, halfWidth, width, height;
};
}  // namespace

void Camera::Render() {
  RenderTexture* target = targetTexture.get();
  if (!target) return;
  // Skybox fills with the background colour just as SolidColor does. This comes before the
  // orthographic test, so a perspective camera still clears its texture.
  if (clearFlags == CameraClearFlags::SolidColor || clearFlags == CameraClearFlags::Skybox)
    target->Clear(Color32::From(backgroundColor));
  if (!orthographic || !(orthographicSize > 0)) return;
  const TargetView view(*this, *target);
  // A height of 20 and a half height of 5 give 2 pixels per unit. The same factor holds across, as
  // the half width is scaled by the aspect.
  const float pixelsPerUnit = static_cast<float>(target->height()) * 0.5f / view.halfHeight;
  for (const DiscRenderer* mark : DiscRenderer::Enabled(*gameObject()->world())) {
    if (!mark->IsActiveAndEnabled() || !LayerMask::Contains(cullingMask, mark->gameObject()->layer())) continue;
    const float radius = mark->Radius() * pixelsPerUnit;
    // Written as a negation so that NaN is skipped along with zero.
    if (!(radius > 0)) continue;
    const Vector3 local = view.Local(mark->transform()->position());
    // Only the centre's depth counts, and both planes are inclusive.
    if (local.z < nearClipPlane || local.z > farClipPlane) continue;
    target->StampDisc(view.Pixel(local), radius, Color32::From(mark->DrawColor()));
  }
}

std::optional<Vector2> Camera::TargetPixel(Vector3 world) const {
  if (!targetTexture || !orthographic || !(orthographicSize > 0)) return std::nullopt;
  const TargetView view(*this, *targetTexture);
  return view.Pixel(view.Local(world));
}

float Camera::aspect() const {
  if (targetTexture) return static_cast<float>(targetTexture->width()) / static_cast<float>(targetTexture->height());
  return Screen::Height() > 0 ? static_cast<float>(Screen::Width()) / Screen::Height() : 1.0f;
}

Ray Camera::ScreenPointToRay(Vector3 sp) const {
  float tanHalf = std::tan(fieldOfView * 0.5f * kDegToRad);
  float nx = 2.0f * sp.x / static_cast<float>(Screen::Width()) - 1.0f;
  float ny = 2.0f * sp.y / static_cast<float>(Screen::Height()) - 1.0f;
  Vector3 local{nx * tanHalf * aspect(), ny * tanHalf, 1.0f};
  Vector3 dir = (transform()->rotation() * local).Normalized();
  // local has z = 1, so scaling it before normalising puts the origin at exactly the near plane's
  // depth for every pixel.
  Vector3 origin = transform()->position() + transform()->rotation() * (local * nearClipPlane);
  return {origin, dir};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 sp) const {
  float tanHalf = std::tan(fieldOfView * 0.5f * kDegToRad);
  float nx = 2.0f * sp.x / static_cast<float>(Screen::Width()) - 1.0f;
  float ny = 2.0f * sp.y / static_cast<float>(Screen::Height()) - 1.0f;
  // Multiplying by sp.z makes it the depth along forward, not the length of the slanted ray.
  Vector3 local{nx * tanHalf * aspect() * sp.z, ny * tanHalf * sp.z, sp.z};
  return transform()->position() + transform()->rotation() * local;
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  Vector3 local = transform()->rotation().Inverse() * (world - transform()->position());
  float tanHalf = std::tan(fieldOfView * 0.5f * kDegToRad);
  // In the camera's own plane the division below would blow up, so only the depth is meaningful. A
  // point behind the camera gets a negative z and mirrored x and y; callers should look at z
  // first.
  if (std::fabs(local.z) < 1e-6f) return {0, 0, local.z};
  float nx = local.x / (local.z * tanHalf * aspect());
  float ny = local.y / (local.z * tanHalf);
  return {(nx + 1) * 0.5f * Screen::Width(), (ny + 1) * 0.5f * Screen::Height(), local.z};
}

}  // namespace engine
