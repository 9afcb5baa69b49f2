#pragma once
// The fake stickbone's bone: thrown up from its owner's mouth, it lands and
// waits. The first dog other than its owner's to touch its trigger raises
// "PlayerPicksUpFakeStickbone" (picker, owner) and takes the bone away; the
// owner's own dog passes through it. At the match's end an untouched bone
// is switched off where it lies. Every client throws its own copy, but only
// the copy on the device that drives the owner decides who took it: that
// device sends the picker (op 603), and the other copies wait for its word,
// since two dogs reaching a bone together each reach it first on their own
// device.

#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "engine/objects/object.h"

class NetPlayerController;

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
  // The owner's count of bones thrown, this one counted, and its dog, whose
  // device decides; without a dog this copy decides.
  void SetThrow(int number, NetPlayerController* ownerDog) {
    _number = number;
    _ownerDog = ownerDog;
  }
  int Number() const { return _number; }
  // Taken on another device's word: gone without a word of its own.
  void Take();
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
  int _number = 0;
  engine::Ref<NetPlayerController> _ownerDog;
  bool _taken = false;  // both spheres of a dog can touch it in one step
};
