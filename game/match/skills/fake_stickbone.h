#pragma once
// The fake stickbone's bone: thrown up from its owner's mouth, it lands and
// waits. The first dog other than its owner's to touch its trigger raises
// "PlayerPicksUpFakeStickbone" (picker, owner) and takes the bone away; the
// owner's own dog passes through it. At the match's end an untouched bone
// is switched off where it lies. Every client throws its own copy and sees
// its own touches; nothing is sent.

#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "engine/objects/object.h"

class FakeStickbone : public engine::Cloneable<FakeStickbone> {
 public:
  FakeStickbone() = default;
  // A copy has the same effect templates and none of the original's instances.
  FakeStickbone(const FakeStickbone& o)
      : Cloneable(o), flashStart(o.flashStart), trail(o.trail), burst(o.burst), _playerOwnerID(o._playerOwnerID) {}

  // Templates of the flight's flash and trail and of the landing's burst.
  engine::Ref<engine::GameObject> flashStart, trail, burst;
  engine::Ref<engine::GameObject> flashStartInstance, trailInstance, burstInstance;

  void SetOwner(int id) { _playerOwnerID = id; }
  int Owner() const { return _playerOwnerID; }
  // Landed: the burst replaces the flash and the trail.
  void AnimationEnd();
  // "EndMatch": the bone is switched off and stays where it is.
  void MatchEnded();

  // The bone's template of this game, built on first use: the trigger and
  // this component at the root, and under it the bone's model (a renderer
  // whose material has "_ColorMask") with its bobbing Floating.
  static engine::GameObject* Template();

 protected:
  void Start() override;
  void OnTriggerEnter(engine::Collider* other) override;

 private:
  int _playerOwnerID = 0;
  bool _taken = false;  // both spheres of a dog can touch it in one step
};
