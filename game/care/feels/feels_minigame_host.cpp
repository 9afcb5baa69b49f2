/*
 * Keeps at most one feels minigame running for a screen. Claim marks a minigame as the running one
 * without starting it, and the mark stays until Release or until the minigame is gone.
 */
#include "game/care/feels/feels_minigame_host.h"

#include <string>

#include "engine/app/log.h"
#include "game/care/feels/feel_minigame.h"

FeelMinigame* FeelsMinigameHost::Claim(int minigameType, std::string_view who) {
  if (_running.Get()) {
    engine::Log::Warning(std::string(who) + ": a minigame runs already; bubble " + std::to_string(minigameType) +
                         " ignored");
    return nullptr;
  }
  // An index in range can still hold an empty reference, which counts as no minigame.
  if (minigameType < 0 || static_cast<std::size_t>(minigameType) >= feelsMinigames.size() ||
      !feelsMinigames[static_cast<std::size_t>(minigameType)].Get()) {
    engine::Log::Warning(std::string(who) + ": no minigame " + std::to_string(minigameType));
    return nullptr;
  }
  _running = feelsMinigames[static_cast<std::size_t>(minigameType)];
  return _running.Get();
}

// Null for a different index, even while another minigame runs.
FeelMinigame* FeelsMinigameHost::RunningAt(int minigameType) const {
  FeelMinigame* minigame = _running.Get();
  if (!minigame || minigameType < 0 || static_cast<std::size_t>(minigameType) >= feelsMinigames.size() ||
      minigame != feelsMinigames[static_cast<std::size_t>(minigameType)].Get())
    return nullptr;
  return minigame;
}
