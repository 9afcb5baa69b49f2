#pragma once
// The skill center of the skills tutorial. No roster exists offline: its
// participants are the scene's own four dogs, the player's first. Until the
// tutorial lets the rivals loose it knows only the player, so the skill the
// player tries out on its own touches nobody else.

#include <vector>

#include "engine/objects/object.h"
#include "engine/time/routine.h"
#include "game/match/skills/skill_center.h"

class NetPlayerController;

class Tutorial_SkillCenter : public SkillCenter {
 public:
  // Set by the scene: the four participants, the local player's first.
  std::vector<engine::Ref<NetPlayerController>> playerListArray;

  // Every participant in the tables: entry i is the one whose player number
  // is i, the first participant where nobody holds i.
  void Initialization() override;
  void Initialize() { Initialization(); }

 protected:
  // Hears skill uses but not the match start; the tables hold the player
  // alone once the dogs have had three frames to settle.
  void Start() override;

 private:
  engine::Routine PlayerOnly();
  bool _everyone = false;
};
