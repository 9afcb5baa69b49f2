/*
 * Each use runs as one coroutine, MegaFart(): it roots the user for the wind-up, paints the small
 * disc, tests one radius from RingRadii() per frame, and ends by lifting the user's immunity and
 * sending the victims. The per-user tables feed StateText(), and their size is checked again after
 * each wait, because Initialization() may have rebuilt them meanwhile. StunStarts() and StunEnds()
 * add the pee, particle and sound effects to the stun that the base class times.
 */
#include "game/match/skills/skill_replication_mega_fart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/objects/game_object.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_particles.h"
#include "game/foundation/dog_sounds.h"
#include "game/match/camera_movement.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/skills/skill.h"
#include "game/match/skills/skill_center.h"

void SkillReplication_MegaFart::Initialization() {
  AllocateStunTimers();
  const auto n = static_cast<std::size_t>(PlayerCount());
  _ring.assign(n, 0);
  _ringMax.assign(n, 0);
  _windingUp.assign(n, 0);
  if (const SkillCenter* center = _skillCenter.Get(); center && !megaFartSkill)
    megaFartSkill = dynamic_cast<const Skill_MegaFart*>(center->GetSkill(skillID));
  _cameraMovement = FindCameraMovement();
}

// With a first radius of 2, a final one of 3 and a growth of 0.2, 1 / 0.2 gives 5 steps and so 6
// radii: 2, 2.2, 2.4, 2.6, 2.8, 3. The small 1e-4 keeps a quotient that falls just short of a
// whole number from losing its last step. An empty list means that no dog is tested.
std::vector<float> SkillReplication_MegaFart::RingRadii(float radiusMax) const {
  std::vector<float> radii;
  const float first = _megaFartInitRadius;
  // NaN and infinity are refused here, before they can reach the comparisons and the radii below.
  if (!std::isfinite(radiusMax) || !std::isfinite(first)) return radii;
  if (!_isExpandible) {
    radii.push_back(radiusMax);
    return radii;
  }
  if (radiusMax < first) return radii;
  const float grow = _megaFartRadiusGrowUpSpeed;
  const float span = radiusMax - first;
  // A ring that cannot grow is tested once, at its radius.
  if (!(span > 0) || !(grow > 0) || !std::isfinite(grow)) {
    radii.push_back(radiusMax);
    return radii;
  }
  // The growth is per frame: first, first + grow * span, ... up to the final radius.
  int frames = static_cast<int>(std::floor(std::min(1 / grow, static_cast<float>(kMaxRingFrames)) + 1e-4f)) + 1;
  float share = grow;
  if (frames > kMaxRingFrames) {
    // A growth too slow for the cap is spread evenly over it. From 2 to 5 the 60 radii lie 3 / 59,
    // about 0.05, apart, so the last one still reaches the final radius.
    frames = kMaxRingFrames;
    share = 1.0f / static_cast<float>(frames - 1);
  }
  radii.reserve(static_cast<std::size_t>(frames));
  for (int k = 0; k < frames; ++k) radii.push_back(first + span * std::min(static_cast<float>(k) * share, 1.0f));
  return radii;
}

void SkillReplication_MegaFart::Skill(int playerID) {
  SkillReplication::Skill(playerID);
  const SkillCenter* center = _skillCenter.Get();
  // MegaFart() indexes its tables with this number unchecked, so the range is settled here.
  if (!center || playerID < 0 || playerID >= PlayerCount()) return;
  CameraMovement* camera = _cameraMovement.Get();
  if (PlaySkillUnique(playerID) && camera)
    camera->SkillActivated(_distanceFromDog, _angleFromDog, _waitTime, _cameraSpeedZoomIn, _cameraSpeedZoomOut,
                           _offsetZoomIn, _offsetWaiting);
  StartRoutine(MegaFart(playerID, CountUse(playerID)));
}

std::string SkillReplication_MegaFart::StateText() const {
  std::string text;
  char line[64];
  // Players with nothing to show must be skipped by the continue, or the line buffer would repeat
  // the previous player's text.
  for (std::size_t i = 0; i < _ring.size(); ++i) {
    if (_windingUp[i]) std::snprintf(line, sizeof line, "player %zu winding up", i);
    else if (_ring[i] > 0)
      std::snprintf(line, sizeof line, "player %zu ring %.2f of %.2f", i, static_cast<double>(_ring[i]),
                    static_cast<double>(_ringMax[i]));
    else continue;
    text += (text.empty() ? "" : "; ") + std::string(line);
  }
  const std::string stunned = StunText("stinking");
  if (!stunned.empty()) text += (text.empty() ? "" : "; ") + stunned;
  return text;
}

engine::Routine SkillReplication_MegaFart::MegaFart(int playerID, int use) {
  const auto i = static_cast<std::size_t>(playerID);
  // Level, radius and stun are read once, before the wait, so a later change to the asset does not
  // alter a fart already under way.
  const int level = PlayerLevel(playerID);
  const float radiusMax =
      megaFartSkill ? ::Skill::GetParamValue(level, megaFartSkill->minRadius, megaFartSkill->maxRadius) : 0;
  const float stun = megaFartSkill ? ::Skill::GetParamValue(level, megaFartSkill->minStun, megaFartSkill->maxStun) : 0;
  {
    // This pointer is good only up to the wait; after it the center is fetched again.
    const SkillCenter* center = _skillCenter.Get();
    if (PlayerMovement* movement = Entry(center->playerListMovement, playerID)) movement->PlayerCantMove();
    if (PlayerGlorp* glorp = Entry(center->playerListGlorp, playerID)) glorp->PlayerCantPee();
    if (DogParticles* particles = Entry(center->playerParticles, playerID))
      particles->SkillUnique(radiusMax, _megaFartEffectDelay);
  }
  _windingUp[i] = 1;
  _ringMax[i] = radiusMax;
  co_await engine::WaitForSeconds{_megaFartEffectDelay};
  if (!_skillCenter || i >= _windingUp.size()) co_return;  // the scene or its tables went away
  _windingUp[i] = 0;

  PeeRangeInit(playerID, _megaFartInitRadius);
  if (!MatchIsOver()) {
    const SkillCenter* center = _skillCenter.Get();
    if (PlayerMovement* movement = Entry(center->playerListMovement, playerID)) movement->PlayerCanMove();
    if (PlayerGlorp* glorp = Entry(center->playerListGlorp, playerID)) glorp->PlayerCanPee();
  }
  std::vector<int> victims;
  // Numbers the ring frames from 0. User, use and step together tell one frame's choice from
  // another's.
  int step = 0;
  for (const float ring : RingRadii(radiusMax)) {
    _ring[i] = ring;
    const Choice choice = AwaitChoice(playerID, use, step++);
    // While the list is awaited the ring stays at this radius, so a late list delays the growth
    // but skips no radius.
    if (!ChoiceReady(choice)) {
      co_await engine::WaitUntil{[this, choice] { return ChoiceReady(choice); }};
      if (!_skillCenter || i >= _ring.size()) co_return;
    }
    // The ring is a disc: every dog inside it now, not only at its edge.
    const std::vector<int> inside =
        TakeChoice(choice, [&](std::vector<int>& into) { VictimsWithin(playerID, ring, into); });
    for (const int dog : inside) {
      // Must be read before Stun(), which sets the time. A dog that is already stunned gets its
      // stun renewed but is not counted as a new catch.
      const bool free = StunTimeLeft(dog) <= 0;
      Stun(dog, stun);
      // The search also keeps a dog from being named twice when its stun runs out while the ring
      // is still growing.
      if (!free || std::find(victims.begin(), victims.end(), dog) != victims.end()) continue;
      victims.push_back(dog);
      CheerCatch(playerID, dog);
    }
    co_await engine::NextFrame{};
    if (!_skillCenter || i >= _ring.size()) co_return;
  }
  // Zero takes the ring out of the state text. This point is also reached with no radii at all,
  // and the message then carries an empty list.
  _ring[i] = 0;

  PeeRangeEnd(playerID);
  if (DogAnimator* animator = Entry(_skillCenter->playerListDogAnimator, playerID)) animator->DisableImmunity();
  SendMessage(playerID, victims);
}

// Movement is not touched here; this adds only what is special to the stink.
void SkillReplication_MegaFart::StunStarts(int victim) {
  const SkillCenter* center = _skillCenter.Get();
  if (!center) return;
  if (PlayerGlorp* glorp = Entry(center->playerListGlorp, victim)) {
    glorp->PlayerCantPee();
    glorp->SkillPeeingState(false);
  }
  if (DogParticles* particles = Entry(center->playerParticles, victim)) particles->SkillMegaFartStinkedStart();
  if (DogSounds* sounds = Entry(center->playerSounds, victim)) sounds->StartFartMultiplayer();
}

void SkillReplication_MegaFart::StunEnds(int victim) {
  const SkillCenter* center = _skillCenter.Get();
  if (!center) return;
  if (DogParticles* particles = Entry(center->playerParticles, victim)) particles->SkillMegaFartStinkedEnd();
  // After the match the pee stays blocked, while the particles and the sound are still ended.
  if (PlayerGlorp* glorp = Entry(center->playerListGlorp, victim); glorp && !MatchIsOver()) glorp->PlayerCanPee();
  if (DogSounds* sounds = Entry(center->playerSounds, victim)) sounds->StopFartMultiplayer();
}
