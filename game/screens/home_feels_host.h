#pragma once
// The home screen's host of the feels minigames: it spawns the bubbles the
// screen asks for, starts the tapped bubble's minigame through the screen
// (which hides the home view first) and hands the minigame's end back to
// it. A component beside the screen, so that the minigames and bubbles hold
// it by a checked reference.

#include <vector>

#include "engine/objects/object.h"
#include "game/care/feels/feel_minigame.h"
#include "game/care/feels/feels_minigame_host.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine
class HUD_MainMenu;

class HomeFeelsHost final : public engine::Cloneable<HomeFeelsHost, FeelsMinigameHost> {
 public:
  engine::Ref<HUD_MainMenu> screen;
  engine::Ref<engine::GameObject> cameraObject;
  engine::Ref<engine::GameObject> bubbleTemplate;

  // Fills the screen's feels hooks with this host.
  void Attach(HUD_MainMenu* home);

  FeelMinigame* PlayFeelsMinigame(int minigameType) override;
  void FeelsMinigameEnded() override;
  void RefreshDogInfo() override;

  // A bubble of minigame i at the spawn point.
  void SpawnBubble(engine::Transform* at, int minigameType);
  // The screen has hidden its view: the minigame starts on the current dog.
  void StartMinigame(int minigameType);
};
