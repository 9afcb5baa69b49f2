/*
 * Builds the skill center of a scene by adding components to one object: AddTo puts the center
 * there and then hands the object to AddEffects.
 */
#include "game/match/skills/skill_effects.h"

#include "engine/objects/game_object.h"
#include "game/match/skills/skill_center.h"
#include "game/match/skills/skill_replication_fake_stickbone.h"
#include "game/match/skills/skill_replication_green_ball.h"
#include "game/match/skills/skill_replication_mega_fart.h"
#include "game/match/skills/skill_replication_spooky_howl.h"
#include "game/match/skills/skill_replication_super_glorp.h"
#include "game/match/skills/skill_replication_turbo_charge.h"
#include "game/match/skills/skill_replication_whistle.h"

namespace SkillEffects {

SkillCenter* AddTo(engine::GameObject* object) {
  auto* center = object->AddComponent<SkillCenter>();
  AddEffects(object);
  return center;
}

// Call it once per object, as a further call would add the seven again. An effect looks for the
// center on its own object when it starts, so both must share one.
void AddEffects(engine::GameObject* object) {
  object->AddComponent<SkillReplication_Whistle>();
  object->AddComponent<SkillReplication_FakeStickbone>();
  object->AddComponent<SkillReplication_SuperGlorp>();
  object->AddComponent<SkillReplication_SpookyHowl>();
  object->AddComponent<SkillReplication_MegaFart>();
  object->AddComponent<SkillReplication_TurboCharge>();
  object->AddComponent<SkillReplication_GreenBall>();
}

}  // namespace SkillEffects
