#pragma once
// The one skill center of a match scene. Every device hears every skill use
// ("PlayerUsesSkill", raised here by the user's skill or on the arrival of
// its packet) and hands it to the effect that carries the skill's id. It
// keeps the per-player tables the effects work with (built at the match
// start, indexed by player number), stuns dogs, knocks bonesticks out of a
// hit dog and throws them aside, and plays the audience cheer the first
// time the local human lands or takes a hit. It sends nothing: each device
// works out a use's consequences by itself, but for the victims an effect
// picks from where the dogs stand, which the user's device picks and sends
// (SkillReplication).

#include <memory>
#include <vector>

#include "engine/objects/component.h"
#include "engine/math/vector.h"
#include "engine/objects/object.h"
#include "engine/time/routine.h"
#include "framework/services/sound/audio_clip_wrapper.h"
#include "game/foundation/skill_id.h"
#include "game/match/skills/skill.h"

class ColorInfo;
class DogAnimator;
class DogParticles;
class DogSelector;
class DogSounds;
class GridGenerator;
class NetPlayerController;
class PlayerGlorp;
class PlayerMovement;
class PlayerSkills;
class SkillReplication;
class SkillSetScriptable;

// The parts of one dog a stun puts into the stunned state and takes out
// of it. Held by the stun's routine, so it releases the dog it rooted even
// when the tables are rebuilt under it.
struct StunnedDog {
  engine::Ref<PlayerMovement> movement;
  engine::Ref<PlayerGlorp> glorp;
  engine::Ref<DogAnimator> animator;
  // Rooted, not drinking, the stun animation unless immune (or not asked for).
  void Start(bool stopPeeing, bool animate = true);
  // One root and one drinking block released; the animation ends once no
  // other stun roots the dog.
  void End();
};

class SkillCenter : public engine::Component {
 public:
  using Skill_ID = ::Skill_ID;

  // Entry i belongs to the participant whose player number is i.
  std::vector<engine::Ref<NetPlayerController>> playerList;
  std::vector<engine::Ref<PlayerMovement>> playerListMovement;
  std::vector<engine::Ref<PlayerGlorp>> playerListGlorp;
  std::vector<engine::Ref<DogAnimator>> playerListDogAnimator;
  std::vector<engine::Ref<DogSelector>> playerDogSelector;
  std::vector<engine::Ref<engine::Transform>> playerTransform;
  std::vector<engine::Ref<PlayerSkills>> playerListSkill;
  std::vector<engine::Ref<DogParticles>> playerParticles;
  std::vector<engine::Ref<DogSounds>> playerSounds;
  engine::Ref<GridGenerator> gridGenerator;
  // Scene values.
  std::shared_ptr<const SkillSetScriptable> skillsList;  // the shipped catalogue unless set
  std::shared_ptr<ColorInfo> colorInfo;
  engine::Ref<engine::GameObject> bonestickSpawner;  // the dropped bonestick's template; the shipped one unless set
  Zelvo::Sound::AudioClipWrapperPtr audienceCheerSound;
  // The scene's camera looks straight down and never moves (the stage of the
  // demonstrations): no effect looks for a close-up camera.
  bool fixedCamera = false;
  float _boneStickMaxHeight = 2;
  float _bonestickOffsetFromObstacle = 0.8f;

  // Builds the tables from the scene's participants, then readies every
  // effect ("StartMatch"). The skills tutorial builds them from its own dogs.
  virtual void Initialization();
  // Runs the effect of skillID for player playerID. A use that arrives
  // before the tables exist, or names a player they do not hold, is dropped
  // with a log line.
  void PlayerUsesSkill(int playerID, int skillID);
  // The effect that carries skillID; none (logged) when there is none.
  SkillReplication* GetSkillReplication(int skillID) const;
  // The same, unlogged: whether a use of skillID would do anything here.
  SkillReplication* FindEffect(int skillID) const;
  // The first skill of the catalogue with that id, else none.
  const Skill* GetSkill(Skill_ID skillID) const;
  // Dog p cannot move or drink for timeStun seconds. A stun while one runs
  // lengthens it to the larger time left; it starts no second routine.
  void StunPlayer(int playerID, float timeStun);
  // One bonestick out of dog p, thrown to its position plus spawnPosFromPlayer.
  void DropBonesticks(int playerAffectedID, engine::Vector3 spawnPosFromPlayer);
  // The cheer the first time the local human lands a hit / is hit.
  void PlayerIsExecuter();
  void PlayerIsVictim();

  StunnedDog StunnedParts(int playerID) const;
  bool TablesReady() const { return _tablesReady; }
  float StunTimer(int playerID) const;
  const std::vector<engine::Ref<SkillReplication>>& Effects() const { return _skillReplicationArray; }

 protected:
  void Start() override;
  // Hears skill uses, finds the grid and the effects, fills in the catalogue
  // and the dropped stick: all of Start but the tables, which a scene that
  // builds them its own way starts itself.
  void ReadyEffects();
  // The tables sized for n participants, every entry found from its participant.
  void FillTables(const std::vector<NetPlayerController*>& byNumber);

  std::vector<engine::Ref<SkillReplication>> _skillReplicationArray;
  std::vector<float> _stunTimers;
  float _currentStickMaxHeight = 0;
  bool _playerSkillExecuter = false;
  bool _playerSkillVictim = false;
  bool _tablesReady = false;

 private:
  bool ValidPlayer(int playerID, const char* what) const;
  engine::Routine StunRoutine(int playerID);
  engine::Routine BonesTickSpawn(engine::Ref<engine::GameObject> bone, engine::Vector3 target);
  void Cheer();
};
