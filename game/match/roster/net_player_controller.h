#pragma once
// A match dog's participant: who it is (player number, computer-driven or
// not), whether this client drives it, its level, and the wiring that lets
// one dog object serve as the local player, a remote human, a rival driven
// here or a rival driven by another client. A dog driven elsewhere glides
// toward the last pose and tank level received; one driven here sends its
// pose with its NetTransform every 0.1 s.

#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/component_index.h"
#include "engine/math/vector.h"
#include "engine/objects/object.h"
#include "game/foundation/match_player.h"

class PlayerGlorp;
class PlayerMovement;
class NetTransform;

class NetPlayerController : public engine::Component, public MatchPlayerInfo {
 public:
  // This client drives the dog (the local human, or a computer dog owned here).
  bool IsPlayer() const override { return _isPlayer; }
  // The participant is computer-driven.
  bool IsAI() const override { return _isAI; }
  // Peer id - 1: team, colour slot and grid owner.
  int PlayerNumber() const override { return _playerNumber; }
  // 1..12 once set, 0 before.
  int PlayerLevel() const { return _playerLevel; }
  bool HasPlayerLevel() const { return _playerLevel > 0; }
  // Clamped to 1..12; the dog's tank and movement take the new level.
  void SetPlayerLevel(int value);
  engine::Transform* Dog() const { return transform(); }

  // The roster's wiring of a participant it made.
  void Setup(bool isPlayer, int playerNumber, int dogId, bool isAI);
  // The tutorials' dogs: only the player number and whether this client drives it.
  void SetupTutorial(bool isPlayer, int playerNumber);
  // An identity without the wiring (tools and tests).
  void SetIdentity(bool isPlayer, int playerNumber, bool isAI);
  // A rival handed to this client: it drives it from now on.
  void SetAsPlayer() { _isPlayer = true; }
  // A rival handed back to another client: it stays where it is until that
  // client's first pose comes.
  void SetAsRemote();
  void SetActive(bool active);

  // Puts the dog at a pose and makes it the target, so a dog driven
  // elsewhere stays there until its first packet.
  void PlaceAt(engine::Vector3 position, engine::Quaternion rotation);
  // The last pose and tank level received (ops 101, 104, 102, 103). A
  // rotation that is no rotation (zero length) is refused and the last one kept.
  void SetPosition(engine::Vector3 position);
  void SetRotation(engine::Vector4 rotation);
  void SetPeeAmount(float amount, int isDrinking);
  void SetPeeingState(bool isPeeing);
  engine::Vector3 GoToPosition() const { return _goToPosition; }
  engine::Quaternion GoToRotation() const { return _goToRotation; }

  // Shows the profile on the name tag and keeps it.
  void SetELO(int elo, const std::vector<int>& recentPositions, const std::string& countryCode);
  int ELO() const { return _elo; }
  const std::vector<int>& RecentPositions() const { return _recentPositions; }
  const std::string& CountryCode() const { return _countryCode; }

  // Op 204 with this participant's number and level, to those peers (none: every peer).
  void SendPlayerLevel(const std::vector<int>& to = {});
  // The level of a rival driven here, scaled to how the local player has
  // done lately (one integer draw of the shared generator when the band
  // gives a range).
  int ChooseAILevel();
  struct LevelRange {
    int low, high;  // both included
    const char* band;
  };
  // The band's range for the local dog's level, the mean of its recent
  // places and the rival's rank among those this client was given.
  static LevelRange AILevelRange(int localLevel, float averagePosition, int aiCountNumber);

  // Every participant that woke and is not destroyed, for finding them
  // during play without looking at every component.
  static const engine::ComponentIndex<NetPlayerController>& All();

  // Scene values.
  float _updateRate = 0.1f;
  engine::Ref<engine::Component> ingameObjectHUD;  // the name tag (a MatchNameTag)
  engine::Ref<PlayerGlorp> _glorp;
  engine::Ref<PlayerMovement> _movement;
  // For a rival driven here: its rank among those this client was given at creation.
  int aiCountNumber = 0;

 protected:
  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  static engine::ComponentIndex<NetPlayerController>& Index();
  void FindParts();
  void WireAI(bool owned);
  void RemoveAIController();
  void RemoveTouchInput(bool destroy);

  bool _isPlayer = false;
  bool _isAI = false;
  int _playerNumber = 0;
  int _playerLevel = 0;
  engine::Vector3 _goToPosition;
  engine::Quaternion _goToRotation = engine::Quaternion::Identity();
  float _goToPeeAmount = 0;
  bool _peeTargetSet = false;
  int _elo = 0;
  std::vector<int> _recentPositions;
  std::string _countryCode;
  bool _warnedRotation = false;
};

// Sends the pose of a dog this client drives (op 101), every _updateRate
// seconds from its start, until the player logs out.
class NetTransform : public engine::Component {
 public:
  float _updateRate = 0.1f;
  int playerId = 0;

  // The first send at once; a second start while sending adds nothing.
  void StartNetTransformSync(int playerId);
  void SendPosition();
  void OnLoggedOut();
  bool IsSending() const;
  // Another client sends the dog's pose from now on.
  void StopNetTransformSync();

 protected:
  void Awake() override;
  void Start() override;
};
