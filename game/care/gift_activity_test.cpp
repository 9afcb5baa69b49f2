// The dog's gift against the backend embedded in the process: the draw and
// its grant, the opening's animation events, the items one per touch with
// the card bars, the stored box replayed after a restart with no new
// request, a damaged stored box, a level-12 card, and a box the backend
// refuses.

#include "game/care/gift_activity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "engine/animation/animator.h"
#include "engine/app/application.h"
#include "engine/objects/world.h"
#include "engine/render/particles.h"
#include "engine/testing/log_capture.h"
#include "engine/ui/graphic.h"
#include "engine/ui/tree.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/core/player_prefs.h"
#include "framework/services/testing/vendor_test_support.h"
#include "game/care/testing/care_backend.h"
#include "game/care/testing/care_test_support.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/online/game_services.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/testing/online_test_support.h"
#include "platform/backend_client.h"

namespace {

class Gift : public ::testing::Test {
 protected:
  void SetUp() override {
    account_.Open(true);
    if (HasFatalFailure()) return;
    transport_ = account_.transport.get();
    manager_ = account_.manager;
    home_.Build();
    finished_ = Zelvo::Notifications<bool>::Connect(UsedEvents::ActivityFinished, Zelvo::Callback<bool>([this](bool gift) {
      finishedWith.push_back(gift);
      if (gift_) gift_->EndActivity();
    }));
    MakeActivity();
  }
  void TearDown() override {
    finished_.Disconnect();
    account_.Close();
  }

  void MakeActivity() {
    gift_ = GiftActivity::Build(nullptr);
    gift_->hooks.shine = [this](bool slow) { ++(slow ? slowShines : quickShines); };
  }
  // The gift tutorial's victories: three, as the backend allows them before the first gift.
  void ThreeVictories() {
    for (int i = 0; i < 3; ++i) manager_->AddVictory(0, {});
    Settle();
    // The account read again: the record holds what the backend counted.
    manager_->RefreshPlayerData({});
    Settle();
    ASSERT_EQ(Record().DogsData.at(0).victories, 3);
  }
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) engine::World::Get().Step(1.0f / 30.0f);
  }
  void Settle() { account_.Settle(); }
  // Frames until the card has an item and has stopped animating.
  void UntilItemShown() {
    for (int i = 0; i < 30 * 5 && (gift_->ShownKind().empty() || gift_->ContentAnimationActive()); ++i) Frame();
    ASSERT_FALSE(gift_->ContentAnimationActive());
  }
  std::string Text(std::string_view path) const {
    const engine::Text* t = engine::tree::Find<engine::Text>(gift_->gameObject(), path);
    return t ? t->text : "(none)";
  }
  bool Shown(std::string_view path) const {
    const engine::GameObject* go = engine::tree::Find(gift_->gameObject(), path);
    return go && go->activeInHierarchy();
  }
  // Every item, one per touch: the kinds and quantities seen.
  // Each item seen, and how often `heard` had been raised while it was shown.
  std::vector<std::string> TapThrough(const CareTesting::Heard* heard = nullptr, std::vector<int>* heardAt = nullptr) {
    std::vector<std::string> seen;
    for (int i = 0; i < 20 && Shown("GiftContent"); ++i) {
      UntilItemShown();
      seen.push_back(gift_->ShownKind() + " " + Text("GiftContent/Quantity"));
      if (heard && heardAt) heardAt->push_back(heard->count);
      gift_->NextScreen();
      Frame();
    }
    return seen;
  }
  Data::GameData& Record() { return account_.Record(); }

  CareTesting::HomeAccount account_;
  CareTesting::SentLog* transport_ = nullptr;
  Net::GameSparksManager* manager_ = nullptr;
  CareTesting::Yard home_;
  GiftActivity* gift_ = nullptr;
  std::vector<bool> finishedWith;
  int quickShines = 0, slowShines = 0;
  engine::Connection finished_;
};

TEST_F(Gift, TheFirstGiftIsGrantedOpenedAndShownItemByItem) {
  ThreeVictories();
  const std::int64_t bonesBefore = Record().SoftCurrency;
  std::vector<bool> answers;
  gift_->OpenFor(home_.animator, 1, 1, 0, [&](bool granted) { answers.push_back(granted); });
  for (int i = 0; i < 100 && answers.empty(); ++i) Frame();
  ASSERT_EQ(answers, std::vector<bool>{true}) << gift_->SentText();
  EXPECT_EQ(transport_->Count("GRANT_LOOTBOX"), 1);
  // The first gift was given: the next one draws its dog cards from the tables.
  EXPECT_TRUE(manager_->Tutorial_Gift());
  ASSERT_TRUE(gift_->CurrentLootbox());
  const Lootbox box = *gift_->CurrentLootbox();
  // The first gift: two cards of the one adopted dog (doubled for a happy dog).
  const int perCard = Record().DogsData.at(0).feelingsState.GetCurrentFeeling() == DogFeelings::FeelingStates::HAPPY ? 2 : 1;
  EXPECT_EQ(box.earnedDogCards, (Lootbox::Cards{{"DOG_0000", 2 * perCard}}));
  EXPECT_EQ(gift_->SentText().rfind("{\"dogID\":0, \"timeGift\":", 0), 0u) << gift_->SentText();
  // Stored from the opening's start, the dog digging.
  ASSERT_TRUE(Record().localLootbox);
  EXPECT_EQ(JSONToLootbox(*Record().localLootbox), box);
  EXPECT_TRUE(gift_->gameObject()->activeSelf());
  EXPECT_EQ(gift_->currentActivity, DogActivity::ActivityType::Gift);
  EXPECT_TRUE(home_.animator->gameObject()->GetComponent<engine::Animator>()->GetBool("Gift"));
  ASSERT_TRUE(gift_->SpawnedGift());
  EXPECT_FALSE(Shown("GiftContent"));

  // The model's animation opens it: confetti, the card, the dog's gift booked.
  CareTesting::Heard opened("Tutorial_Gift_Opened");
  for (int i = 0; i < 30 * 4 && !Shown("GiftContent"); ++i) Frame();
  ASSERT_TRUE(Shown("GiftContent"));
  EXPECT_EQ(opened.count, 0) << "the item cards take the touches first";
  EXPECT_TRUE(gift_->ConfettiRain());
  EXPECT_EQ(Record().DogsData.at(0).victories, 0);
  // A touch while the card animates only skips the animation.
  ASSERT_TRUE(gift_->ContentAnimationActive());
  gift_->NextScreen();
  Frame(2);
  EXPECT_FALSE(gift_->ContentAnimationActive());
  EXPECT_EQ(gift_->ShownKind(), "bones");
  Settle();
  EXPECT_EQ(Record().SoftCurrency, bonesBefore + box.earnedSoftcoins);
  EXPECT_TRUE(manager_->Tutorial_Gift()) << "the account read again says so too";
  std::vector<int> openedAt;
  const std::vector<std::string> seen = TapThrough(&opened, &openedAt);
  EXPECT_EQ(openedAt, (std::vector<int>{0, 0, 0, 0})) << "not while an item is shown";
  EXPECT_EQ(opened.count, 1) << "once, after the last item";
  EXPECT_EQ(seen, (std::vector<std::string>{"bones +" + std::to_string(box.earnedSoftcoins),
                                            "coins +" + std::to_string(box.earnedHardcoins),
                                            "dog card x" + std::to_string(2 * perCard), "skill card x" + std::to_string(perCard)}));
  EXPECT_EQ(finishedWith, std::vector<bool>{true});
  EXPECT_FALSE(Record().localLootbox);
  EXPECT_FALSE(gift_->gameObject()->activeSelf());
  EXPECT_FALSE(gift_->SpawnedGift());
  EXPECT_FALSE(home_.animator->gameObject()->GetComponent<engine::Animator>()->GetBool("Gift"));
  EXPECT_GT(quickShines, 0);
}

TEST_F(Gift, TheDogCardsBarCountsUpToWhatTheAccountHolds) {
  ThreeVictories();
  gift_->OpenFor(home_.animator, 1, 1, 0);
  Settle();
  for (int i = 0; i < 30 * 4 && !Shown("GiftContent"); ++i) Frame();
  Settle();  // the account read again, the cards credited
  UntilItemShown();
  gift_->NextScreen();  // coins
  Frame();
  UntilItemShown();
  gift_->NextScreen();  // the dog card
  Frame();
  UntilItemShown();
  ASSERT_EQ(gift_->ShownKind(), "dog card");
  const int cards = Lootbox::CountOf(gift_->CurrentLootbox()->earnedDogCards, "DOG_0000");
  EXPECT_EQ(Text("GiftContent/Name"), "Rex");
  EXPECT_EQ(Text("GiftContent/Fillbar/Level"), "1");
  EXPECT_EQ(Text("GiftContent/Fillbar/Available"), std::to_string(cards));
  EXPECT_EQ(Text("GiftContent/Fillbar/Requirement"), "2");
  // Two cards make the first upgrade: the bar is full and upgradable, the arrow bounces.
  EXPECT_TRUE(Shown("GiftContent/UpgradeAvailable"));
  const auto* fill = engine::tree::Find<engine::Image>(gift_->gameObject(), "GiftContent/Fillbar/Fill");
  ASSERT_TRUE(fill);
  EXPECT_FLOAT_EQ(fill->fillAmount(), 1.0f);
  EXPECT_EQ(fill->sprite.id(), gift_->settings.upgradableFillbarSprite);
  EXPECT_TRUE(gift_->ArrowBounce());
  gift_->NextScreen();
  EXPECT_FALSE(gift_->ArrowBounce());
}

TEST_F(Gift, AStoredBoxIsShownAgainAfterARestartWithNoNewRequest) {
  ThreeVictories();
  gift_->OpenFor(home_.animator, 1, 1, 0);
  Settle();
  const Lootbox box = *gift_->CurrentLootbox();
  for (int i = 0; i < 30 * 4 && !Shown("GiftContent"); ++i) Frame();
  UntilItemShown();
  gift_->NextScreen();  // the bones seen, then the app stops
  Frame();
  engine::World::Get().DestroyImmediate(gift_->gameObject());
  ASSERT_TRUE(Record().localLootbox);
  const std::string stored = Zelvo::PlayerPrefs::GetString(Data::DataManager::GameDataKey, "");

  // The next start: the record read again, the stored box opened.
  account_.services->Record().LoadGameData();
  ASSERT_TRUE(Record().localLootbox);
  MakeActivity();
  const int grants = transport_->Count("GRANT_LOOTBOX");
  ASSERT_TRUE(gift_->OpenStored(home_.animator));
  for (int i = 0; i < 30 * 4 && !Shown("GiftContent"); ++i) Frame();
  const std::vector<std::string> seen = TapThrough();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "bones +" + std::to_string(box.earnedSoftcoins));
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_EQ(transport_->Count("GRANT_LOOTBOX"), grants);
  EXPECT_FALSE(Record().localLootbox);
  EXPECT_FALSE(stored.empty());
}

TEST_F(Gift, ADamagedStoredBoxIsLoggedClearedAndNotOpened) {
  engine::LogCapture log;
  Record().localLootbox = R"({"dogID":0, "timeGift":5, "softcoins":12, "hardcoins":1, "dogcards":[{"dogCardID":"DOG_0000", "dogCardAmount":-3}], "skillcards":[]})";
  ASSERT_TRUE(account_.services->Record().SaveGameData());
  EXPECT_FALSE(gift_->OpenStored(home_.animator));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "the stored gift cannot be read"));
  EXPECT_FALSE(Record().localLootbox);
  account_.services->Record().LoadGameData();
  EXPECT_FALSE(Record().localLootbox) << "the cleared record was saved";
  EXPECT_FALSE(gift_->gameObject()->activeSelf());
  EXPECT_FALSE(gift_->SpawnedGift());
  EXPECT_EQ(transport_->Count("GRANT_LOOTBOX"), 0);
}

TEST_F(Gift, ALevelTwelveCardShowsAFullBarAndNoRequirement) {
  Record().DogsData.at(0).level = 12;
  Lootbox box;
  box.earnedDogCards = {{"DOG_0000", 1}};
  Record().localLootbox = LootboxToJSON(box, 0, 1);
  ASSERT_TRUE(gift_->OpenStored(home_.animator));
  for (int i = 0; i < 30 * 4 && !Shown("GiftContent"); ++i) Frame();
  UntilItemShown();
  ASSERT_EQ(gift_->ShownKind(), "dog card");
  EXPECT_EQ(Text("GiftContent/Fillbar/Level"), "12");
  EXPECT_EQ(Text("GiftContent/Fillbar/Requirement"), "-");
  EXPECT_EQ(Text("GiftContent/Fillbar/Available"), "1");
  const auto* fill = engine::tree::Find<engine::Image>(gift_->gameObject(), "GiftContent/Fillbar/Fill");
  ASSERT_TRUE(fill);
  EXPECT_FLOAT_EQ(fill->fillAmount(), 1.0f);
  EXPECT_EQ(fill->sprite.id(), gift_->settings.normalFillbarSprite);
  EXPECT_FALSE(Shown("GiftContent/UpgradeAvailable"));
  EXPECT_FALSE(gift_->ArrowBounce());
}

TEST_F(Gift, ABoxTheBackendRefusesIsNeitherStoredNorOpened) {
  // No victories: the gift is not due.
  std::vector<bool> answers;
  gift_->OpenFor(home_.animator, 1, 1, 0, [&](bool granted) { answers.push_back(granted); });
  Settle();
  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_EQ(transport_->Count("GRANT_LOOTBOX"), 1);
  EXPECT_FALSE(Record().localLootbox);
  EXPECT_FALSE(gift_->gameObject()->activeSelf());
  EXPECT_FALSE(gift_->SpawnedGift());
  EXPECT_FALSE(gift_->ShownLootbox());
}

}  // namespace
