#pragma once
// The home scene "MainMenu", built by code: the yard with one model per dog
// of the catalogue under one parent (only the selected dog's shown), the
// main camera on it, and the canvas of the home screen: the home view (play
// button, dog panel, carousel, care row), the matchmaking wait, the tab bar,
// the player header with the two currency counters, the shop and shelter
// panels, the options, debug and adoption panels, the information pop-ups
// and, in debug builds, the hacks panel. The game, the demonstration and the
// screen's tests all build it here.

#include <memory>
#include <optional>
#include <string>

#include "engine/math/vector.h"
#include "game/foundation/panel_fade.h"

class CoinIndicator;
class DogShelterController;
class DogShelterUpgrades;
class HomeUpgradePanels;
class UpgradeDogsAndSkills;
class HUD_DogAdoptedPanel;
class HUD_NotEnoughBones;
class DogList;
class HUD_MainMenu;
class HomeFeelsHost;
class ShopController;
class SkillSetScriptable;

namespace engine {
class GameObject;
}

namespace MainMenuScene {

struct Options {
  std::shared_ptr<const DogList> breeds;           // none: the record's catalogue, else the shipped one
  std::shared_ptr<const SkillSetScriptable> skills;  // none: the shipped skill sets
  std::string countryTable;                        // empty: the shipped table
  PanelMaker panels;                               // none: the screens' fading panel
};

struct Scene {
  engine::GameObject* root = nullptr;  // the canvas with the screen on it
  engine::GameObject* yard = nullptr;  // the dogs' parent and the camera
  HUD_MainMenu* screen = nullptr;
  CoinIndicator* bones = nullptr;
  CoinIndicator* coins = nullptr;
  DogShelterController* shelter = nullptr;
  ShopController* shop = nullptr;
  HUD_DogAdoptedPanel* ceremony = nullptr;
  HUD_NotEnoughBones* notEnoughBones = nullptr;
  // The feels minigames' host (the bubble template on it) and where the
  // feelings tutorial's bubble comes from and stops, in its object's space.
  HomeFeelsHost* feels = nullptr;
  engine::Vector3 tutorialBubbleFrom, tutorialBubbleStop;
  DogShelterUpgrades* shelterUpgrades = nullptr;
  HomeUpgradePanels* upgradePanels = nullptr;
  UpgradeDogsAndSkills* upgradeDone = nullptr;
};

// Builds the scene in the active world; the screen starts with the next frame.
Scene Build(const Options& options = {});

// The yard's touch layer, made when first asked for.
int TouchZoneLayer();

}  // namespace MainMenuScene
