/*
 * Takes components through waking, enabling, disabling and destruction, and logs what their hooks
 * throw. The flags awoken_, enableCalled_, started_ and destroyed_ hold the state, and each is
 * changed before its hook runs, so a hook that leads back in here does not get itself called
 * twice. Enabling only queues Start in the world; RunStart makes the call later and tests the
 * state again. After hooks, the walks look objects up by id, because a hook may have destroyed
 * them.
 */
#include "engine/objects/lifecycle.h"

#include <exception>
#include <string>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/objects/id_snapshot.h"
#include "engine/app/log.h"
#include "engine/objects/world.h"

namespace engine {

void ReportFailure(const Component* c, std::string_view what, std::string_view message) {
  std::string text = "Exception in ";
  text += what;
  // With no component the text is just "Exception in <what>: <message>".
  if (c) {
    text += " of ";
    text += c->gameObject() ? c->gameObject()->Name() : std::string("?");
    text += " (" + ClassNameOf(typeid(*c)) + ")";
  }
  text += ": ";
  text += message;
  Log::Exception(text);  // an error to the sink, an exception to listeners
}

void ReportCurrentException(const Component* c, std::string_view what) {
  try {
    // Throws the current exception again to sort it by type; with none being handled this would
    // end the program through std::terminate.
    throw;
  } catch (const std::exception& e) {
    ReportFailure(c, what, e.what());
  } catch (...) {
    ReportFailure(c, what, "unknown exception");
  }
}

void Lifecycle::Attached(Component& c) {
  GameObject& go = *c.gameObject_;
  // awoken_ stays false here, which is how UpdateActive knows to call Awake at the first
  // activation.
  if (!go.activeInHierarchy_) return;
  World::Hold hold(*go.world_);
  c.awoken_ = true;
  CallHook(c, Hooks::Awake);
  // Awake may have destroyed or disabled it, or deactivated its object.
  if (Object::IsAlive(&c) && c.enabled_ && !c.destroyed_ && go.activeInHierarchy_ && !c.enableCalled_) {
    c.enableCalled_ = true;
    CallHook(c, Hooks::OnEnable);
    go.world_->QueueStart(&c);
  }
}

void Lifecycle::UpdateActive(GameObject& go) {
  const Transform* parent = go.transform_->parent();
  const bool now = go.activeSelf_ && (!parent || parent->gameObject()->activeInHierarchy_);
  // The children's state depends on this value, so when it stays the same the whole subtree can be
  // left alone.
  if (now == go.activeInHierarchy_) return;
  World::Hold hold(*go.world_);
  // Set before any hook runs, so a component that a hook adds is woken by Attached at once, and
  // the flag tests below then pass over it.
  go.activeInHierarchy_ = now;
  const ObjectId self = go.Id();
  if (now) {
    // Each component wakes the first time its object is active, then is
    // enabled. Hooks may add, destroy or deactivate: check after each.
    std::size_t i = 0;
    while (i < go.components_.size()) {
      Component* c = go.components_[i].get();
      const ObjectId id = c->Id();
      if (!c->awoken_ && !c->destroyed_) {
        c->awoken_ = true;
        CallHook(*c, Hooks::Awake);
      }
      // If a hook deactivated the object, the nested UpdateActive has already disabled the
      // components and gone through the children, so nothing is left to do.
      if (!Object::IsAlive(self) || !go.activeInHierarchy_) return;
      if (!Object::IsAlive(id)) continue;  // it removed itself: the next one moved to i
      if (c->enabled_ && !c->enableCalled_ && !c->destroyed_) {
        c->enableCalled_ = true;
        CallHook(*c, Hooks::OnEnable);
        go.world_->QueueStart(c);
        if (!Object::IsAlive(self) || !go.activeInHierarchy_) return;
        if (!Object::IsAlive(id)) continue;
      }
      ++i;
    }
  } else {
    for (std::size_t i = 0; i < go.components_.size(); ++i) {
      Disable(*go.components_[i]);
      if (!Object::IsAlive(self)) return;
    }
  }
  // Children named by id: a hook may have destroyed one.
  const IdSnapshot kids(go.transform_->children(), [](const Transform* child) { return child->gameObject()->Id(); });
  for (ObjectId id : kids)
    if (auto* child = static_cast<GameObject*>(Object::Resolve(id))) UpdateActive(*child);
}

void Lifecycle::EnabledChanged(Component& c) {
  GameObject* go = c.gameObject_;
  // A switch changed before Awake or on an inactive object calls nothing now; UpdateActive reads
  // enabled_ when the object is activated.
  if (!go || !c.awoken_ || c.destroyed_ || !go->activeInHierarchy_) return;
  if (c.enabled_ && !c.enableCalled_) {
    c.enableCalled_ = true;
    CallHook(c, Hooks::OnEnable);
    go->world_->QueueStart(&c);
  } else if (!c.enabled_ && c.enableCalled_) {
    c.enableCalled_ = false;
    CallHook(c, Hooks::OnDisable);
  }
}

void Lifecycle::RunStart(Component& c) {
  // The component may have been disabled or destroyed since it was queued. Each OnEnable queues it
  // again, and started_ keeps that to one Start.
  if (c.started_ || c.destroyed_ || !c.IsActiveAndEnabled()) return;
  c.started_ = true;
  CallHook(c, Hooks::Start);
}

void Lifecycle::Disable(Component& c) {
  c.gameObject_->world_->Schedule().StopAllRoutines(&c);
  if (!c.enableCalled_) return;
  c.enableCalled_ = false;
  CallHook(c, Hooks::OnDisable);
}

void Lifecycle::Destroy(Component& c) {
  if (c.destroyed_) return;
  c.destroyed_ = true;
  c.gameObject_->world_->Schedule().CancelAllInvokes(&c);
  // Taken before the hook, since c may be freed when it returns.
  const ObjectId id = c.Id();
  if (c.awoken_) CallHook(c, Hooks::OnDestroy);
  if (!Object::IsAlive(id)) return;  // OnDestroy freed it, and its connections with it
  std::vector<Connection> connections = std::move(c.connections_);
  connections.clear();
}

}  // namespace engine
