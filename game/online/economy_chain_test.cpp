// The game's purchases end to end: the store stand-in, the purchase service,
// the backend client and the embedded backend, with the process stopped at
// each step of a real-money purchase and started again.

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "engine/app/application.h"
#include "engine/files/assets.h"
#include "engine/objects/game_object.h"
#include "engine/time/time.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "framework/core/player_prefs.h"
#include "framework/services/ads/ads_manager.h"
#include "framework/services/purchases/purchase_manager2.h"
#include "framework/services/testing/vendor_test_support.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/online/game_services.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/testing/online_test_support.h"
#include "platform/ad_network.h"
#include "platform/backend_client.h"
#include "platform/build_settings.h"
#include "platform/device_id.h"
#include "platform/store.h"

namespace Net::testing {
namespace {

using Zelvo::Purchase::CatalogProduct;
using Zelvo::Purchase::PurchaseManager2;

std::string Pack(int n) { return platform::BuildSettings::Current().storePackageId + ".coinspack" + std::to_string(n); }

std::vector<CatalogProduct> CoinPacks() {
  std::vector<CatalogProduct> list;
  for (int i = 1; i <= 6; ++i) list.emplace_back(Pack(i), platform::ProductType::Consumable, 1.99f);
  return list;
}

// Stands between the client and the backend: a request of the held kind never
// reaches the backend, and a reply of the dropped kind never comes back, as
// when the process stops at that moment.
class CutTransport : public platform::Transport {
 public:
  explicit CutTransport(std::shared_ptr<platform::Transport> inner) : inner_(std::move(inner)) {}
  void Send(std::string request, ReplyCallback onReply) override {
    const std::string kind = Json::parse(request, nullptr, false).value("@class", "");
    if (kind == hold) return;
    if (kind == dropReply) return inner_->Send(std::move(request), [](std::string) {});
    inner_->Send(std::move(request), std::move(onReply));
  }
  void SetMessageCallback(MessageCallback onMessage) override { inner_->SetMessageCallback(std::move(onMessage)); }
  void SetPlayer(const std::string& playerId) override { inner_->SetPlayer(playerId); }

  std::string hold, dropReply;

 private:
  std::shared_ptr<platform::Transport> inner_;
};

class EconomyChain : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    folder_ = std::filesystem::temp_directory_path() / ("economy_chain_" + std::to_string(rd()) + std::to_string(rd()));
    engine::Application::SetDataPath(folder_);
    Zelvo::PlayerPrefs::DeleteAll();  // the preference store is process-wide: no record yet
    platform::Store::Get().Restart();  // the store of this test's folder: no purchase yet
    clock_ = std::make_shared<server::ManualClock>(1709287200000);  // 2024-03-01 10:00 UTC
    Boot();
  }
  void TearDown() override {
    Stop();
    platform::BackendClient::Instance().AbandonRequests();
    Zelvo::PlayerPrefs::DeleteAll();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    platform::Store::Get().Restart();  // and none of it for the next test
  }

  // A run of the game: its services, the backend it embeds, signed in.
  void Boot(bool signIn = true) {
    // One root a process: a later run only brings its services back.
    if (!Zelvo::Game::Instance()) engine::GameObject::Create("Root")->AddComponent<Zelvo::Testing::BareGame>();
    GameServices::Options backend;
    backend.backend.clock = clock_;
    backend.backend.hashStrength = server::HashStrength::Minimum;
    backend.backend.catalog = catalog_;
    if (storeStandIn_) {
      backend.backend.storeStandIn = storeStandIn_;
      backend.backend.storePublicKey = storeStandIn_->PublicKeyBase64();
    }
    backend.record = backend.manager = GameServices::Make::No;
    backend_ = GameServices::Start(std::move(backend));
    // As with a network server: the store leaves its receipts to its side beside the backend.
    if (storeStandIn_) platform::Store::Get().SetReceiptSigning([](std::string_view) { return std::string(); });
    ASSERT_TRUE(backend_);
    transport_ = std::make_shared<CutTransport>(backend_->Backend()->Transport());
    GameServices::Options services;
    services.embedded = false;
    services.transport = transport_;
    services_ = GameServices::Start(std::move(services));
    data_ = &services_->Record();
    data_->GameData().RefreshDogIndexing(Catalogue(4));
    manager_ = &services_->Manager();
    ads_ = Zelvo::Game::AddManager<Zelvo::Ads::AdsManager>();
    services_->Fields().Set(Comp::MainGame::adsManager, ads_);
    ads_->SetAdMobConfig("glorp-test-app", 0, {std::string("glorp-test-rewarded")});
    auto products = CoinPacks();
    products.insert(products.end(), extraProducts_.begin(), extraProducts_.end());
    purchases_ = Zelvo::Game::AddManager<PurchaseManager2>({products, true});
    services_->Fields().Set(Comp::MainGame::purchaseManager, purchases_);
    success_ = Zelvo::Notifications<>::Connect(UsedEvents::BuyItemSuccess, Zelvo::Callback<>([this] { ++successes_; }));
    error_ = Zelvo::Notifications<>::Connect(UsedEvents::BuyItemError, Zelvo::Callback<>([this] { ++errors_; }));
    if (signIn) {
      manager_->DeviceLoginPlayer({});
      Settle();
      ASSERT_TRUE(manager_->IsPlayerAuthenticated());
    }
    Settle();
  }
  // The process ends: the line to the backend goes first, then its services,
  // and replies on their way are lost.
  void Stop() {
    success_.Disconnect();
    error_.Disconnect();
    backend_.reset();
    Zelvo::Game::RemoveManager<PurchaseManager2>();
    Zelvo::Game::RemoveManager<Zelvo::Ads::AdMobProvider>();
    Zelvo::Game::RemoveManager<Zelvo::Ads::AdsManager>();
    services_.reset();
    platform::Store::Get().Restart();
  }
  void Restart() {
    Stop();
    Boot();
  }
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) engine::World::Get().Step(1.0f / 30.0f);
  }
  // Frames until the backend and the store have nothing left on their way.
  void Settle() {
    for (int i = 0; i < 100; ++i) {
      Frame();
      if (platform::BackendClient::Instance().Outstanding() == 0 && i > 3) break;
    }
  }
  Data::GameData& Record() { return data_->GameData(); }
  server::BackendService& Service() { return backend_->Backend()->Service(); }
  std::string UserId() { return manager_->PlayerID(); }
  // The account as the backend keeps it.
  Json Account() {
    Json reply;
    platform::AccountDetailsRequest().Send([&](const platform::AccountDetailsResponse& r) { reply = r.JSONData(); });
    Settle();
    return reply;
  }
  std::size_t Unconfirmed() { return platform::Store::Get().Unconfirmed().size(); }

  std::filesystem::path folder_;
  std::shared_ptr<server::ManualClock> clock_;
  Json catalog_ = Json::parse(*engine::Assets::LoadText("Backend/VirtualGoods"));
  std::vector<CatalogProduct> extraProducts_;
  std::shared_ptr<const server::VendorSigner> storeStandIn_;
  std::optional<GameServices> backend_;
  std::shared_ptr<CutTransport> transport_;
  std::optional<GameServices> services_;  // in front of the backend, through transport_
  Data::DataManager* data_ = nullptr;
  GameSparksManager* manager_ = nullptr;
  Zelvo::Ads::AdsManager* ads_ = nullptr;
  PurchaseManager2* purchases_ = nullptr;
  int successes_ = 0, errors_ = 0;
  engine::Connection success_, error_;
};

TEST_F(EconomyChain, ACoinPackIsBoughtVerifiedCreditedConfirmedAndConsumed) {
  manager_->BuyShopItemWithRealMoney("COINS_PACK_1", Pack(1));
  Settle();
  EXPECT_EQ(Record().HardCurrency, 100);
  EXPECT_EQ(successes_, 1);
  EXPECT_EQ(Unconfirmed(), 0u);
  EXPECT_EQ(Account()["virtualGoods"], Json::object());
  EXPECT_TRUE(Record().Analytics_First_Product_Bought_RealMoney);
}

TEST_F(EconomyChain, AReceiptTheStoreLeftUnsignedIsSignedOnItsSideBesideTheBackend) {
  Stop();
  storeStandIn_ = std::make_shared<const server::VendorSigner>(*server::VendorSigner::FromSeed(std::string(32, 'n')));
  Boot();
  manager_->BuyShopItemWithRealMoney("COINS_PACK_1", Pack(1));
  Settle();
  const auto parts = platform::ParseReceipt(platform::Store::Get().products().WithID(Pack(1))->receipt());
  ASSERT_TRUE(parts.has_value());
  EXPECT_TRUE(parts->signature.empty());  // the game held no key
  EXPECT_EQ(Record().HardCurrency, 100);
  EXPECT_EQ(Unconfirmed(), 0u);
}

TEST_F(EconomyChain, TwoPurchasesOnTheirWayEachCreditTheirOwnGood) {
  manager_->BuyShopItemWithRealMoney("COINS_PACK_1", Pack(1));
  Frame(2);  // the first is paid and on its way to the backend
  manager_->BuyShopItemWithRealMoney("COINS_PACK_2", Pack(2));
  Settle();
  EXPECT_EQ(Record().HardCurrency, 100 + 220);
  EXPECT_EQ(successes_, 2);
  EXPECT_EQ(Unconfirmed(), 0u);
}

TEST_F(EconomyChain, AReplayedReceiptCreditsNothing) {
  manager_->BuyShopItemWithRealMoney("COINS_PACK_2", Pack(2));
  Settle();
  ASSERT_EQ(Record().HardCurrency, 220);
  platform::Product* product = platform::Store::Get().products().WithID(Pack(2));
  ASSERT_TRUE(product && product->hasReceipt());
  manager_->ProductBought(product);
  Settle();
  EXPECT_EQ(Record().HardCurrency, 220);
  EXPECT_EQ(errors_, 1);  // the good it names was consumed long ago
  EXPECT_EQ(Account()["currency4"], 220);
}

TEST_F(EconomyChain, AReceiptThatCannotBeReadIsNotSentAndStaysPending) {
  platform::Product* product = platform::Store::Get().products().WithID(Pack(3));
  ASSERT_NE(product, nullptr);
  ASSERT_FALSE(product->hasReceipt());
  const std::size_t before = platform::BackendClient::Instance().Outstanding();
  manager_->ProductBought(product);
  EXPECT_EQ(platform::BackendClient::Instance().Outstanding(), before);
  Settle();
  EXPECT_EQ(errors_, 1);
  EXPECT_EQ(Record().HardCurrency, 0);
}

// Where the process stops, and what the next run finds.
struct Cut {
  const char* name;
  const char* holdRequest;  // never reaches the backend
  const char* dropReply;    // the backend answers, the answer is lost
};

class EconomyChainCut : public EconomyChain, public ::testing::WithParamInterface<Cut> {};

TEST_P(EconomyChainCut, APurchaseCutShortByARestartIsCreditedOnceTheNextRun) {
  transport_->hold = GetParam().holdRequest;
  transport_->dropReply = GetParam().dropReply;
  manager_->BuyShopItemWithRealMoney("COINS_PACK_1", Pack(1));
  Settle();
  Restart();
  Settle();
  EXPECT_EQ(Record().HardCurrency, 100);
  EXPECT_EQ(Unconfirmed(), 0u);
  const Json account = Account();
  EXPECT_EQ(account["currency4"], 100);
  EXPECT_EQ(account["virtualGoods"], Json::object());
  // A further run changes nothing.
  Restart();
  Settle();
  EXPECT_EQ(Account()["currency4"], 100);
}

INSTANTIATE_TEST_SUITE_P(Steps, EconomyChainCut,
                         ::testing::Values(Cut{"BeforeTheReceiptReachesTheBackend", "GooglePlayBuyGoodsRequest", ""},
                                           Cut{"AfterTheCreditBeforeItsAnswer", "", "GooglePlayBuyGoodsResponse"},
                                           Cut{"AfterTheConfirmationBeforeTheConsumption", "ConsumeVirtualGoodRequest", ""},
                                           Cut{"AfterTheConsumptionBeforeItsAnswer", "", "ConsumeVirtualGoodResponse"},
                                           Cut{"AfterEverything", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EconomyChain, APurchasePaidWhileTheGameWasAwayIsDeliveredToItsOwnGood) {
  platform::Store::Get().ScriptPurchase(platform::Store::Outcome::Defer);
  manager_->BuyShopItemWithRealMoney("COINS_PACK_2", Pack(2));
  Settle();
  Stop();
  ASSERT_TRUE(platform::Store::Get().CompleteDeferred(Pack(2)));
  // The store hands it over as soon as it starts, before anyone signed in.
  Boot(/*signIn=*/false);
  Settle();
  EXPECT_EQ(Record().HardCurrency, 0);
  manager_->DeviceLoginPlayer({});
  Settle();
  EXPECT_EQ(Record().HardCurrency, 220);
  EXPECT_EQ(Unconfirmed(), 0u);
}

TEST_F(EconomyChain, AShelterDogForRealMoneyIsAdopted) {
  // A breed the store sells for money.
  Stop();
  const std::string product = platform::BuildSettings::Current().storePackageId + ".dogpack";
  catalog_["virtualGoods"].push_back(Json{{"shortCode", "SHELTER_DOG_PREMIUM"},
                                          {"tags", "DOG"},
                                          {"googlePlayProductId", "{package}.dogpack"},
                                          {"propertySet", {{"Data", {{"costQuantity", 4.99},
                                                                     {"currencyCostType", 5},
                                                                     {"dogID", 3}}}}}});
  platform::Store::Get().AddOffer({product, "Dog", 4.99, "USD", ""});
  extraProducts_.emplace_back(product, platform::ProductType::Consumable, 4.99f);
  Boot();
  int unlocked = 0;
  auto heard = Zelvo::Notifications<>::Connect(UsedEvents::DogUnlocked, Zelvo::Callback<>([&] { ++unlocked; }));
  manager_->ListVirtualGoodsDogs();
  Settle();
  ASSERT_TRUE(manager_->RandomSequenceContainsID(3));
  manager_->BuyShopItemWithRealMoney("SHELTER_DOG_PREMIUM", product);
  Settle();
  EXPECT_TRUE(Record().DogsData[3].adopted);
  EXPECT_EQ(unlocked, 1);
  EXPECT_EQ(Unconfirmed(), 0u);
  const Json dogs = Account()["scriptData"]["DOGS"]["dogs"];
  ASSERT_EQ(dogs.size(), 1u);
  EXPECT_EQ(dogs[0]["id"], 3);
  EXPECT_EQ(dogs[0]["unlocked"], true);
}

TEST_F(EconomyChain, AShelterDogIsAdoptedWithBones) {
  ASSERT_TRUE(Service().SetTestAccount(UserId(), true));
  manager_->Grant_SoftCoins(2500, {});
  ASSERT_TRUE(Service().SetTestAccount(UserId(), false));
  manager_->UnlockDog(0, "First", EnumKorvane::DogSex::BOY, "Tutorial", {});
  Settle();
  std::optional<bool> adopted;
  manager_->AdoptDog("SHELTER_DOG_1", 3, 1, Zelvo::Callback<bool>([&](bool ok) { adopted = ok; }));
  Settle();
  EXPECT_EQ(adopted, true);
  EXPECT_TRUE(Record().DogsData[1].adopted);
  EXPECT_EQ(Record().SoftCurrency, 0);
  EXPECT_EQ(successes_, 1);
  // A second time: the dog is owned, the purchase refused, nothing charged.
  adopted.reset();
  manager_->AdoptDog("SHELTER_DOG_1", 3, 1, Zelvo::Callback<bool>([&](bool ok) { adopted = ok; }));
  Settle();
  EXPECT_EQ(adopted, false);
  EXPECT_EQ(errors_, 1);
}

TEST_F(EconomyChain, ARewardedAdsBonusIsPaidOnceTheBackendHasTheNetworksReward) {
  ASSERT_TRUE(Service().BookMatchResult("match-1", UserId(), 1, 5));
  manager_->Grant_SoftCoins(45, {});
  Settle();
  // The results screen grants its bonus as soon as the ad says it was watched.
  auto bonus = Zelvo::Notifications<bool>::Connect(
      Zelvo::Ads::AdsManager::Event_RewardedAdCompleted,
      Zelvo::Callback<bool>([this](bool watched) {
        if (watched) manager_->Grant_SoftCoins(95, {});
      }));
  platform::AdNetwork::Get().SetManualDelivery(true);
  ads_->GetAdMobProvider()->LoadRewardedAd();
  platform::AdNetwork::Get().RunPending();
  ASSERT_TRUE(ads_->GetAdMobProvider()->IsRewardedAdLoaded());
  ASSERT_TRUE(ads_->PlayRewardedAd());
  platform::AdNetwork::Get().RunPending();
  Settle();
  platform::AdNetwork::Get().SetManualDelivery(false);
  manager_->RefreshPlayerData({});
  Settle();
  EXPECT_EQ(Record().SoftCurrency, 45 + 95);
}

}  // namespace
}  // namespace Net::testing
