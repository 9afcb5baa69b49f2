#pragma once
// Particle systems, simulated without drawing. A system counts its live
// particles: each frame's emission is one batch that dies together when its
// lifetime is over, so the count, "still alive" and "stop emitting, then
// wait until the last particle is gone" behave as on a real engine while a
// frame costs a few additions.
//
// Life of a system: Play starts a cycle (after the start delay, emission
// runs for `duration` seconds, again and again when it loops). Stop with
// StopEmitting ends the emission and lets the live particles finish; the
// system counts as playing until the last one is gone. StopEmittingAndClear
// and Clear remove the live particles at once. Switching the object off
// stops and clears the system; switching it on plays it again when
// `playOnAwake` is set. "With children" covers every system below the
// object as well.

#include <vector>

#include "engine/animation/animation_curve.h"
#include "engine/objects/component.h"
#include "engine/objects/execution_order.h"
#include "engine/objects/object.h"
#include "engine/objects/signal.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"

namespace engine {

class Collider;
class World;

class ParticleSystem final : public Cloneable<ParticleSystem> {
 public:
  // Simulated after the game has started and stopped its effects.
  static constexpr int kExecutionOrder = ExecutionOrder::Rendering;

  struct Burst {
    float time = 0;  // seconds into the cycle
    int count = 0;
  };
  struct MainModule {
    float duration = 5;  // seconds of one emission cycle
    bool loop = true;
    float startDelay = 0;
    float startLifetime = 5;  // seconds each particle lives
    float startSize = 1;
    // Per-axis start size, used when startSize3D is set.
    bool startSize3D = false;
    float startSizeXMultiplier = 1, startSizeYMultiplier = 1, startSizeZMultiplier = 1;
    Color startColor = Color::White();
    float simulationSpeed = 1;
    int maxParticles = 1000;
    bool playOnAwake = true;
  };
  struct EmissionModule {
    bool enabled = true;  // the emission switch; off emits nothing while playing on
    float rateOverTime = 10;  // particles per second
    std::vector<Burst> bursts;
  };
  // Each particle's size over its life (0 to 1), in units of the start
  // size; kept for the effects that size their objects by it (nothing
  // here draws a particle).
  struct SizeOverLifetimeModule {
    bool enabled = false;
    AnimationCurve size = AnimationCurve::Constant(0, 1, 1);
    float yMultiplier = 1;
  };
  // The colliders the particles are tested against, by index, and the
  // volume they fill: a capsule from the system's position along its
  // forward axis, `length` long, `radius` thick. Once per physics step,
  // while enabled and particles are alive, every listed collider inside
  // the volume is told to TriggerStay(); the list is only these colliders,
  // so the work follows its length.
  struct TriggerModule {
    bool enabled = false;
    float radius = 0.25f;
    float length = 1;
  };
  enum class StopBehavior { StopEmitting, StopEmittingAndClear };

  MainModule main;
  EmissionModule emission;
  SizeOverLifetimeModule sizeOverLifetime;
  TriggerModule trigger;

  // Sets (or, with nullptr, clears) the trigger's collider at index; the
  // list grows to reach it. A negative index is logged and ignored.
  void SetTriggerCollider(int index, Collider* collider);
  Collider* GetTriggerCollider(int index) const;
  int TriggerColliderCount() const { return static_cast<int>(triggerColliders_.size()); }
  // Raised with each listed collider the volume holds, once per physics step.
  Signal<Collider*>& TriggerStay() { return triggerStay_; }

  void Play(bool withChildren = true);
  void Stop(bool withChildren = true, StopBehavior behavior = StopBehavior::StopEmitting);
  void Clear(bool withChildren = true);
  // Adds count particles now, playing or not.
  void Emit(int count);

  // From Play until the emission has ended and the last particle is gone.
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return playing_ && emitting_; }
  bool isStopped() const { return !playing_ && alive_ == 0; }
  int particleCount() const { return alive_; }
  // Live particles now, or more to come (this system, and its children).
  bool IsAlive(bool withChildren = true) const;
  // Seconds since Play (start delay included).
  double time() const { return elapsed_; }
  // Particles emitted since the last Play.
  int emittedCount() const { return emitted_; }

  // Advances the system by dt seconds (the update phase does this).
  void Simulate(float dt);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  template <class F>
  void ForEach(bool withChildren, F&& f);
  bool AliveSelf() const { return alive_ > 0 || (playing_ && emitting_); }
  void Spawn(int count);
  void ClearSelf();

  void TestTriggers();

  struct Batch {
    double diesAt;
    int count;
  };
  bool playing_ = false;
  bool emitting_ = false;
  double elapsed_ = 0;  // since Play
  double clock_ = 0;    // the system's own simulated time
  double carry_ = 0;    // fraction of a particle owed by the rate
  int alive_ = 0;
  int emitted_ = 0;
  // Oldest first from batchesHead_; those before it are dead. A vector
  // kept with its room, so emitting allocates nothing once it has grown.
  std::vector<Batch> batches_;
  std::size_t batchesHead_ = 0;
  std::vector<Ref<Collider>> triggerColliders_;
  Signal<Collider*> triggerStay_;
  // Heard from the world's physics step while enabled with a list; a copy
  // starts unheard.
  struct Listening {
    World* world = nullptr;
    Listening() = default;
    Listening(const Listening&) {}
    Listening& operator=(const Listening&) { return *this; }
  } listening_;
  void Listen(bool on);
};

}  // namespace engine
