#pragma once
// Stand-in for the phone store's in-app purchasing layer. The app builds a
// configuration of product ids, asks the store to initialise with a listener
// and later starts purchases; the store answers through the listener on the
// main thread in a later frame.
//
// A paid purchase the app does not confirm stays open in the store's ledger
// ("<data path>/store/ledger.json") and is handed to the app again after the
// next initialisation, as real stores do. Receipts carry an Ed25519
// signature (receipt_signer.h) that a backend can check.
//
// Tests script the store's catalogue, the initialisation and each purchase's
// outcome, and read back everything the app asked.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/receipt_signer.h"

namespace platform {

enum class ProductType { Consumable, NonConsumable, Subscription };
enum class PurchaseProcessingResult { Complete, Pending };
enum class InitializationFailureReason { PurchasingUnavailable, NoProductsAvailable, AppNotKnown };
enum class PurchaseFailureReason {
  PurchasingUnavailable,
  ExistingPurchasePending,
  ProductUnavailable,
  SignatureInvalid,
  UserCancelled,
  PaymentDeclined,
  DuplicateTransaction,
  Unknown,
};

const char* ProductTypeName(ProductType type);
const char* InitializationFailureReasonName(InitializationFailureReason reason);
const char* PurchaseFailureReasonName(PurchaseFailureReason reason);

struct ProductDefinition {
  std::string id;
  std::string storeSpecificId;
  ProductType type = ProductType::Consumable;
};

struct ProductMetadata {
  std::string localizedTitle;
  std::string localizedDescription;
  std::string localizedPriceString;
  double localizedPrice = 0;
  std::string isoCurrencyCode;
};

class Product {
 public:
  const ProductDefinition& definition() const { return definition_; }
  const ProductMetadata& metadata() const { return metadata_; }
  bool availableToPurchase() const { return available_; }
  bool hasReceipt() const { return !receipt_.empty(); }
  const std::string& receipt() const { return receipt_; }
  const std::string& transactionID() const { return transactionId_; }

 private:
  friend class Store;
  ProductDefinition definition_;
  ProductMetadata metadata_;
  bool available_ = false;
  std::string receipt_;
  std::string transactionId_;
};

class ProductCollection {
 public:
  Product* WithID(std::string_view id) const;
  Product* WithStoreSpecificID(std::string_view id) const;
  const std::vector<Product*>& all() const { return all_; }

 private:
  friend class Store;
  std::vector<std::unique_ptr<Product>> owned_;
  std::vector<Product*> all_;
};

class IStoreController {
 public:
  virtual ~IStoreController() = default;
  virtual const ProductCollection& products() const = 0;
  virtual void InitiatePurchase(Product* product) = 0;
  virtual void InitiatePurchase(std::string_view productId) = 0;
  virtual void ConfirmPendingPurchase(Product* product) = 0;
};

class IAppleExtensions {
 public:
  virtual ~IAppleExtensions() = default;
  virtual void RestoreTransactions(std::function<void(bool)> done) = 0;
};

class IExtensionProvider {
 public:
  virtual ~IExtensionProvider() = default;
  virtual IAppleExtensions* GetAppleExtensions() = 0;
};

struct PurchaseEventArgs {
  Product* purchasedProduct = nullptr;
};

class IStoreListener {
 public:
  virtual ~IStoreListener() = default;
  virtual void OnInitializeFailed(InitializationFailureReason reason) = 0;
  virtual PurchaseProcessingResult ProcessPurchase(const PurchaseEventArgs& e) = 0;
  virtual void OnPurchaseFailed(Product* product, PurchaseFailureReason reason) = 0;
  virtual void OnInitialized(IStoreController* controller, IExtensionProvider* extensions) = 0;
};

// The purchasing module of the platform's own store.
struct StandardPurchasingModule {
  static StandardPurchasingModule Instance() { return {}; }
};

class ConfigurationBuilder {
 public:
  static ConfigurationBuilder Instance(StandardPurchasingModule) { return {}; }
  ConfigurationBuilder& AddProduct(std::string id, ProductType type);
  const std::vector<ProductDefinition>& products() const { return products_; }

 private:
  std::vector<ProductDefinition> products_;
};

// The parts of a receipt a backend checks: the signed purchase data and its
// Base64 signature.
struct ReceiptParts {
  std::string store;
  std::string transactionId;
  std::string signedData;
  std::string signature;
};
std::optional<ReceiptParts> ParseReceipt(std::string_view receipt);

class Store final : public IStoreController, public IExtensionProvider, public IAppleExtensions {
 public:
  static constexpr const char* kStoreName = "GlorpStore";

  // One product the store sells to this app.
  struct Offer {
    std::string id;
    std::string title;
    double price = 0;
    std::string currency = "USD";
    std::string description;
  };

  enum class Outcome {
    Succeed,  // paid and handed to the app
    Fail,     // refused with the given reason
    Cancel,   // the player closed the dialog
    Defer,    // payment pending at the store until CompleteDeferred/FailDeferred
  };

  // One record of the ledger of paid purchases.
  struct Transaction {
    std::string transactionId;
    std::string productId;
    ProductType type = ProductType::Consumable;
    std::int64_t purchaseTimeMs = 0;
    std::string receipt;
    bool confirmed = false;
  };

  struct Request {
    std::string kind;  // "Initialize", "InitiatePurchase", "ConfirmPendingPurchase", ...
    std::string productId;
  };

  static Store& Get();

  // Starts initialisation with the app's listener and configuration; the
  // answer comes in a later frame.
  static void Initialize(IStoreListener* listener, const ConfigurationBuilder& builder);

  // Signs a receipt's purchase data; gives the Base64 signature. The store's
  // key is the store's own: where the store's signing runs beside a backend
  // (the embedded one, or the network server's side), the store signs through
  // it and the app never holds the key. Without one, the stand-in signs with
  // a key of its settings (ReceiptSigner). A signing that gives "" leaves the
  // receipt unsigned, for the store's side to sign later. Kept across Restart.
  using ReceiptSigning = std::function<std::string(std::string_view signedData)>;
  void SetReceiptSigning(ReceiptSigning signing) { signing_ = std::move(signing); }

  // The app's account that the next purchases are made for, signed into each
  // receipt ("obfuscatedAccountId", as the phone store's own purchase data
  // carries it) so that the app's backend credits only that account; ""
  // for none. The app sets it again after each start.
  void SetObfuscatedAccountId(std::string accountId) { accountId_ = std::move(accountId); }

  // The app's listener is going away: nothing more is delivered to it.
  void DetachListener(IStoreListener* listener) {
    if (listener_ == listener) listener_ = nullptr;
  }

  // IStoreController.
  const ProductCollection& products() const override { return products_; }
  void InitiatePurchase(Product* product) override;
  void InitiatePurchase(std::string_view productId) override;
  void ConfirmPendingPurchase(Product* product) override;
  // IExtensionProvider.
  IAppleExtensions* GetAppleExtensions() override { return this; }
  // IAppleExtensions.
  void RestoreTransactions(std::function<void(bool)> done) override;

  // --- scripting and inspection ---
  // The store's catalogue for this app. It starts with the six coin packs of
  // the build's package id.
  void ClearOffers() { offers_.clear(); }
  void AddOffer(Offer offer);
  const std::vector<Offer>& Offers() const { return offers_; }
  // The next initialisations fail with these reasons, in order.
  void ScriptInitializationFailure(InitializationFailureReason reason) {
    initFailures_.push_back(reason);
  }
  // The next purchases end like this, in order; unscripted ones succeed.
  void ScriptPurchase(Outcome outcome,
                      PurchaseFailureReason reason = PurchaseFailureReason::PaymentDeclined);
  // Settles a deferred payment of the product.
  bool CompleteDeferred(std::string_view productId);
  bool FailDeferred(std::string_view productId,
                    PurchaseFailureReason reason = PurchaseFailureReason::PaymentDeclined);

  bool IsInitialized() const { return initialized_; }
  const std::vector<Request>& Requests() const { return requests_; }
  const std::vector<Transaction>& Ledger() const { return ledger_; }
  std::vector<Transaction> Unconfirmed() const;
  std::string ReceiptPublicKey() const;

  // The app's process ends: the listener, products and purchases in flight
  // are forgotten, answers not yet delivered are dropped, and the ledger is
  // read back from its file.
  void Restart();

  static std::filesystem::path LedgerFile();

 private:
  Store();
  void Post(std::function<void()> fn);
  void DoInitialize(IStoreListener* listener, const ConfigurationBuilder& builder);
  void FinishInitialize();
  Transaction NewTransaction(const Product& product, const std::string& accountId);
  void Pay(Product* product, const std::string& accountId);
  void Deliver(Product* product, const Transaction& t);
  void Refuse(Product* product, PurchaseFailureReason reason);
  Transaction* OpenTransaction(std::string_view productId);
  std::string MakeReceipt(const Product& product, const std::string& transactionId, std::int64_t timeMs,
                          const std::string& accountId);
  void LoadLedger();
  // False when it could not be written (logged).
  bool SaveLedger() const;
  void DefaultOffers();
  static std::string PriceText(double price, const std::string& currency);

  const ReceiptSigner* Signer();

  IStoreListener* listener_ = nullptr;
  ReceiptSigning signing_;
  std::string accountId_;
  std::optional<ReceiptSigner> signer_;
  ProductCollection products_;
  std::vector<Offer> offers_;
  std::deque<InitializationFailureReason> initFailures_;
  std::deque<std::pair<Outcome, PurchaseFailureReason>> purchaseScript_;
  // Payments pending at the store, with the account each purchase was started for.
  struct DeferredPayment {
    std::string productId;
    std::string accountId;
  };
  std::vector<DeferredPayment>::iterator FindDeferred(std::string_view productId);
  std::vector<DeferredPayment> deferred_;
  std::vector<Transaction> ledger_;
  std::vector<Request> requests_;
  std::string inFlight_;  // product id of the open purchase dialog
  std::uint64_t generation_ = 0;
  bool initializing_ = false;
  bool initialized_ = false;
};

}  // namespace platform
