// The home screen's dog: its panel, the carousel of adopted dogs, its sleep
// at night, taps on it and its sound loops.
#include <cmath>
#include <string>

#include "engine/app/log.h"
#include "engine/input/input.h"
#include "engine/math/random.h"
#include "engine/objects/layers.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "framework/core/number_format.h"
#include "framework/core/rich_text.h"
#include "framework/services/i18n/localization_manager.h"
#include "framework/services/sound/sound_manager.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/dog_sounds.h"
#include "game/foundation/dog_stats.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"
#include "game/match/skills/skill.h"
#include "game/match/skills/skill_set_scriptable.h"
#include "game/screens/hud_main_menu.h"

namespace {

using State = DogFeelings::FeelingStates;

// Null until the data manager exists, so each caller tests the pointer. It points into the
// manager's own record, which means a write through it changes the live player data and not a
// copy.
Data::GameData* Record() {
  Data::DataManager* data = Comp::MainGame::dataManager;
  return data ? &data->GameData() : nullptr;
}

// A label that is not wired is skipped, so a panel with a missing widget still fills in the
// others.
void SetText(const engine::Ref<engine::Text>& label, std::string text) {
  if (engine::Text* t = label.Get()) t->text = std::move(text);
}

void SetSprite(const engine::Ref<engine::Image>& image, const std::string& sprite) {
  if (engine::Image* i = image.Get()) i->sprite = sprite;
}

// Switches the label's whole game object, so whatever sits under it in the tree is shown or hidden
// along with it.
void SetShown(const engine::Ref<engine::Text>& label, bool shown) {
  if (engine::Text* t = label.Get()) t->gameObject()->SetActive(shown);
}

// SAD2 and NAUGHTY2 have no text id of their own. They are listed instead of being caught by a
// default, so a compiler that checks enum switches can point out a state added later.
const char* StateTextId(State state) {
  switch (state) {
    case State::HAPPY: return "STATE_HAPPY";
    case State::LAZY: return "STATE_LAZY";
    case State::ANXIOUS: return "STATE_ANXIOUS";
    case State::OVEREXCITED: return "STATE_OVEREXCITED";
    case State::SAD: return "STATE_SAD";
    case State::FRIGHTENED: return "STATE_FRIGHTENED";
    case State::NAUGHTY: return "STATE_NAUGHTY";
    case State::SAD2:
    case State::NAUGHTY2: break;
  }
  return "";
}

// An upgrade table's value at a level; none without an entry or a value.
std::optional<int> Cost(const GlobalVariables::UpgradeTable& table, int level) {
  const auto it = table.find(level);
  return it == table.end() ? std::nullopt : it->second;
}

}  // namespace

// Without a localization manager the fallback is the answer. Callers that pass the id as its own
// fallback, as for default names, units and parameter names, then show the raw id instead of a
// blank.
std::string HUD_MainMenu::Message(std::string_view id, std::string_view fallback) const {
  const Zelvo::I18n::LocalizationManager* i18n = Comp::MainGame::i18nManager;
  return i18n ? i18n->GetMessage(id, fallback) : std::string(fallback);
}

// The screen's own list comes before the data manager's, the same choice RefreshDogInfo makes, so
// an id means the same dog in both. With neither list the size is 0 and GetNewActiveDog stays
// where it is.
int HUD_MainMenu::CatalogueSize() const {
  const DogList* dogs = dogList.get();
  if (!dogs)
    if (const Data::DataManager* data = Comp::MainGame::dataManager) dogs = data->dogList.get();
  return dogs ? static_cast<int>(dogs->list.size()) : 0;
}

// An id outside the record counts as not adopted, so the carousel may ask about any catalogue id
// even when the record is shorter. The sign is tested before the cast, because -1 as a size_t
// would be a huge index.
bool HUD_MainMenu::IsAdopted(int id) const {
  const Data::GameData* record = Record();
  return record && id >= 0 && static_cast<std::size_t>(id) < record->DogsData.size() &&
         record->DogsData[static_cast<std::size_t>(id)].adopted;
}

// A dog's id is its model's position among the parent's children, so reordering those children
// would show the wrong dog.
engine::GameObject* HUD_MainMenu::DogModel(int id) const {
  const engine::GameObject* parent = dogsParent.Get();
  if (!parent || id < 0 || id >= parent->transform()->childCount()) return nullptr;
  return parent->transform()->GetChild(id)->gameObject();
}

// Points at an element of the DogsData vector, so it is valid only until that vector is resized.
// Fetch it again for each use instead of storing it.
DogFeelings* HUD_MainMenu::CurrentFeelings() {
  Data::GameData* record = Record();
  if (!record || _currentDog < 0 || static_cast<std::size_t>(_currentDog) >= record->DogsData.size()) return nullptr;
  return &record->DogsData[static_cast<std::size_t>(_currentDog)].feelingsState;
}

// No record or no valid current dog counts as awake. A true result therefore also means that
// CurrentFeelings is not null, which OnDogTouched relies on.
bool HUD_MainMenu::CurrentDogSleeping() {
  const DogFeelings* feelings = CurrentFeelings();
  return feelings && feelings->DogIsSleeping();
}

DogAnimator* HUD_MainMenu::GetCurrentDogAnimator() const { return _currentDogAnimator.Get(); }

// ---- the dog panel ----

void HUD_MainMenu::RefreshDogInfo(int id) {
  Data::GameData* record = Record();
  const DogList* dogs = dogList.get();
  if (!dogs)
    if (const Data::DataManager* data = Comp::MainGame::dataManager) dogs = data->dogList.get();
  const DogInfo* info = dogs ? dogs->GetDog(id) : nullptr;
  // Everything is checked before _currentDog changes, so a bad id leaves the panel, the animator
  // and the current dog as they were.
  if (!record || !info || id < 0 || static_cast<std::size_t>(id) >= record->DogsData.size()) {
    engine::Log::Error("HUD_MainMenu::RefreshDogInfo: no dog " + std::to_string(id) + " in the record or the catalogue");
    return;
  }
  // 1.
  _currentDog = id;
  // _currentDog is already set here because the calls further down, CheckIfDogShouldSleep and
  // SoundsUpdate, take the dog from it and not from the id.
  Data::PlayerDogData& dog = record->DogsData[static_cast<std::size_t>(id)];
  DogFeelings& feelings = dog.feelingsState;
  // 2.
  engine::GameObject* model = DogModel(id);
  // Both references are replaced even when the model is missing. Otherwise taps and sounds would
  // go on driving the previous dog.
  _currentDogAnimator = model ? model->GetComponent<DogAnimator>() : nullptr;
  _currentDogSounds = model ? model->GetComponent<DogSounds>() : nullptr;
  DogAnimator* animator = _currentDogAnimator.Get();
  // 3.
  const State feeling = feelings.GetCurrentFeeling();
  if (animator) {
    animator->initialFeelingState = static_cast<float>(feeling);
    animator->SetFeelingState(feeling);
  }
  // 4.
  const EnumKorvane::DogSex sex = dog.adopted ? dog.sex : info->sex;
  // The player's record decides the sex of an adopted dog; until adoption the catalogue's value is
  // shown.
  SetSprite(dogGenderImage, sex == EnumKorvane::DogSex::GIRL ? femaleSprite : maleSprite);
  // 5.
  const engine::Vector3 stats = DogStats::GetStatsValues(*info);
  // The order speed, capacity, splash has to match x, y, z in the values array below, since the
  // two are joined by index alone.
  const std::pair<const engine::Ref<engine::Image>*, const engine::Ref<engine::Text>*> statWidgets[] = {
      {&statSpeed, &statSpeedText}, {&statCapacity, &statCapacityText}, {&statSplash, &statSplashText}};
  const float values[] = {stats.x, stats.y, stats.z};
  for (int i = 0; i < 3; ++i) {
    // The bar takes a share of maxStat, so a stat at half of it fills 0.5, while the text shows
    // the stat itself as a whole number.
    if (engine::Image* fill = statWidgets[i].first->Get()) fill->SetFillAmount(values[i] / DogStats::maxStat);
    SetText(*statWidgets[i].second, Zelvo::NumberFormat::Format("{0:0}", {values[i]}));
  }
  // 6.
  engine::Color stateColour = feeling == State::HAPPY ? engine::Color{0, 1, 0, 1} : engine::Color{1, 0.64f, 0, 1};
  // 7.
  std::string stateId;
  // Each refresh of a sleeping dog draws a new number of taps, so a refresh halfway through waking
  // it starts the count again. The text becomes the lazy one whatever the feeling, but the colour
  // still follows the feeling.
  if (feelings.DogIsSleeping()) {
    if (animator) animator->initialSleepingState = true;
    feelings.touchesToWakeUp =
        engine::Random::Range(GlobalVariables::feelTouchesToWakeUpMin, GlobalVariables::feelTouchesToWakeUpMax);
    stateId = "STATE_LAZY";
  } else {
    if (animator) {
      animator->initialSleepingState = false;
      animator->SetSleepState(false);
    }
    // The dog was just found awake, so this call arms the repeated 5-second check that will notice
    // it falling asleep.
    CheckIfDogShouldSleep();
    stateId = StateTextId(feeling);
  }
  // 8.
  const engine::GameObject* upgrade = upgradePanel.Get();
  // This comes after the DogSounds reference has moved to the new dog, whose loop it starts. With
  // the upgrade panel open the sounds are left as they are.
  if (!upgrade || !upgrade->activeSelf()) SoundsUpdate(true);
  // 9.
  const engine::Vector3 levels = feelings.GetVector3Feelings();
  const int love = static_cast<int>(levels.x), joy = static_cast<int>(levels.y),
            discipline = static_cast<int>(levels.z);
  SetText(loveIndicator, std::to_string(love));
  SetText(joyIndicator, std::to_string(joy));
  SetText(disciplineIndicator, std::to_string(discipline));
  // Works on the truncated numbers the labels show: 75.9 counts as 75 and keeps its colour, while
  // 76 or -76 turns the state red, over the green or orange chosen earlier.
  for (int level : {love, joy, discipline})
    if (level > 75 || level < -75) stateColour = engine::Color{1, 0, 0, 1};
  // 10.
  if (engine::Text* state = dogFeelingState.Get()) {
    state->color = stateColour;
    state->text = Message(stateId, "HAPPY");
  }
  // 11.
  const std::string shownName = !dog.name.empty() ? dog.name : Message(info->defaultName, info->defaultName);
  // Escaped because the label would read tags in a player's chosen name as formatting.
  SetText(dogName, Zelvo::EscapeRichText(shownName));
  // 12.
  SetText(dogRace, Message(info->raceName, "Error retrieving race"));
  SetText(dogLevel, std::to_string(dog.level));
  SetText(dogCardsAvailables, std::to_string(dog.cards));
  // 13.
  const int needed = Cost(GlobalVariables::DogNextLevelCardRequeriments, dog.level)
                         .value_or(Cost(GlobalVariables::DogNextLevelCardRequeriments, 1).value_or(1));
  // A level without a card cost borrows that of level 1, or 1 if that is absent too, so the label
  // and the bar always have a number to work with.
  SetText(dogCardsRequirements, std::to_string(needed));
  const bool enough = dog.cards >= needed;
  SetSprite(dogCardsImage, enough ? dogLevelUpCardSprite : dogNormalCardSprite);
  SetSprite(dogCardsArrowImage, enough ? dogCardsLevelUpArrowSprite : dogCardsNormalArrowSprite);
  if (engine::Image* bar = dogCardsProgressFillbar.Get()) {
    bar->sprite = enough ? progressBarFilled : progressBarNotFilled;
    // With 3 cards of 10 the bar fills to 0.3. A requirement of zero counts as full, which avoids
    // the division.
    bar->SetFillAmount(needed > 0 ? static_cast<float>(dog.cards) / static_cast<float>(needed) : 1.0f);
  }
  // 14.
  if (dog.level < GlobalVariables::maxDogLevel) {
    if (const std::optional<int> bones = Cost(GlobalVariables::DogNextLevelBonestickRequeriments, dog.level)) {
      if (engine::Text* label = dogBonestickRequirements.Get()) {
        label->text = std::to_string(*bones);
        // Red only while the player has too little: at a cost of 50, 49 bones show red and 50 show
        // white.
        label->color = record->SoftCurrency < *bones ? engine::Color{1, 0, 0, 1} : engine::Color::White();
      }
    }
  }
  // 15.
  const SkillSetScriptable::SkillSet* set = nullptr;
  // Skill sets are found by using the dog's id as an index, so their list must keep the order of
  // the ids.
  if (const SkillSetScriptable* skills = skillSet.get();
      skills && static_cast<std::size_t>(id) < skills->skillSet.size())
    set = &skills->skillSet[static_cast<std::size_t>(id)];
  if (set) {
    const std::pair<const std::shared_ptr<const Skill>*, std::pair<engine::Ref<engine::Image>*, engine::Ref<engine::Text>*>>
        slots[] = {{&set->skill1, {&skill1Image, &skill1Cost}},
                   {&set->skill2, {&skill2Image, &skill2Cost}},
                   {&set->skill3, {&skill3Image, &skill3Cost}}};
    for (const auto& [skill, widgets] : slots) {
      if (!*skill) continue;
      SetSprite(*widgets.first, (*skill)->sprite);
      SetText(*widgets.second, std::to_string((*skill)->cost));
    }
  }
  // 16. The breed's own skill: the catalogue's, else the first slot of its set.
  std::shared_ptr<const Skill> own = info->dogSkill;
  // The set's first slot stands in only when the catalogue names a skill asset but holds no skill
  // object for it.
  if (!own && !info->dogSkillAsset.empty() && set) own = set->skill1;
  if (!own) return;
  const int level = dog.level;
  // Ten is the last level with values. At level 9 the improvement to 10 is shown; at 10 both
  // numbers are equal and the improvement labels are hidden.
  const int next = std::min(level + 1, 10);
  SetSprite(dogSkillFrame, own->sprite);
  SetText(dogSkillCost, std::to_string(own->cost));
  auto valueText = [this](const std::string& format, float value, const std::optional<std::string>& units) {
    std::string text = Zelvo::NumberFormat::Format(format, {value});
    if (units) text += " " + Message(*units, *units);
    return text;
  };
  const std::optional<std::string> name1 = own->param1_Name();
  SetText(dogSkillParam1_Name, name1 ? Message(*name1, *name1) : std::string());
  SetText(dogSkillParam1_Value, valueText(own->param1_Format(), own->GetParam1Value(level), own->param1_Units()));
  SetShown(dogSKillParam1_Improvement, level < next);
  if (level < next)
    SetText(dogSKillParam1_Improvement, Zelvo::NumberFormat::Format("{0:+0.#; -0.#}",
                                                                  {own->GetParam1Value(next) - own->GetParam1Value(level)}));
  const std::optional<std::string> name2 = own->param2_Name();
  SetShown(dogSkillParam2_Name, name2.has_value());
  // A skill may have a single parameter, in which case the second one's name stays hidden and
  // nothing more is filled in.
  if (!name2) return;
  SetText(dogSkillParam2_Name, Message(*name2, *name2));
  SetText(dogSkillParam2_Value, valueText(own->param2_Format(), own->GetParam2Value(level), own->param2_Units()));
  SetShown(dogSKillParam2_Improvement, level < next);
  if (level < next)
    SetText(dogSKillParam2_Improvement, Zelvo::NumberFormat::Format("{0:+0.#; -0.#}",
                                                                  {own->GetParam2Value(next) - own->GetParam2Value(level)}));
}

void HUD_MainMenu::RefreshDogInfo() {
  // The refresh arms a check of its own while the dog is awake, so one left from earlier would run
  // beside it.
  CancelInvoke("CheckIfDogShouldSleep");
  RefreshDogInfo(_currentDog);
  // An adopted dog is also selected again, which saves the record, so this overload is more than a
  // redraw. A dog not yet adopted is only displayed, and SelectedDog keeps its value.
  if (IsAdopted(_currentDog)) {
    SelectDog(_currentDog);
    SetActiveCurrentDog(true);
  }
  RefreshCarrouselDogs();
}

// Expects an adopted dog: it marks the dog as adopted without testing, and the callers here check
// first or take the id from GetNewActiveDog.
void HUD_MainMenu::SelectDog(int id) {
  if (engine::GameObject* row = activitiesButtonPanel.Get()) row->SetActive(true);
  if (Data::DataManager* data = Comp::MainGame::dataManager) {
    data->GameData().SelectedDog = id;
    data->SaveGameData();
  }
  RefreshDogInfo(id);
  SetText(playButtonText, Message("MAIN_PLAY", "String not found"));
  _currentDogIsAdopted = true;
  RefreshActivitiesNotification();
  // Runs after RefreshDogInfo, which moves _currentDog to the new id; earlier it would hand over
  // the previous dog's model.
  if (hooks.setTouchColliders) hooks.setTouchColliders(DogModel(_currentDog), false, true);
}

void HUD_MainMenu::SetActiveCurrentDog(bool enabled) {
  if (engine::GameObject* model = DogModel(_currentDog)) model->SetActive(enabled);
}

// ---- the carousel ----

int HUD_MainMenu::GetNewActiveDog(bool goForward) const {
  const int size = CatalogueSize();
  if (size <= 0) return _currentDog;
  // At most one round of the catalogue: with no other dog adopted it comes
  // back to the current one.
  int id = _currentDog;
  for (int step = 0; step < size; ++step) {
    // With four dogs in the catalogue and 0 and 2 adopted, going forward from 2 tries 3, wraps to
    // 0 and returns it.
    id = goForward ? (id + 1 >= size ? 0 : id + 1) : (id - 1 < 0 ? size - 1 : id - 1);
    if (IsAdopted(id)) return id;
  }
  return _currentDog;
}

void HUD_MainMenu::SelectNextDog() { StepCarouselTo(GetNewActiveDog(true)); }

void HUD_MainMenu::SelectPreviousDog() { StepCarouselTo(GetNewActiveDog(false)); }

void HUD_MainMenu::StepCarouselTo(int id) {
  // With a single adopted dog the search returns the current one, and the click ends here without
  // a save or a restart of the sounds.
  if (id == _currentDog) return;
  // The old dog must be hidden and silenced first, because both calls act on the current dog and
  // SelectDog moves that to the new one.
  SetActiveCurrentDog(false);
  SoundsUpdate(false);
  SelectDog(id);
  SetActiveCurrentDog(true);
  if (engine::Image* home = homeButton.Get(); home && static_cast<std::size_t>(id) < dogHomeButtons.size())
    home->sprite = dogHomeButtons[static_cast<std::size_t>(id)];
  RefreshCarrouselDogs();
}

// With one adopted dog both neighbours are the current dog, so its picture appears on either side.
void HUD_MainMenu::RefreshCarrouselDogs() {
  auto picture = [this](int id) {
    return id >= 0 && static_cast<std::size_t>(id) < dogHomeButtons.size() ? dogHomeButtons[static_cast<std::size_t>(id)]
                                                                             : std::string();
  };
  SetSprite(nextDogSprite, picture(GetNewActiveDog(true)));
  SetSprite(previousDogSprite, picture(GetNewActiveDog(false)));
}

// ---- sleep and taps ----

void HUD_MainMenu::CheckIfDogShouldSleep() {
  // Reschedules itself only while the dog is awake. Once it sleeps the polling stops, and the
  // refresh in WakeUp starts it again.
  if (!CurrentDogSleeping()) {
    Invoke("CheckIfDogShouldSleep", 5);
    return;
  }
  RefreshDogInfo();
  // The animator is read after the refresh, which looks it up anew.
  if (DogAnimator* animator = _currentDogAnimator.Get()) animator->SetSleepState(true);
}

void HUD_MainMenu::WakeUp() {
  // The time is written before the refresh because the refresh asks again whether the dog sleeps,
  // and this stamp is what makes the answer no.
  if (DogFeelings* feelings = CurrentFeelings()) feelings->timeLastAwake = Zelvo::DateTime::Now();
  RefreshDogInfo();
}

void HUD_MainMenu::OnDogTouched(const Zelvo::In::TouchExPtr& /*touch*/) {
  const PanelFade* home = mainMenuPanel.Get();
  if (!home || !home->gameObject()->activeSelf()) return;
  if (const engine::GameObject* upgrade = upgradePanel.Get(); upgrade && upgrade->activeSelf()) return;
  const engine::Camera* camera = engine::Camera::main();
  if (!camera) return;
  const int layer = engine::LayerMask::NameToLayer("TouchZone");
  // An unknown layer gives a negative number, which must not reach the shift below.
  if (layer < 0) return;
  const engine::Ray ray = camera->ScreenPointToRay(engine::Input::MousePosition());
  // The ray is 10 units long and tests one layer only: layer 8, for example, gives the mask 256.
  const std::optional<engine::RaycastHit> hit = engine::Physics::Raycast(ray, 10, 1 << layer);
  if (!hit) return;
  DogAnimator* animator = _currentDogAnimator.Get();
  if (CurrentDogSleeping()) {
    DogFeelings* feelings = CurrentFeelings();
    // With 3 taps needed the count goes 2, 1, 0 and the third wakes the dog. Each of them plays
    // the sleep breaker, the last one included.
    --feelings->touchesToWakeUp;
    if (animator) animator->PlaySleepBreaker();
    if (feelings->touchesToWakeUp <= 0) WakeUp();
    return;
  }
  // Without the hook the whole dog counts as its body.
  const TouchZone zone = hooks.touchZoneOf ? hooks.touchZoneOf(DogModel(_currentDog), hit->collider) : TouchZone::BODY;
  if (animator) animator->PlayIdleBreaker(zone);
}

void HUD_MainMenu::SoundsUpdate(bool activate) {
  // Everything is stopped before anything starts, so a dog never has two loops at once. A call
  // with false goes no further than this silence.
  if (Zelvo::Sound::SoundManager* sound = Comp::MainGame::soundManager) sound->StopAllFX();
  DogSounds* sounds = _currentDogSounds.Get();
  if (!sounds) return;
  sounds->StopFXLoops();
  if (!activate || !IsAdopted(_currentDog)) return;
  if (CurrentDogSleeping()) {
    sounds->Snore();
    return;
  }
  const DogFeelings* feelings = CurrentFeelings();
  // Missing feelings count as happy, and each state without a loop of its own shares the relaxed
  // pant.
  switch (feelings ? feelings->GetCurrentFeeling() : State::HAPPY) {
    case State::ANXIOUS: sounds->StartAnxiousLoop(); break;
    case State::SAD: sounds->StartSadLoop(); break;
    default: sounds->StartRelaxedPant(); break;
  }
}
