/*
 * Keeps counts instead of particles: emission becomes batches with a time of death. Each Update
 * hands the frame's delta to Simulate, which first retires the batches that are due, then works
 * out what the rate and the bursts give and passes it to Spawn. Play, Stop and Clear set the flags
 * and counters that Simulate reads, on one system or on the whole tree below it. TestTriggers runs
 * apart from this, on the world's physics step, to which Listen subscribes it; it needs only the
 * live count and the list.
 */
#include "engine/render/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/app/log.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "engine/physics/physics.h"
#include "engine/time/time.h"

namespace engine {

namespace {

// Goes on below an object that has no system of its own, so a gap in the tree hides nothing.
template <class F>
void Walk(const Transform* t, F& f) {
  for (Transform* child : t->children()) {
    if (auto* ps = child->gameObject()->GetComponent<ParticleSystem>()) f(*ps);
    Walk(child, f);
  }
}

// Like Walk, but ends at the first system for which f holds.
template <class F>
bool AnyBelow(const Transform* t, F& f) {
  for (Transform* child : t->children()) {
    if (auto* ps = child->gameObject()->GetComponent<ParticleSystem>(); ps && f(*ps)) return true;
    if (AnyBelow(child, f)) return true;
  }
  return false;
}

}  // namespace

template <class F>
void ParticleSystem::ForEach(bool withChildren, F&& f) {
  f(*this);
  if (withChildren && transform()) Walk(transform(), f);
}

void ParticleSystem::Play(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& ps) {
    if (ps.gameObject() && !ps.gameObject()->activeInHierarchy()) return;
    if (ps.playing_ && ps.emitting_) return;  // already running: no restart
    // A system told to stop that still has live particles gets here too; they live on beside the
    // new cycle. clock_ is not reset, because their diesAt is measured on it.
    ps.playing_ = true;
    ps.emitting_ = true;
    ps.elapsed_ = 0;
    ps.carry_ = 0;
    ps.emitted_ = 0;
  });
}

void ParticleSystem::Stop(bool withChildren, StopBehavior behavior) {
  ForEach(withChildren, [behavior](ParticleSystem& ps) {
    // Emission ends before the clear, since ClearSelf drops playing_ only for a system that no
    // longer emits.
    ps.emitting_ = false;
    if (behavior == StopBehavior::StopEmittingAndClear) ps.ClearSelf();
    if (ps.alive_ == 0) ps.playing_ = false;
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& ps) { ps.ClearSelf(); });
}

void ParticleSystem::ClearSelf() {
  batches_.clear();
  batchesHead_ = 0;
  alive_ = 0;
  if (!emitting_) playing_ = false;
}

// Works on a stopped system too: Simulate goes on ageing whatever is alive, though playing_ stays
// false.
void ParticleSystem::Emit(int count) { Spawn(count); }

void ParticleSystem::Spawn(int count) {
  // What exceeds maxParticles is lost, not owed: with 5 alive and a limit of 7, a count of 10 adds
  // 2.
  count = std::min(count, std::max(0, main.maxParticles - alive_));
  if (count <= 0) return;
  const double diesAt = clock_ + std::max(0.0f, main.startLifetime);
  // Calls at the same clock_ with the same lifetime share one batch, as when Emit follows the
  // frame's own emission.
  if (batchesHead_ < batches_.size() && batches_.back().diesAt == diesAt) {
    batches_.back().count += count;
  } else {
    // The dead ones' room is taken back before the list would grow.
    if (batchesHead_ > 0 && batches_.size() == batches_.capacity()) {
      batches_.erase(batches_.begin(), batches_.begin() + static_cast<std::ptrdiff_t>(batchesHead_));
      batchesHead_ = 0;
    }
    // Room for a second of batches at 30 frames a second in one go.
    if (batches_.capacity() == 0) batches_.reserve(32);
    batches_.push_back({diesAt, count});
  }
  alive_ += count;
  emitted_ += count;
}

bool ParticleSystem::IsAlive(bool withChildren) const {
  if (AliveSelf()) return true;
  if (!withChildren || !transform()) return false;
  auto alive = [](const ParticleSystem& ps) { return ps.AliveSelf(); };
  return AnyBelow(transform(), alive);
}

void ParticleSystem::Simulate(float dt) {
  // Written as !(dt > 0) so that NaN is turned away too.
  if (!(dt > 0) || (!playing_ && alive_ == 0)) return;
  const double step = static_cast<double>(dt) * std::max(0.0f, main.simulationSpeed);
  const double from = elapsed_;
  const double to = elapsed_ + step;
  // elapsed_ starts again with each new cycle from Play and places the delay and the bursts;
  // clock_ runs on and dates the deaths. Deaths come before emission, so the room they free under
  // maxParticles can be used in the same step.
  elapsed_ = to;
  clock_ += step;

  // The oldest batches die first.
  while (batchesHead_ < batches_.size() && batches_[batchesHead_].diesAt <= clock_) {
    alive_ -= batches_[batchesHead_].count;
    ++batchesHead_;
  }
  if (batchesHead_ == batches_.size()) {
    batches_.clear();
    batchesHead_ = 0;
  }

  if (playing_ && emitting_) {
    const double delay = std::max(0.0f, main.startDelay);
    // The lower bound keeps the division by length below away from zero.
    const double length = std::max(1e-3f, main.duration);
    const double end = main.loop ? to : std::min(to, delay + length);
    const double begin = std::max(from, delay);
    if (emission.enabled && end > begin) {
      // At 4 a second and steps of 0.1 s carry_ goes 0.4, 0.8, 1.2: the third step emits one and
      // keeps 0.2.
      carry_ += std::max(0.0f, emission.rateOverTime) * (end - begin);
      int count = static_cast<int>(std::floor(carry_));
      carry_ -= count;
      // Bursts whose moment falls in [begin, end) of this cycle, or of every
      // cycle when the system loops.
      for (const Burst& b : emission.bursts) {
        if (b.count <= 0 || b.time < 0 || b.time >= length) continue;
        // The first cycle whose burst is not before begin. With no delay, a length of 2 and a
        // burst at 1, a begin of 2.5 gives ceil(0.75) = 1, so the burst is due at 3.
        double k = main.loop ? std::max(0.0, std::ceil((begin - delay - b.time) / length)) : 0;
        // The limit of 64 cycles bounds the work when one long step spans many very short cycles.
        for (int guard = 0; guard < 64; ++guard, k += 1) {
          const double at = delay + k * length + b.time;
          if (at >= end) break;
          if (at >= begin) count += b.count;
          if (!main.loop) break;
        }
      }
      Spawn(count);
    }
    if (!main.loop && to >= delay + length) emitting_ = false;  // the cycle is over
  }
  if (!emitting_ && alive_ == 0) playing_ = false;
}

void ParticleSystem::OnEnable() {
  if (main.playOnAwake) Play(false);
  if (!triggerColliders_.empty()) Listen(true);
}

void ParticleSystem::OnDisable() {
  emitting_ = false;
  ClearSelf();
  Listen(false);
}

// ---- the trigger list ----

void ParticleSystem::SetTriggerCollider(int index, Collider* collider) {
  if (index < 0) {
    Log::Error("ParticleSystem: a trigger collider's index must be at least 0; " + std::to_string(index) + " is ignored");
    return;
  }
  const auto i = static_cast<std::size_t>(index);
  // Skipped slots stay empty: setting index 2 on an empty list makes the count 3. Clearing an
  // entry does not shrink the list.
  if (i >= triggerColliders_.size()) triggerColliders_.resize(i + 1);
  triggerColliders_[i] = collider;
  // A disabled system is subscribed later, by OnEnable.
  if (IsActiveAndEnabled()) Listen(true);
}

Collider* ParticleSystem::GetTriggerCollider(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= triggerColliders_.size()) return nullptr;
  return triggerColliders_[static_cast<std::size_t>(index)].Get();
}

// listening_.world is both the flag that keeps a second call from subscribing twice and the record
// of which world to unsubscribe from.
void ParticleSystem::Listen(bool on) {
  const auto handler = Delegate<>::Bind<&ParticleSystem::TestTriggers>(this);
  if (on && !listening_.world && gameObject() && gameObject()->world()) {
    listening_.world = gameObject()->world();
    listening_.world->PhysicsStepped().Add(handler);
  } else if (!on && listening_.world) {
    listening_.world->PhysicsStepped().Remove(handler);
    listening_.world = nullptr;
  }
}

void ParticleSystem::TestTriggers() {
  if (!trigger.enabled || alive_ == 0) return;
  WorldShape volume;
  volume.kind = ShapeKind::Capsule;
  const Vector3 forward = transform()->forward();
  // The volume starts at the system, so its centre lies half a length ahead: a length of 3 puts it
  // 1.5 along forward, with a half extent of 1.5.
  volume.center = transform()->position() + forward * (trigger.length * 0.5f);
  volume.axis[0] = forward;
  volume.radius = trigger.radius;
  volume.half = {std::max(0.0f, trigger.length * 0.5f), 0, 0};
  Validate(volume);
  // The list may change under a handler: walk it by index, as it stands.
  for (std::size_t i = 0; i < triggerColliders_.size(); ++i) {
    Collider* c = triggerColliders_[i].Get();
    if (!c || !c->IsActiveAndEnabled()) continue;
    if (ShapesOverlap(volume, c->Shape())) triggerStay_.Raise(c);
  }
}

void ParticleSystem::Update() { Simulate(Time::DeltaTime()); }

}  // namespace engine
