#include "game/match/roster/net_player_controller.h"

#include <algorithm>

#include "engine/game_object.h"
#include "game/foundation/global_variables.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"

void NetPlayerController::SetPlayerLevel(int value) {
  _playerLevel = std::clamp(value, 1, static_cast<int>(GlobalVariables::maxDogLevel));
  if (!_glorp) _glorp = gameObject()->GetComponent<PlayerGlorp>();
  if (!_movement) _movement = gameObject()->GetComponent<PlayerMovement>();
  if (PlayerGlorp* glorp = _glorp.Get()) glorp->RefreshDogData(_playerLevel);
  if (PlayerMovement* movement = _movement.Get()) movement->RefreshDogData(_playerLevel);
}

void NetPlayerController::SetupTutorial(bool isPlayer, int playerNumber) {
  _playerNumber = playerNumber;
  _isPlayer = isPlayer;
}

void NetPlayerController::SetIdentity(bool isPlayer, int playerNumber, bool isAI) {
  _isPlayer = isPlayer;
  _playerNumber = playerNumber;
  _isAI = isAI;
}
