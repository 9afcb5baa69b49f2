/*
 * Drives the purchase service against a store whose outcomes, offers and ledger the tests can
 * script and read. The fixture records purchases and failures twice, from the static events and
 * from the bus, so that both routes can be compared. The store answers in a later frame: a typical
 * test starts the manager, makes a call, runs a frame and then reads the recorded lists. The store
 * object is reached through one global access point and keeps its request history between tests.
 */
#include "framework/services/purchases/purchase_manager2.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/files/durable_file.h"
#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"
#include "framework/core/notifications.h"
#include "framework/core/string_helper.h"
#include "framework/services/testing/vendor_test_support.h"
#include "platform/build_settings.h"
#include "platform/receipt_signer.h"
#include "platform/store.h"
#include "platform/vendor_dispatcher.h"

namespace Zelvo::Purchase {
namespace {

using platform::Product;
using platform::PurchaseFailureReason;
using platform::Store;

// Pack(3) is the build's package id followed by ".coinspack3".
std::string Pack(int n) {
  return platform::BuildSettings::Current().storePackageId + ".coinspack" + std::to_string(n);
}

std::vector<CatalogProduct> CoinPacks() {
  const float prices[] = {1.99f, 3.99f, 14.99f, 14.99f, 14.99f, 14.99f};
  std::vector<CatalogProduct> list;
  // The loop counts from 0 and the packs from 1, so prices[2], 14.99, belongs to Pack(3).
  for (int i = 0; i < 6; ++i) list.emplace_back(Pack(i + 1), platform::ProductType::Consumable, prices[i]);
  return list;
}

// Holds what the listeners heard. Tests that look at several answers in turn clear the lists
// themselves, so that index 0 is the newest case.
struct PurchaseTest : Testing::VendorServiceTest {
  struct Failure {
    Product* product;
    PurchaseFailureReason reason;
  };
  std::vector<Product*> purchased, purchasedOnBus;
  std::vector<Failure> failed, failedOnBus;
  int initializedEvents = 0;
  std::vector<engine::Connection> heard;  // the bus listeners below, removed with the fixture
  // Kept as members so that TearDown can remove the same callbacks that SetUp added.
  PurchaseManager2::PurchaseProductPurchasedHandler onPurchased{[this](Product* p) { purchased.push_back(p); }};
  PurchaseManager2::PurchaseProductPurchaseFailedHandler onFailed{
      [this](Product* p, PurchaseFailureReason r) { failed.push_back({p, r}); }};

  void SetUp() override {
    VendorServiceTest::SetUp();
    PurchaseManager2::OnPurchaseProductPurchased.Add(onPurchased);
    PurchaseManager2::OnPurchaseProductPurchaseFailed.Add(onFailed);
    // The bus names are spelled out here instead of using the manager's constants, so renaming an
    // event makes these tests fail.
    heard.push_back(Notifications<Product*>::Connect(
        "PurchaseProductPurchased", Callback<Product*>([this](Product* p) { purchasedOnBus.push_back(p); })));
    heard.push_back(Notifications<Product*, PurchaseFailureReason>::Connect(
        "PurchaseProductPurchaseFailed",
        Callback<Product*, PurchaseFailureReason>(
            [this](Product* p, PurchaseFailureReason r) { failedOnBus.push_back({p, r}); })));
    heard.push_back(Notifications<>::Connect("PurchaseInitialized", Callback<>([this] { ++initializedEvents; })));
  }

  void TearDown() override {
    // The static events outlive the fixture and the callbacks hold its address, so they have to be
    // removed before it is destroyed.
    PurchaseManager2::OnPurchaseProductPurchased.Remove(onPurchased);
    PurchaseManager2::OnPurchaseProductPurchaseFailed.Remove(onFailed);
    VendorServiceTest::TearDown();
  }

  // Returns after the store has had its frame to answer. Tests that need the time before that
  // answer add the manager themselves.
  PurchaseManager2* Start(bool validate = true) {
    auto* m = Game::AddManager<PurchaseManager2>({CoinPacks(), validate});
    Frame();  // the store answers in a later frame
    return m;
  }

  // Acts as a new launch of the application: the manager goes first, then the store starts over.
  // The caller has to call Start again and clear the recorded lists.
  void Restart() {
    Game::RemoveManager<PurchaseManager2>();
    Store::Get().Restart();
  }
};

// The manager object exists even so; it is its Initialized state that stays false.
TEST_F(PurchaseTest, WithoutParametersTheServiceStaysOff) {
  engine::LogCapture log;
  auto* m = Game::AddManager<PurchaseManager2>({});
  EXPECT_FALSE(m->Initialized());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                           "PurchaseManager: no products supplied to the Manager, please add them "
                           "through the initialization method"));
}

// The int 5 and the text "yes" are both rejected, yet the service still starts, with validation
// left at its default of false.
TEST_F(PurchaseTest, TheSecondParameterSetsServerValidation) {
  struct Case {
    std::any value;
    bool expected;
    bool error;
  } cases[] = {
      {true, true, false},
      {std::string("  TRUE "), true, false},
      {std::string("False"), false, false},
      {5, false, true},
      {std::string("yes"), false, true},
  };
  for (const Case& c : cases) {
    engine::LogCapture log;
    auto* m = Game::AddManager<PurchaseManager2>({CoinPacks(), c.value});
    EXPECT_TRUE(m->Initialized());
    EXPECT_EQ(m->MustValidateOnServer(), c.expected);
    EXPECT_EQ(log.Contains("PurchaseManager: the second parameter is not bool nor a valid string"),
              c.error);
    // A fresh manager for each case keeps one case's flag from showing up in the next.
    Game::RemoveManager<PurchaseManager2>();
  }
}

// The first case has a good address and fails on the build setting alone. The last one, 42, logs
// an error but still counts as initialised, unlike the refused addresses.
TEST_F(PurchaseTest, TheFirstParameterIsACatalogueOrASecureAddressInBuildsThatAllowIt) {
  struct Case {
    std::any first;
    bool remoteOn;
    bool initialized;
    std::string logged;
  } cases[] = {
      {std::string("https://example.com/catalog.xml"), false, false,
       "PurchaseManager: remote catalogues are turned off in this build"},
      {std::string("http://example.com/catalog.xml"), true, false, "PurchaseManager: invalid url string"},
      {std::string("catalog.xml"), true, false, "PurchaseManager: invalid url string"},
      {std::string("https://example.com/catalog.xml"), true, true, "PurchaseManager::Initialize() "},
      {42, true, true,
       "PurchaseManager: the first parameter is not Dictionary<ProductType, List<string>> nor a "
       "string url"},
  };
  for (const Case& c : cases) {
    platform::BuildSettings s;
    s.remoteCatalogEnabled = c.remoteOn;
    platform::BuildSettings::SetCurrent(s);
    engine::LogCapture log;
    auto* m = Game::AddManager<PurchaseManager2>({c.first});
    EXPECT_EQ(m->Initialized(), c.initialized) << c.logged;
    EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
    Game::RemoveManager<PurchaseManager2>();
  }
}

// With validation off ProcessPurchase answers Complete, so nothing is left unconfirmed after the
// one frame.
TEST_F(PurchaseTest, ACatalogueWithoutValidationCompletesPurchasesAtOnce) {
  auto* m = Start(/*validate=*/false);
  EXPECT_FALSE(m->MustValidateOnServer());
  EXPECT_EQ(initializedEvents, 1);
  m->BuyProduct(Pack(1));
  Frame();
  ASSERT_EQ(purchased.size(), 1u);
  // Compares pointers: both routes must deliver the same product object, not merely an equal one.
  EXPECT_EQ(purchasedOnBus, purchased);
  EXPECT_TRUE(Store::Get().Unconfirmed().empty());
  EXPECT_TRUE(m->IsPurchased(Pack(1)));
}

TEST_F(PurchaseTest, AValidatedPurchaseStaysPendingUntilConfirmedAndItsReceiptVerifies) {
  auto* m = Start();
  m->BuyProduct(Pack(3));
  Frame();
  ASSERT_EQ(purchased.size(), 1u);
  Product* p = purchased[0];
  EXPECT_EQ(p->definition().id, Pack(3));
  ASSERT_EQ(Store::Get().Unconfirmed().size(), 1u);

  // The receipt splits into signed data and a signature. The signature has to match the store's
  // public key, and the signed data has to name the pack that was bought.
  auto parts = platform::ParseReceipt(p->receipt());
  ASSERT_TRUE(parts);
  EXPECT_TRUE(platform::ReceiptSigner::Verify(parts->signedData, parts->signature,
                                              Store::Get().ReceiptPublicKey()));
  EXPECT_NE(parts->signedData.find(Pack(3)), std::string::npos);

  // A second purchase of the same pack is refused while the first is open.
  m->BuyProduct(Pack(3));
  // The service itself does not look for open purchases. The request goes to the store, whose
  // refusal needs this frame to come back through OnPurchaseFailed.
  Frame();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].reason, PurchaseFailureReason::ExistingPurchasePending);

  m->ConfirmPurchase(Pack(3));
  // No frame is run after the confirmation, so the store must close the purchase within the call.
  EXPECT_TRUE(Store::Get().Unconfirmed().empty());
}

TEST_F(PurchaseTest, APendingPurchaseIsHandedOverAgainAfterARestart) {
  Start()->BuyProduct(Pack(2));
  Frame();
  ASSERT_EQ(purchased.size(), 1u);
  // Copied as text, because the product belongs to the store that is about to restart.
  const std::string transaction = purchased[0]->transactionID();

  Restart();
  purchased.clear();
  // Nothing is bought here: the open purchase arrives during the frame that Start runs, with the
  // same transaction id as before.
  auto* m = Start();
  ASSERT_EQ(purchased.size(), 1u);
  EXPECT_EQ(purchased[0]->definition().id, Pack(2));
  EXPECT_EQ(purchased[0]->transactionID(), transaction);
  m->ConfirmPurchase(purchased[0]);

  Restart();
  purchased.clear();
  // The purchase was confirmed before this second restart, so it must not be handed over again.
  Start();
  EXPECT_TRUE(purchased.empty());
}

TEST_F(PurchaseTest, APurchaseThatCannotBeRecordedIsRefusedNotDeliveredUnrecorded) {
  auto* m = Start();
  const auto saved = engine::DurableFile::Calls();
  // Makes each write fail as on a full disk, so the store cannot record the purchase in its
  // ledger.
  engine::DurableFile::Calls().write = [](int, const void*, size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  engine::LogCapture log;
  m->BuyProduct(Pack(1));
  Frame();
  // Put back before the first ASSERT, which would leave the test on failure and let the failing
  // write reach later tests.
  engine::DurableFile::Calls() = saved;
  EXPECT_TRUE(purchased.empty());
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].reason, PurchaseFailureReason::Unknown);
  EXPECT_TRUE(Store::Get().Ledger().empty());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "No space left on device"));
  // With room again, buying works: nothing was left open.
  m->BuyProduct(Pack(1));
  Frame();
  EXPECT_EQ(purchased.size(), 1u);
}

TEST_F(PurchaseTest, AnotherVendorCallbackThatThrowsDoesNotDropThePayment) {
  auto* m = Start();
  // Queued in the same frame as the store's answer, before it.
  platform::VendorDispatcher::Post([] { throw std::runtime_error("boom"); });
  m->BuyProduct(Pack(1));
  Frame();
  // Further frames give the store's answer time to arrive in case the exception puts it off.
  Frames(2);
  ASSERT_EQ(purchased.size(), 1u);
  m->ConfirmPurchase(purchased[0]);
  m->BuyProduct(Pack(2));
  Frame();
  EXPECT_EQ(purchased.size(), 2u) << "later purchases go through";
  EXPECT_TRUE(failed.empty());
}

// In the second case the scripted reason is Unknown but UserCancelled is expected: a cancelled
// purchase reports its own reason whatever was scripted.
TEST_F(PurchaseTest, RefusedPurchasesRaiseTheFailureEventsWithTheStoresReason) {
  struct Case {
    Store::Outcome outcome;
    PurchaseFailureReason scripted, expected;
  } cases[] = {
      {Store::Outcome::Fail, PurchaseFailureReason::PaymentDeclined, PurchaseFailureReason::PaymentDeclined},
      {Store::Outcome::Cancel, PurchaseFailureReason::Unknown, PurchaseFailureReason::UserCancelled},
  };
  auto* m = Start();
  for (const Case& c : cases) {
    failed.clear();
    failedOnBus.clear();
    Store::Get().ScriptPurchase(c.outcome, c.scripted);
    m->BuyProduct(Pack(1));
    Frame();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].reason, c.expected);
    // Both routes must carry the same product pointer, and here it is not null because the store
    // knows the pack.
    EXPECT_EQ(failed[0].product, failedOnBus[0].product);
    EXPECT_EQ(failed[0].product->definition().id, Pack(1));
  }
  EXPECT_TRUE(purchased.empty());
  EXPECT_TRUE(Store::Get().Ledger().empty());
}

TEST_F(PurchaseTest, APaymentDeferredByTheStoreIsDeliveredWhenItClears) {
  auto* m = Start();
  Store::Get().ScriptPurchase(Store::Outcome::Defer);
  m->BuyProduct(Pack(4));
  // Several frames pass without either event, since a deferred payment is neither a success nor a
  // failure until it clears.
  Frames(3);
  EXPECT_TRUE(purchased.empty());
  EXPECT_TRUE(failed.empty());
  ASSERT_TRUE(Store::Get().CompleteDeferred(Pack(4)));
  Frame();
  ASSERT_EQ(purchased.size(), 1u);
}

TEST_F(PurchaseTest, BuyingBeforeTheStoreIsReadyOrAnUnknownPackAnswersWithAFailure) {
  const std::size_t asked = Store::Get().Requests().size();  // what tests before asked the store
  auto* m = Game::AddManager<PurchaseManager2>({CoinPacks(), true});
  engine::LogCapture log;
  m->BuyProduct(Pack(1));  // the store has not answered yet
  // No frame has run since the call, so the refusal must have been raised inside BuyProduct.
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].reason, PurchaseFailureReason::PurchasingUnavailable);
  EXPECT_EQ(failedOnBus.size(), 1u);
  EXPECT_TRUE(log.Contains("Not initialized"));

  Frame();
  m->BuyProduct("com.example.unknown");
  ASSERT_EQ(failed.size(), 2u);
  // There is no product to point at for an unknown id, so listeners must be ready for null.
  EXPECT_EQ(failed[1].product, nullptr);
  EXPECT_EQ(failed[1].reason, PurchaseFailureReason::ProductUnavailable);
  const auto& requests = Store::Get().Requests();
  // Looks only at requests made since the test began. Neither refusal may have reached the store
  // as a purchase.
  for (std::size_t i = asked; i < requests.size(); ++i) EXPECT_NE(requests[i].kind, "InitiatePurchase");
}

TEST_F(PurchaseTest, AListenerBuyingInsideTheReadyEventFindsTheServiceNotYetReady) {
  PurchaseManager2* m = nullptr;
  // The listener is connected before the manager exists and so captures the variable m by
  // reference; it is filled in by the time the frame raises the event.
  const engine::Connection buying = PurchaseManager2::OnPurchaseInitialized.Connect(Callback<>([&] { m->BuyProduct(Pack(1)); }));
  m = Game::AddManager<PurchaseManager2>({CoinPacks(), true});
  Frame();
  // The event comes before the service keeps the store's controller, so the purchase is refused in
  // the same frame.
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].reason, PurchaseFailureReason::PurchasingUnavailable);
}

TEST_F(PurchaseTest, AFailedStoreStartIsLoggedAndPurchasesAreRefused) {
  Store::Get().ScriptInitializationFailure(platform::InitializationFailureReason::AppNotKnown);
  engine::LogCapture log;
  auto* m = Start();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "AppNotKnown"));
  EXPECT_EQ(initializedEvents, 0);
  m->BuyProduct(Pack(1));
  // The failed start left no controller, so the refusal comes at once and needs no further frame.
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(m->RetrieveProductData(Pack(1)), nullptr);
}

TEST_F(PurchaseTest, ProductDataAndLookupsAnswerForKnownProductsOnly) {
  Store::Get().ClearOffers();
  // Offers exist for packs 1 to 5 while the catalogue lists 6, which makes Pack(6) registered but
  // not for sale.
  for (int i = 1; i <= 5; ++i) Store::Get().AddOffer({Pack(i), "Pack " + std::to_string(i), 1.99, "USD", ""});
  auto* m = Game::AddManager<PurchaseManager2>({CoinPacks(), true});
  EXPECT_EQ(m->RetrieveProductData(Pack(1)), nullptr) << "not ready yet";
  EXPECT_EQ(m->ProductsCollection(), nullptr);
  Frame();

  const platform::ProductMetadata* data = m->RetrieveProductData(Pack(1));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->localizedPriceString, "$1.99");
  EXPECT_EQ(data->localizedTitle, "Pack 1");
  EXPECT_EQ(m->RetrieveProductData(Pack(6)), nullptr) << "the store does not sell it";
  EXPECT_FALSE(m->IsValidProduct(Pack(6)));
  EXPECT_TRUE(m->IsValidProduct(Pack(5)));
  EXPECT_FALSE(m->IsPurchased("com.example.unknown"));
  EXPECT_FALSE(m->IsPurchased(Pack(1)));
  EXPECT_EQ(m->Products().size(), 6u);
  // The store's collection holds all six registered products, the unsold one included, so its size
  // says nothing about what can be bought.
  EXPECT_EQ(m->ProductsCollection()->all().size(), 6u);
}

TEST_F(PurchaseTest, ARemoteCatalogueReplacesTheCurrentOnlyWhenNewerAndSound) {
  auto* m = Start();
  // Writes the catalogue with the same helper class that the service reads it with, so the cases
  // need no XML by hand.
  auto text = [](std::vector<CatalogProduct> products, int timestamp) {
    Catalog c;
    c.Products = std::move(products);
    c.Timestamp = timestamp;
    return StringHelper::Save(c);
  };
  std::vector<CatalogProduct> two{{Pack(1), platform::ProductType::Consumable, 0.99f},
                                  {Pack(2), platform::ProductType::Consumable, 1.99f}};
  struct Case {
    std::string body;
    std::string logged;
    std::size_t products;  // registered afterwards
  } cases[] = {
      {text(two, 0), "Catalog is already up-to-date", 6},
      {"not a catalogue", "remote catalogue ignored", 6},
      {text({two[0], two[0]}, 3), "is listed twice", 6},
      {text({{"bad id!", platform::ProductType::Consumable, 1}}, 3), "malformed", 6},
      {text({}, 3), "no products", 6},
      {std::string(platform::BuildSettings::Current().remoteCatalogMaxBytes + 1, 'x'), "too large", 6},
      {text(two, 2), "Catalog updated received: ", 2},
      {text(two, 2), "Catalog is already up-to-date", 2},
  };
  for (const Case& c : cases) {
    engine::LogCapture log;
    m->OnCatalogReceived(c.body);
    EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
    EXPECT_EQ(m->Products().size(), c.products) << c.logged;
  }
  EXPECT_EQ(m->CatalogTimestamp(), 2);
  // Registering the new catalogue starts the store again, and its answer takes a frame. With the
  // one from Start that makes two ready events.
  Frame();
  EXPECT_EQ(initializedEvents, 2) << "the new catalogue is registered with the store";
}

TEST_F(PurchaseTest, AnAllowedRemoteAddressIsPolledOnceTheServiceStarts) {
  platform::BuildSettings s;
  s.remoteCatalogEnabled = true;
  platform::BuildSettings::SetCurrent(s);
  engine::LogCapture log;
  // Nothing listens there, so the fetch fails at once.
  Game::AddManager<PurchaseManager2>({std::string("https://127.0.0.1:9/catalog.xml"), true});
  // The fetch takes real time, so each frame is followed by a 10 ms pause. 500 rounds allow at
  // least 5 seconds before the test gives up, and the loop ends early once the error is logged.
  for (int i = 0; i < 500 && !log.Contains("Error: "); ++i) {
    Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Error: "));
}

TEST_F(PurchaseTest, RestoringIsNotSupportedOnThisPlatform) {
  auto* m = Start();
  engine::LogCapture log;
  m->RestorePurchases();
  // The refusal must name the platform, so the expected text is built from the same call the
  // service uses.
  EXPECT_TRUE(log.Contains("RestorePurchases FAIL. Not supported on this platform. Current = " +
                           engine::Application::PlatformName()));
}

TEST_F(PurchaseTest, ConfirmingWithoutAStoreOrForAnUnknownIdOnlyWarns) {
  auto* m = Game::AddManager<PurchaseManager2>({CoinPacks(), true});
  engine::LogCapture log;
  // No frame has run, so the store is not ready; the later call meets a ready store but an unknown
  // id. Each gives one warning, two in all.
  m->ConfirmPurchase(Pack(1));
  Frame();
  m->ConfirmPurchase("com.example.unknown");
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 2u);
}

}  // namespace
}  // namespace Zelvo::Purchase
