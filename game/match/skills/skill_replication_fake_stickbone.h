#pragma once
// The fake stickbone: the user throws up a bone in its own team colour; it
// lands and waits. The first rival dog to touch it paints for the user's
// team for a time scaled by the picker's own level, shown by particles and
// an arrow in that colour, then takes back the colour slot it had at its
// first recolouring of the match. A dog touched again while recoloured
// starts over in the new owner's colour; only the last owner is named.
// The owner sees its own bone see-through. Who took a bone is the word of
// the owner's device (FakeStickbone); the others take their copy away on it.

#include <optional>
#include <utility>
#include <vector>

#include "engine/math/vector.h"
#include "engine/objects/object.h"
#include "engine/time/routine.h"
#include "framework/services/sound/audio_clip_wrapper.h"
#include "game/match/skills/skill_replication.h"

class Skill_FakeStickbone;

class SkillReplication_FakeStickbone : public SkillReplication {
 public:
  SkillReplication_FakeStickbone() { skillID = Skill_ID::FAKE_STICKBONE; }

  // Scene values: the catalogue's skill, this game's bone and the shipped
  // sounds unless set. Parameter 1 is the recolouring in seconds.
  const Skill_FakeStickbone* fakeStickbone = nullptr;
  engine::Ref<engine::GameObject> fakeStickbonePrefab;
  float _boneMaxHeight = 4.5f;
  float _boneFloorHeight = 1.2f;
  float boneAlphaForPlayer = 0.5f;
  Zelvo::Sound::AudioClipWrapperPtr dogRuffSound, fakeStickBonePickUpSound, fakeStickBoneAffectedSound,
      fakeStickBoneThrow;

  void Initialization() override;
  void Skill(int playerID) override;
  // Throws a bone of playerID's from its mouth. Also heard on
  // "InstantiateFakeStickBone".
  void InstantiateFakeStickBone(int playerID);
  // "PlayerPicksUpFakeStickbone": picker touched a bone of stickOwner's.
  void FakeStickbone(int playerID, int stickOwner);

  // "2 bones out; player 1 paints for 0".
  std::string StateText() const override;
  // Seconds picker p stays recoloured.
  float Duration(int p) const;
  bool Recoloured(int p) const;
  // The slot p had at its first recolouring of the match, if any.
  std::optional<int> OriginalColor(int p) const;

 protected:
  void Start() override;
  void VictimsCame(const Net::SkillVictims& choice) override;

 private:
  engine::Routine BoneAnimationWhenSpawn(engine::Ref<engine::GameObject> bone, engine::Vector3 finalPos);
  engine::Routine FakeStickboneR(int playerID, int stickOwner);
  void PlayAt(const Zelvo::Sound::AudioClipWrapperPtr& clip, int p) const;
  void Stop(const Zelvo::Sound::AudioClipWrapperPtr& clip) const;

  std::vector<engine::Ref<engine::GameObject>> _bones;  // thrown by this effect
  std::vector<int> _paintsFor;                           // the lent slot, -1 for none
  std::vector<std::optional<int>> _originalColors;
  std::vector<engine::RoutineHandle> _recolouring;
  std::vector<std::pair<int, int>> _taken;  // (owner, bone number) taken on the owner's device's word
};
