#pragma once
// The gift and upgrade tutorial over the home screen, in two parts. The gift
// part: the selected dog gets the victories that open its gift (before the
// gift, the backend allows them), the gift button bounces once the last is
// answered, the player opens the gift, the dog's cards and the bones are
// topped up to its next level (the backend tops up the dog of the first
// gift once, and only that), the tabs unlock and the end screen says "4/5".
// The upgrade part walks through the dog centre: pick the dog, upgrade it,
// back home, five screens on skills, then "5/5". Each bus event moves the
// tutorial on only at the step that waits for it.
//
// The home screen offers it (AttachGiftAndUpgradeTutorial) while the gift
// tutorial is not done, tutorials 1 and 2 are reported and no other runs.

#include <array>
#include <string>

#include "engine/objects/connection.h"
#include "engine/objects/object.h"
#include "game/foundation/panel_fade.h"
#include "game/tutorial/tutorial_prompts.h"

class HUD_MainMenu;

namespace MainMenuScene {
struct Scene;
}
namespace Net {
class GameSparksManager;
}

class Tutorial_GiftAndUpgrade_Scripter final : public TutorialScripter {
 public:
  static constexpr int kScreens = 14;
  static constexpr int kVictoriesToOpenGift = 3;

  engine::Ref<HUD_MainMenu> mainMenu;
  engine::Ref<engine::Transform> giftButton;
  float giftBounceFrequency = 3;
  // Screens 1 to 14 at 0 to 13; screens 1, 3, 7 and 9 have no continue object.
  std::array<engine::Ref<PanelFade>, kScreens> screens;
  std::array<engine::Ref<engine::Text>, kScreens> screenTexts;
  std::array<engine::Ref<engine::GameObject>, kScreens> screenButtons;
  engine::Ref<PanelFade> tutorialEndPanel;

  // Offered while the gift tutorial is not done, tutorials 1 and 2 are
  // reported to the backend and no other tutorial runs.
  static bool ShouldOffer(const Net::GameSparksManager* backend, bool anotherTutorialRuns);

  // The scripter's tree under parent, inactive: its screens (their fade
  // from makePanel), labels, continue buttons and the end screen.
  static Tutorial_GiftAndUpgrade_Scripter* Build(engine::GameObject* parent, const PanelMaker& makePanel);

  void StartGiftTutorial(std::string dogName, std::string skillName);
  void StartUpgradeTutorial(std::string dogName, std::string skillName);
  void NextScreen();
  void HideScreen1();
  void HideScreen9();
  void EnableFinishTutorialScreen(float numTutorial);
  void HideEndTutorialPanel();
  bool PlayerMustsOpenTheGift() const;
  bool PlayerMustClickImproveDog() const;
  bool PlayerMustImproveDog() const;

  int CurrentScreen() const { return _currentScreen; }
  bool Running() const { return gameObject()->activeSelf(); }
  int VictoriesPending() const { return _victoriesPending; }
  float GiftScale() const;

 protected:
  void Awake() override;
  void Update() override;

 private:
  // The names kept and the object shown; the first start also asks for the
  // victories (the gift part) and notes the gift's scale.
  void Begin(std::string dogName, std::string skillName, bool withVictories);
  void Show(int screen, std::string message);
  void Hide(int screen);
  // A bus event for the step it waits for: a step of another time is ignored.
  void At(int step, void (Tutorial_GiftAndUpgrade_Scripter::*then)());
  void AddVictories();
  void GiveCardsAndBones();
  void SetGiftScale(float scale);

  int _currentScreen = 0;
  int _victoriesPending = 0;
  bool _started = false;
  std::string _dogName, _skillName;
  float _elapsedTimeGiftBounce = 0, _giftOriginalScale = 1;
  std::array<engine::Connection, 6> _listening;
};

// The tutorial over the home scene, and the home screen's hook that offers
// it when the screen starts.
Tutorial_GiftAndUpgrade_Scripter* AttachGiftAndUpgradeTutorial(const MainMenuScene::Scene& home);
