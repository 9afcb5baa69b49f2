/*
 * Runs a dog's pee tank, the mark under it and its drinking at fountains. UpdatePee combines the
 * wish in _isPeeing, the _canPee gate and the tank level into drain, mark size and packets. The
 * wish is written from several places: steering, the button, computer control, skills and the
 * fountain trigger. Changes meant for other clients are queued through SendPeeState, and UpdatePee
 * flushes the last one queued at its end. Start has to come first, because it finds the
 * controller, scales the tank to the level and then sets the first fill.
 */
#include "game/match/dog/player_glorp.h"

#include <algorithm>
#include <cmath>

#include "engine/app/log.h"
#include "engine/math/rotation.h"
#include "engine/physics/physics.h"
#include "engine/time/time.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/used_events.h"
#include "game/match/dog/dog_level.h"
#include "game/match/dog/player_movement.h"
#include "game/match/font_dynamic.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/input/player_input.h"
#include "game/match/match_packets.h"
#include "game/match/roster/net_player_controller.h"

namespace {

constexpr const char* kFontTag = "Font";

void SetActive(const engine::Ref<engine::GameObject>& go, bool active) {
  if (engine::GameObject* g = go.Get()) g->SetActive(active);
}

// A scale written only when it changes: every write tells the physics
// index that the branch moved.
void SetScale(engine::Transform* t, engine::Vector3 scale) {
  if (t && !(t->localScale() == scale)) t->SetLocalScale(scale);
}

void SetScale(const engine::Ref<engine::GameObject>& go, engine::Vector3 scale) {
  if (engine::GameObject* g = go.Get()) SetScale(g->transform(), scale);
}

// The particle object's scale moves toward size by a fraction of the way.
void GrowToward(const engine::Ref<engine::GameObject>& go, engine::Vector3 size, float fraction) {
  engine::GameObject* g = go.Get();
  if (!g) return;
  const engine::Vector3 s = g->transform()->localScale();
  // Clamped so that a long frame lands on the size instead of overshooting: at speed 2 a 0.6 s
  // frame would otherwise go 1.2 of the way.
  const float t = std::clamp(fraction, 0.0f, 1.0f);
  SetScale(g->transform(), s + (size - s) * t);
}

}  // namespace

// Read back from the mark's scale, so a mark shrunk by HideMark gives 0 and a scale of 2 gives a
// radius of 1.
float PlayerGlorp::PeeRadius() const {
  const engine::Transform* mark = peeTransform.Get();
  return mark ? mark->localScale().x * 0.5f : 0.0f;
}

float PlayerGlorp::PeePercentage() const { return _peeTankTime > 0 ? peeAmount / _peeTankTime : 0.0f; }

// Also true for a computer dog whose controller reports IsPlayer; IsLocalHuman narrows it to the
// one steered by hand.
bool PlayerGlorp::DrivenHere() const {
  const NetPlayerController* net = netPlayer.Get();
  return net && net->IsPlayer();
}

bool PlayerGlorp::IsLocalHuman() const {
  const NetPlayerController* net = netPlayer.Get();
  return net && net->IsPlayer() && !net->IsAI();
}

void PlayerGlorp::Start() {
  netPlayer = gameObject()->GetComponent<NetPlayerController>();
  // Needs netPlayer, which decides the level, and must precede the next line, which takes a share
  // of the scaled capacity.
  RefreshDogData();
  peeAmount = _peeTankTime * GlobalVariables::ingameInitialPeePercentage;
  _playerMovement = gameObject()->GetComponent<PlayerMovement>();
  _input = gameObject()->GetComponent<PlayerInput>();
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::StartMatch, Zelvo::Callback<>::Bind<&PlayerGlorp::PlayerCanPee>(this)));
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::EndMatch, Zelvo::Callback<>::Bind<&PlayerGlorp::PlayerCantPee>(this)));
  SetActive(glorpParticle, false);
  SetActive(innerGlorpParticle, false);
  SetActive(littleGlorpParticle, false);
  gridGenerator = engine::World::Get().FindObjectOfType<GridGenerator>();
  // Derived from the count rather than set to true, so a block taken before Start still holds.
  _canDrink = _drinkBlocks == 0;
  _oldPosition = transform()->position();
}

// Blocks are counted so that overlapping ones don't cancel each other: after two calls with false,
// one call with true leaves a count of 1 and drinking stays off.
void PlayerGlorp::CanDrink(bool enabled) {
  if (!enabled) {
    ++_drinkBlocks;
  } else if (_drinkBlocks > 0) {
    --_drinkBlocks;
  } else {
    // A match dog bears its player's name: lines naming it are private.
    engine::Log::PrivateWarning("PlayerGlorp: " + gameObject()->Name() + " lifted a drinking block it did not have");
  }
  _canDrink = _drinkBlocks == 0;
}

void PlayerGlorp::ReleaseSkillPee() {
  if (_skillPeeHolds > 0) {
    --_skillPeeHolds;
  } else {
    engine::Log::PrivateWarning("PlayerGlorp: " + gameObject()->Name() + " released a skill's pee it did not have");
  }
}

// Changes the capacity but not peeAmount; if the new tank is smaller, the next UpdatePee clamps
// the level down to it.
void PlayerGlorp::RefreshDogData(int level) {
  if (!dogProperties) {
    engine::Log::PrivateError("PlayerGlorp: " + gameObject()->Name() + " has no breed; its tank values stay");
    return;
  }
  const DogInfo& d = *dogProperties;
  const float t = DogLevel::Fraction(level);
  glorpMovementRadius = DogLevel::Lerp(d.glorpMovementRadiusMin, d.glorpMovementRadiusMax, t);
  _glorpStoppedRadius = DogLevel::Lerp(d.glorpStoppedRadiusMin, d.glorpStoppedRadiusMax, t);
  _glorpSpreadTime = DogLevel::Lerp(d.glorpSpreadTimeMin, d.glorpSpreadTimeMax, t);
  _peeTankTime = DogLevel::Lerp(d.peeTankTimeMin, d.peeTankTimeMax, t);
  _peeChargeTime = DogLevel::Lerp(d.peeChargeTimeMin, d.peeChargeTimeMax, t);
  _peeTerrainOwnerFactor = d.peeTerrainOwnerFactor;
}

void PlayerGlorp::RefreshDogData() {
  if (!dogProperties) {
    engine::Log::PrivateError("PlayerGlorp: " + gameObject()->Name() + " has no breed; its tank values stay");
    return;
  }
  RefreshDogData(DogLevel::LevelOf(*dogProperties, netPlayer.Get(), level));
}

void PlayerGlorp::ShowMark(bool moving, float dt) {
  SetActive(glorpParticle, true);
  SetActive(innerGlorpParticle, true);
  if (moving) SetActive(littleGlorpParticle, true);
  else if (_elapsedTimePeeing > _maxTimePeeingStopped) SetActive(littleGlorpParticle, false);
  // Covers a share of the remaining distance each frame, so growth slows near the end. At speed 2
  // and a 1/30 s frame the share is 1/15: from 0 toward 0.66 the first step is 0.044.
  GrowToward(glorpParticle, particleSize, _witdhPeeSpeed * dt);
  GrowToward(innerGlorpParticle, particleSize, _witdhPeeSpeed * dt);
}

void PlayerGlorp::ShowSkillMark(engine::Vector3 markScale, engine::Vector3 particleScale) {
  SetScale(peeTransform.Get(), markScale);
  for (const auto* part : {&glorpParticle, &innerGlorpParticle, &littleGlorpParticle}) SetActive(*part, true);
  SetScale(innerGlorpParticle, particleScale);
  SetScale(glorpParticle, particleScale);
}

// Clearing the standing time makes the next mark start from the moving radius again. UpdatePee
// calls this on each frame without peeing or a skill's mark, which is why the scales go through
// the write-only-on-change helper.
void PlayerGlorp::HideMark() {
  _elapsedTimePeeing = 0;
  SetScale(peeTransform.Get(), engine::Vector3::Zero());
  SetActive(glorpParticle, false);
  SetActive(innerGlorpParticle, false);
  SetActive(littleGlorpParticle, false);
  SetScale(glorpParticle, _VectorZero);
  SetScale(innerGlorpParticle, _VectorZero);
}

void PlayerGlorp::UpdatePee() {
  const float dt = engine::Time::DeltaTime();
  const engine::Vector3 position = transform()->position();
  const NetPlayerController* net = netPlayer.Get();

  if (_canPee && _isPeeing && _peeAvailable) {
    engine::Transform* mark = peeTransform.Get();
    // The threshold is distance per frame, not speed: at 30 frames a second, 0.01 is 0.3 units a
    // second.
    if ((position - _oldPosition).Magnitude() < 0.01f) {
      _elapsedTimePeeing += dt;
      peeAmount -= dt * _peeTerrainOwnerFactor;
      const float spread = _glorpSpreadTime > 0 ? _elapsedTimePeeing / _glorpSpreadTime : 1.0f;
      const float r = DogLevel::Lerp(glorpMovementRadius, _glorpStoppedRadius, spread);
      SetScale(mark, {r, r, r});
      ShowMark(false, dt);
    } else {
      _elapsedTimePeeing = 0;
      const PlayerMovement* movement = _playerMovement.Get();
      // Looks ahead of the dog for the node whose owner sets the drain; at a 1/30 s frame the
      // factor dt * 30 is 1, so the offset is the whole movement vector.
      const engine::Vector3 ahead = position + (movement ? movement->movement : engine::Vector3{}) * dt * 30;
      const GridGenerator::GridNode* node = nullptr;
      if (GridGenerator* grid = gridGenerator.Get()) node = grid->GetClosestGridPoint(ahead);
      const bool own = node && net && node->owner() == net->PlayerNumber();
      peeAmount -= own ? dt * _peeTerrainOwnerFactor : dt;
      SetScale(mark, {glorpMovementRadius, glorpMovementRadius, glorpMovementRadius});
      ShowMark(true, dt);
    }
  } else if (!_isOnSkillWichPee) {
    // Skipped while a skill shows its own mark, which would otherwise be wiped every frame.
    HideMark();
  }

  DogAnimator* animator = dogAnimator.Get();
  if (animator) animator->SetDrinkAnimation(_isDrinking, FountainType::HIGH);
  // Refills an empty tank in _peeChargeTime seconds: a tank of 10 with a charge time of 4 gains
  // 2.5 a second. It waits for the drink animation to be playing, not just for the flag.
  if (_isDrinking && _canDrink && animator && animator->IsPlayingDrinkAnimation() && _peeChargeTime > 0)
    peeAmount += dt * _peeTankTime / _peeChargeTime;

  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow.
  peeAmount = std::clamp(peeAmount, 0.0f, std::max(_peeTankTime, 0.0f));
  if (peeAmount > 0) {
    _peeAvailable = true;
  } else {
    _peeAvailable = false;
    // Running dry ends the wish too, so the stop is queued once and not on every empty frame.
    if (_isPeeing) {
      _isPeeing = false;
      SendPeeState(false);
    }
  }
  // Stored only after the standing test above has used the previous value.
  _oldPosition = position;

  if (net) Zelvo::Notifications<int, float>::Invoke(UsedEvents::UpdatePlayerFillBar, net->PlayerNumber(), PeePercentage());

  _updateRateElapsedTime += dt;
  if (_updateRateElapsedTime >= _updateRate) {
    // Subtracting keeps the remainder, so the average send rate holds when frames don't divide the
    // interval evenly.
    _updateRateElapsedTime -= _updateRate;
    SendPeeAmount();
  }

  if (IsLocalHuman()) {
    const PlayerInput* input = _input.Get();
    const bool steering = input && input->IsPlayerTryingToMove();
    if (steering && _canPee && _peeAvailable) {
      _isPeeing = true;
      SendPeeState(true);
    }
    // A skill's hold keeps the wish alive although the controls are idle.
    if (!steering && _isPeeing && _skillPeeHolds == 0) {
      _isPeeing = false;
      SendPeeState(false);
    }
  }
  // Comes after the steering checks so that a start and a stop queued in the same frame collapse
  // into the later one.
  FlushPeeState();
}

void PlayerGlorp::ButtonPressed(bool isPressed) {
  _isPeeing = isPressed;
  SendPeeState(isPressed);
}

void PlayerGlorp::IASetPeeState(bool isPeeing) {
  _isPeeing = isPeeing;
  SendPeeState(isPeeing);
}

void PlayerGlorp::SendPeeAmount() {
  if (!DrivenHere()) return;
  MatchPackets::SendPeeAmount(netPlayer->PlayerNumber(), peeAmount, _isDrinking ? 1 : 0);
}

void PlayerGlorp::SendPeeState(bool isPeeing) {
  if (DrivenHere()) _peeStateToSend = isPeeing;
}

void PlayerGlorp::FlushPeeState() {
  if (!_peeStateToSend) return;
  // Emptied before the checks, so a state that turns out to be unchanged is dropped rather than
  // kept for a later frame.
  const bool state = *std::exchange(_peeStateToSend, std::nullopt);
  if (state == _peeStateSent || !DrivenHere()) return;
  _peeStateSent = state;
  MatchPackets::SendPeeState(netPlayer->PlayerNumber(), state);
}

void PlayerGlorp::OnTriggerStay(engine::Collider* other) {
  if (!other || !other->CompareTag(kFontTag)) return;
  engine::Transform* dog = transform();
  const engine::Vector3 spout = other->transform()->position();
  const PlayerMovement* movement = _playerMovement.Get();
  // The angle matters only while there is movement input; an idle dog drinks whatever way it faces
  // and is then turned to the spout.
  const bool facing =
      !(movement && movement->HasInput()) || engine::Angle(dog->forward(), spout - dog->position()) <= maxAngleToDrink;
  const engine::Transform* parent = other->transform()->parent();
  const FontDynamic* font = parent ? parent->gameObject()->GetComponent<FontDynamic>() : nullptr;
  const bool drinks = facing && font && font->IsFontActive();
  if (drinks) {
    // Peeing is stopped on the first drinking call only, not on each call while the dog stays.
    if (!_isDrinking) {
      _isPeeing = false;
      SendPeeState(false);
    }
    _isDrinking = true;
    const engine::Vector3 p = dog->position();
    const engine::Vector3 look{spout.x - p.x, 0, spout.z - p.z};
    // With the dog exactly at the spout there is no direction to look in, so it keeps its
    // rotation.
    if (look.SqrMagnitude() > 0) dog->SetRotation(engine::LookRotation(look));
    const auto* sphere = engine::ComponentCast<const engine::SphereCollider>(other);
    const float reach = (sphere ? sphere->radius() : 0.0f) + 1.55f;
    const engine::Vector3 away = engine::Vector3{p.x - spout.x, 0, p.z - spout.z}.Normalized();
    engine::Vector3 spot = spout + away * reach;
    spot.y = 0;
    // Eases toward a spot on the ground at reach from the spout, on the dog's own side. A sphere
    // of radius 1 gives a reach of 2.55, and a 1/30 s step covers 1/15 of what is left.
    dog->SetPosition(p + (spot - p) * 2.0f * engine::Time::DeltaTime());
  } else {
    _isDrinking = false;
    // For the local human's dog this wish lasts only until the next UpdatePee if the player is not
    // steering and no skill holds it.
    _isPeeing = true;
    SendPeeState(true);
  }
  if (DogAnimator* animator = dogAnimator.Get())
    animator->SetDrinkAnimation(_isDrinking, font ? font->fountainType : FountainType::HIGH);
}

void PlayerGlorp::OnTriggerExit(engine::Collider* other) {
  if (!other || !other->CompareTag(kFontTag)) return;
  _isDrinking = false;
  if (DogAnimator* animator = dogAnimator.Get()) animator->SetDrinkAnimation(false, FountainType::HIGH);
  // Sent at once, without waiting for the timer, so the other clients learn that drinking has
  // ended along with the final level.
  SendPeeAmount();
  _isPeeing = true;
  SendPeeState(true);
}
