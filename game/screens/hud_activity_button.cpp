/*
 * Drives the home screen's care and gift buttons for the selected dog. EnableButton switches a
 * button between available and waiting, and the waiting state shows a timer. While that timer is
 * visible, Update asks DueTime for the end of the wait and writes the rest as a short text.
 * Nothing here turns a button available when the time runs out; that takes a new EnableButton
 * call. Due times and victories are read from the player's record at each use.
 */
#include "game/screens/hud_activity_button.h"

#include "framework/core/game.h"
#include "framework/core/number_format.h"
#include "game/foundation/backend_clock.h"
#include "game/foundation/blackboard_variables.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"

namespace {

// Null without a data manager or when the selected index lies outside the dog list. Callers then
// show no due time and count no victories.
const Data::PlayerDogData* SelectedDog() {
  const Data::DataManager* data = Comp::MainGame::dataManager;
  if (!data) return nullptr;
  const Data::GameData& record = data->GameData();
  if (record.SelectedDog < 0 || static_cast<std::size_t>(record.SelectedDog) >= record.DogsData.size()) return nullptr;
  return &record.DogsData[static_cast<std::size_t>(record.SelectedDog)];
}

void SetActive(const engine::Ref<engine::GameObject>& go, bool active) {
  if (engine::GameObject* g = go.Get()) g->SetActive(active);
}

bool Active(const engine::Ref<engine::GameObject>& go) {
  const engine::GameObject* g = go.Get();
  return g && g->activeInHierarchy();
}

void Grey(engine::Image* image, bool grey, const engine::MaterialPtr& material) {
  if (image) image->SetMaterial(grey ? material : image->defaultMaterial());
}

}  // namespace

// Shows at most two units and drops the smaller rest: 59 minutes 59 seconds reads "59min", and
// exactly 3 hours reads "3h". Zero or less gives an empty text.
std::string CountdownText(Zelvo::TimeSpan remaining) {
  if (remaining.TotalSeconds() <= 0) return {};
  if (remaining.TotalHours() >= 1) {
    // Days are folded into the hours, so 1 day 2 hours 5 minutes reads "26h 5min".
    const int h = remaining.Days() * 24 + remaining.Hours();
    if (remaining.Minutes() == 0) return Zelvo::NumberFormat::Format("{0}h", {h});
    return Zelvo::NumberFormat::Format("{0}h {1}min", {h, remaining.Minutes()});
  }
  if (remaining.TotalMinutes() >= 1) return Zelvo::NumberFormat::Format("{0}min", {remaining.Minutes()});
  return Zelvo::NumberFormat::Format("{0}s", {remaining.Seconds()});
}

// ---- the care button ----

void HUD_ActivityButton::Awake() {
  activityButtonImage = gameObject()->GetComponent<engine::Image>();
  activityButton = gameObject()->GetComponent<engine::Button>();
}

void HUD_ActivityButton::EnableButton(bool enable, bool) {
  available_ = enable;
  Grey(activityIcon.Get(), !enable, grayScaleMaterial);
  // Switched on and off as components: the image is the button's own object's.
  if (engine::Button* icon = iconButton.Get()) {
    // The icon's button is the reverse of the main one: it takes the touch only while the activity
    // is not available.
    icon->SetEnabled(!enable);
    icon->interactable = !enable;
  }
  if (engine::Image* own = activityButtonImage.Get()) own->SetEnabled(enable);
  SetActive(tick, !enable);
  SetActive(notification, enable);
  SetActive(timer, !enable);
  if (engine::Button* own = activityButton.Get()) own->interactable = enable;
}

// The last time the activity was done plus its interval in hours. A default date means there is
// nothing to wait for, and Update then leaves the text alone.
Zelvo::DateTime HUD_ActivityButton::DueTime() const {
  const Data::PlayerDogData* dog = SelectedDog();
  if (!dog) return {};
  const DogHealth& health = dog->healthState;
  using Type = EnumKorvane::DogActivities;
  switch (activityType) {
    case Type::FOOD: return health.lastFeed + Zelvo::TimeSpan::FromHours(GlobalVariables::hoursHungry);
    case Type::WATER: return health.lastDrink + Zelvo::TimeSpan::FromHours(GlobalVariables::hoursThirsty);
    case Type::WASH: return health.lastWash + Zelvo::TimeSpan::FromHours(GlobalVariables::hoursDirty);
    case Type::EXERCISE: return health.lastExercise + Zelvo::TimeSpan::FromHours(GlobalVariables::hoursOutOfFit);
    default: return {};
  }
}

void HUD_ActivityButton::Update() {
  // EnableButton hides the timer on an available button, so the countdown costs nothing then.
  if (!Active(timer)) return;
  const Zelvo::DateTime due = DueTime();
  if (due == Zelvo::DateTime{}) return;
  // Zero or less keeps the last text: the home screen's refresh makes the button available.
  const std::string text = CountdownText(due - Data::BackendTimeNow());
  if (engine::Text* label = timerText.Get(); label && !text.empty()) label->text = text;
}

// ---- the gift button ----

Zelvo::DateTime HUD_ActivityGiftButton::DueTime() const {
  const Data::PlayerDogData* dog = SelectedDog();
  // The wait ends at the midnight after the last gift, not 24 hours later: a gift taken at 15:30
  // is due again when the next day begins.
  return dog ? dog->lastGiftTime.Date().AddHours(24) : Zelvo::DateTime{};
}

void HUD_ActivityGiftButton::EnableButton(bool enable, bool aux) {
  available_ = enable;
  engine::Image* own = activityButtonImage.Get();
  engine::Button* button = activityButton.Get();
  if (!enable) {
    Grey(own, true, grayScaleMaterial);
    SetActive(tick, true);
    SetActive(notification, false);
    SetActive(crownsPanel, false);
    SetActive(timer, true);
    if (button) button->interactable = false;
    return;
  }
  Grey(own, false, grayScaleMaterial);
  SetActive(tick, false);
  SetActive(timer, false);
  if (button) button->interactable = true;
  const Data::PlayerDogData* dog = SelectedDog();
  int victories = dog ? dog->victories : 0;
  // Unless aux is set, a first place flagged on the blackboard holds one victory back. With 3
  // victories and 3 needed the button still shows 2/3.
  if (!aux && Zelvo::Game::Blackboard().GetVariable<bool>(BlackBoardVariables::MatchFirstPlace, true))
    --victories;
  const int needed = GlobalVariables::victoriesToOpenGift;
  if (victories >= needed) {
    SetActive(notification, true);
    SetActive(crownsPanel, false);
    return;
  }
  SetActive(notification, false);
  SetActive(crownsPanel, true);
  if (engine::Text* label = crownsText.Get()) label->text = Zelvo::NumberFormat::Format("{0}/{1}", {victories, needed});
  // Crowns light up from the first: with 2 victories, indexes 0 and 1 keep their own material and
  // the rest are grey.
  for (std::size_t i = 0; i < crowns.size(); ++i)
    Grey(crowns[i].Get(), static_cast<int>(i) >= victories, grayScaleMaterial);
}
