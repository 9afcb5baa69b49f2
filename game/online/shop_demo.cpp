/*
 * Plays the shop's path from sign-in to upgrades against a backend embedded in the same process,
 * and prints what each stage leaves behind. The stages keep a fixed order because later ones use
 * earlier results: adoption needs the listed shelter goods and the rotated sequence, the purchase
 * picks from the listed offers, and the upgrade raises the dog unlocked at sign-in. Requests are
 * answered while frames are stepped, so results are read only after a settling loop. Starting and
 * stopping swap process-wide state in and out: the data path, the store, the client's transport
 * and the game's manager pointers.
 */
#include "game/online/shop_demo.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/objects/game_object.h"
#include "engine/math/random.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "framework/services/purchases/purchase_manager2.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/online/account_demo.h"
#include "game/online/embedded_backend.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/online_events.h"
#include "platform/store.h"

namespace Net {

namespace {

using Zelvo::DateTime;

// 2024-03-01 02:59:59 UTC, the demo's first server time.
constexpr std::int64_t kStartMs = 1709261999000;
constexpr std::int64_t kHourMs = 3600 * 1000;

// The demo's whole run: its services, the frames it steps and its printout.
class ShopDemo {
 public:
  explicit ShopDemo(std::ostream& out) : out_(out) {}

  int Run() {
    if (!Start()) return 1;
    // The chain ends at the first stage that fails, and Stop still runs after it, so the
    // process-wide state is put back before the exit code is returned.
    bool ok = SignIn() && ListGoods() && Rotate() && Adopt() && BuyWithRealMoney() && Upgrade();
    Stop();
    return ok ? 0 : 1;
  }

 private:
  bool Start() {
    // Kept so that Stop can give the process its own data path back.
    previousData_ = engine::Application::DataPath();
    // The process id keeps two demos running at once in separate folders. Whatever an earlier
    // process with the same id left there is removed below, so the account starts fresh.
    folder_ = std::filesystem::temp_directory_path() / ("glorp-shop-demo-" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    engine::Application::SetDataPath(folder_);
    platform::Store::Get().Restart();  // its ledger now lives in the demo's folder
    // Shared with the backend through its options, which lets Rotate move the server's time by
    // setting this one object.
    clock_ = std::make_shared<server::ManualClock>(kStartMs);
    server::BackendOptions options;
    options.clock = clock_;
    backend_ = EmbeddedBackend::Start(folder_, options);
    if (!backend_) {
      out_ << "The backend could not start under " << folder_.string() << "\n";
      return false;
    }
    backend_->Connect(platform::BackendClient::Instance());
    // The same shuffles every run.
    engine::Random::InitState(7);

    root_ = engine::GameObject::Create("ShopDemo");
    data_ = root_->AddComponent<Data::DataManager>();
    data_->Initialize({});
    // The managers are published through these pointers as they are created; Stop has to clear
    // them before the root object goes.
    Comp::MainGame::dataManager = data_;
    data_->GameData().RefreshDogIndexing(data_->dogList ? *data_->dogList : PlainCatalogue());
    manager_ = root_->AddComponent<GameSparksManager>();
    manager_->Initialize({});
    Comp::MainGame::gamesparksManager = manager_;
    std::vector<Zelvo::Purchase::CatalogProduct> products;
    for (const auto& offer : platform::Store::Get().Offers())
      products.emplace_back(offer.id, platform::ProductType::Consumable, static_cast<float>(offer.price));
    purchases_ = root_->AddComponent<Zelvo::Purchase::PurchaseManager2>();
    purchases_->Initialize({products, true});
    Comp::MainGame::purchaseManager = purchases_;
    // The shop listing arrives as an event and not as a return value. Each delivery replaces the
    // whole list, so pointers into shopOffers_ last only until the next one.
    shop_ = Zelvo::Notifications<std::vector<ShopItem::ShopItemData>>::Connect(
        UsedEvents::GetShopData,
        Zelvo::Callback<std::vector<ShopItem::ShopItemData>>([this](const auto& list) { shopOffers_ = list; }));
    // The event carries no payload, so it is counted; BuyWithRealMoney compares the count before
    // and after its purchase.
    success_ = Zelvo::Notifications<>::Connect(UsedEvents::BuyItemSuccess, Zelvo::Callback<>([this] { ++successes_; }));
    Settle();
    return true;
  }

  // Takes things down from the outside in. The listeners go first because their callbacks capture
  // this object, the global pointers are cleared before the components they point at are
  // destroyed, and the client lets go of its transport before the backend is released.
  void Stop() {
    shop_.Disconnect();
    success_.Disconnect();
    Comp::MainGame::purchaseManager = nullptr;
    Comp::MainGame::gamesparksManager = nullptr;
    Comp::MainGame::dataManager = nullptr;
    if (manager_) manager_->DeInitialize();
    if (root_) engine::World::Get().DestroyImmediate(root_);
    platform::BackendClient::Instance().SetTransport(nullptr);
    backend_.reset();
    platform::Store::Get().Restart();
    engine::Application::SetDataPath(previousData_);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  // Frames until every request is answered (bounded).
  void Settle() {
    // Three hundred frames of 1/30 s bound the wait to ten seconds of game time. At least four
    // frames run even if nothing is outstanding, which leaves room for work that starts only once
    // frames run. Running out is not reported here; callers see it in the missing result.
    for (int frame = 0; frame < 300; ++frame) {
      engine::World::Get().Step(1.0f / 30.0f);
      if (frame > 2 && platform::BackendClient::Instance().Outstanding() == 0) return;
    }
  }

  Data::GameData& Record() { return data_->GameData(); }

  void Balances(const char* after) {
    // The record is refreshed from the backend first, so the printed figures are the backend's and
    // not merely what the client last held.
    manager_->RefreshPlayerData({});
    Settle();
    const auto& r = Record();
    out_ << "  balances after " << after << ": bones " << r.SoftCurrency << ", coins " << r.HardCurrency << ", ELO "
         << r.EloPoints << "\n";
  }

  // Hands its argument back unchanged, so a check can be printed and tested in one expression;
  // success prints nothing.
  bool Step(const char* what, bool ok) {
    if (!ok) out_ << "  " << what << ": failed\n";
    return ok;
  }

  bool SignIn() {
    out_ << "Sign-in by device, on a fresh account\n";
    manager_->DeviceLoginPlayer({});
    Settle();
    if (!Step("sign-in", manager_->IsPlayerAuthenticated())) return false;
    manager_->UnlockDog(0, "Rex", EnumKorvane::DogSex::BOY, "Tutorial", {});
    Settle();
    out_ << "  the free first dog: #0 \"Rex\" adopted " << (Record().DogsData[0].adopted ? "yes" : "no") << "\n";
    Balances("sign-in");
    return true;
  }

  // Bones and coins are cut to whole numbers and real money keeps two decimals: 250 of type 3
  // reads "250 bones", 1.99 of type 5 "1.99 real money". Any other type reads "nothing".
  static std::string Price(float quantity, int type) {
    switch (type) {
      case 3: return std::to_string(static_cast<int>(quantity)) + " bones";
      case 4: return std::to_string(static_cast<int>(quantity)) + " coins";
      case 5: {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f real money", static_cast<double>(quantity));
        return text;
      }
      default: return "nothing";
    }
  }

  bool ListGoods() {
    out_ << "Goods\n";
    manager_->ListVirtualGoodsDogs();
    Settle();
    manager_->ListVirtualGoods();
    Settle();
    for (const auto& o : shopOffers_)
      out_ << "  shop    " << o.itemID << ": " << Price(o.gainQuantity, o.gainType) << " for "
           << Price(o.costQuantity, o.costType) << (o.appStoreID ? " (store product " + *o.appStoreID + ")" : "")
           << "\n";
    // The shop must offer something, while the shelter list need only have arrived and may be
    // empty. Adopt relies on this check when it dereferences that list.
    if (!Step("listing", !shopOffers_.empty() && manager_->virtualGoodsDogShelter())) return false;
    for (const auto& o : *manager_->virtualGoodsDogShelter())
      out_ << "  shelter " << o.itemID << ": dog #" << o.dogID << " for " << Price(o.costQuantity, o.costType) << "\n";
    return true;
  }

  static std::string List(const std::vector<int>& ids) {
    std::string text = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) text += (i ? ", " : "") + std::to_string(ids[i]);
    return text + "]";
  }

  bool Rotate() {
    out_ << "Shelter and shop rotation (eight slots a day, UTC)\n";
    // The times are 02:59:59, one second later at 03:00:00, and 21.5 hours after that, 00:30:00 on
    // 2 March. They show a slot change within the day and one across midnight.
    for (std::int64_t ms : {kStartMs, kStartMs + 1000, kStartMs + 1000 + 21 * kHourMs + kHourMs / 2}) {
      // The clock moves before the request, since the backend answers for the time it reads then.
      // The last value stays in force for the stages that follow.
      clock_->SetMs(ms);
      manager_->ListVirtualGoodsDogs();
      Settle();
      const auto& r = Record();
      out_ << "  server time " << DateTime::FromUnixMilliseconds(ms).ToXmlString() << ": slot "
           << r.DogShelterRefreshQuarter << ", shelter sequence " << List(r.DogShelterSequence) << ", current dog #"
           << r.DogShelterCurrentDogID << ", dog card offer DOG_000" << r.ShopCurrentDogCardID
           << ", skill card offer SKILL_000" << r.ShopCurrentSkillCardID << ", next refresh "
           << manager_->NextShopRefreshTime().ToXmlString() << "\n";
    }
    return true;
  }

  bool Adopt() {
    out_ << "Adoption with bones\n";
    const auto& offers = *manager_->virtualGoodsDogShelter();
    // Points into the manager's own list, so nothing may replace that list while the offer is in
    // use.
    const DogShelterItem::DogShelterItemData* offer = nullptr;
    // The sequence is the outer loop, so the first dog in shelter order that is priced in bones
    // wins, whatever the order of the offers.
    for (int id : Record().DogShelterSequence)
      for (const auto& o : offers)
        if (!offer && o.dogID == id && o.costType == 3) offer = &o;
    if (!Step("a shelter dog for bones", offer != nullptr)) return false;
    // The bones come from the developers' tool, which works on a test account only.
    backend_->Service().SetTestAccount(manager_->PlayerID(), true);
    // Grants go out in portions of at most 5000: a price of 12000 is sent as 5000, 5000 and 2000.
    for (int left = static_cast<int>(offer->costQuantity); left > 0; left -= 5000)
      manager_->Grant_SoftCoins(std::min(left, 5000), {});
    Settle();
    // The flag is dropped only after settling, because the grants must reach the backend while the
    // account still counts as a test account.
    backend_->Service().SetTestAccount(manager_->PlayerID(), false);
    Balances("the developers' grant on the test account");
    // Stays empty if no reply comes, which value_or below treats like a refusal. The callback
    // writes to this local by reference, so the method settles before it returns.
    std::optional<bool> adopted;
    manager_->AdoptDog(offer->itemID, 3, offer->dogID, Zelvo::Callback<bool>([&](bool ok) { adopted = ok; }));
    Settle();
    out_ << "  " << offer->itemID << " bought, consumed and dog #" << offer->dogID << " unlocked: "
         << (adopted.value_or(false) ? "yes" : "no") << "\n";
    Balances("the adoption");
    return Step("adoption", adopted.value_or(false));
  }

  bool BuyWithRealMoney() {
    out_ << "A coin pack for real money\n";
    // Takes the first offer that costs real money and also names a store product; the store cannot
    // be asked for one without it.
    const ShopItem::ShopItemData* pack = nullptr;
    for (const auto& o : shopOffers_)
      if (!pack && o.costType == 5 && o.appStoreID) pack = &o;
    if (!Step("a coin pack", pack != nullptr)) return false;
    const int before = successes_;
    manager_->BuyShopItemWithRealMoney(pack->itemID, *pack->appStoreID);
    Settle();
    platform::Product* product = platform::Store::Get().products().WithID(*pack->appStoreID);
    if (!Step("the store's receipt", product && product->hasReceipt())) return false;
    const auto parts = platform::ParseReceipt(product->receipt());
    out_ << "  receipt of order " << product->transactionID() << ", signed by the store: "
         << (parts && !parts->signature.empty() ? "yes" : "no") << "\n";
    out_ << "  verified and credited by the backend, consumed: " << (successes_ > before ? "yes" : "no") << "\n";
    out_ << "  confirmed with the store: " << (platform::Store::Get().Unconfirmed().empty() ? "yes" : "no") << "\n";
    Balances("the purchase");
    // The same receipt again.
    std::string refusal;
    // Sent straight to the backend, around the manager. The refusal is only printed, and the
    // balances on either side of it show whether the receipt was credited twice.
    platform::GooglePlayBuyGoodsRequest()
        .SetSignature(parts ? parts->signature : "")
        .SetSignedData(parts ? parts->signedData : "")
        .Send([&](const platform::BuyVirtualGoodsResponse& reply) { refusal = reply.Errors().dump(); });
    Settle();
    out_ << "  the receipt replayed: refused " << refusal << "\n";
    Balances("the replay");
    return Step("purchase", successes_ > before);
  }

  bool Upgrade() {
    out_ << "Upgrades\n";
    backend_->Service().SetTestAccount(manager_->PlayerID(), true);
    // The grants match what the two upgrades below name: two cards for each, and 200 bones for two
    // times 100.
    manager_->Grant_SoftCoins(200, {});
    manager_->Grant_Card("DOG_0000", 2);
    manager_->UnlockCard(1);
    manager_->Grant_Card("SKILL_0001", 2);
    Settle();
    backend_->Service().SetTestAccount(manager_->PlayerID(), false);
    Balances("the developers' grants of cards and bones");
    std::optional<bool> dog, card;
    manager_->Upgrade_Dog(0, 2, 100, Zelvo::Callback<bool>([&](bool ok) { dog = ok; }));
    Settle();
    out_ << "  dog #0 upgraded: " << (dog.value_or(false) ? "yes" : "no") << ", level " << Record().DogsData[0].level
         << "\n";
    manager_->Upgrade_Card(1, 2, 100, Zelvo::Callback<bool>([&](bool ok) { card = ok; }));
    Settle();
    // The lookup can come back null, in which case level 0 is printed.
    const auto* skill = Record().GetCard(1);
    out_ << "  skill card 1 upgraded: " << (card.value_or(false) ? "yes" : "no") << ", level "
         << (skill ? skill->level : 0) << "\n";
    Balances("the upgrades");
    return Step("upgrades", dog.value_or(false) && card.value_or(false));
  }

  std::ostream& out_;
  std::filesystem::path previousData_, folder_;
  std::shared_ptr<server::ManualClock> clock_;
  std::unique_ptr<EmbeddedBackend> backend_;
  // The component pointers below are borrowed: the root object holds the components, and they go
  // with it in Stop.
  engine::GameObject* root_ = nullptr;
  Data::DataManager* data_ = nullptr;
  GameSparksManager* manager_ = nullptr;
  Zelvo::Purchase::PurchaseManager2* purchases_ = nullptr;
  std::vector<ShopItem::ShopItemData> shopOffers_;
  int successes_ = 0;
  engine::Connection shop_, success_;
};

}  // namespace

// The temporary lives until Run has returned, and Stop has disconnected its listeners by then.
// Returns 0 on success and 1 otherwise.
int RunShopDemo(std::ostream& out) { return ShopDemo(out).Run(); }

}  // namespace Net
