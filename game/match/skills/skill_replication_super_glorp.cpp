/*
 * Runs a super glorp as one routine per use: the user is stopped, waits out the wind-up, has its
 * disc painted and its mark held, then is released and a message is sent. Skill starts the routine
 * after the camera step, and StateText reads the phase the routine records. Initialization must
 * come first, since it sizes the per-player tables and copies the animation length that Duration
 * is computed from.
 */
#include "game/match/skills/skill_replication_super_glorp.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/app/log.h"
#include "framework/core/notifications.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_particles.h"
#include "game/foundation/used_events.h"
#include "game/match/camera_movement.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/match_events.h"
#include "game/match/skills/dog_selector.h"
#include "game/match/skills/skill.h"
#include "game/match/skills/skill_center.h"
#include "game/match/skills/skill_message.h"

void SkillReplication_SuperGlorp::Initialization() {
  // A scene value wins over the catalogue. If neither gives a Skill_SuperGlorp, the pointer stays
  // null and the routine uses radius 0.
  if (const SkillCenter* center = _skillCenter.Get(); center && !superGlorpSkill)
    superGlorpSkill = dynamic_cast<const Skill_SuperGlorp*>(center->GetSkill(skillID));
  // Duration() reads this copy, so a length set after this point has no effect. The defaults give
  // 2.4 - 0.4 = 2.0 s.
  _superGlorpAnimationLength = superGlorpAnimation;
  const auto n = static_cast<std::size_t>(PlayerCount());
  _phase.assign(n, 0);
  _radius.assign(n, 0);
  _cameraMovement = FindCameraMovement();
}

void SkillReplication_SuperGlorp::Skill(int playerID) {
  SkillReplication::Skill(playerID);
  SkillCenter* center = _skillCenter.Get();
  if (!center || playerID < 0 || playerID >= PlayerCount()) return;
  // Only the close-up and the executer's step hang on this answer; the routine below starts for
  // any valid player.
  if (PlaySkillUnique(playerID)) {
    if (CameraMovement* camera = _cameraMovement.Get())
      camera->SkillActivated(_distanceFromDog, _angleFromDog, _waitTime, _cameraSpeedZoomIn, _cameraSpeedZoomOut,
                             _offsetZoomIn, _offsetWaiting);
    center->PlayerIsExecuter();
  }
  StartRoutine(SuperGlorp(playerID));
}

std::string SkillReplication_SuperGlorp::StateText() const {
  std::string text;
  char line[64];
  for (std::size_t i = 0; i < _phase.size(); ++i) {
    if (_phase[i] == 1) std::snprintf(line, sizeof line, "player %zu winding up", i);
    else if (_phase[i] == 2)
      std::snprintf(line, sizeof line, "player %zu painted radius %.2f", i, static_cast<double>(_radius[i]));
    else continue;
    text += (text.empty() ? "" : "; ") + std::string(line);
  }
  return text;
}

engine::Routine SkillReplication_SuperGlorp::SuperGlorp(int playerID) {
  const auto i = static_cast<std::size_t>(playerID);
  const float radius = superGlorpSkill ? ::Skill::GetParamValue(PlayerLevel(playerID), superGlorpSkill->minRadius,
                                                                 superGlorpSkill->maxRadius)
                                       : 0;
  {
    // This block runs within Skill's call, right after its checks, so the centre and the index
    // need no second test. Its pointers end with the braces and are not carried over the waits.
    const SkillCenter* center = _skillCenter.Get();
    if (PlayerMovement* movement = Entry(center->playerListMovement, playerID)) movement->PlayerCantMove();
    if (PlayerGlorp* glorp = Entry(center->playerListGlorp, playerID)) glorp->PlayerCantPee();
    const DogSelector* selector = Entry(center->playerDogSelector, playerID);
    // The colour goes to the log and the particles; the paint further down goes by player number.
    const int colour = selector ? selector->ColorID() : playerID;
    engine::Log::Info("player id " + std::to_string(playerID) + " COLOR " + std::to_string(colour));
    if (DogParticles* particles = Entry(center->playerParticles, playerID))
      particles->SkillUnique(radius, Duration(), static_cast<float>(colour));
  }
  _phase[i] = 1;
  _radius[i] = radius;
  co_await engine::WaitForSeconds{_delayOnPee};
  if (!_skillCenter || i >= _phase.size()) co_return;  // the scene or its tables went away

  // With the defaults the disc comes at 0.9 s and its mark is held for 2.0 - 0.9 = 1.1 s.
  _phase[i] = 2;
  PeeRangeInit(playerID, radius);
  // A clip shorter than the wind-up holds the mark for no time.
  co_await engine::WaitForSeconds{std::max(Duration() - _delayOnPee, 0.0f)};
  if (!_skillCenter || i >= _phase.size()) co_return;
  _phase[i] = 0;

  PeeRangeEnd(playerID);
  Zelvo::Notifications<SkillMessageData>::Invoke(UsedEvents::SendIngameSkillMessage,
                                                 SkillMessageData{skillID, playerID, std::nullopt});
  const SkillCenter* center = _skillCenter.Get();
  // The mark, the message and the immunity are dealt with after the match's end as well; only
  // movement and pee stay withheld.
  if (!MatchIsOver()) {
    if (PlayerGlorp* glorp = Entry(center->playerListGlorp, playerID)) glorp->PlayerCanPee();
    if (PlayerMovement* movement = Entry(center->playerListMovement, playerID)) movement->PlayerCanMove();
  }
  if (DogAnimator* animator = Entry(center->playerListDogAnimator, playerID)) animator->DisableImmunity();
}
