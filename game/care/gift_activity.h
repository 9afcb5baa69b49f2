#pragma once
// The dog's gift: a dog that won enough matches since its last gift gives a
// loot box once a server day. AskGiftBox draws it and has the backend grant
// it ("GRANT_LOOTBOX"); only a granted box is opened. StartActivity plays
// the opening: the dog digs, the gift model appears and opens on its
// animation's events, and the item card shows the contents one per touch
// (bones, coins, dog cards, skill cards), the cards with a bar towards the
// next upgrade. The box's text stays in the record (localLootbox) until
// the last item was shown, so an opening cut short is shown again from its
// first item at the next start of the home scene, with no new request.
//
// The home screen reaches it through OpenFor (its gift button) and
// OpenStored (a stored box at its start); both end in StartActivity.
// Sounds and the shine of the card bar belong to the screens above this
// layer: they come in as hooks, and nothing plays without them.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/objects/object.h"
#include "engine/time/routine.h"
#include "framework/core/callback.h"
#include "engine/objects/connection.h"
#include "framework/services/input/touch_ex.h"
#include "game/care/dog_activity.h"
#include "game/care/lootbox.h"

class DogAnimator;
class DogList;
class SkillSetScriptable;
namespace engine {
class Animator;
class GameObject;
class Image;
class ParticleSystem;
class Text;
class Transform;
}  // namespace engine

class GiftActivity;

// On the gift model's first child: the model's animation events reach the activity.
class GiftAnimationListener final : public engine::Cloneable<GiftAnimationListener> {
 public:
  engine::Ref<GiftActivity> giftActivityManager;
  void SetGiftManager(GiftActivity* manager);
  void Open();
  void GiftAppears();

 protected:
  void Awake() override;
};

// The authored values of the gift (assets/Care/Gift.json).
struct GiftSettings {
  int maxDogDifferentCards = 2;
  int maxDifferentCards = 2;
  int minDogCardsToAdd = 1;
  int minCardsToAdd = 1;
  std::string softcoinsSprite = "Icons/SoftCoin", hardcoinsSprite = "Icons/HardCoin";
  std::string normalFillbarSprite = "Cards/BarNotFilled", normalFillbarLevelSprite = "Cards/Normal",
              normalFillbarArrowSprite = "Cards/ArrowNormal";
  std::string upgradableFillbarSprite = "Cards/BarFilled", upgradableFillbarLevelSprite = "Cards/LevelUp",
              upgradableFillbarArrowSprite = "Cards/ArrowLevelUp";
  // The shipped values; the defaults above (logged) when the asset cannot be read.
  static GiftSettings Shipped();
};

class GiftActivity final : public engine::Cloneable<GiftActivity, DogActivity> {
 public:
  // ---- authored ----
  // The draw's counts and the card's sprites.
  GiftSettings settings;
  std::shared_ptr<const DogList> dogList;
  std::shared_ptr<const SkillSetScriptable> skillSet;
  engine::Ref<engine::GameObject> giftPrefab;
  engine::Ref<engine::Transform> giftSpawnPosition;
  engine::Ref<engine::ParticleSystem> confettiBurst;
  engine::Ref<engine::Animator> giftContentAnimator;
  engine::Ref<engine::GameObject> giftContentPanel;
  engine::Ref<engine::Text> cardText, cardType, cardQuantity, cardLevel, cardsAvailables, cardsRequirement;
  engine::Ref<engine::Image> cardIcon;
  engine::Ref<engine::GameObject> fillbar;
  engine::Ref<engine::Image> fillbarImage, fillbarLevelImage, fillbarArrowImage;
  engine::Ref<engine::GameObject> upgradeAvailable;

  // What the screens above give it (each may be empty).
  struct Hooks {
    std::function<void(bool lowerMusic)> playGiftOpening;
    std::function<void()> playGiftAppears;
    std::function<void()> playOpenGift;
    std::function<void(bool lowerMusic)> playGiftCards;
    // The bar's shine, quick (count-up) or slow (the upgradable bar's loop).
    std::function<void(bool slow)> shine;
  } hooks;

  // The whole activity under parent: the item card and its parts, the gift
  // model's template, the spawn spot and the confetti, with the shipped
  // settings; inactive until started.
  static GiftActivity* Build(engine::GameObject* parent);

  // ---- the home screen's entry points ----
  // The gift button: the dog, its level and id and the player's level, the
  // draw and the grant; the opening starts only once the backend granted
  // it. answered (may be empty) hears the backend's answer.
  void OpenFor(DogAnimator* dog, int dogLevel, int playerLevel, int dogID, std::function<void(bool)> answered = {});
  // A box drawn and granted but not fully shown, at the home scene's
  // start: shown again from its first item, with no request. False (and
  // the record cleared, logged) when there is none or it cannot be read.
  bool OpenStored(DogAnimator* dog);

  // ---- its operations ----
  void SetDog(DogAnimator* dog);
  void SetLevel(int dogLevel, int playerLevel, int dogID);
  void AskGiftBox(Zelvo::Callback<bool> callback);
  void StartActivity() override;
  void EndActivity() override;
  void ActivityCompleted() override;
  void DraggablePlaced() override {}
  void DraggableNotPlaced() override {}
  void GiftAppears();
  void ReceiveGiftBox();
  void ShowLootboxContent();
  void PrintLootboxContent();
  // A touch while the item card is shown.
  void NextScreen(const Zelvo::In::TouchExPtr& touch = nullptr);
  void DisableLootboxContent();
  void OnActivityFinished();
  bool CheckAvailableCards(int availableCards, std::optional<int> requiredCards);

  // ---- read by tests and demonstrations ----
  const std::optional<Lootbox>& CurrentLootbox() const { return _currentLootbox; }
  const std::optional<Lootbox>& ShownLootbox() const { return _copyOfCurrentLootbox; }
  bool ContentAnimationActive() const { return _contentAnimationActive; }
  bool ArrowBounce() const { return _enableArrowBounce; }
  engine::GameObject* SpawnedGift() const { return _spawnedPrefab.Get(); }
  engine::ParticleSystem* ConfettiRain() const { return _confettiIdleRain.Get(); }
  // The kind of the item on the card: "bones", "coins", "dog card", "skill card"; "" before the first.
  const std::string& ShownKind() const { return _shownKind; }
  // The text "GRANT_LOOTBOX" carried last.
  const std::string& SentText() const { return _sentText; }

 protected:
  void OnDisable() override;
  void OnDestroy() override;

 private:
  engine::Routine WaitTillOpenAnimationEnd();
  engine::Routine AddCards(int originalCards, int cardsToAdd, std::optional<int> requirementCards);
  engine::Routine QuickArrowBounce();
  engine::Routine SlowArrowAnimation();
  bool ContentIsOpening() const;
  void ShowCard(const std::string& code, int amount, bool dog);
  void SetBar(float fill);
  void Unsubscribe();

  engine::Ref<DogAnimator> _currentDogAnimator;
  int _currentDog = 0;
  int _currentDogLevel = 1;
  int _currentPlayerLevel = 1;
  std::optional<Lootbox> _currentLootbox;
  std::optional<Lootbox> _copyOfCurrentLootbox;
  // The opening shows a box just drawn (stored at the start) or one read back.
  bool _drawnNow = false;
  engine::Ref<engine::GameObject> _spawnedPrefab;
  engine::Ref<engine::ParticleSystem> _confettiIdleRain;
  bool _contentAnimationActive = false;
  bool _enableArrowBounce = false;
  engine::RoutineHandle _slowArrow{};
  // The touches heard while the card is shown; a copy of the activity hears none.
  struct Touches {
    engine::Connection connection;
    Touches() = default;
    Touches(const Touches&) {}
    Touches& operator=(const Touches&) { return *this; }
  } _touches;
  std::string _shownKind;
  std::string _sentText;
};
