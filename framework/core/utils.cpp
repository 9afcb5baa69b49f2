/*
 * Hit tests from the main camera, the screen-shape test, Unix time, the URL check, the GET routine
 * and the copying of collider state. The helpers keep no state of their own and read the camera,
 * screen and clock from the engine at each call. The GET routine is a coroutine that waits across
 * frames; the CopyDeclaredState overloads serve GetCopyOf, which has compared the exact types
 * beforehand.
 */
#include "framework/core/utils.h"

#include <cmath>
#include <limits>

#include "engine/app/application.h"
#include "engine/render/camera.h"
#include "engine/app/http.h"
#include "engine/objects/layers.h"
#include "engine/app/log.h"
#include "engine/time/time.h"

namespace Zelvo {

namespace {
constexpr int kAllButIgnoreRaycast = ~(1 << engine::LayerMask::kIgnoreRaycast);
}

// Looks through all hits along the ray, not just the nearest, so an object behind another still
// counts. Without a main camera or an object the answer is false.
bool Utils::IsCameraRayHittingGameObject(engine::Vector3 position, const engine::GameObject* gameobject) {
  engine::Camera* camera = engine::Camera::main();
  if (!camera || !gameobject) return false;
  auto hits = engine::Physics::RaycastAll(camera->ScreenPointToRay(position),
                                          std::numeric_limits<float>::infinity(), kAllButIgnoreRaycast);
  for (const auto& hit : hits)
    if (hit.gameObject() == gameobject) return true;
  return false;
}

bool Utils::IsCameraRayHittingGameObject2D(engine::Vector3 position, const engine::GameObject* gameobject) {
  engine::Camera* camera = engine::Camera::main();
  if (!camera || !gameobject) return false;
  engine::Vector3 world = camera->ScreenToWorldPoint(position);
  for (engine::Collider2D* c : engine::Physics2D::OverlapPointAll({world.x, world.y}, kAllButIgnoreRaycast))
    if (c->gameObject() == gameobject) return true;
  return false;
}

bool Utils::AspectRatio16_9() {
  float r = static_cast<float>(engine::Screen::Width()) / static_cast<float>(engine::Screen::Height());
  // The nearer ratio wins and a tie goes to 16:9. For 1560x1000 the ratio 1.56 is 0.218 from 16:9
  // and 0.227 from 4:3, so it is true.
  return std::fabs(r - 1.7777778f) <= std::fabs(r - 1.3333334f);
}

std::int64_t Utils::GetUnixTimestamp() {
  std::int64_t ms = engine::Time::UtcNowUnixMs();
  // Rounds down before 1970 too, where plain division would round towards zero: -1 ms gives -1,
  // -1000 gives -1 and -1001 gives -2.
  return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

bool Utils::IsURLValid(std::string_view source) { return engine::AbsoluteUrlScheme(source) == "http"; }

// Both parameters are taken by value because the coroutine outlives the call and must own them.
engine::Routine Utils::HttpGetByUrl(std::string url, Callback<std::string> received) {
  auto request = engine::HttpRequest::Get(url);
  co_await engine::WaitFor{request};
  if (std::string error = request->Error(); !error.empty()) {
    // The callback is not called on this path, so a caller learns of a failure only from the log.
    engine::Log::Info("Error: " + error);
    co_return;
  }
  if (received) received(request->Text());
}

}  // namespace Zelvo

namespace Utilities {

int Utils::LayerToInt(std::string_view layer) {
  int index = engine::LayerMask::NameToLayer(layer);
  // Masking keeps the shift within 0 to 31: an index of -1 becomes 31, and 5 gives 32.
  return static_cast<int>(1u << (static_cast<unsigned>(index) & 31u));
}

// GetCopyOf picks the overload by type; another collider type needs its own before it can be
// copied.
void Utils::CopyDeclaredState(engine::SphereCollider& to, const engine::SphereCollider& from) {
  to.SetCenter(from.center());
  to.SetRadius(from.radius());
  to.SetIsTrigger(from.isTrigger());
}

void Utils::CopyDeclaredState(engine::BoxCollider& to, const engine::BoxCollider& from) {
  to.SetCenter(from.center());
  to.SetSize(from.size());
  to.SetIsTrigger(from.isTrigger());
}

void Utils::CopyDeclaredState(engine::CircleCollider2D& to, const engine::CircleCollider2D& from) {
  to.SetOffset(from.offset());
  to.SetRadius(from.radius());
}

void Utils::CopyDeclaredState(engine::BoxCollider2D& to, const engine::BoxCollider2D& from) {
  to.SetOffset(from.offset());
  to.SetSize(from.size());
}

}  // namespace Utilities
