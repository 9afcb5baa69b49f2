/*
 * Keeps one process-wide clock pointer together with the id of the engine object behind it, so
 * that BackendTimeNow can check the object is alive before it follows the pointer.
 */
#include "game/foundation/backend_clock.h"

#include "engine/objects/object.h"

namespace Data {

namespace {
const BackendClock* g_clock = nullptr;
engine::ObjectId g_owner;  // set when the clock is an engine object
}  // namespace

void UseBackendClock(const BackendClock* clock) {
  g_clock = clock;
  // Any other clock gets an empty id, which skips the liveness check, so its owner must take it
  // back before destroying it.
  const auto* object = dynamic_cast<const engine::Object*>(clock);
  g_owner = object ? object->Id() : engine::ObjectId{};
}

bool HasBackendClock() { return g_clock != nullptr; }

Zelvo::DateTime BackendTimeNow() {
  const bool alive = g_clock && (!g_owner || engine::Object::IsAlive(g_owner));
  return alive ? g_clock->ServerTimeNow() : Zelvo::DateTime(0, Zelvo::DateTimeKind::Utc);
}

}  // namespace Data
