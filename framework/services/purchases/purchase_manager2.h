#pragma once
// The in-app purchase service: registers a catalogue with the phone store,
// starts purchases by store identifier and turns the store's answers into
// bus events and static events. With server validation on, every purchase
// stays open in the store until ConfirmPurchase names it.
//
// Failure events carry the product the store or this service refers to; it
// is null when there is none (an unknown identifier, a store not ready).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/time/routine.h"
#include "framework/core/callback.h"
#include "framework/core/event.h"
#include "framework/core/bus_event.h"
#include "framework/core/manager.h"
#include "framework/services/purchases/catalog.h"
#include "platform/store.h"

namespace Zelvo::Purchase {

class PurchaseManager2 : public Manager, public platform::IStoreListener {
 public:
  using PurchaseInitializedHandler = Callback<>;
  using PurchaseProductPurchasedHandler = Callback<platform::Product*>;
  using PurchaseProductPurchaseFailedHandler =
      Callback<platform::Product*, platform::PurchaseFailureReason>;

  static constexpr BusEvent<"PurchaseInitialized"> kPurchaseInitializedEvent{};
  static constexpr BusEvent<"PurchaseProductPurchased", platform::Product*> kPurchaseProductPurchasedEvent{};
  static constexpr BusEvent<"PurchaseProductPurchaseFailed", platform::Product*, platform::PurchaseFailureReason>
      kPurchaseProductPurchaseFailedEvent{};
  // Seconds between two polls of a remote catalogue.
  static constexpr float kCatalogPollPeriod = 5;

  static inline Event<> OnPurchaseInitialized;
  static inline Event<platform::Product*> OnPurchaseProductPurchased;
  static inline Event<platform::Product*, platform::PurchaseFailureReason>
      OnPurchaseProductPurchaseFailed;

  ~PurchaseManager2() override;

  // [0] the catalogue (std::vector<CatalogProduct>) or the remote
  // catalogue's https address (text); [1], optional, server validation as a
  // bool or a text reading true or false.
  void Initialize(const Parameters& parameters) override;
  void DeInitialize() override;

  // Starts a purchase; the answer comes later as an event. Refused at once,
  // with a failure event, before the store is ready or for a product the
  // store does not have or cannot sell.
  void BuyProduct(std::string_view productId);
  // Tells the store that the pending purchase is complete.
  void ConfirmPurchase(platform::Product* product);
  void ConfirmPurchase(std::string_view productID);
  // The product's localised title and price text, or null.
  const platform::ProductMetadata* RetrieveProductData(std::string_view productId);
  bool IsPurchased(std::string_view productId) const;
  bool IsValidProduct(std::string_view productId) const;
  void RestorePurchases();

  const std::vector<CatalogProduct>& Products() const { return _products; }
  // The store's products; null before the store is ready.
  const platform::ProductCollection* ProductsCollection() const;

  bool MustValidateOnServer() const { return _mustValidateOnServer; }
  const std::string& CatalogUrl() const { return _url; }
  std::int32_t CatalogTimestamp() const { return _timestamp; }

  // Whether the text is an absolute https address with a host.
  static bool IsSecureCatalogUrl(std::string_view url);

  // Store listener.
  void OnInitializeFailed(platform::InitializationFailureReason reason) override;
  platform::PurchaseProcessingResult ProcessPurchase(const platform::PurchaseEventArgs& e) override;
  void OnPurchaseFailed(platform::Product* product, platform::PurchaseFailureReason reason) override;
  void OnInitialized(platform::IStoreController* controller,
                     platform::IExtensionProvider* extensions) override;

  // Applies a remote catalogue's text (what the poll does with a reply).
  void OnCatalogReceived(const std::string& text);

 protected:
  void ManagerStart() override;

 private:
  bool IsInitialized() const;
  void CreateCatalog(const std::vector<CatalogProduct>& products);
  void CheckForCatalogsUpdate();
  engine::Routine GetCatalog(float period);
  engine::Routine FetchCatalog(std::string url);
  platform::Product* Find(std::string_view productId) const;
  static void RaiseFailed(platform::Product* product, platform::PurchaseFailureReason reason);

  static inline platform::IStoreController* _storeController = nullptr;
  static inline platform::IExtensionProvider* _storeExtensionProvider = nullptr;
  std::int32_t _timestamp = 0;
  std::string _url;
  bool _mustValidateOnServer = false;
  std::vector<CatalogProduct> _products;
};

}  // namespace Zelvo::Purchase
