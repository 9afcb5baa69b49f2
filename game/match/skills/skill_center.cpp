/*
 * Carries out skill uses in the arena and keeps the per-player state they need. ReadyEffects
 * collects the effects and listens for uses; when the match starts, Initialization orders the
 * players by number and FillTables builds parallel tables that share that number as index. A use
 * then passes ValidPlayer and goes to the effect with its skill id. Stuns and dropped bonesticks
 * run as routines over many frames, so they must cope with tables being rebuilt and objects
 * vanishing while they wait. Uses, stuns and drops that come before the tables exist are logged
 * and dropped.
 */
#include "game/match/skills/skill_center.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/objects/game_object.h"
#include "engine/objects/layers.h"
#include "engine/app/log.h"
#include "engine/math/smooth_damp.h"
#include "engine/physics/physics.h"
#include "engine/time/time.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "framework/services/sound/sound_manager.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_particles.h"
#include "game/foundation/dog_sounds.h"
#include "game/foundation/floating.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/skills/dog_selector.h"
#include "game/match/skills/green_ball.h"
#include "game/match/skills/player_skills.h"
#include "game/match/skills/player_tables.h"
#include "game/match/skills/skill_replication.h"
#include "game/match/skills/skill_set_scriptable.h"

// Uses are listened for before the tables exist, so an early one reaches ValidPlayer and is
// dropped with a warning.
void SkillCenter::Start() {
  ReadyEffects();
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::StartMatch,
                                       Zelvo::Callback<>::Bind<&SkillCenter::Initialization>(this)));
}

// Takes the effects from this same game object, clearing the old list first so that none is
// entered twice. A skill list or bonestick template that is already set is kept; the defaults only
// fill the gaps.
void SkillCenter::ReadyEffects() {
  Keep(Zelvo::Notifications<int, int>::Connect(UsedEvents::PlayerUsesSkill,
                                               Zelvo::Callback<int, int>::Bind<&SkillCenter::PlayerUsesSkill>(this)));
  gridGenerator = engine::World::Get().FindObjectOfType<GridGenerator>();
  _skillReplicationArray.clear();
  for (SkillReplication* effect : gameObject()->GetComponents<SkillReplication>()) _skillReplicationArray.emplace_back(effect);
  if (!skillsList) skillsList = SkillSetScriptable::Shipped();
  if (!bonestickSpawner) bonestickSpawner = GreenBallAssets::DroppedBonestickTemplate();
}

// Orders the players so that slot i holds the one whose PlayerNumber is i, whatever order the
// world finds them in. A slot whose number nobody has takes the first player found. With no
// players the loop body never runs, so front() is not called on an empty vector.
void SkillCenter::Initialization() {
  std::vector<NetPlayerController*> found = engine::World::Get().FindObjectsOfType<NetPlayerController>();
  std::vector<NetPlayerController*> byNumber(found.size(), nullptr);
  for (std::size_t i = 0; i < found.size(); ++i) {
    auto it = std::find_if(found.begin(), found.end(),
                           [i](const NetPlayerController* p) { return p->PlayerNumber() == static_cast<int>(i); });
    byNumber[i] = it != found.end() ? *it : found.front();
  }
  FillTables(byNumber);
}

// Gives all tables the same length, so one checked player number is a valid index into each of
// them. Everything from an earlier match is wiped first, stun timers included. A null player
// leaves its slot empty in every table, which ValidPlayer later reports as not in the match.
void SkillCenter::FillTables(const std::vector<NetPlayerController*>& byNumber) {
  const std::size_t n = byNumber.size();
  playerList.assign(n, {});
  playerListMovement.assign(n, {});
  playerListGlorp.assign(n, {});
  playerListDogAnimator.assign(n, {});
  playerDogSelector.assign(n, {});
  playerTransform.assign(n, {});
  playerListSkill.assign(n, {});
  playerParticles.assign(n, {});
  playerSounds.assign(n, {});
  for (std::size_t i = 0; i < n; ++i) {
    NetPlayerController* p = byNumber[i];
    if (!p) continue;
    engine::GameObject* dog = p->gameObject();
    playerList[i] = p;
    playerListMovement[i] = dog->GetComponent<PlayerMovement>();
    playerListGlorp[i] = dog->GetComponent<PlayerGlorp>();
    playerDogSelector[i] = dog->GetComponent<DogSelector>();
    playerListSkill[i] = dog->GetComponent<PlayerSkills>();
    playerTransform[i] = dog->transform();
    // The animator is taken from the movement component, so that table has to be filled first.
    // Particles and sounds sit on the animator's object rather than the dog's, and stay empty
    // without an animator.
    if (const PlayerMovement* movement = playerListMovement[i].Get()) playerListDogAnimator[i] = movement->dogAnimator;
    if (DogAnimator* animator = playerListDogAnimator[i].Get()) {
      playerParticles[i] = animator->gameObject()->GetComponent<DogParticles>();
      playerSounds[i] = animator->gameObject()->GetComponent<DogSounds>();
    }
  }
  _stunTimers.assign(n, 0);
  // Set before the effects are initialized, so an effect that calls back into the center from
  // there finds finished tables and is not turned away by ValidPlayer.
  _tablesReady = true;
  for (const auto& ref : _skillReplicationArray)
    if (SkillReplication* effect = ref.Get()) {
      effect->ResetChoices();
      effect->Initialization();
    }
}

// Gate for calls with a player number from outside. `what` is a phrase for the log, as in "a stun
// of player 7, who is not in this match; dropped". The flag is tested first so that a call made
// too early is told apart from a wrong number.
bool SkillCenter::ValidPlayer(int playerID, const char* what) const {
  if (!_tablesReady) {
    engine::Log::Warning(std::string("SkillCenter: ") + what + " of player " + std::to_string(playerID) +
                         " before the match's tables exist; dropped");
    return false;
  }
  if (playerID < 0 || static_cast<std::size_t>(playerID) >= playerList.size() || !playerList[static_cast<std::size_t>(playerID)]) {
    engine::Log::Warning(std::string("SkillCenter: ") + what + " of player " + std::to_string(playerID) +
                         ", who is not in this match; dropped");
    return false;
  }
  return true;
}

// An unknown player is dropped with a warning, an unknown skill with the error from
// GetSkillReplication. Neither touches any state.
void SkillCenter::PlayerUsesSkill(int playerID, int skillID) {
  if (!ValidPlayer(playerID, "a skill use")) return;
  if (SkillReplication* effect = GetSkillReplication(skillID)) effect->Skill(playerID);
}

// Silent lookup for callers that can do without an effect; GetSkillReplication is the variant that
// logs. Entries whose component is gone are skipped, and the first match wins.
SkillReplication* SkillCenter::FindEffect(int skillID) const {
  for (const auto& ref : _skillReplicationArray)
    if (SkillReplication* effect = ref.Get(); effect && static_cast<int>(effect->skillID) == skillID) return effect;
  return nullptr;
}

SkillReplication* SkillCenter::GetSkillReplication(int skillID) const {
  if (SkillReplication* effect = FindEffect(skillID)) return effect;
  engine::Log::Error("Skill with ID " + std::to_string(skillID) + " not found.");
  return nullptr;
}

// Hands out a plain pointer with no share in ownership, so it must not be deleted or kept beyond
// the list's skill. It is null when no list is set.
const Skill* SkillCenter::GetSkill(Skill_ID skillID) const {
  return skillsList ? skillsList->GetSkillByID(static_cast<int>(skillID)).get() : nullptr;
}

float SkillCenter::StunTimer(int playerID) const {
  return playerID >= 0 && static_cast<std::size_t>(playerID) < _stunTimers.size()
             ? _stunTimers[static_cast<std::size_t>(playerID)]
             : 0;
}

// Each dog is meant to have one stun routine, and a positive timer marks it as running. With 2
// seconds left, a stun of 1.5 changes nothing and one of 3 raises the timer to 3; the times are
// not added up. The timer must be tested before it is raised, or no routine would ever start.
// Raising it after StartRoutine is fine because the routine waits a frame before it reads the
// timer.
void SkillCenter::StunPlayer(int playerID, float timeStun) {
  if (!ValidPlayer(playerID, "a stun")) return;
  float& timer = _stunTimers[static_cast<std::size_t>(playerID)];
  // A stun while one runs only lengthens the running one.
  if (timer <= 0) StartRoutine(StunRoutine(playerID));
  timer = std::max(timer, timeStun);
}

// Each part is optional, and a missing one is skipped. An immune dog still gets the movement and
// drinking calls; only the fall and the stunned pose are withheld.
void StunnedDog::Start(bool stopPeeing, bool animate) {
  if (PlayerMovement* m = movement.Get()) m->MovementAffectedBySkill(true);
  if (PlayerGlorp* g = glorp.Get()) {
    g->CanDrink(false);
    if (stopPeeing) g->SkillPeeingState(false);
  }
  if (DogAnimator* a = animator.Get(); animate && a && !a->CheckDogImmunity()) {
    a->SetStunFall();
    a->SetStun(true);
  }
}

// Releases movement first and then asks whether it is still affected. If it is, the stunned pose
// stays on. Asked the other way round, the answer could still reflect this stun itself. Without a
// movement part the pose is simply ended.
void StunnedDog::End() {
  PlayerMovement* m = movement.Get();
  if (m) m->MovementAffectedBySkill(false);
  if (PlayerGlorp* g = glorp.Get()) g->CanDrink(true);
  if (DogAnimator* a = animator.Get(); a && !(m && m->IsMovementAffectedBySkill())) a->SetStun(false);
}

StunnedDog SkillCenter::StunnedParts(int p) const {
  return {PlayerEntry(playerListMovement, p), PlayerEntry(playerListGlorp, p), PlayerEntry(playerListDogAnimator, p)};
}

engine::Routine SkillCenter::StunRoutine(int p) {
  const auto i = static_cast<std::size_t>(p);
  // The parts are fetched once and kept, so End releases the same dog that Start held, even if the
  // tables are rebuilt in between.
  StunnedDog dog = StunnedParts(p);
  dog.Start(true);
  do {
    co_await engine::NextFrame{};
    // The check comes after each wait because the tables may have shrunk meanwhile. If they were
    // rebuilt with this slot still there, its timer was reset to 0 and the next decrement ends the
    // loop.
    if (i >= _stunTimers.size()) break;  // the tables were rebuilt
    _stunTimers[i] -= engine::Time::DeltaTime();
  } while (_stunTimers[i] >= 0);
  // The last decrement leaves the timer slightly below zero: a stun of 0.05 at 0.02 per frame ends
  // at -0.01 after three frames. Resetting it keeps StunTimer from reporting a negative time.
  if (i < _stunTimers.size()) _stunTimers[i] = 0;
  dog.End();
}

// Takes one bonestick from the player and throws a copy of the template from the dog toward its
// position plus offset. The offset gives both the direction and the greatest distance. A player
// with no bonesticks drops nothing.
void SkillCenter::DropBonesticks(int p, engine::Vector3 offset) {
  if (!ValidPlayer(p, "a bonestick drop")) return;
  PlayerSkills* skills = PlayerEntry(playerListSkill, p);
  engine::Transform* dog = PlayerEntry(playerTransform, p);
  if (!skills || !dog || skills->CurrentBonesticks() == 0) return;
  skills->SetCurrentBonesticks(skills->CurrentBonesticks() - 1);
  const engine::Vector3 from = dog->position();
  engine::Vector3 target = from + offset;
  const float maxDistance = offset.Magnitude();
  const engine::GameObject* original = bonestickSpawner.Get();
  if (!original) {
    engine::Log::Error("SkillCenter: no dropped bonestick template");
    return;
  }
  engine::GameObject* bone = engine::GameObject::Instantiate(*original, from, original->transform()->rotation());
  bone->SetActive(true);
  // Reset for each drop, as an obstacle may have lowered it last time. BonesTickSpawn reads it
  // before its first wait.
  _currentStickMaxHeight = _boneStickMaxHeight;
  const int obstacles = engine::LayerMask::NameToLayer("Obstacles");
  // A negative layer cannot be used as a shift count, and a zero offset has no direction and would
  // be a zero divisor below.
  if (obstacles >= 0 && maxDistance > 0) {
    const engine::Ray ray{from, (target - from).Normalized()};
    if (auto hit = engine::Physics::Raycast(ray, maxDistance, 1 << obstacles)) {
      engine::Log::Info("SkillCenter: a dropped bonestick's way meets " + hit->gameObject()->Name());
      // Being on the layer is not enough; without the tag the hit is only logged and the flight
      // stays as planned.
      if (hit->gameObject()->CompareTag("Obstacle")) {
        // Lowers the arc in proportion to the shortened way. With an offset 4 long, a hit at 1 and
        // a full height of 2, the height becomes 1 * 2 / 4 = 0.5. The target moves to the hit
        // distance times the offset factor, measured from the dog.
        _currentStickMaxHeight = hit->distance * _boneStickMaxHeight / maxDistance;
        target = from + (target - from).Normalized() * (hit->distance * _bonestickOffsetFromObstacle);
      }
    }
  }
  StartRoutine(BonesTickSpawn(bone, target));
}

// Flies the bonestick in two legs, up to an apex and down to the target. It takes a Ref and looks
// the object up again after each wait, since the bone may be destroyed between frames; the flight
// then just ends. Missing components are logged but do not stop it.
engine::Routine SkillCenter::BonesTickSpawn(engine::Ref<engine::GameObject> boneRef, engine::Vector3 target) {
  engine::GameObject* bone = boneRef.Get();
  if (!bone) co_return;
  Floating* floating = bone->GetComponentInChildren<Floating>(true);
  engine::SphereCollider* collider = bone->GetComponentInChildren<engine::SphereCollider>(true);
  if (!floating) engine::Log::Error("Floating not found!");
  if (!collider) engine::Log::Error("SphereCollider not found!");
  if (!bone->GetComponentInChildren<Bonestick_GreenBall>(true)) engine::Log::Error("Bonestick_GreenBall not found!");
  engine::Ref<Floating> floatingRef = floating;
  engine::Ref<engine::SphereCollider> colliderRef = collider;
  // Floating stays off during the flight and comes back on only once the bone rests at its target.
  if (floating) floating->SetEnabled(false);
  // The apex lies halfway along the way, but its height is an absolute y, not added to the
  // start's. From (0, 0, 0) to (4, 0, 0) with a height of 2 it is (2, 2, 0).
  engine::Vector3 apex = bone->transform()->position() + (target - bone->transform()->position()) / 2;
  apex.y = _currentStickMaxHeight;
  // Each leg has its own SmoothDamp state, which must persist across frames. Sharing one would
  // carry the motion of the climb into the descent.
  engine::Vector3 up, down;
  // Damped motion slows as it nears its goal, so a leg counts as done within 0.1 instead of
  // waiting for an exact arrival.
  while ((bone = boneRef.Get()) && engine::Vector3::Distance(bone->transform()->position(), apex) > 0.1f) {
    bone->transform()->SetPosition(
        engine::SmoothDamp(bone->transform()->position(), apex, up, 0.15f, engine::Time::DeltaTime()));
    co_await engine::NextFrame{};
  }
  if (!(bone = boneRef.Get())) co_return;
  // The collider is switched on only when the climb is over, whatever state the template left it
  // in.
  if (engine::SphereCollider* c = colliderRef.Get()) c->SetEnabled(true);
  while ((bone = boneRef.Get()) && engine::Vector3::Distance(bone->transform()->position(), target) > 0.1f) {
    bone->transform()->SetPosition(
        engine::SmoothDamp(bone->transform()->position(), target, down, 0.15f, engine::Time::DeltaTime()));
    co_await engine::NextFrame{};
  }
  if (!(bone = boneRef.Get())) co_return;
  // Closes the last gap of up to 0.1 left by the loop.
  bone->transform()->SetPosition(target);
  if (Floating* f = floatingRef.Get()) f->SetEnabled(true);
}

void SkillCenter::Cheer() {
  if (auto* sound = Comp::MainGame::soundManager; sound && audienceCheerSound) sound->PlayFX(audienceCheerSound, false);
}

// The flag lets the first call cheer and makes later ones return at once. The victim's side has
// its own flag, so each role can set off one cheer.
void SkillCenter::PlayerIsExecuter() {
  if (_playerSkillExecuter) return;
  _playerSkillExecuter = true;
  Cheer();
}

void SkillCenter::PlayerIsVictim() {
  if (_playerSkillVictim) return;
  _playerSkillVictim = true;
  Cheer();
}
