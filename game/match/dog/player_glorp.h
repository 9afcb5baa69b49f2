#pragma once
// A match dog's pee tank and pee mark. The tank holds seconds of peeing
// (peeAmount, 0 to the breed's level-scaled capacity); it drains while the
// dog pees and refills while the dog drinks at an open fountain. While the
// dog pees its mark (peeTransform) is shown: half its x scale is the radius
// the arena grid is painted within. A dog moving while it pees leaves a
// trail of the moving radius; one standing still grows its mark toward the
// larger stopped radius.
//
// The dog's movement calls UpdatePee first thing every frame. A dog this
// client drives sends its tank level every 0.1 s (op 102) and its peeing
// state (op 103) once per frame at most, when it differs from the state
// last sent; the local human's dog pees whenever its player steers.

#include <optional>

#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "engine/math/vector.h"
#include "engine/objects/object.h"
#include "game/foundation/match_player.h"

class DogInfo;
class GridGenerator;
class NetPlayerController;
class PlayerInput;
class PlayerMovement;
namespace engine {
class Collider;
}

class PlayerGlorp : public engine::Component, public DogAnimatorSlot {
 public:
  // The breed; set by the dog's set-up before the component starts.
  const DogInfo* dogProperties = nullptr;
  int level = 0;  // a dog outside the roster: its level (0: the record's)
  // The pee mark; twice the painting radius is its x scale (scene).
  engine::Ref<engine::Transform> peeTransform;
  engine::Ref<PlayerMovement> _playerMovement;
  engine::Ref<engine::GameObject> glorpParticle, innerGlorpParticle, littleGlorpParticle;
  // The widest angle between the dog's heading and the fountain at which a
  // steered dog drinks, degrees (scene).
  float maxAngleToDrink = 45;

  // Level-scaled.
  float glorpMovementRadius = 0;
  float _glorpStoppedRadius = 0;
  float _glorpSpreadTime = 0;
  float _peeTankTime = 0;
  float _peeChargeTime = 0;
  // Drain per second while standing or over the dog's own paint (the breed's value).
  float _peeTerrainOwnerFactor = 0;

  engine::Vector3 particleSize{0.66f, 0.66f, 0.66f};
  engine::Vector3 _VectorZero;
  float _witdhPeeSpeed = 2;

  bool _peeAvailable = true;  // the tank starts partly full
  float peeAmount = 0;  // seconds of pee in the tank
  bool _isDrinking = false;
  bool _isPeeing = false;
  float _elapsedTimePeeing = 0;
  float _maxTimePeeingStopped = 1;
  engine::Vector3 _oldPosition;
  engine::Ref<NetPlayerController> netPlayer;
  float _updateRate = 0.1f;
  float _updateRateElapsedTime = 0;
  bool _canPee = false;
  bool _canDrink = true;  // no skill blocks drinking
  int _drinkBlocks = 0;
  int _skillPeeHolds = 0;
  bool _isOnSkillWichPee = false;
  engine::Ref<GridGenerator> gridGenerator;
  engine::Ref<PlayerInput> _input;

  bool IsDrinking() const { return _isDrinking; }
  void SetIsDrinking(bool drinking) { _isDrinking = drinking; }
  // What the grid's painting asks: the dog wants to pee and has pee left.
  bool IsPeeing() const { return _isPeeing && _peeAvailable; }
  float PeeRadius() const;
  float PeePercentage() const;
  float PeeMax() const { return _peeTankTime; }

  // The per-frame update, called by the dog's movement.
  void UpdatePee();
  void PlayerCanPee() { _canPee = true; }
  void PlayerCantPee() { _canPee = false; }
  // The in-match glorp button pressed or released.
  void ButtonPressed(bool isPressed);
  // Sets the wish to pee and sends nothing (dogs driven elsewhere, skills).
  void PeeingState(bool isPeeing) { _isPeeing = isPeeing; }
  // A skill's change of the wish to pee: every device makes it by itself,
  // so it is also what the other devices know, and the driving device sends
  // its next change of the controls.
  void SkillPeeingState(bool isPeeing) {
    _isPeeing = _peeStateSent = isPeeing;
    _peeStateToSend.reset();
  }
  // A skill makes the dog pee whatever its controls say (a fright): while
  // any such hold lasts the local human's idle controls do not stop it, so
  // its own device paints what the other devices' copies of it paint.
  void HoldSkillPee() { ++_skillPeeHolds; }
  void ReleaseSkillPee();
  // The computer dogs' wish to pee, sent.
  void IASetPeeState(bool isPeeing);
  // false blocks drinking once more, true lifts one block.
  void CanDrink(bool enabled);
  void UsingSkillWichPee(bool enabled) { _isOnSkillWichPee = enabled; }
  // A skill's own pee mark: the mark at markScale, the three glorp
  // particles on, the inner and outer ones at particleScale.
  void ShowSkillMark(engine::Vector3 markScale, engine::Vector3 particleScale);
  // The mark and its particles hidden and shrunk to nothing.
  void HideMark();

  // The level scaling: t = (level - 1) / 11, clamped.
  void RefreshDogData(int level);
  // The participant's level when it has one, else the player's saved level
  // of the breed.
  void RefreshDogData();

  // op 102 (player number, tank, drinking 1 or 0) for a dog driven here.
  void SendPeeAmount();
  // op 103 for a dog driven here, at the end of this frame's update when
  // the state differs from the one last sent.
  void SendPeeState(bool isPeeing);

 protected:
  void Start() override;
  void OnTriggerStay(engine::Collider* other) override;
  void OnTriggerExit(engine::Collider* other) override;

 private:
  bool DrivenHere() const;
  bool IsLocalHuman() const;
  void ShowMark(bool moving, float dt);
  void FlushPeeState();

  std::optional<bool> _peeStateToSend;
  bool _peeStateSent = false;  // what the other clients last heard; a dog starts dry
};
