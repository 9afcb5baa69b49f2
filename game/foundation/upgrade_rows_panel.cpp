/*
 * Passes the end of a row's entry animation on to the panel that owns the row. The relay climbs
 * two parents from the animated object and calls the first live panel it finds there; if there is
 * none, it logs an error.
 */
#include "game/foundation/upgrade_rows_panel.h"

#include <memory>

#include "engine/app/log.h"
#include "engine/objects/game_object.h"

void OnDogOrSkillUpgradeEndAnimation::OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo&, int) {
  const engine::Transform* parent = animator.transform()->parent();
  const engine::Transform* panelAt = parent ? parent->parent() : nullptr;
  // UpgradeRowsPanel is not itself a component type, so each component is tested with
  // dynamic_cast.
  if (panelAt)
    for (const auto& c : panelAt->gameObject()->components())
      if (auto* panel = dynamic_cast<UpgradeRowsPanel*>(c.get()); panel && !c->IsDestroyRequested()) {
        panel->NextUpgrade();
        return;
      }
  engine::Log::Error("OnDogOrSkillUpgradeEndAnimation: no upgrade panel two levels above " +
                     animator.gameObject()->Name());
}

void RegisterUpgradeRowsRelay() {
  engine::RegisterStateMachineBehaviour("OnDogOrSkillUpgradeEndAnimation",
                                        [] { return std::make_unique<OnDogOrSkillUpgradeEndAnimation>(); });
}
