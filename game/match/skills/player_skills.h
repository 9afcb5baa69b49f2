#pragma once
// A match dog's three skill slots, their cooldowns, its bonestick count and
// capacity, its immunity to rivals' skills and the aiming indicators under
// it. On the device that drives the dog it is the only door to a skill: it
// checks the cooldown and the cost, pays, and lets the skill announce the
// use; the skill center runs the effect on every device. It keeps the
// in-match controls' cooldowns, counter and capacity up to date through the
// bus, and picks up the bonesticks lying in the arena.

#include <array>
#include <memory>

#include "engine/objects/component.h"
#include "engine/objects/connection.h"
#include "engine/math/vector.h"
#include "engine/objects/object.h"
#include "game/foundation/match_player.h"
#include "game/match/skills/skill.h"

class DogSounds;
class NetPlayerController;
class SkillCenter;
class SkillSetScriptable;

class PlayerSkills : public engine::Component, public SkillImmunity {
 public:
  PlayerSkills() = default;

  // Scene values. The catalogue is the shipped one unless set.
  std::shared_ptr<const SkillSetScriptable> skillset;
  // Slots 1 to 3 (none: an empty slot), plain references into the
  // catalogue, which outlives the match; the controls read their icons and
  // costs, the AI reads them, the skills tutorial sets them.
  const Skill* skill1 = nullptr;
  const Skill* skill2 = nullptr;
  const Skill* skill3 = nullptr;
  engine::Ref<engine::GameObject> skillRangeIndicatorCircle, skillRangeIndicatorArrow, skillRangeIndicatorCone;
  // Share of each slot's cooldown already over when the match starts.
  float cooldownPercentageOnMatchStart = 0;
  // Seconds between two refreshes of the local player's cooldown display.
  float refreshCooldownTime = 0.25f;

  // Slot numbers are 1, 2, 3; any other number does nothing.
  virtual void UseSkill(int numSkill);
  virtual void ShowSkillRange(int numSkill);
  virtual void HideSkillRange(int numSkill);
  // The skills tutorial's use: no enable, cooldown or cost check.
  void GodModeUseSkill(int numSkill);
  // Whether using the skill can do anything: the cat never does, nor a
  // skill the scene's skill center has no effect for. A use of one is
  // refused before it is paid.
  bool HasEffect(const Skill& skill) const;
  // Seconds left on slot `skill` (1..3); 0 for another number.
  virtual float GetSkillCooldown(int skill) const;

  int CurrentBonesticks() const { return _currentBoneSticks; }
  void SetCurrentBonesticks(int value) { _currentBoneSticks = value; }
  int MaxBones() const { return _maxBones; }
  // Immune for any of its reasons: its own skill's start, each line that
  // holds it, the match's end. Each reason is set and cleared on its own.
  bool Immunity() const override { return _immunity || _immunityHolds > 0 || _matchOverImmunity; }
  // The reason of its own skill's start.
  void SetImmunity(bool value) override { _immunity = value; }
  // One more / one less hold by another dog's skill.
  void HoldImmunity() { ++_immunityHolds; }
  void ReleaseImmunity();
  bool SkillsEnabled() const { return _skillsEnabled; }
  bool IsAIPlayer() const { return _isAI; }

  // "StartMatch": each slot starts with part of its cooldown still to run.
  void InitializeSkillCooldownAtStart();
  // "EndMatch": no more skills, and no effect touches the dog.
  void MatchEnded();
  // A participant's count (op 505): this dog's overwrites the count.
  void RefreshBonestickCount(int playerID, int bonesticks);
  // The breed's model exists: its capacity, sounds and skill slots.
  void DogInstantiated();
  // "SetBonesCapacityHUD" with the capacity.
  void SetBonesCapacity();
  void SetAsAIPlayer() { _isAI = true; }
  // "RefreshSkillInteractuable" with the remaining cooldowns.
  void RefreshBonesHUD();
  // "RefreshBonesHUD" with the count, then with the count and where the
  // bonestick was.
  void SendPositionBone(engine::Vector3 position);

  // The skill of slot n (1..3), none for another number or an empty slot.
  const Skill* SlotSkill(int numSkill) const;
  engine::Vector3 Cooldowns() const { return {_skillsCooldown[0], _skillsCooldown[1], _skillsCooldown[2]}; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider* other) override;

 private:
  bool ControlledHere() const;
  bool LocalHuman() const;
  int PlayerNumber() const;
  int PlayerLevel() const;
  void LoadSlots();
  void FindSkillCenter();
  void ShowIndicator(Skill::FeedbackShape shape, bool show, float range = 0);

  engine::Ref<NetPlayerController> _netPlayer;
  engine::Ref<SkillCenter> _skillCenter;
  bool _isAI = false;
  int _maxBones = 8;
  int _currentBoneSticks = 0;
  std::array<float, 3> _skillsCooldown{};
  bool _immunity = false;
  int _immunityHolds = 0;
  bool _matchOverImmunity = false;
  bool _skillsEnabled = true;
  engine::Ref<DogSounds> _dogSounds;
  float _elapsedTimeCooldownRefresh = 0;
  std::array<engine::Connection, 3> _listeners;
};
