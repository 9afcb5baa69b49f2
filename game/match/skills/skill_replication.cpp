#include "game/match/skills/skill_replication.h"

#include "engine/game_object.h"
#include "framework/core/notifications.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/used_events.h"
#include "game/match/skills/skill_center.h"

void SkillReplication::Start() {
  _skillCenter = gameObject()->GetComponent<SkillCenter>();
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::EndMatch,
                                       Zelvo::Callback<>::Bind<&SkillReplication::MatchEnded>(this)));
  Keep(Zelvo::Notifications<int, int>::Connect(UsedEvents::PlayerClickSkill,
                                               Zelvo::Callback<int, int>::Bind<&SkillReplication::OnClick>(this)));
  Keep(Zelvo::Notifications<int, int>::Connect(UsedEvents::PlayerUnclickSkill,
                                               Zelvo::Callback<int, int>::Bind<&SkillReplication::OnUnclick>(this)));
}

void SkillReplication::Skill(int playerID) {
  const SkillCenter* center = _skillCenter.Get();
  if (!center) return;
  const ::Skill* skill = center->GetSkill(skillID);
  if (!skill || !skill->immunityEnabledOnStart) return;
  if (playerID < 0 || static_cast<std::size_t>(playerID) >= center->playerListDogAnimator.size()) return;
  if (DogAnimator* animator = center->playerListDogAnimator[static_cast<std::size_t>(playerID)].Get())
    animator->EnableImmunity();
}
