#include "game/care/feels/feels_stage.h"

#include "engine/app/log.h"
#include "engine/objects/game_object.h"

FeelMinigame* FeelsStageHost::PlayFeelsMinigame(int minigameType) {
  calls.push_back("play " + std::to_string(minigameType));
  if (_running.Get()) {
    engine::Log::Warning("FeelsStageHost: a minigame runs already; bubble " + std::to_string(minigameType) + " ignored");
    return nullptr;
  }
  if (minigameType < 0 || static_cast<std::size_t>(minigameType) >= feelsMinigames.size() ||
      !feelsMinigames[static_cast<std::size_t>(minigameType)].Get()) {
    engine::Log::Warning("FeelsStageHost: no minigame " + std::to_string(minigameType));
    return nullptr;
  }
  FeelMinigame* minigame = feelsMinigames[static_cast<std::size_t>(minigameType)].Get();
  _running = minigame;
  minigame->MinigameStart(dog.Get(), cameraObject.Get(), this);
  return minigame;
}

void FeelsStageHost::FeelsMinigameEnded() {
  calls.push_back("ended");
  _running = nullptr;
}

void FeelsStagePanel::Enable(Zelvo::Callback<> callback) {
  _shown = true;
  ++enables;
  gameObject()->SetActive(true);
  if (callback) callback();
}
