/*
 * Keeps at most one held ball per player and turns it into a flying one. Initialization() sizes
 * three parallel tables, indexed by player number, that the other methods share. A click puts a
 * ball into the player's slot, an unclick destroys it, and Skill() makes sure a ball is there
 * before it calls ThrowGreenBall(). The throw gives the ball its values, detaches it from the dog
 * and empties the slot, so from then on this class no longer refers to it.
 */
#include "game/match/skills/skill_replication_green_ball.h"

#include <cmath>
#include <string>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/physics/physics.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/used_events.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/skills/green_ball.h"
#include "game/match/skills/skill.h"
#include "game/match/skills/player_tables.h"
#include "game/match/skills/skill_center.h"

void SkillReplication_GreenBall::Start() {
  SkillReplication::Start();
  // A throw can come from this notification or straight from Skill(). Whichever comes second finds
  // the slot empty and returns, so one held ball is thrown only once.
  Keep(Zelvo::Notifications<int>::Connect(
      UsedEvents::ThrowBoomball, Zelvo::Callback<int>::Bind<&SkillReplication_GreenBall::ThrowGreenBall>(this)));
  if (!ballTemplate) ballTemplate = GreenBallAssets::BallTemplate();
}

// Without a skill center the tables stay as they are. Before the first full run they are empty, so
// Valid() refuses every player number.
void SkillReplication_GreenBall::Initialization() {
  const SkillCenter* center = _skillCenter.Get();
  if (!center) return;
  if (!greenBallSkill) greenBallSkill = dynamic_cast<const Skill_GreenBall*>(center->GetSkill(skillID));
  // Balls still held from an earlier run are destroyed before the table is overwritten, since the
  // slots are what this class finds them by.
  for (const auto& held : playerInstantiatedBalls)
    if (engine::GameObject* ball = held.Get()) engine::World::Get().Destroy(ball);
  const auto n = static_cast<std::size_t>(PlayerCount());
  playerInstantiatedBalls.assign(n, {});
  playerExecutingSkill.assign(n, 0);
  // Counts restart at 0, so a player's first throw after this is number 1.
  _throws.assign(n, 0);
}

engine::GameObject* SkillReplication_GreenBall::HeldBall(int p) const {
  return Valid(p) ? playerInstantiatedBalls[static_cast<std::size_t>(p)].Get() : nullptr;
}

bool SkillReplication_GreenBall::ExecutingSkill(int p) const {
  return Valid(p) && playerExecutingSkill[static_cast<std::size_t>(p)] != 0;
}

int SkillReplication_GreenBall::Throws(int p) const { return Valid(p) ? _throws[static_cast<std::size_t>(p)] : 0; }

// The slot is indexed without a range check, so callers must have checked the player number first,
// with Valid() or through a non-null HeldBall().
void SkillReplication_GreenBall::DropHeldBall(int p) {
  if (engine::GameObject* ball = HeldBall(p)) engine::World::Get().Destroy(ball);
  playerInstantiatedBalls[static_cast<std::size_t>(p)] = {};
}

// The old ball goes first, so when no new one can be made the slot is left empty and not with a
// stale ball.
void SkillReplication_GreenBall::HoldBall(int p) {
  DropHeldBall(p);
  const SkillCenter* center = _skillCenter.Get();
  const engine::GameObject* original = ballTemplate.Get();
  if (!center || !original) {
    engine::Log::Error("SkillReplication_GreenBall: no ball template");
    return;
  }
  // A dog without a model has no mouth: the ball sits at the dog itself.
  engine::Transform* socket = nullptr;
  if (const DogAnimator* animator = PlayerEntry(center->playerListDogAnimator, p)) socket = animator->ballSocket.Get();
  if (!socket) socket = PlayerEntry(center->playerTransform, p);
  if (!socket) return;
  engine::GameObject* ball =
      engine::GameObject::Instantiate(*original, socket->position(), engine::Quaternion::Identity(), socket);
  playerInstantiatedBalls[static_cast<std::size_t>(p)] = ball;
}

// A second click while aiming replaces the ball, so a dog never holds two.
void SkillReplication_GreenBall::PlayerClickSkill(int playerID, int skill) {
  if (skill != static_cast<int>(skillID) || !Valid(playerID)) return;
  HoldBall(playerID);
}

void SkillReplication_GreenBall::PlayerUnclickSkill(int playerID, int skill) {
  // The executing flag is up from Skill() until ThrowGreenBall() has let go of the ball. An
  // unclick in between must not destroy the ball that is about to fly.
  if (skill != static_cast<int>(skillID) || !HeldBall(playerID) || ExecutingSkill(playerID)) return;
  DropHeldBall(playerID);
  playerExecutingSkill[static_cast<std::size_t>(playerID)] = 0;
}

void SkillReplication_GreenBall::Skill(int playerID) {
  SkillReplication::Skill(playerID);
  if (!Valid(playerID)) return;
  // A use need not follow a click on this device; the ball is then made here, because
  // ThrowGreenBall() throws only a held one.
  if (!HeldBall(playerID)) HoldBall(playerID);
  playerExecutingSkill[static_cast<std::size_t>(playerID)] = 1;
  const SkillCenter* center = _skillCenter.Get();
  if (DogAnimator* animator = center ? PlayerEntry(center->playerListDogAnimator, playerID) : nullptr)
    animator->SetBoomball();
  ThrowGreenBall(playerID);
}

void SkillReplication_GreenBall::ThrowGreenBall(int playerID) {
  SkillCenter* center = _skillCenter.Get();
  engine::GameObject* ball = HeldBall(playerID);
  const engine::Transform* dog = center ? PlayerEntry(center->playerTransform, playerID) : nullptr;
  if (!ball || !dog) return;
  const auto i = static_cast<std::size_t>(playerID);
  // Raised before the id is built: the third throw of player 2 gets BallID(2, 3). A throw that
  // returned above is not counted, as it made no flying ball.
  _throws[i] += 1;
  const int ballID = GreenBall::DataWhenTrigger::BallID(playerID, _throws[i]);
  const engine::Vector3 direction = dog->forward();
  const int level = PlayerLevel(playerID);
  const Skill_GreenBall* s = greenBallSkill;
  // Takes a pair of fields of the skill asset and scales between them by the user's level. Without
  // an asset every value is 0.
  auto value = [level, s](float Skill_GreenBall::*min, float Skill_GreenBall::*max) {
    return s ? ::Skill::GetParamValue(level, s->*min, s->*max) : 0.0f;
  };
  const float size = value(&Skill_GreenBall::minSize, &Skill_GreenBall::maxSize);
  // Whole counts are rounded down: a scaled value of 2.7 gives 2 bounces.
  const int bounces = static_cast<int>(std::floor(value(&Skill_GreenBall::minBounce, &Skill_GreenBall::maxBounce)));
  const int stolen = static_cast<int>(
      std::floor(value(&Skill_GreenBall::minStealedBonesticks, &Skill_GreenBall::maxStealedBonesticks)));
  const float stun = value(&Skill_GreenBall::minDuration, &Skill_GreenBall::maxDuration);
  const float rebound = value(&Skill_GreenBall::minReboundRate, &Skill_GreenBall::maxReboundRate);
  const float radius = value(&Skill_GreenBall::minRadius, &Skill_GreenBall::maxRadius);
  // Collision is switched on at the moment of the throw. A missing collider is only logged and the
  // throw goes on.
  if (engine::SphereCollider* collider = ball->GetComponent<engine::SphereCollider>())
    collider->SetEnabled(true);
  else
    engine::Log::Error("Sphere collider not found!");
  ball->transform()->SetParent(nullptr, true);
  const NetPlayerController* user = PlayerEntry(center->playerList, playerID);
  if (GreenBall* green = ball->GetComponent<GreenBall>())
    green->SetUp(user && user->IsPlayer(), playerID, ballID, ballMovementSpeed, direction, bounces, rebound, stun,
                 stolen, size, radius, center);
  else
    engine::Log::Error("SkillReplication_GreenBall: the ball template carries no GreenBall");
  // Emptied without destroying: a slot that still named the flying ball would let the next
  // HoldBall() or Initialization() destroy it in the air.
  playerInstantiatedBalls[i] = {};
  playerExecutingSkill[i] = 0;
}
