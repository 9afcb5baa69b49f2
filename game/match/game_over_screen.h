#pragma once
// What the match controller asks of the results screen, which the screens
// above build (HUD_GameOverPanel): the four participants by player number
// and the local player's bonesticks, then the four teams' shares.

#include <array>

class NetPlayerController;

class GameOverScreen {
 public:
  virtual ~GameOverScreen() = default;
  // Entry p: the participant of player p, or none for a missing one.
  virtual void SetPlayerNamesAndDogs(const std::array<NetPlayerController*, 4>& players, int extraBones) = 0;
  // Shares of the floor, fractions of 1, teams 0..3.
  virtual void SetPodiumValues(float t1, float t2, float t3, float t4) = 0;
};
