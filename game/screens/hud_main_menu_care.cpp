// The home screen's care, gift, rewarded-bonus and upgrade flows. Until
// their code is built each step is a hook that logs what it would do; the
// care start already holds the rule that every pending delayed call and
// routine of the screen goes first.
#include <string>

#include "engine/app/log.h"
#include "game/screens/hud_main_menu.h"

void HUD_MainMenu::HideActivityPanel(bool isGift) {
  if (hooks.hideActivityPanel) {
    hooks.hideActivityPanel(isGift);
    return;
  }
  engine::Log::Info(std::string("HUD_MainMenu: the end of ") + (isGift ? "the gift" : "a care activity") +
                    " would bring the home view back here");
}

void HUD_MainMenu::RefreshActivitiesNotification() {
  if (hooks.refreshActivitiesNotification) hooks.refreshActivitiesNotification();
}

void HUD_MainMenu::OpenGift(bool restored) {
  if (hooks.openGift) {
    hooks.openGift(restored);
    return;
  }
  engine::Log::Info(std::string("HUD_MainMenu: a gift ") + (restored ? "drawn but never opened" : "") +
                    " would open here");
}

void HUD_MainMenu::StartCareActivity(const std::string& activity) {
  CancelInvoke();
  StopAllRoutines();
  if (DogFeelings* feelings = CurrentFeelings()) feelings->timeLastAwake = Zelvo::DateTime::Now();
  engine::Log::Info("HUD_MainMenu: the care activity \"" + activity + "\" would start here");
}
