/*
 * Stuns every dog but the user and the immune ones, using the stun timers of the base class. Skill
 * picks the victims and calls Stun for each; the base then calls back StunStarts, StunAnimation
 * and StunEnds for what the victim shows and plays. Initialization must have allocated the timers
 * before the first use.
 */
#include "game/match/skills/skill_replication_whistle.h"

#include <vector>

#include "engine/render/camera.h"
#include "engine/objects/game_object.h"
#include "engine/math/rotation.h"
#include "framework/services/sound/sound_manager.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_particles.h"
#include "game/foundation/dog_sounds.h"
#include "game/foundation/main_game.h"
#include "game/match/skills/skill_center.h"
#include "game/match/skills/skill_sounds.h"

void SkillReplication_Whistle::Start() {
  SkillReplication::Start();
  // A clip set by the scene is kept; only an empty one takes the default.
  if (!whistleSound) whistleSound = SkillSounds::Get("whistleSound");
}

void SkillReplication_Whistle::Initialization() { AllocateStunTimers(); }

void SkillReplication_Whistle::Skill(int playerID) {
  SkillReplication::Skill(playerID);
  const SkillCenter* center = _skillCenter.Get();
  if (!center) return;
  std::vector<int> victims;
  const int n = PlayerCount();
  for (int i = 0; i < n; ++i) {
    if (i == playerID) {
      // Shown on every client.
      if (DogParticles* particles = Entry(center->playerParticles, i)) particles->SkillWhistleUI(stunLength);
      continue;
    }
    // Immune dogs are left out of the message as well as the stun, so the victim list names just
    // the dogs hit.
    if (Immune(i)) continue;
    Stun(i, stunLength, true);
    victims.push_back(i);
  }
  SendMessage(playerID, victims);
}

void SkillReplication_Whistle::StunAnimation(DogAnimator& animator) { animator.SetStunPunishment(); }

void SkillReplication_Whistle::StunStarts(int victim) {
  const SkillCenter* center = _skillCenter.Get();
  if (!center) return;
  if (DogParticles* particles = Entry(center->playerParticles, victim)) particles->SkillWhistleScare(stunLength);
  // The dog turns to face the camera, about the vertical only.
  if (engine::Transform* dog = Entry(center->playerTransform, victim)) {
    if (const engine::Camera* camera = engine::Camera::main()) {
      const engine::Vector3 c = camera->transform()->position();
      const engine::Vector3 p = dog->position();
      // The height difference is dropped so the dog does not tilt: a camera at (0, 10, -10) and a
      // dog at (0, 0, 20) give (0, 0, -30).
      const engine::Vector3 look{c.x - p.x, 0, c.z - p.z};
      // A camera straight above the dog leaves a zero vector, which has no direction, so the dog
      // keeps its rotation.
      if (look.SqrMagnitude() > 0) dog->SetRotation(engine::LookRotation(look));
    }
  }
  if (auto* sound = Comp::MainGame::soundManager; sound && whistleSound) sound->PlayFX(whistleSound, false);
  if (DogSounds* sounds = Entry(center->playerSounds, victim)) sounds->StartScaredMultiplayer();
}

void SkillReplication_Whistle::StunEnds(int victim) {
  // Stopped before the center is looked up, so the sound ends even when there is no center.
  if (auto* sound = Comp::MainGame::soundManager; sound && whistleSound) sound->StopFX(whistleSound, false);
  const SkillCenter* center = _skillCenter.Get();
  if (DogSounds* sounds = center ? Entry(center->playerSounds, victim) : nullptr) sounds->StopScaredMultiplayer();
}
