/*
 * A howl is one coroutine with a single test of the dogs around the howler. Skill() fixes the
 * radius and starts the animation, particles and camera; SpookyHowlInit() roots the howler for the
 * wind-up, then frightens the dogs inside and adds their pee to the howler's. _windUps counts the
 * wind-ups running per player, so that overlapping howls free the howler only once. StunStarts()
 * and StunEnds() force the victim to pee and leave it empty afterwards.
 */
#include "game/match/skills/skill_replication_spooky_howl.h"

#include <algorithm>

#include "engine/objects/game_object.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_particles.h"
#include "game/foundation/dog_sounds.h"
#include "game/match/camera_movement.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/skills/skill.h"
#include "game/match/skills/skill_center.h"

void SkillReplication_SpookyHowl::Initialization() {
  const SkillCenter* center = _skillCenter.Get();
  if (center && !spookyHowlSkill) spookyHowlSkill = dynamic_cast<const Skill_SpookyHowl*>(center->GetSkill(skillID));
  // The stun timers and the wind-up counts are both per player and are made anew together.
  AllocateStunTimers();
  _windUps.assign(static_cast<std::size_t>(PlayerCount()), 0);
  _cameraMovement = FindCameraMovement();
}

float SkillReplication_SpookyHowl::Radius(int p) const {
  return spookyHowlSkill
             ? ::Skill::GetParamValue(PlayerLevel(p), spookyHowlSkill->minRadius, spookyHowlSkill->maxRadius)
             : 0;
}

void SkillReplication_SpookyHowl::Skill(int playerID) {
  SkillReplication::Skill(playerID);
  const SkillCenter* center = _skillCenter.Get();
  // Checked against the table itself, since the coroutine indexes it directly.
  if (!center || playerID < 0 || static_cast<std::size_t>(playerID) >= _windUps.size()) return;
  const float radius = Radius(playerID);
  if (IsLocalHuman(playerID)) {
    if (CameraMovement* camera = _cameraMovement.Get())
      camera->SkillActivated(_distanceFromDog, _angleFromDog, _waitTime, _cameraSpeedZoomIn, _cameraSpeedZoomOut,
                             _hasOffsetWaiting);
  }
  if (DogAnimator* animator = Entry(center->playerListDogAnimator, playerID)) animator->Skill_Unique();
  if (DogParticles* particles = Entry(center->playerParticles, playerID)) particles->SkillUnique(radius);
  // The radius is passed in as it was at the use, so the reach matches the one given to the
  // particles even if the level changes during the wind-up.
  StartRoutine(SpookyHowlInit(playerID, radius, CountUse(playerID)));
}

engine::Routine SkillReplication_SpookyHowl::SpookyHowlInit(int playerID, float radius, int use) {
  const auto i = static_cast<std::size_t>(playerID);
  const SkillCenter* center = _skillCenter.Get();
  engine::Ref<PlayerMovement> movement = center ? Entry(center->playerListMovement, playerID) : nullptr;
  if (PlayerMovement* m = movement.Get()) m->PlayerCantMove();
  // A count and not a flag: with two howls overlapping it goes to 2, the first to end brings it to
  // 1 and leaves the howler rooted, and the second brings it to 0 and frees it. It is lowered even
  // when the match is over.
  ++_windUps[i];
  co_await engine::WaitForSeconds{_spookyHowlEffectDelay};
  if (i >= _windUps.size()) co_return;  // a new match's tables
  // The last wind-up of the howler gives it its legs back, unless the
  // match ended meanwhile.
  if (--_windUps[i] == 0 && !MatchIsOver())
    if (PlayerMovement* m = movement.Get()) m->PlayerCanMove();
  // The dogs strictly inside, measured now, on the howler's device.
  const Choice choice = AwaitChoice(playerID, use, 0);
  if (!ChoiceReady(choice)) {
    co_await engine::WaitUntil{[this, choice] { return ChoiceReady(choice); }};
    if (i >= _windUps.size()) co_return;
  }
  // The pointer taken before the waits may be out of date by now, so it is fetched again before
  // the player lists are used.
  if (!(center = _skillCenter.Get())) co_return;
  const std::vector<int> inside =
      TakeChoice(choice, [&](std::vector<int>& into) { VictimsWithin(playerID, radius, into); });
  std::vector<int> victims;
  float peeToAdd = 0;
  for (const int j : inside) {
    // Has to come before Stun(), which sets the time. A dog already frightened is stunned again
    // and still adds its pee below, but is not reported as a new victim.
    if (StunTimeLeft(j) <= 0) {
      victims.push_back(j);
      CheerCatch(playerID, j);
    }
    Stun(j, _spookyStunDuration);
    if (const PlayerGlorp* glorp = Entry(center->playerListGlorp, j)) peeToAdd += glorp->PeePercentage();
  }
  if (DogAnimator* animator = Entry(center->playerListDogAnimator, playerID)) animator->DisableImmunity();
  // The shares are added up and scaled by the howler's own maximum. With a maximum of 100, 40 in
  // hand and victims at 0.5 and 0.25, 40 + 75 is cut to 100.
  if (PlayerGlorp* glorp = Entry(center->playerListGlorp, playerID))
    glorp->peeAmount = std::clamp(glorp->peeAmount + peeToAdd * glorp->PeeMax(), 0.0f, glorp->PeeMax());
  SendMessage(playerID, victims);
}

std::string SkillReplication_SpookyHowl::StateText() const {
  std::string text;
  for (std::size_t i = 0; i < _windUps.size(); ++i)
    if (_windUps[i] > 0) text += (text.empty() ? "" : "; ") + std::string("player ") + std::to_string(i) + " winding up";
  const std::string frights = StunText("frightened");
  if (!frights.empty()) text += (text.empty() ? "" : "; ") + frights;
  return text;
}

void SkillReplication_SpookyHowl::StunAnimation(DogAnimator& animator) { animator.SetStunFrightened(); }

// The hold taken here is given back by ReleaseSkillPee() in StunEnds(), so the two must stay
// paired.
void SkillReplication_SpookyHowl::StunStarts(int victim) {
  const SkillCenter* center = _skillCenter.Get();
  if (!center) return;
  if (PlayerGlorp* glorp = Entry(center->playerListGlorp, victim)) {
    glorp->SkillPeeingState(true);
    glorp->HoldSkillPee();
  }
  if (DogSounds* sounds = Entry(center->playerSounds, victim)) sounds->StartScaredMultiplayer();
}

// The forced peeing is released first, then the amount is set to 0, so the victim ends empty
// however much it had left.
void SkillReplication_SpookyHowl::StunEnds(int victim) {
  const SkillCenter* center = _skillCenter.Get();
  if (!center) return;
  if (PlayerGlorp* glorp = Entry(center->playerListGlorp, victim)) {
    glorp->ReleaseSkillPee();
    glorp->SkillPeeingState(false);
    glorp->peeAmount = 0;
  }
  if (DogSounds* sounds = Entry(center->playerSounds, victim)) sounds->StopScaredMultiplayer();
}
