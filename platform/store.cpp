/*
 * Plays an in-app store inside the process: it offers products, runs purchases with scripted
 * outcomes, signs receipts and keeps a ledger of transactions on disk. Initialize builds the
 * product list and posts FinishInitialize, which fills in offers and receipts and hands over
 * purchases still unconfirmed. A purchase goes from InitiatePurchase through a posted step to Pay,
 * which records it, and Deliver, which gives it to the listener. It stays open until the listener
 * answers Complete or ConfirmPendingPurchase is called. Posted work carries a generation number,
 * so Restart cancels whatever was queued before it.
 */
#include "platform/store.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include "engine/app/application.h"
#include "engine/files/durable_file.h"
#include "engine/app/log.h"
#include "engine/time/time.h"
#include "platform/build_settings.h"
#include "platform/vendor_dispatcher.h"

namespace platform {

namespace {

// Gives two digits a byte, so 8 bytes become 16 characters. sodium_bin2hex also writes a
// terminating NUL, hence the extra place that is popped afterwards. The result is empty when
// libsodium cannot start.
std::string RandomHex(std::size_t bytes) {
  if (sodium_init() < 0) return {};
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
  hex.pop_back();
  return hex;
}

// The inverse of ProductTypeName, used on ledger entries; a name it does not know makes LoadLedger
// count the entry as damaged.
std::optional<ProductType> ProductTypeFromName(std::string_view name) {
  for (ProductType t : {ProductType::Consumable, ProductType::NonConsumable, ProductType::Subscription})
    if (name == ProductTypeName(t)) return t;
  return std::nullopt;
}

}  // namespace

// These names are written to the ledger and matched when it is loaded, so renaming one makes
// entries already on disk unreadable.
const char* ProductTypeName(ProductType type) {
  switch (type) {
    case ProductType::Consumable: return "Consumable";
    case ProductType::NonConsumable: return "NonConsumable";
    case ProductType::Subscription: return "Subscription";
  }
  return "Unknown";
}

const char* InitializationFailureReasonName(InitializationFailureReason reason) {
  switch (reason) {
    case InitializationFailureReason::PurchasingUnavailable: return "PurchasingUnavailable";
    case InitializationFailureReason::NoProductsAvailable: return "NoProductsAvailable";
    case InitializationFailureReason::AppNotKnown: return "AppNotKnown";
  }
  return "Unknown";
}

const char* PurchaseFailureReasonName(PurchaseFailureReason reason) {
  switch (reason) {
    case PurchaseFailureReason::PurchasingUnavailable: return "PurchasingUnavailable";
    case PurchaseFailureReason::ExistingPurchasePending: return "ExistingPurchasePending";
    case PurchaseFailureReason::ProductUnavailable: return "ProductUnavailable";
    case PurchaseFailureReason::SignatureInvalid: return "SignatureInvalid";
    case PurchaseFailureReason::UserCancelled: return "UserCancelled";
    case PurchaseFailureReason::PaymentDeclined: return "PaymentDeclined";
    case PurchaseFailureReason::DuplicateTransaction: return "DuplicateTransaction";
    case PurchaseFailureReason::Unknown: return "Unknown";
  }
  return "Unknown";
}

// Searches the products of the latest initialisation. After Restart the list is empty and nothing
// is found, although the Product objects still exist in owned_.
Product* ProductCollection::WithID(std::string_view id) const {
  for (Product* p : all_)
    if (p->definition().id == id) return p;
  return nullptr;
}

Product* ProductCollection::WithStoreSpecificID(std::string_view id) const {
  for (Product* p : all_)
    if (p->definition().storeSpecificId == id) return p;
  return nullptr;
}

// Adding an id again changes its type and keeps its place, so an id occurs once in the list. A new
// product gets the same id as its store-specific id.
ConfigurationBuilder& ConfigurationBuilder::AddProduct(std::string id, ProductType type) {
  for (auto& d : products_) {
    if (d.id == id) {
      d.type = type;
      return *this;
    }
  }
  products_.push_back({id, id, type});
  return *this;
}

// A receipt is JSON whose Payload is a string holding JSON again, so it is parsed twice. With
// exceptions off, bad text gives a discarded value that fails the is_object test. A missing
// Payload, json or signature means no result, while a missing Store or TransactionID reads as
// empty.
std::optional<ReceiptParts> ParseReceipt(std::string_view receipt) {
  auto outer = nlohmann::json::parse(receipt, nullptr, false);
  if (!outer.is_object() || !outer.contains("Payload") || !outer["Payload"].is_string())
    return std::nullopt;
  auto payload = nlohmann::json::parse(outer["Payload"].get<std::string>(), nullptr, false);
  if (!payload.is_object() || !payload.contains("json") || !payload["json"].is_string() ||
      !payload.contains("signature") || !payload["signature"].is_string())
    return std::nullopt;
  ReceiptParts parts;
  parts.store = outer.value("Store", "");
  parts.transactionId = outer.value("TransactionID", "");
  // Taken as the exact string and not parsed or dumped again, because the signature covers these
  // very bytes.
  parts.signedData = payload["json"].get<std::string>();
  parts.signature = payload["signature"].get<std::string>();
  return parts;
}

Store& Store::Get() {
  static Store* store = new Store();  // lives to process exit, like the world
  return *store;
}

Store::Store() {
  DefaultOffers();
  LoadLedger();
}

std::filesystem::path Store::LedgerFile() {
  return engine::Application::DataPath() / "store" / "ledger.json";
}

void Store::DefaultOffers() {
  // Offer ids are the package id plus ".coinspack1" to ".coinspack6"; FinishInitialize matches
  // them against product ids, so the app must configure the same ones.
  const std::string& pkg = BuildSettings::Current().storePackageId;
  const double prices[] = {1.99, 3.99, 14.99, 14.99, 14.99, 14.99};
  for (int i = 0; i < 6; ++i) {
    std::string n = std::to_string(i + 1);
    offers_.push_back({pkg + ".coinspack" + n, "Coins Pack " + n, prices[i], "USD", ""});
  }
}

// An offer with a known id replaces the old one in place. Products take it up at the next
// initialisation, when their metadata is filled.
void Store::AddOffer(Offer offer) {
  for (auto& o : offers_) {
    if (o.id == offer.id) {
      o = std::move(offer);
      return;
    }
  }
  offers_.push_back(std::move(offer));
}

std::string Store::PriceText(double price, const std::string& currency) {
  char buf[64];
  if (currency == "USD")
    std::snprintf(buf, sizeof buf, "$%.2f", price);
  else
    std::snprintf(buf, sizeof buf, "%.2f %s", price, currency.c_str());
  return buf;
}

void Store::ScriptPurchase(Outcome outcome, PurchaseFailureReason reason) {
  purchaseScript_.emplace_back(outcome, reason);
}

// The generation is noted when the work is queued and compared when it runs; after a Restart in
// between, the function is dropped without a call.
void Store::Post(std::function<void()> fn) {
  VendorDispatcher::Post([this, gen = generation_, fn = std::move(fn)] {
    if (gen == generation_) fn();
  });
}

// Made on first need and kept until Restart. If the settings give no signer, nothing is stored and
// the next call tries again. The pointer refers into signer_, so it must not be held across a
// Restart.
const ReceiptSigner* Store::Signer() {
  if (!signer_) signer_ = ReceiptSigner::FromSettings(BuildSettings::Current());
  return signer_ ? &*signer_ : nullptr;
}

std::string Store::ReceiptPublicKey() const {
  // Asking for the key may be what first creates the signer, which changes a member; hence the
  // cast in a const method.
  auto* self = const_cast<Store*>(this);
  const ReceiptSigner* s = self->Signer();
  return s ? s->PublicKeyBase64() : std::string();
}

void Store::Initialize(IStoreListener* listener, const ConfigurationBuilder& builder) {
  Get().DoInitialize(listener, builder);
}

void Store::DoInitialize(IStoreListener* listener, const ConfigurationBuilder& builder) {
  std::string ids;
  for (const auto& d : builder.products()) ids += (ids.empty() ? "" : ",") + d.id;
  requests_.push_back({"Initialize", ids});
  VendorDispatcher::EnsurePump();
  listener_ = listener;
  initialized_ = false;
  initializing_ = true;
  // Product objects are kept for the whole run, so pointers the app holds
  // stay valid across re-initialisations.
  products_.all_.clear();
  for (const auto& d : builder.products()) {
    Product* p = nullptr;
    // The search runs over owned_, not all_, since all_ has just been cleared while owned_ still
    // holds the products of earlier initialisations.
    for (auto& owned : products_.owned_)
      if (owned->definition_.id == d.id) p = owned.get();
    if (!p) {
      products_.owned_.push_back(std::make_unique<Product>());
      p = products_.owned_.back().get();
    }
    p->definition_ = d;
    // Cannot be bought until FinishInitialize has found an offer for it.
    p->available_ = false;
    products_.all_.push_back(p);
  }
  Post([this] { FinishInitialize(); });
}

void Store::FinishInitialize() {
  initializing_ = false;
  if (!listener_) return;
  // Each queued failure is used up by one initialisation, so two queued failures mean that the
  // third attempt gets through to the real checks.
  if (!initFailures_.empty()) {
    auto reason = initFailures_.front();
    initFailures_.pop_front();
    listener_->OnInitializeFailed(reason);
    return;
  }
  // Without a signing function or a signer no receipt could be signed, so purchasing is reported
  // as unavailable.
  if (!signing_ && !Signer()) {
    listener_->OnInitializeFailed(InitializationFailureReason::PurchasingUnavailable);
    return;
  }
  bool any = false;
  for (Product* p : products_.all_) {
    auto offer = std::find_if(offers_.begin(), offers_.end(),
                              [&](const Offer& o) { return o.id == p->definition_.id; });
    p->available_ = offer != offers_.end();
    if (!p->available_) continue;
    any = true;
    p->metadata_ = {offer->title, offer->description, PriceText(offer->price, offer->currency),
                    offer->price, offer->currency};
    // Restores the receipt of an open purchase or of something owned; a confirmed consumable is
    // spent and gives none. There is no break, so with several matches the last ledger entry wins.
    for (const auto& t : ledger_) {
      if (t.productId == p->definition_.id && (!t.confirmed || t.type != ProductType::Consumable)) {
        p->receipt_ = t.receipt;
        p->transactionId_ = t.transactionId;
      }
    }
  }
  if (!any) {
    listener_->OnInitializeFailed(InitializationFailureReason::NoProductsAvailable);
    return;
  }
  // Set before the callback, so a purchase started from inside OnInitialized is not refused.
  initialized_ = true;
  IStoreListener* listener = listener_;
  const auto gen = generation_;
  listener->OnInitialized(this, this);
  // Purchases paid but never confirmed are handed over again.
  std::vector<Transaction> open = Unconfirmed();
  for (const auto& t : open) {
    // A listener that called Restart has made the remaining copies stale; the next initialisation
    // delivers what is still open.
    if (gen != generation_) return;
    Product* p = products_.WithID(t.productId);
    if (p && p->available_) Deliver(p, t);
  }
}

void Store::InitiatePurchase(std::string_view productId) {
  Product* p = products_.WithID(productId);
  // With no product to name, the listener gets a null product with ProductUnavailable.
  if (!p) {
    requests_.push_back({"InitiatePurchase", std::string(productId)});
    Post([this] { Refuse(nullptr, PurchaseFailureReason::ProductUnavailable); });
    return;
  }
  InitiatePurchase(p);
}

// Refusals are posted like successes, so the listener hears both by the same route. The checks run
// in order: store ready, product known and offered, nothing pending.
void Store::InitiatePurchase(Product* product) {
  const bool known = product && std::find(products_.all_.begin(), products_.all_.end(), product) !=
                                    products_.all_.end();
  requests_.push_back({"InitiatePurchase", product ? product->definition_.id : std::string()});
  auto refuse = [this, product](PurchaseFailureReason reason) {
    Post([this, product, reason] { Refuse(product, reason); });
  };
  if (!initialized_) return refuse(PurchaseFailureReason::PurchasingUnavailable);
  if (!known || !product->available_) return refuse(PurchaseFailureReason::ProductUnavailable);
  const std::string id = product->definition_.id;
  // inFlight_ blocks purchases of all products until the posted step runs; an open or deferred
  // payment blocks its own product alone.
  if (!inFlight_.empty() || OpenTransaction(id) || FindDeferred(id) != deferred_.end())
    return refuse(PurchaseFailureReason::ExistingPurchasePending);

  // Refused attempts return above and use up no script entry. With an empty script the purchase
  // succeeds.
  const auto next = purchaseScript_.empty() ? std::pair{Outcome::Succeed, PurchaseFailureReason::Unknown}
                                            : purchaseScript_.front();
  const Outcome outcome = next.first;
  const PurchaseFailureReason reason = next.second;
  if (!purchaseScript_.empty()) purchaseScript_.pop_front();
  inFlight_ = id;
  // The purchase is the account's that was set when it started, however late it is paid.
  Post([this, product, id, outcome, reason, account = accountId_] {
    // Cleared before the outcome is handled, so the listener can start another purchase from
    // within its callback.
    inFlight_.clear();
    switch (outcome) {
      case Outcome::Succeed: Pay(product, account); break;
      case Outcome::Fail: Refuse(product, reason); break;
      case Outcome::Cancel: Refuse(product, PurchaseFailureReason::UserCancelled); break;
      // The listener hears nothing now; CompleteDeferred or FailDeferred settles it later, with
      // the account kept here.
      case Outcome::Defer: deferred_.push_back({id, account}); break;
    }
  });
}

std::vector<Store::DeferredPayment>::iterator Store::FindDeferred(std::string_view productId) {
  return std::find_if(deferred_.begin(), deferred_.end(),
                      [&](const DeferredPayment& d) { return d.productId == productId; });
}

bool Store::CompleteDeferred(std::string_view productId) {
  auto it = FindDeferred(productId);
  if (it == deferred_.end()) return false;
  // Copied before the erase, which invalidates the iterator; the copy is also what gets put back
  // if the ledger cannot be saved.
  const DeferredPayment payment = *it;
  deferred_.erase(it);
  Product* p = nullptr;
  // Looks in owned_ because a deferred payment outlives Restart, which empties all_. Between
  // Restart and the next Initialize, WithID would not find the product.
  for (auto& owned : products_.owned_)
    if (owned->definition_.id == productId) p = owned.get();
  if (!p) return false;
  if (initialized_) {
    Post([this, p, account = payment.accountId] { Pay(p, account); });
  } else {
    // Paid while the app was away: handed over at the next initialisation.
    ledger_.push_back(NewTransaction(*p, payment.accountId));
    if (!SaveLedger()) {
      ledger_.pop_back();
      deferred_.push_back(payment);  // still pending at the store
      return false;
    }
  }
  return true;
}

bool Store::FailDeferred(std::string_view productId, PurchaseFailureReason reason) {
  auto it = FindDeferred(productId);
  if (it == deferred_.end()) return false;
  deferred_.erase(it);
  // May be null when the product is not in the current list; the refusal is then delivered without
  // one.
  Product* p = products_.WithID(productId);
  Post([this, p, reason] { Refuse(p, reason); });
  return true;
}

Store::Transaction Store::NewTransaction(const Product& product, const std::string& accountId) {
  // The id is "GLORP." and 16 hex digits. It is needed before the receipt, which carries it both
  // inside the signed data and outside.
  Transaction t{"GLORP." + RandomHex(8), product.definition_.id, product.definition_.type,
                engine::Time::UtcNowUnixMs(), {}, false};
  t.receipt = MakeReceipt(product, t.transactionId, t.purchaseTimeMs, accountId);
  return t;
}

void Store::Pay(Product* product, const std::string& accountId) {
  Transaction t = NewTransaction(*product, accountId);
  ledger_.push_back(t);
  // Recorded as paid before the app hears of it, so a crash in between
  // still delivers it at the next start. One that cannot be recorded is
  // not taken at all: delivered unrecorded, a crash would lose it.
  if (!SaveLedger()) {
    ledger_.pop_back();
    engine::Log::Error("Store: the purchase of " + product->definition_.id + " is refused: it cannot be recorded");
    Refuse(product, PurchaseFailureReason::Unknown);
    return;
  }
  Deliver(product, t);
}

// Receipt and transaction id are set first because ProcessPurchase is handed just the product and
// reads them from there. An answer other than Complete leaves the entry open, to be confirmed
// later or delivered again at the next initialisation.
void Store::Deliver(Product* product, const Transaction& t) {
  product->receipt_ = t.receipt;
  product->transactionId_ = t.transactionId;
  if (!listener_) return;
  const auto gen = generation_;
  PurchaseProcessingResult answer = listener_->ProcessPurchase({product});
  // Restart inside the callback has reloaded the ledger, so the answer is no longer applied.
  if (gen != generation_) return;
  if (answer == PurchaseProcessingResult::Complete) {
    // The parameter is a copy, so the ledger entry is found again by its transaction id.
    for (auto& entry : ledger_)
      if (entry.transactionId == t.transactionId) entry.confirmed = true;
    SaveLedger();
  }
}

void Store::Refuse(Product* product, PurchaseFailureReason reason) {
  if (listener_) listener_->OnPurchaseFailed(product, reason);
}

// Returns the oldest unconfirmed entry of the product. The pointer goes into ledger_ and is good
// only until an entry is added or the ledger is reloaded.
Store::Transaction* Store::OpenTransaction(std::string_view productId) {
  for (auto& t : ledger_)
    if (t.productId == productId && !t.confirmed) return &t;
  return nullptr;
}

std::vector<Store::Transaction> Store::Unconfirmed() const {
  std::vector<Transaction> out;
  for (const auto& t : ledger_)
    if (!t.confirmed) out.push_back(t);
  return out;
}

void Store::ConfirmPendingPurchase(Product* product) {
  requests_.push_back({"ConfirmPendingPurchase", product ? product->definition_.id : std::string()});
  if (!product) {
    engine::Log::Warning("Store: ConfirmPendingPurchase without a product");
    return;
  }
  Transaction* t = OpenTransaction(product->definition_.id);
  if (!t) {
    engine::Log::Warning("Store: no pending purchase of " + product->definition_.id + " to confirm");
    return;
  }
  t->confirmed = true;
  SaveLedger();
}

// Delivers no purchases; it reports whether the store is initialised when the posted step runs,
// not when the call was made. After a Restart in between, done is never called.
void Store::RestoreTransactions(std::function<void(bool)> done) {
  requests_.push_back({"RestoreTransactions", {}});
  Post([this, done = std::move(done)] {
    if (done) done(initialized_);
  });
}

// Builds the nesting that ParseReceipt undoes: purchase data dumped to text, the text signed, both
// wrapped as the payload, and that dumped into the receipt. A signing function that has been set
// takes precedence over the signer.
std::string Store::MakeReceipt(const Product& product, const std::string& transactionId, std::int64_t timeMs,
                               const std::string& accountId) {
  nlohmann::json data{{"orderId", transactionId},
                      {"packageName", BuildSettings::Current().storePackageId},
                      {"productId", product.definition_.id},
                      {"purchaseTime", timeMs},
                      {"purchaseState", 0},
                      {"purchaseToken", RandomHex(16)}};
  if (!accountId.empty()) data["obfuscatedAccountId"] = accountId;
  // Dumped once, and the same string is both signed and stored, so the signature matches byte for
  // byte.
  std::string signedData = data.dump();
  std::string signature;
  if (signing_)
    signature = signing_(signedData);
  else if (const ReceiptSigner* signer = Signer())
    signature = signer->Sign(signedData);
  nlohmann::json payload{{"json", signedData}, {"signature", signature}};
  nlohmann::json receipt{{"Store", kStoreName}, {"TransactionID", transactionId}, {"Payload", payload.dump()}};
  return receipt.dump();
}

// Acts as a new start of the app within one process. Raising the generation voids queued work, and
// the ledger is read again from disk. Product objects stay alive but lose availability and
// receipts. Offers, scripted outcomes and deferred payments are left as they are, so a payment can
// still complete after the restart.
void Store::Restart() {
  ++generation_;
  listener_ = nullptr;
  accountId_.clear();
  initialized_ = false;
  initializing_ = false;
  inFlight_.clear();
  signer_.reset();
  products_.all_.clear();
  for (auto& p : products_.owned_) {
    p->available_ = false;
    p->receipt_.clear();
    p->transactionId_.clear();
  }
  LoadLedger();
}

void Store::LoadLedger() {
  ledger_.clear();
  std::filesystem::path file = LedgerFile();
  std::error_code ec;
  // No file simply means an empty ledger, as on a first run.
  if (!std::filesystem::exists(file, ec)) return;
  std::ifstream in(file);
  auto j = nlohmann::json::parse(in, nullptr, false);
  in.close();
  if (!j.is_array()) {
    // Nothing in it can be read: the whole file goes aside.
    const std::filesystem::path aside = engine::DurableFile::SideName(file, "damaged");
    std::filesystem::rename(file, aside, ec);
    engine::Log::Error("Store: the ledger " + file.string() + " is unreadable; " +
                       (ec ? "it could not be set aside: " + ec.message() : "kept as " + aside.string()));
    return;
  }
  int damaged = 0;
  for (const auto& e : j) {
    // Empty for an entry that is no object. It is tested first in the condition below, so the
    // three checks run on objects alone.
    auto type = e.is_object() ? ProductTypeFromName(e.value("type", "")) : std::nullopt;
    const auto text = [&](const char* key) { return e.contains(key) && e[key].is_string(); };
    // A time or flag may be absent, then reading as 0 or false, but one of the wrong type marks
    // the entry as damaged. An entry without the confirmed flag therefore counts as open and is
    // delivered again.
    const auto number = [&](const char* key) { return !e.contains(key) || e[key].is_number_integer(); };
    const auto flag = [&](const char* key) { return !e.contains(key) || e[key].is_boolean(); };
    if (!type || !text("transactionId") || !text("productId") || !number("purchaseTimeMs") ||
        !(e.contains("receipt") ? text("receipt") : true) || !flag("confirmed")) {
      ++damaged;
      continue;
    }
    ledger_.push_back({e["transactionId"].get<std::string>(), e["productId"].get<std::string>(), *type,
                       e.value("purchaseTimeMs", std::int64_t{0}), e.value("receipt", ""), e.value("confirmed", false)});
  }
  if (damaged > 0) {
    // The good entries stay in force (open purchases among them); a copy
    // of the file keeps the damaged ones for inspection.
    const std::filesystem::path aside = engine::DurableFile::SideName(file, "damaged");
    // Copied now because the next SaveLedger rewrites the file from the good entries, and the
    // damaged ones would be gone.
    std::filesystem::copy_file(file, aside, ec);
    engine::Log::Error("Store: " + std::to_string(damaged) + " damaged entr" + (damaged == 1 ? "y" : "ies") +
                       " of the ledger " + file.string() + " skipped, " + std::to_string(ledger_.size()) +
                       " kept; " + (ec ? "the file could not be copied aside: " + ec.message() : "a copy is kept as " + aside.string()));
  }
}

// Writes the whole ledger anew each time. Spent consumables are left out of the file but stay in
// ledger_ until the next load. On false the change exists in memory only; Pay and CompleteDeferred
// then take their new entry out again.
bool Store::SaveLedger() const {
  nlohmann::json j = nlohmann::json::array();
  for (const auto& t : ledger_) {
    // Confirmed consumables are spent; only open purchases and ownership stay.
    if (t.confirmed && t.type == ProductType::Consumable) continue;
    j.push_back({{"transactionId", t.transactionId},
                 {"productId", t.productId},
                 {"type", ProductTypeName(t.type)},
                 {"purchaseTimeMs", t.purchaseTimeMs},
                 {"receipt", t.receipt},
                 {"confirmed", t.confirmed}});
  }
  std::string why;
  if (!engine::DurableFile::Replace(LedgerFile(), j.dump(2) + "\n", &why)) {
    engine::Log::Error("Store: the ledger could not be written (" + why + ")");
    return false;
  }
  return true;
}

}  // namespace platform
