#pragma once
// The whistle: every other dog in the arena, wherever it stands, is stunned
// for stunLength seconds unless it is immune; the user sees the whistle's
// screen effect. A whistle during a whistle stun lengthens it to the
// larger time left. The match's end frees the stunned dogs at the next
// frame.

#include "framework/services/sound/audio_clip_wrapper.h"
#include "game/match/skills/skill_replication.h"

class SkillReplication_Whistle : public SkillReplication {
 public:
  SkillReplication_Whistle() { skillID = Skill_ID::WHISTLE; }

  // Scene values; the shipped whistle sound unless set.
  Zelvo::Sound::AudioClipWrapperPtr whistleSound;
  // The same at every level: the skill's own level-scaled time is not read.
  float stunLength = 2;

  void Initialization() override;
  void Skill(int playerID) override;
  // "player 1 stunned 1.40 s" for each whistled dog.
  std::string StateText() const override { return StunText("stunned"); }

 protected:
  void Start() override;
  void StunAnimation(DogAnimator& animator) override;
  void StunStarts(int victim) override;
  void StunEnds(int victim) override;
};
