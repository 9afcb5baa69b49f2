#pragma once
// The panel that shows an upgrade's improved values row by row
// (UpgradeDogsAndSkills, on the home screen), and the relay on its rows'
// entry state: each row's entry animation tells the panel when to count
// that row up and move on. Here, below the screens and the visual
// behaviours, so each can know it.

#include "engine/animation/animator.h"

class UpgradeRowsPanel {
 public:
  virtual ~UpgradeRowsPanel() = default;
  virtual void NextUpgrade() = 0;
};

// Leaving the state: NextUpgrade on the panel of the animated row, which
// sits two levels above the animated object.
class OnDogOrSkillUpgradeEndAnimation : public engine::StateMachineBehaviour {
 public:
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo&, int) override;
};

// Makes the relay known to the animation graphs by its name (again is harmless).
void RegisterUpgradeRowsRelay();
