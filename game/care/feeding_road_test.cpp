// The road of feeding the dog, against the backend embedded in the
// process: the food activity started as the care button starts it, the
// bowl dragged and put down, the dog's walk and meal, the popup's grant,
// the feelings and the food timer, "ActivityFinished" and the end; with a
// reply lost on the way, and a grant the backend refuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include "engine/app/application.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/services/sound/sound_manager.h"
#include "framework/services/testing/vendor_test_support.h"
#include "game/care/care_reports.h"
#include "game/care/draggable_object.h"
#include "game/care/food_activity.h"
#include "game/care/gain_soft_coin.h"
#include "game/care/testing/care_test_support.h"
#include "game/foundation/main_game.h"
#include "game/foundation/service_fields.h"
#include "game/foundation/used_events.h"
#include "game/online/game_services.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/testing/online_test_support.h"
#include "platform/backend_client.h"

namespace {

using Json = platform::BackendData;

// Between the client and the backend: the replies to the first `drops`
// events of the named key never come back.
class LossyTransport : public platform::Transport {
 public:
  explicit LossyTransport(std::shared_ptr<platform::Transport> inner) : inner_(std::move(inner)) {}
  void Send(std::string request, ReplyCallback onReply) override {
    const Json parsed = Json::parse(request, nullptr, false);
    const std::string key = parsed.is_object() ? parsed.value("eventKey", "") : "";
    sent.push_back(key);
    if (!key.empty() && key == dropKey && drops > 0) {
      --drops;
      return inner_->Send(std::move(request), [](std::string) {});
    }
    inner_->Send(std::move(request), std::move(onReply));
  }
  void SetMessageCallback(MessageCallback onMessage) override { inner_->SetMessageCallback(std::move(onMessage)); }
  void SetPlayer(const std::string& playerId) override { inner_->SetPlayer(playerId); }

  std::string dropKey;
  int drops = 0;
  std::vector<std::string> sent;  // event keys in order ("" for other requests)

 private:
  std::shared_ptr<platform::Transport> inner_;
};

class FeedingRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    folder_ = std::filesystem::temp_directory_path() / ("feeding_road_" + std::to_string(rd()) + std::to_string(rd()));
    engine::Application::SetDataPath(folder_);
    if (!Zelvo::Game::Instance()) engine::GameObject::Create("Root")->AddComponent<Zelvo::Testing::BareGame>();
    Net::GameServices::Options backend;
    backend.backend.hashStrength = server::HashStrength::Minimum;
    backend.record = backend.manager = Net::GameServices::Make::No;
    backend_ = Net::GameServices::Start(std::move(backend));
    ASSERT_TRUE(backend_);
    transport_ = std::make_shared<LossyTransport>(backend_->Backend()->Transport());
    Net::GameServices::Options client;
    client.embedded = false;
    client.transport = transport_;
    services_ = Net::GameServices::Start(std::move(client));
    ASSERT_TRUE(services_);
    Record().RefreshDogIndexing(Net::testing::Catalogue(4));
    manager_ = &services_->Manager();
    sound_ = Zelvo::Game::AddManager<Zelvo::Sound::SoundManager>({std::any(32)});
    fields_.Set(Comp::MainGame::soundManager, sound_);
    manager_->DeviceLoginPlayer({});
    Settle();
    ASSERT_TRUE(manager_->IsPlayerAuthenticated());
    // The adopted dog, and the server's clock known.
    manager_->UnlockDog(0, "Rex", EnumKorvane::DogSex::BOY, "Tutorial", {});
    manager_->Get_ServerTime();
    Settle();
    ASSERT_TRUE(Record().DogsData.at(0).adopted);
    Record().SelectedDog = 0;
    transport_->sent.clear();  // the adoption's own reports

    home_.Build();
    activityObject_ = engine::GameObject::Create("Food Activity");
    activityObject_->SetActive(false);
    food_ = activityObject_->AddComponent<FoodActivity>();
    food_->Configure(home_.yard.settings, home_.yard.foodSpawn);
    added_ = Zelvo::Notifications<int>::Connect(UsedEvents::AddSoftCoins,
                                                Zelvo::Callback<int>([this](int n) { added.push_back(n); }));
    // The home screen ends the activity when it hears that it finished.
    finished_ = Zelvo::Notifications<bool>::Connect(UsedEvents::ActivityFinished, Zelvo::Callback<bool>([this](bool gift) {
      finishedWith.push_back(gift);
      food_->EndActivity();
    }));
    Frame(2);
  }
  void TearDown() override {
    added_.Disconnect();
    finished_.Disconnect();
    fields_.Restore();
    Zelvo::Game::RemoveManager<Zelvo::Sound::SoundManager>();
    platform::BackendClient::Instance().Reset();
    services_.reset();
    backend_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      finger_.Hold();
      engine::World::Get().Step(1.0f / 30.0f);
    }
  }
  void Settle() {
    for (int i = 0; i < 100; ++i) {
      Frame();
      if (platform::BackendClient::Instance().Outstanding() == 0 && i > 3) break;
    }
  }
  Data::GameData& Record() { return services_->Record().GameData(); }

  // As the food button starts it: the activity, then the dog.
  void StartFeeding() {
    food_->StartActivity();
    food_->SetDog(home_.animator);
    Frame();
  }
  // The bowl dragged to a spot on the floor for `seconds`, then let go.
  void DragBowlTo(engine::Vector3 spot, float seconds) {
    ASSERT_TRUE(food_->CurrentBowl());
    ASSERT_TRUE(finger_.Press(food_->CurrentBowl()->transform()->position()));
    finger_.MoveTo(spot);
    Frame(static_cast<int>(seconds * 30));
    finger_.Lift();
  }
  int CountSent(std::string_view key) const {
    return static_cast<int>(std::count(transport_->sent.begin(), transport_->sent.end(), key));
  }

  std::filesystem::path folder_;
  std::optional<Net::GameServices> backend_;
  std::shared_ptr<LossyTransport> transport_;
  std::optional<Net::GameServices> services_;
  Net::GameSparksManager* manager_ = nullptr;
  Zelvo::Sound::SoundManager* sound_ = nullptr;
  Comp::ServiceFields fields_;
  CareTesting::Yard home_;
  CareTesting::Finger finger_;
  engine::GameObject* activityObject_ = nullptr;
  FoodActivity* food_ = nullptr;
  std::vector<int> added;
  std::vector<bool> finishedWith;
  engine::Connection added_, finished_;
};

TEST_F(FeedingRoad, TheDogIsFedTheBoneGrantedAndTheTimerBookedEvenWhenAReplyIsLost) {
  transport_->dropKey = "UPDATE_DOG_TIMER";
  transport_->drops = 1;
  const Zelvo::DateTime fedBefore = Record().DogsData.at(0).healthState.lastFeed;
  const std::int64_t bonesBefore = Record().SoftCurrency;
  CareTesting::Heard eating("Bowl_StartEating"), ate("ActivityFinished_Food");
  std::vector<engine::Vector3> sentTo;
  auto move = Zelvo::Notifications<engine::Vector3>::Connect(
      "AI_MoveToEat", Zelvo::Callback<engine::Vector3>([&](engine::Vector3 p) { sentTo.push_back(p); }));

  StartFeeding();
  EXPECT_EQ(food_->currentActivity, DogActivity::ActivityType::Food);
  EXPECT_TRUE(activityObject_->activeSelf());
  DragBowlTo({2, 0, -2}, 0.8f);
  ASSERT_EQ(sentTo.size(), 1u);
  EXPECT_TRUE(food_->CurrentDraggable()->Placed());

  // The walk and the meal (4 s), the popup 3.5 s into it.
  for (int i = 0; i < 30 * 15 && ate.count == 0; ++i) Frame();
  EXPECT_EQ(eating.count, 1);
  ASSERT_EQ(ate.count, 1);
  EXPECT_EQ(finishedWith, std::vector<bool>{false});
  EXPECT_FALSE(activityObject_->activeSelf());  // ended inside the finish
  EXPECT_EQ(CountSent("UPDATE_DOG_FEELINGS"), 1);
  EXPECT_EQ(CountSent("UPDATE_DOG_TIMER"), 1);

  // The popup pays once its exit ends; the counter counts the confirmed bone.
  Settle();
  Frame(60);
  Settle();
  EXPECT_EQ(CountSent("GRANT_SOFTCOIN"), 1);
  EXPECT_EQ(added, std::vector<int>{1});
  EXPECT_EQ(Record().SoftCurrency, bonesBefore + 1);

  // The timer's reply was lost: it went again and the record has the meal.
  Frame(static_cast<int>(CareReports::kResendAfter * 30) + 5);
  Settle();
  EXPECT_EQ(CountSent("UPDATE_DOG_TIMER"), 2);
  EXPECT_EQ(CareReports::Get().Pending(), 0u);
  EXPECT_GT(Record().DogsData.at(0).healthState.lastFeed, fedBefore);
  EXPECT_EQ(CountSent("UPDATE_DOG_FEELINGS"), 1);  // acknowledged the first time
}

TEST_F(FeedingRoad, AGrantOverTheCareCapIsRefusedAndCountsNothing) {
  engine::LogCapture log;
  const std::int64_t bonesBefore = Record().SoftCurrency;
  engine::GameObject* templ = Gain_SoftCoin::MakeTemplate(nullptr);
  templ->GetComponent<Gain_SoftCoin>()->lifeTime = 0;
  engine::GameObject* copy = engine::GameObject::Instantiate(*templ, {0, 1, 0}, engine::Quaternion::Identity());
  copy->SetActive(true);
  copy->GetComponent<Gain_SoftCoin>()->SetValue(4);  // above the most one popup pays
  Frame(30);
  Settle();
  EXPECT_EQ(CountSent("GRANT_SOFTCOIN"), 1);
  EXPECT_TRUE(added.empty());
  EXPECT_EQ(Record().SoftCurrency, bonesBefore);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "refused the grant of 4 bone(s)"));
}

}  // namespace
