/*
 * Runs a dog's gift from the draw to the last item card. OpenFor draws a box on the client and
 * opens it once the backend has granted it; OpenStored resumes a box that an earlier opening left
 * in the player record. Both end in StartActivity, which spawns the gift model and binds its
 * listener; the listener's Open then leads to ReceiveGiftBox and the first item. From there each
 * touch goes through NextScreen, which takes the next item out of _copyOfCurrentLootbox until it
 * is empty, and then the stored box is cleared. The dog and the levels must be set before
 * AskGiftBox, which reads them.
 */
#include "game/care/gift_activity.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/animator.h"
#include "engine/app/log.h"
#include "engine/files/assets.h"
#include "engine/math/rotation.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "engine/render/particles.h"
#include "engine/time/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/tree.h"
#include "framework/core/notifications.h"
#include "framework/services/i18n/localization_manager.h"
#include "framework/services/input/input_manager.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_effects.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/game_data.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/match/skills/skill_set_scriptable.h"
#include "game/online/game_sparks_manager.h"

namespace {

constexpr const char* kSettingsAsset = "Care/Gift";
constexpr const char* kGiftGraph = "Animation/GiftModel";
constexpr const char* kContentGraph = "Animation/GiftContent";
constexpr float kCountUpTime = 0.6f;
constexpr float kShinePeriod = 0.4f;

Data::DataManager* Records() { return Comp::MainGame::dataManager; }

// Null both when there is no manager and when it is of another type, so one check by the caller
// covers the two cases.
Net::GameSparksManager* Backend() { return dynamic_cast<Net::GameSparksManager*>(Comp::MainGame::gamesparksManager); }

std::string Localize(const std::string& id, std::string_view fallback) {
  const Zelvo::I18n::LocalizationManager* i18n = Comp::MainGame::i18nManager;
  return i18n ? i18n->GetMessage(id, fallback) : std::string(fallback);
}

// Without a backend the result is a default DateTime rather than the device's clock.
Zelvo::DateTime Now() {
  const Net::GameSparksManager* backend = Backend();
  return backend ? backend->ServerTimeNow() : Zelvo::DateTime();
}

// Whole seconds since 0001-01-01, fractions cut off.
std::int64_t Seconds(Zelvo::DateTime t) { return t.Ticks() / Zelvo::TimeSpan::TicksPerSecond; }

// This and the two setters below do nothing when the reference is empty, so a missing widget costs
// its own display and leaves the flow of the gift intact.
void SetText(const engine::Ref<engine::Text>& label, std::string text) {
  if (engine::Text* t = label.Get()) t->text = std::move(text);
}
void SetShown(const engine::Ref<engine::GameObject>& go, bool shown) {
  if (engine::GameObject* o = go.Get()) o->SetActive(shown);
}
void SetSprite(const engine::Ref<engine::Image>& image, const std::string& sprite) {
  if (engine::Image* i = image.Get()) i->sprite = engine::Sprite(sprite);
}

// Reverse lookup, from a card's code to its id, by walking the table; if two ids held the same
// code, the first one met would win.
template <class Table>
std::optional<int> KeyOf(const Table& table, std::string_view code) {
  for (const auto& [id, value] : table)
    if (value == code) return id;
  return std::nullopt;
}

// Folds two cases into one: a level absent from the table and a level listed without a requirement
// both give nullopt, which the callers show as "-" and a full bar.
std::optional<int> Requirement(const GlobalVariables::UpgradeTable& table, int level) {
  return GlobalVariables::TryGetValue(table, level).value_or(std::nullopt);
}

}  // namespace

// ---- settings ----

GiftSettings GiftSettings::Shipped() {
  // The compiled values come first and the asset overwrites them field by field, so one bad entry
  // costs that entry and not the rest.
  GiftSettings s;
  const std::optional<nlohmann::json> json = engine::Assets::LoadJson(kSettingsAsset);
  if (!json || !json->is_object()) {
    engine::Log::Warning(std::string("GiftSettings: ") + kSettingsAsset + " cannot be read; the compiled values are used");
    return s;
  }
  auto count = [&](const char* key, int& out) {
    const auto it = json->find(key);
    // The range is checked on 64 bits before the narrowing below: 4294967297 is refused here,
    // while cut to 32 bits it would pass as 1.
    if (it == json->end() || !it->is_number_integer() || it->get<std::int64_t>() < 1 || it->get<std::int64_t>() > 100) {
      engine::Log::Warning(std::string("GiftSettings: ") + key + " is missing or not a count from 1 to 100; it stays " +
                           std::to_string(out));
      return;
    }
    out = it->get<int>();
  };
  count("maxDogDifferentCards", s.maxDogDifferentCards);
  count("maxDifferentCards", s.maxDifferentCards);
  count("minDogCardsToAdd", s.minDogCardsToAdd);
  count("minCardsToAdd", s.minCardsToAdd);
  if (const auto sprites = json->find("sprites"); sprites != json->end() && sprites->is_array()) {
    const std::pair<const char*, std::string*> roles[] = {
        {"softcoins", &s.softcoinsSprite},
        {"hardcoins", &s.hardcoinsSprite},
        {"normalFillbar", &s.normalFillbarSprite},
        {"normalFillbarLevel", &s.normalFillbarLevelSprite},
        {"normalFillbarArrow", &s.normalFillbarArrowSprite},
        {"upgradableFillbar", &s.upgradableFillbarSprite},
        {"upgradableFillbarLevel", &s.upgradableFillbarLevelSprite},
        {"upgradableFillbarArrow", &s.upgradableFillbarArrowSprite},
    };
    for (const auto& entry : *sprites) {
      // is_object must be asked first, since value() throws on a JSON value that is not an object.
      // A missing key yields null, which is not a string, so the entry is skipped without a
      // warning.
      if (!entry.is_object() || !entry.value("role", nlohmann::json()).is_string() ||
          !entry.value("sprite", nlohmann::json()).is_string())
        continue;
      const std::string role = entry["role"].get<std::string>();
      // An unknown role matches nothing and is ignored; when a role is listed twice, the later
      // entry wins.
      for (const auto& [name, field] : roles)
        if (role == name) *field = entry["sprite"].get<std::string>();
    }
  }
  return s;
}

// ---- the listener ----

void GiftAnimationListener::Awake() {
  RegisterMethod("GiftAppears", std::function<void()>([this] { GiftAppears(); }));
  RegisterMethod("Open", std::function<void()>([this] { Open(); }));
}

// Until this is called Open and GiftAppears do nothing, so StartActivity calls it right after
// creating the model.
void GiftAnimationListener::SetGiftManager(GiftActivity* manager) { giftActivityManager = manager; }

void GiftAnimationListener::Open() {
  if (GiftActivity* gift = giftActivityManager.Get()) gift->ReceiveGiftBox();
}

void GiftAnimationListener::GiftAppears() {
  if (GiftActivity* gift = giftActivityManager.Get()) gift->GiftAppears();
}

// ---- building ----

GiftActivity* GiftActivity::Build(engine::GameObject* parent) {
  namespace tree = engine::tree;
  engine::GameObject* root = tree::Child(parent, "Gift Activity");
  // Stays off until StartActivity switches it on; EndActivity switches it off again.
  root->SetActive(false);
  auto* gift = root->AddComponent<GiftActivity>();

  engine::GameObject* spawn = tree::Child(root, "GiftSpawn");
  spawn->transform()->SetLocalPosition({0, 0, 1.5f});
  gift->giftSpawnPosition = spawn->transform();

  auto* burst = tree::Node<engine::ParticleSystem>(root, "ConfettiBurst");
  burst->main.playOnAwake = false;
  burst->main.loop = false;
  // Must stay the first child of the burst: StartActivity finds the rain with GetChild(0), not by
  // its name.
  auto* rain = tree::Node<engine::ParticleSystem>(burst->gameObject(), "ConfettiRain");
  rain->main.playOnAwake = false;
  gift->confettiBurst = burst;

  // The gift model's template: the animated model, with its listener, as first child.
  engine::GameObject* templates = tree::Child(root, "Templates");
  // Keeps the template model itself out of the scene; StartActivity activates the copy it makes,
  // which has no parent.
  templates->SetActive(false);
  engine::GameObject* model = tree::Child(templates, "Gift");
  engine::GameObject* animated = tree::Child(model, "GiftModel");
  animated->AddComponent<engine::Animator>()->SetController(engine::AnimatorController::Load(kGiftGraph));
  animated->AddComponent<GiftAnimationListener>();
  gift->giftPrefab = model;

  // The item card.
  engine::GameObject* panel = tree::Panel(root, "GiftContent");
  auto* animator = panel->AddComponent<engine::Animator>();
  animator->SetController(engine::AnimatorController::Load(kContentGraph));
  gift->giftContentPanel = panel;
  gift->giftContentAnimator = animator;
  gift->cardIcon = tree::Node<engine::Image>(panel, "Icon");
  gift->cardText = tree::Label(panel, "Name", "");
  gift->cardType = tree::Label(panel, "Kind", "");
  gift->cardQuantity = tree::Label(panel, "Quantity", "");
  engine::GameObject* bar = tree::Child(panel, "Fillbar");
  gift->fillbar = bar;
  gift->fillbarImage = tree::Node<engine::Image>(bar, "Fill");
  gift->fillbarLevelImage = tree::Node<engine::Image>(bar, "LevelFrame");
  gift->fillbarArrowImage = tree::Node<engine::Image>(bar, "Arrow");
  gift->cardLevel = tree::Label(bar, "Level", "");
  gift->cardsAvailables = tree::Label(bar, "Available", "");
  gift->cardsRequirement = tree::Label(bar, "Requirement", "");
  engine::GameObject* badge = tree::Child(panel, "UpgradeAvailable");
  badge->SetActive(false);
  gift->upgradeAvailable = badge;

  gift->skillSet = SkillSetScriptable::Shipped();
  gift->settings = GiftSettings::Shipped();
  return gift;
}

// ---- entry points ----

void GiftActivity::OpenFor(DogAnimator* dog, int dogLevel, int playerLevel, int dogID,
                           std::function<void(bool)> answered) {
  // The dog and levels go in before the request because AskGiftBox takes no arguments for them and
  // draws from these fields.
  SetDog(dog);
  SetLevel(dogLevel, playerLevel, dogID);
  AskGiftBox(Zelvo::Callback<bool>(this, [this, answered = std::move(answered)](bool granted) {
    // The activity is already running when the caller hears true. On false nothing was started,
    // and an empty answered is allowed.
    if (granted) StartActivity();
    if (answered) answered(granted);
  }));
}

bool GiftActivity::OpenStored(DogAnimator* dog) {
  Data::DataManager* records = Records();
  if (!records || !records->GameData().localLootbox) return false;
  Data::GameData& record = records->GameData();
  std::string why;
  std::optional<LootboxText> stored = ReadLootbox(*record.localLootbox, &why);
  // The reason is built before the reset, because it still reads stored->dogID; swapped, it would
  // read an empty optional.
  if (stored && (stored->dogID >= static_cast<int>(record.DogsData.size()) || !record.DogsData[stored->dogID].adopted))
    why = "its dog " + std::to_string(stored->dogID) + " is not an adopted dog", stored.reset();
  if (!stored) {
    engine::Log::Warning("GiftActivity: the stored gift cannot be read (" + why +
                         "); it is cleared and not opened (the backend credited it when it was granted)");
    // Left in place, the same text would fail again at the next call. Once cleared and saved,
    // OpenStored returns false at its first check.
    record.localLootbox.reset();
    records->SaveGameData();
    return false;
  }
  SetDog(dog);
  // The levels are not set here: they feed the draw, and this box is already drawn.
  _currentDog = stored->dogID;
  _copyOfCurrentLootbox = stored->box;
  // Tells StartActivity that the record already holds this box, so it is not written a second
  // time.
  _drawnNow = false;
  StartActivity();
  return true;
}

// ---- the draw and the grant ----

void GiftActivity::SetDog(DogAnimator* dog) { _currentDogAnimator = dog; }

void GiftActivity::SetLevel(int dogLevel, int playerLevel, int dogID) {
  _currentDogLevel = dogLevel;
  _currentPlayerLevel = playerLevel;
  _currentDog = dogID;
}

void GiftActivity::AskGiftBox(Zelvo::Callback<bool> callback) {
  // Holds the callback by reference, which is fine for the early returns of this call; the
  // backend's answer may come later, so the lambda given to GrantLootbox copies the callback
  // instead.
  auto answer = [&callback](bool granted) {
    if (callback) callback(granted);
  };
  Data::DataManager* records = Records();
  Net::GameSparksManager* backend = Backend();
  if (!records || !backend) {
    engine::Log::Warning("GiftActivity::AskGiftBox: no player record or backend client; no gift");
    return answer(false);
  }
  const Data::GameData& record = records->GameData();
  if (_currentDog < 0 || static_cast<std::size_t>(_currentDog) >= record.DogsData.size()) {
    engine::Log::Warning("GiftActivity::AskGiftBox: the dog " + std::to_string(_currentDog) + " has no record; no gift");
    return answer(false);
  }
  GiftDraw draw;
  draw.dogLevel = _currentDogLevel;
  draw.playerLevel = _currentPlayerLevel;
  draw.happy = record.DogsData[static_cast<std::size_t>(_currentDog)].feelingsState.GetCurrentFeeling() ==
               DogFeelings::FeelingStates::HAPPY;
  draw.tutorialGift = backend->Tutorial_Gift();
  // One flag per dog record in the same order, so the index is the dog's id, as in DogsData
  // itself.
  for (const Data::PlayerDogData& dog : record.DogsData) draw.adopted.push_back(dog.adopted);
  draw.maxDogDifferentCards = settings.maxDogDifferentCards;
  draw.maxDifferentCards = settings.maxDifferentCards;
  draw.minDogCardsToAdd = settings.minDogCardsToAdd;
  draw.minCardsToAdd = settings.minCardsToAdd;
  _currentLootbox = DrawLootbox(draw);
  // The copy is what gets shown and emptied item by item; _currentLootbox keeps the whole draw.
  _copyOfCurrentLootbox = _currentLootbox;
  // Marks a box the record does not hold yet. StartActivity stores it and lowers the flag; a
  // refusal below lowers it too, together with dropping the copy.
  _drawnNow = true;
  _sentText = LootboxToJSON(*_currentLootbox, _currentDog, Seconds(Now()));
  backend->GrantLootbox(_sentText, Zelvo::Callback<bool>(this, [this, callback](bool granted) {
    if (!granted) {
      // Nothing is stored and nothing opens.
      engine::Log::Info("GiftActivity: the backend refused the gift; it is not opened");
      _copyOfCurrentLootbox.reset();
      _drawnNow = false;
    }
    if (callback) callback(granted);
  }));
}

// ---- the opening ----

void GiftActivity::StartActivity() {
  Data::DataManager* records = Records();
  // True when neither a draw nor OpenStored has supplied a box, for instance when StartActivity is
  // called directly.
  if (!_drawnNow && !_copyOfCurrentLootbox) {
    // Read back from the record: the box of an opening cut short.
    std::string why = "no record";
    if (records && records->GameData().localLootbox)
      if (auto stored = ReadLootbox(*records->GameData().localLootbox, &why)) _copyOfCurrentLootbox = stored->box;
    if (!_copyOfCurrentLootbox) {
      engine::Log::Warning("GiftActivity::StartActivity: no gift to open (" + why + ")");
      return;
    }
  }
  currentActivity = ActivityType::Gift;
  if (hooks.playGiftOpening) hooks.playGiftOpening(true);
  gameObject()->SetActive(true);
  if (DogAnimator* dog = _currentDogAnimator.Get()) {
    dog->SetGiftParameter(true);
    if (auto* dig = dog->gameObject()->GetComponent<DogDiggingParticles>()) dig->StartDigging();
  } else {
    engine::Log::Warning("GiftActivity::StartActivity: no dog bound; the gift opens without digging");
  }
  const engine::GameObject* original = giftPrefab.Get();
  const engine::Transform* spawn = giftSpawnPosition.Get();
  if (original && spawn) {
    engine::GameObject* model =
        engine::GameObject::Instantiate(*original, spawn->position(), engine::Quaternion::Identity(), nullptr);
    model->transform()->SetRotation(engine::Quaternion::Euler(0, -180, 0));
    model->SetActive(true);
    _spawnedPrefab = model;
    // Looks at the first child alone, as Build lays the model out. The listener is the link from
    // the model back to this activity, so without it ReceiveGiftBox is not reached from the model.
    GiftAnimationListener* listener =
        model->transform()->childCount() > 0 ? model->transform()->GetChild(0)->gameObject()->GetComponent<GiftAnimationListener>() : nullptr;
    if (listener) listener->SetGiftManager(this);
    else engine::Log::Error("GiftActivity::StartActivity: the gift model's first child has no GiftAnimationListener");
  } else {
    engine::Log::Error("GiftActivity::StartActivity: no gift model or spawn spot; the gift cannot open");
  }
  if (engine::ParticleSystem* burst = confettiBurst.Get()) {
    // On the first opening the rain is still under the burst and is just remembered.
    // OnActivityFinished moves it out of the tree, so a later opening puts it back as first child
    // before the burst plays again.
    if (engine::ParticleSystem* rain = _confettiIdleRain.Get()) {
      rain->transform()->SetParent(burst->transform(), false);
      rain->transform()->SetAsFirstSibling();
    } else if (burst->transform()->childCount() > 0) {
      _confettiIdleRain = burst->transform()->GetChild(0)->gameObject()->GetComponent<engine::ParticleSystem>();
    }
  }
  // Stored before any item is shown, and not updated as items are taken from the copy. A gift of
  // bones and two cards that is left after the bones therefore starts again at the bones when
  // reopened.
  if (_drawnNow && records) {
    records->GameData().localLootbox = LootboxToJSON(*_copyOfCurrentLootbox, _currentDog, Seconds(Now()));
    records->SaveGameData();
  }
  _drawnNow = false;
}

void GiftActivity::GiftAppears() {
  if (hooks.playGiftAppears) hooks.playGiftAppears();
}

// Reached from the model's listener, not from StartActivity, so the moment the items appear is set
// by the model.
void GiftActivity::ReceiveGiftBox() {
  if (engine::ParticleSystem* burst = confettiBurst.Get()) burst->Play(true);
  if (hooks.playOpenGift) hooks.playOpenGift();
  ShowLootboxContent();
  if (Data::DataManager* records = Records()) {
    Data::GameData& record = records->GameData();
    // The index is checked again because StartActivity can also run from a stored box without any
    // dog having been set.
    if (_currentDog >= 0 && static_cast<std::size_t>(_currentDog) < record.DogsData.size()) {
      Data::PlayerDogData& dog = record.DogsData[static_cast<std::size_t>(_currentDog)];
      dog.lastGiftTime = Now();
      // The new gift time and the zeroed victories change the record in memory; there is no save
      // at this point.
      dog.victories = 0;
    }
  }
  if (Net::GameSparksManager* backend = Backend()) backend->RefreshPlayerData({});
}

void GiftActivity::ShowLootboxContent() {
  if (auto* input = Comp::MainGame::inputManager)
    _touches.connection = input->OnTouchStart.Connect(this, [this](const Zelvo::In::TouchExPtr& touch) { NextScreen(touch); });
  PrintLootboxContent();
  SetShown(giftContentPanel, true);
}

// Shows one item per call and takes it out of the box: bones, coins, dog cards one by one, then
// skill cards. With 20 bones, no coins, one dog card and two skill cards, four calls show an item
// and the fifth finishes the gift.
void GiftActivity::PrintLootboxContent() {
  if (!_copyOfCurrentLootbox) return;
  Lootbox& box = *_copyOfCurrentLootbox;
  const bool more = box.earnedSoftcoins >= 1 || box.earnedHardcoins >= 1 || !box.earnedDogCards.empty() ||
                    !box.earnedCards.empty();
  if (!more) {
    DisableLootboxContent();
    OnActivityFinished();
    if (Data::DataManager* records = Records()) {
      // This is what makes the gift count as opened. Before this point the stored text is intact
      // and OpenStored can resume it.
      records->GameData().localLootbox.reset();
      records->SaveGameData();
    }
    // The reference box above points into this optional, so it must not be used after the reset.
    _copyOfCurrentLootbox.reset();
    // The gift tutorial goes on once the last item is shown: until then the
    // item cards take every touch.
    Zelvo::Notifications<>::Invoke(UsedEvents::Tutorial_Gift_Opened);
    return;
  }
  if (engine::Animator* animator = giftContentAnimator.Get()) {
    // A skip asked for during the last count-up is not this item's.
    animator->ResetTrigger("Skip");
    animator->SetTrigger("NewItem");
  }
  // Raised before the routine starts and lowered by it at its end. In between, NextScreen sends a
  // skip instead of moving on, so a quick second touch cannot pass over an item.
  _contentAnimationActive = true;
  auto currency = [&](int& amount, const std::string& sprite, const char* textId, const char* kind) {
    if (hooks.playGiftCards) hooks.playGiftCards(false);
    SetSprite(cardIcon, sprite);
    SetText(cardQuantity, "+" + std::to_string(amount));
    SetText(cardText, Localize(textId, textId));
    SetShown(fillbar, false);
    if (engine::Text* t = cardType.Get()) t->gameObject()->SetActive(false);
    SetShown(upgradeAvailable, false);
    // amount refers to the box's own field, so zeroing it is what consumes the item; otherwise the
    // next touch would show the same currency again. The label above already has its text by then.
    amount = 0;
    _shownKind = kind;
    StartRoutine(WaitTillOpenAnimationEnd());
  };
  if (box.earnedSoftcoins >= 1) return currency(box.earnedSoftcoins, settings.softcoinsSprite, "SOFTCOIN", "bones");
  if (box.earnedHardcoins >= 1) return currency(box.earnedHardcoins, settings.hardcoinsSprite, "HARDCOIN", "coins");
  const bool dog = !box.earnedDogCards.empty();
  Lootbox::Cards& cards = dog ? box.earnedDogCards : box.earnedCards;
  // A copy, not a reference: the erase on the next line would leave a reference dangling before
  // ShowCard reads it.
  const auto [code, amount] = cards.front();
  cards.erase(cards.begin());
  ShowCard(code, amount, dog);
}

void GiftActivity::ShowCard(const std::string& code, int amount, bool dog) {
  if (hooks.playGiftCards) hooks.playGiftCards(false);
  _shownKind = dog ? "dog card" : "skill card";
  SetText(cardQuantity, "x" + std::to_string(amount));
  SetShown(fillbar, true);
  if (engine::Text* t = cardType.Get()) t->gameObject()->SetActive(true);
  const Data::DataManager* records = Records();
  // Stands for a card or dog without a record, so its requirement is looked up as that of level 1.
  int level = 1;
  std::optional<int> requirement;
  if (dog) {
    const std::optional<int> id = KeyOf(GlobalVariables::DogCards, code);
    // The activity's own dogList goes first and the one of the data manager is the fallback; with
    // neither, the race reads as an error text and the icon is empty.
    const std::shared_ptr<const DogList> catalogue = dogList ? dogList : records ? records->dogList : nullptr;
    const DogInfo* info = id && catalogue ? catalogue->GetDog(*id) : nullptr;
    const Data::PlayerDogData* owned = nullptr;
    if (id && records && *id >= 0 && static_cast<std::size_t>(*id) < records->GameData().DogsData.size())
      owned = &records->GameData().DogsData[static_cast<std::size_t>(*id)];
    SetText(cardText, owned ? owned->name : std::string());
    SetText(cardType, info ? Localize(info->raceName, "Error retrieving race") : "Error retrieving race");
    SetSprite(cardIcon, info ? info->dogButton : std::string());
    if (owned) level = owned->level;
    requirement = Requirement(GlobalVariables::DogNextLevelCardRequeriments, level);
  } else {
    const std::optional<int> id = KeyOf(GlobalVariables::Cards, code);
    const std::shared_ptr<const Skill> skill = id && skillSet ? skillSet->GetSkillByID(*id) : nullptr;
    if (!skill) engine::Log::Warning("GiftActivity: no skill of the card " + code + " in the skill set; its name is not shown");
    // An unknown skill shows the raw card code in place of a name, so the item is still displayed
    // and the sequence goes on.
    SetText(cardText, skill ? Localize(skill->skillName, skill->skillName) : code);
    SetText(cardType, skill ? Localize(skill->skillType, skill->skillType) : std::string());
    SetSprite(cardIcon, skill ? skill->sprite : std::string());
    const Data::PlayerCardData* card = id && records ? records->GameData().GetCard(*id) : nullptr;
    if (card) level = card->level;
    requirement = Requirement(GlobalVariables::SkillNextLevelCardRequeriments, level);
  }
  SetText(cardLevel, std::to_string(level));
  // The backend credited the grant before the card is shown: what was there before is the count less the grant.
  std::optional<std::int64_t> count;
  if (const Net::GameSparksManager* backend = Backend()) {
    const auto& currencies = backend->Currencies();
    if (const auto it = currencies.find(code); it != currencies.end() && it->is_number_integer())
      count = it->get<std::int64_t>();
  }
  // With 12 cards in the account and 5 granted, the count-up starts at 7. Without a known count, 0
  // - 5 is held at 0, so it runs from 0 to 5 and never shows a negative number.
  const int before = static_cast<int>(std::clamp<std::int64_t>(count.value_or(0) - amount, 0, INT32_MAX));
  SetText(cardsAvailables, count ? std::to_string(before) : "0");
  SetText(cardsRequirement, requirement ? std::to_string(*requirement) : "-");
  StartRoutine(AddCards(before, amount, requirement));
}

// Without an animator this is false, so the routines that wait on it go on after one frame instead
// of hanging.
bool GiftActivity::ContentIsOpening() const {
  const engine::Animator* animator = giftContentAnimator.Get();
  return animator && animator->GetCurrentAnimatorStateInfo(0).IsName("Open");
}

engine::Routine GiftActivity::WaitTillOpenAnimationEnd() {
  // The NewItem trigger was set in this same frame, so the animator has not necessarily entered
  // "Open" yet. Without this frame's wait the loop below could end at once and the item would
  // count as settled too early.
  co_await engine::NextFrame{};
  while (ContentIsOpening()) co_await engine::NextFrame{};
  _contentAnimationActive = false;
}

void GiftActivity::SetBar(float fill) {
  if (engine::Image* bar = fillbarImage.Get()) bar->SetFillAmount(fill);
}

engine::Routine GiftActivity::AddCards(int originalCards, int cardsToAdd, std::optional<int> requirementCards) {
  // A card with no next level shows a full bar.
  auto fillOf = [&](float cards) { return requirementCards && *requirementCards > 0 ? cards / static_cast<float>(*requirementCards) : 1.0f; };
  SetShown(upgradeAvailable, false);
  // Sets the look for the old count while the panel is still opening. With 7 cards of 10 the bar
  // waits at 0.7 in its normal sprites.
  bool upgradable = CheckAvailableCards(originalCards, requirementCards);
  SetBar(fillOf(static_cast<float>(originalCards)));
  co_await engine::NextFrame{};
  while (ContentIsOpening()) co_await engine::NextFrame{};
  float t = 0, shine = 0;
  const float from = static_cast<float>(originalCards), to = static_cast<float>(originalCards + cardsToAdd);
  while (true) {
    t += engine::Time::DeltaTime();
    shine += engine::Time::DeltaTime();
    if (shine >= kShinePeriod) {
      if (hooks.shine) hooks.shine(false);
      // Subtracts the period rather than zeroing, so the excess of a long frame counts towards the
      // next shine.
      shine -= kShinePeriod;
    }
    // Held at 1, so the last pass lands on the total and not past it. From 7 to 12, at 0.3 s k is
    // 0.5 and cards is 9.5: the label reads 9 while the bar is drawn for 9.5.
    const float k = std::clamp(t / kCountUpTime, 0.0f, 1.0f);
    const float cards = from + (to - from) * k;
    const int shown = static_cast<int>(std::floor(cards));
    SetText(cardsAvailables, std::to_string(shown));
    upgradable = CheckAvailableCards(shown, requirementCards);
    SetBar(fillOf(cards));
    // Tested after the label and the bar are set, so the final total is displayed before the loop
    // ends.
    if (t >= kCountUpTime) break;
    co_await engine::NextFrame{};
  }
  if (hooks.shine) hooks.shine(false);
  // Compares the full total with the requirement, and comes after the count-up so that the badge
  // does not announce the upgrade before the number gets there.
  if (requirementCards && originalCards + cardsToAdd >= *requirementCards) SetShown(upgradeAvailable, true);
  // From here a touch brings the next item instead of a skip.
  _contentAnimationActive = false;
  // The flag keeps a second slow loop from starting over a running one; NextScreen and OnDisable
  // lower it.
  if (upgradable && !_enableArrowBounce) {
    _enableArrowBounce = true;
    _slowArrow = StartRoutine(SlowArrowAnimation());
  }
}

// More than a test: it also repaints the three bar sprites together and starts a quick bounce when
// the requirement is met. Without a requirement the card is not upgradable and keeps the normal
// sprites, though its bar is full.
bool GiftActivity::CheckAvailableCards(int availableCards, std::optional<int> requiredCards) {
  const bool upgradable = requiredCards && availableCards >= *requiredCards;
  SetSprite(fillbarImage, upgradable ? settings.upgradableFillbarSprite : settings.normalFillbarSprite);
  SetSprite(fillbarLevelImage, upgradable ? settings.upgradableFillbarLevelSprite : settings.normalFillbarLevelSprite);
  SetSprite(fillbarArrowImage, upgradable ? settings.upgradableFillbarArrowSprite : settings.normalFillbarArrowSprite);
  if (upgradable) StartRoutine(QuickArrowBounce());
  return upgradable;
}

namespace {

// The arrow's scale t seconds into a bounce from 1 to 1.2 in `half` and back in `half`.
float Bounce(float t, float half) {
  // With half at 0.13, the scale is 1.1 at 0.065 s, 1.2 at 0.13 s and 1 at 0.26 s. The min holds
  // it at 1 beyond that, as the last frame usually oversteps the end.
  return t <= half ? 1 + 0.2f * t / half : 1.2f - 0.2f * std::min(1.0f, (t - half) / half);
}

void ScaleArrow(const engine::Ref<engine::Image>& arrow, float s) {
  if (engine::Image* image = arrow.Get()) image->transform()->SetLocalScale({s, s, s});
}

}  // namespace

engine::Routine GiftActivity::QuickArrowBounce() {
  constexpr float kHalf = 0.13f;
  for (float t = 0; t < 2 * kHalf;) {
    // Time is advanced before scaling, so the last pass has t at 0.26 or more and leaves the arrow
    // at scale 1.
    t += engine::Time::DeltaTime();
    ScaleArrow(fillbarArrowImage, Bounce(t, kHalf));
    co_await engine::NextFrame{};
  }
}

engine::Routine GiftActivity::SlowArrowAnimation() {
  constexpr float kHalf = 0.7f;
  // The flag is read between bounces, not within one. Each round is 1.4 s of bounce and 0.8 s of
  // rest, about 2.2 s in all.
  while (_enableArrowBounce) {
    if (hooks.shine) hooks.shine(true);
    for (float t = 0; t < 2 * kHalf;) {
      t += engine::Time::DeltaTime();
      ScaleArrow(fillbarArrowImage, Bounce(t, kHalf));
      co_await engine::NextFrame{};
    }
    co_await engine::WaitForSeconds{0.8f};
  }
}

void GiftActivity::NextScreen(const Zelvo::In::TouchExPtr&) {
  if (_enableArrowBounce) {
    // Lowering the flag alone would let the current bounce run on into the next item, so the
    // routine is stopped. That can catch the arrow at any size, hence the reset to 1 below.
    StopRoutine(_slowArrow);
    _enableArrowBounce = false;
    ScaleArrow(fillbarArrowImage, 1);
  }
  if (_contentAnimationActive) {
    if (engine::Animator* animator = giftContentAnimator.Get()) animator->SetTrigger("Skip");
    // A touch during the entry or the count-up is spent on the skip and not remembered; the next
    // item needs another touch once the flag is down.
    return;
  }
  PrintLootboxContent();
}

void GiftActivity::Unsubscribe() { _touches.connection.Disconnect(); }

void GiftActivity::DisableLootboxContent() {
  // The touches are dropped first, so that none reaches NextScreen once the panel is hidden.
  Unsubscribe();
  SetShown(giftContentPanel, false);
  if (engine::GameObject* model = _spawnedPrefab.Get()) engine::World::Get().Destroy(model);
  _spawnedPrefab = nullptr;
}

void GiftActivity::OnActivityFinished() {
  if (engine::ParticleSystem* rain = _confettiIdleRain.Get()) {
    rain->Stop(true);
    // Taken out of the tree so that EndActivity, which deactivates this object, does not switch
    // the rain off with it. StartActivity brings it back, and OnDestroy destroys it if it is still
    // outside.
    rain->transform()->SetParent(nullptr, true);
  }
  // True marks the gift: the home screen offers no bonus after it.
  Zelvo::Notifications<bool>::Invoke(UsedEvents::ActivityFinished, true);
  ActivityCompleted();
}

void GiftActivity::ActivityCompleted() {
  if (DogAnimator* dog = _currentDogAnimator.Get()) dog->SetGiftParameter(false);
  Zelvo::Raise(UsedEvents::SetIdleBreakersEnabledOrNot, true);
}

void GiftActivity::EndActivity() {
  // Deactivating also runs OnDisable, which disconnects the touches and lowers the flags.
  gameObject()->SetActive(false);
  if (DogAnimator* dog = _currentDogAnimator.Get())
    dog->gameObject()->SendMessage("StopDigging", {}, engine::SendMessageOptions::DontRequireReceiver);
}

void GiftActivity::OnDisable() {
  Unsubscribe();
  // Left raised, the flag would keep AddCards from starting the slow arrow at the next opening.
  _enableArrowBounce = false;
  _contentAnimationActive = false;
}

void GiftActivity::OnDestroy() {
  // What lives outside the activity's own tree goes with it.
  if (engine::GameObject* model = _spawnedPrefab.Get()) engine::World::Get().Destroy(model);
  // A rain that still has a parent is left alone here: under the burst it belongs to the
  // activity's tree and goes with that.
  if (engine::ParticleSystem* rain = _confettiIdleRain.Get(); rain && !rain->transform()->parent())
    engine::World::Get().Destroy(rain->gameObject());
}
