#pragma once
// A match dog's participant: who it is (player number, computer-driven or
// not), whether this client drives it, and its level. For now it holds the
// identity and the level that the dog's movement and tank read; the wiring
// of the roster's participants comes with the roster.

#include "engine/component.h"
#include "engine/object.h"
#include "game/foundation/match_player.h"

class PlayerGlorp;
class PlayerMovement;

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

  // The tutorials' dogs: only the player number and whether this client drives it.
  void SetupTutorial(bool isPlayer, int playerNumber);
  // An identity set by the participant's wiring.
  void SetIdentity(bool isPlayer, int playerNumber, bool isAI);
  void SetAsPlayer() { _isPlayer = true; }

  // The dog's tank and movement; taken from the same object when unset.
  engine::Ref<PlayerGlorp> _glorp;
  engine::Ref<PlayerMovement> _movement;

 protected:
  bool _isPlayer = false;
  bool _isAI = false;
  int _playerNumber = 0;
  int _playerLevel = 0;
};
