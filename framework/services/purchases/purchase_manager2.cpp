/*
 * Connects the game to the platform store: it registers products, starts and confirms purchases,
 * and passes the store's answers on to bus listeners and static events. Initialize takes either a
 * product list, which goes to the store at once, or an address, which is only kept until the
 * manager starts and a routine begins to poll it. Both ways end in CreateCatalog, and the store
 * answers later through OnInitialized or OnInitializeFailed. The controller and extension pointers
 * set there are static, so all instances share them, and buying and lookups find nothing until
 * they are set.
 */
#include "framework/services/purchases/purchase_manager2.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <optional>
#include <set>

#include "engine/app/application.h"
#include "engine/app/http.h"
#include "engine/app/log.h"
#include "framework/core/notifications.h"
#include "framework/services/parameter_text.h"
#include "framework/core/string_helper.h"
#include "framework/core/utils.h"
#include "platform/build_settings.h"

namespace Zelvo::Purchase {

namespace {

// These limits apply to a fetched catalogue; a list passed to Initialize reaches the store without
// them.
constexpr std::size_t kMaxRemoteProducts = 100;
constexpr std::size_t kMaxProductIdLength = 128;

// Works on its own copy, so "  TRUE " reads as true. An empty result lets the caller tell
// unreadable text from a plain false.
std::optional<bool> ReadsAsBool(std::string text) {
  const char* blanks = " \t\r\n";
  // With nothing but blanks the search gives npos and the whole text is erased. The next search
  // then gives npos too, and adding 1 wraps to 0, which is a valid position in an empty string.
  text.erase(0, text.find_first_not_of(blanks));
  text.erase(text.find_last_not_of(blanks) + 1);
  // The character is taken as unsigned because tolower is undefined for negative values other than
  // EOF.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (text == "true") return true;
  if (text == "false") return false;
  return std::nullopt;
}

// Accepts 1 to 128 characters, each a letter, a digit, a dot, an underscore or a hyphen. An id
// such as "bad id!" fails on the space.
bool IsWellFormedProductId(const std::string& id) {
  if (id.empty() || id.size() > kMaxProductIdLength) return false;
  return std::all_of(id.begin(), id.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '_' || c == '-';
  });
}

// Why a remote catalogue cannot be registered, or empty when it can.
std::string CatalogProblem(const Catalog& catalog) {
  // Checks run in order and the first problem is the one reported.
  if (catalog.Products.empty()) return "it lists no products";
  if (catalog.Products.size() > kMaxRemoteProducts) return "it lists too many products";
  std::set<std::string> seen;
  for (const CatalogProduct& p : catalog.Products) {
    if (!IsWellFormedProductId(p.Id)) return "a product id is malformed";
    // The insert reports false when the id is already in the set, so the second copy is the one
    // that fails.
    if (!seen.insert(p.Id).second) return "product " + p.Id + " is listed twice";
    // The finite test is needed beside the sign test: a NaN price compares false with 0 and would
    // pass as not negative. A price of zero is accepted.
    if (!std::isfinite(p.Price) || p.Price < 0) return "product " + p.Id + " has a bad price";
  }
  return {};
}

std::string Describe(const platform::Product* product) {
  return product ? product->definition().storeSpecificId : std::string("(no product)");
}

}  // namespace

// The store's controller was handed to this service: one started after it
// waits for its own.
PurchaseManager2::~PurchaseManager2() {
  // CreateCatalog gave the store a pointer to this object as its listener, so the store has to let
  // go of it before the object is gone.
  platform::Store::Get().DetachListener(this);
  _storeController = nullptr;
  _storeExtensionProvider = nullptr;
}

bool PurchaseManager2::IsSecureCatalogUrl(std::string_view url) {
  return engine::AbsoluteUrlScheme(url) == "https";
}

// Each early return here skips Manager::Initialize at the end, which leaves the service
// uninitialised and makes BuyProduct refuse.
void PurchaseManager2::Initialize(const Parameters& parameters) {
  engine::Log::Info("PurchaseManager::Initialize() " + std::to_string(Utils::GetUnixTimestamp()));
  if (parameters.empty()) {
    engine::Log::Error(
        "PurchaseManager: no products supplied to the Manager, please add them through the "
        "initialization method");
    return;
  }

  const std::any& first = parameters[0];
  // any_cast matches the stored type exactly and gives null otherwise, so the list must be a
  // vector of CatalogProduct and not some other container.
  if (auto* list = std::any_cast<std::vector<CatalogProduct>>(&first)) {
    CreateCatalog(*list);
  } else if (auto url = ParameterText(first)) {
    // A fetched catalogue registers products with the store: only over
    // https, and only in builds that ask for it.
    if (!platform::BuildSettings::Current().remoteCatalogEnabled) {
      engine::Log::Error("PurchaseManager: remote catalogues are turned off in this build");
      return;
    }
    if (!IsSecureCatalogUrl(*url)) {
      engine::Log::Error("PurchaseManager: invalid url string");
      return;
    }
    // Nothing is fetched yet; ManagerStart begins the polling once it finds this address set.
    _url = *url;
  } else {
    // Unlike the refusals above, this one does not return. A first parameter of 42 leaves an
    // initialised service with no products registered and no address to poll.
    engine::Log::Error(
        "PurchaseManager: the first parameter is not Dictionary<ProductType, List<string>> nor a "
        "string url");
  }

  if (parameters.size() >= 2) {
    const std::any& second = parameters[1];
    // Stays empty when the parameter is neither a bool nor readable text. An int such as 5 is not
    // converted, so it logs the error and the flag keeps its earlier value, false by default.
    std::optional<bool> flag;
    if (auto* b = std::any_cast<bool>(&second))
      flag = *b;
    else if (auto text = ParameterText(second))
      flag = ReadsAsBool(*text);
    if (flag)
      _mustValidateOnServer = *flag;
    else
      engine::Log::Error("PurchaseManager: the second parameter is not bool nor a valid string");
  }
  Manager::Initialize(parameters);
}

void PurchaseManager2::DeInitialize() { Manager::DeInitialize(); }

// Runs for a list given at start and again for every remote catalogue that is accepted, so the
// store may answer with OnInitialized more than once in the life of the service.
void PurchaseManager2::CreateCatalog(const std::vector<CatalogProduct>& products) {
  auto builder =
      platform::ConfigurationBuilder::Instance(platform::StandardPurchasingModule::Instance());
  // The store learns just the id and the type. Title and price stay in _products, while the prices
  // logged later come from the store's own metadata.
  for (const CatalogProduct& p : products) builder.AddProduct(p.Id, p.Type);
  engine::Log::Info("About to create catalog");
  platform::Store::Initialize(this, builder);
  // The new list replaces the old one and is not merged with it.
  _products = products;
  engine::Log::Info("End CreateCatalog()");
}

void PurchaseManager2::ManagerStart() { CheckForCatalogsUpdate(); }

void PurchaseManager2::CheckForCatalogsUpdate() {
  // A service started from a product list has no address, so no polling begins.
  if (!_url.empty()) StartRoutine(GetCatalog(kCatalogPollPeriod));
}

// Each round starts a separate fetch and does not wait for it, so a slow reply does not hold up
// the next poll. Should two fetches bring the same catalogue, the timestamp test drops the second.
engine::Routine PurchaseManager2::GetCatalog(float period) {
  while (true) {
    StartRoutine(FetchCatalog(_url));
    co_await engine::WaitForSeconds{period};
    // Tested after the first fetch, so a period of zero or less means one fetch and no repeat.
    if (period <= 0) co_return;
  }
}

// The address is taken by value so that the coroutine keeps its own copy while it is suspended.
engine::Routine PurchaseManager2::FetchCatalog(std::string url) {
  engine::HttpRequest::Options options;
  options.maxBodyBytes = platform::BuildSettings::Current().remoteCatalogMaxBytes;
  options.httpsOnly = true;
  auto request = engine::HttpRequest::Get(std::move(url), options);
  co_await engine::WaitFor{request};
  // A failure ends this fetch alone; the polling loop goes on and tries again after its period.
  if (std::string error = request->Error(); !error.empty()) {
    engine::Log::Info("Error: " + error);
    co_return;
  }
  OnCatalogReceived(request->Text());
}

// Nothing changes until every check has passed. A rejected catalogue leaves the timestamp alone,
// so after a faulty one stamped 3, a sound one stamped 2 is still accepted if the current stamp is
// 0.
void PurchaseManager2::OnCatalogReceived(const std::string& text) {
  // The request has the same limit, but this method is public and may be given text that did not
  // come from a fetch.
  if (text.size() > platform::BuildSettings::Current().remoteCatalogMaxBytes) {
    engine::Log::Error("PurchaseManager: remote catalogue ignored: the reply is too large");
    return;
  }
  Catalog catalog;
  // A reply that cannot be parsed ends here as a log line and does not throw into the fetching
  // routine.
  try {
    catalog = StringHelper::Load<Catalog>(text);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("PurchaseManager: remote catalogue ignored: ") + e.what());
    return;
  }
  // The stamp starts at 0, so the first remote catalogue needs at least 1 to be taken.
  if (_timestamp >= catalog.Timestamp) {
    engine::Log::Info("Catalog is already up-to-date");
    return;
  }
  if (std::string problem = CatalogProblem(catalog); !problem.empty()) {
    engine::Log::Error("PurchaseManager: remote catalogue ignored: " + problem);
    return;
  }
  engine::Log::Info("Catalog updated received: " + text);
  _timestamp = catalog.Timestamp;
  CreateCatalog(catalog.Products);
}

void PurchaseManager2::OnInitialized(platform::IStoreController* controller,
                                     platform::IExtensionProvider* extensions) {
  // Bus listeners hear before the static event's listeners, here as in ProcessPurchase and
  // RaiseFailed.
  Notifications<>::Invoke(kPurchaseInitializedEvent);
  OnPurchaseInitialized.Raise();
  const auto& all = controller->products().all();
  engine::Log::Info("PurchaseManager: store added " + std::to_string(all.size()) + " products");
  for (const platform::Product* p : all)
    engine::Log::Info("PurchaseManager: product " + p->definition().id + " costs " +
                      p->metadata().localizedPriceString);
  // Held only now, so a listener that buys from inside the events above
  // finds the service not yet ready.
  _storeController = controller;
  _storeExtensionProvider = extensions;
}

// No event is raised for this. After a failed first start the pointers stay null, and BuyProduct
// answers with PurchasingUnavailable.
void PurchaseManager2::OnInitializeFailed(platform::InitializationFailureReason reason) {
  engine::Log::Error(std::string("PurchaseManager: store initialisation failed: ") +
                     platform::InitializationFailureReasonName(reason));
}

platform::PurchaseProcessingResult PurchaseManager2::ProcessPurchase(
    const platform::PurchaseEventArgs& e) {
  Notifications<platform::Product*>::Invoke(kPurchaseProductPurchasedEvent, e.purchasedProduct);
  OnPurchaseProductPurchased.Raise(e.purchasedProduct);
  // Listeners have already run at this point. A pending purchase is handed over again after a
  // restart until it is confirmed, so a listener can meet the same transaction twice.
  return _mustValidateOnServer ? platform::PurchaseProcessingResult::Pending
                               : platform::PurchaseProcessingResult::Complete;
}

// Shared by the store's refusals and by those BuyProduct makes itself, so listeners need not tell
// them apart. The product may be null.
void PurchaseManager2::RaiseFailed(platform::Product* product,
                                   platform::PurchaseFailureReason reason) {
  Notifications<platform::Product*, platform::PurchaseFailureReason>::Invoke(
      kPurchaseProductPurchaseFailedEvent, product, reason);
  OnPurchaseProductPurchaseFailed.Raise(product, reason);
}

void PurchaseManager2::OnPurchaseFailed(platform::Product* product,
                                        platform::PurchaseFailureReason reason) {
  RaiseFailed(product, reason);
  engine::Log::Info("PurchaseManager: purchase of " + Describe(product) + " failed: " +
                    platform::PurchaseFailureReasonName(reason));
}

// The manager's own flag is not enough: it is set when Initialize ends, before the store has
// answered.
bool PurchaseManager2::IsInitialized() const {
  return Initialized() && _storeController && _storeExtensionProvider;
}

// Null stands both for an unknown id and for a store that is not ready, so callers that must tell
// the two apart test IsInitialized first.
platform::Product* PurchaseManager2::Find(std::string_view productId) const {
  return _storeController ? _storeController->products().WithID(productId) : nullptr;
}

// Both refusals raise the failure event before this call returns, so a listener can run inside it.
// An accepted request is answered later, through ProcessPurchase or OnPurchaseFailed.
void PurchaseManager2::BuyProduct(std::string_view productId) {
  if (!IsInitialized()) {
    engine::Log::Info("PurchaseManager: BuyProduct " + std::string(productId) +
                      " FAIL. Not initialized.");
    // A caller waiting for an answer gets one.
    RaiseFailed(Find(productId), platform::PurchaseFailureReason::PurchasingUnavailable);
    return;
  }
  engine::Log::Info("PurchaseManager: BuyProduct through the store controller, products:");
  for (const platform::Product* p : _storeController->products().all())
    engine::Log::Info("PurchaseManager:   " + p->definition().id + " \"" + p->metadata().localizedTitle + "\" costs " +
                      p->metadata().localizedPriceString);

  platform::Product* product = Find(productId);
  // Being registered is not the same as being on sale: the store can know a product and still have
  // it marked unavailable.
  if (!product || !product->availableToPurchase()) {
    engine::Log::Info("PurchaseManager: BuyProduct " + std::string(productId) +
                      " FAIL. Not purchasing product, either is not found or is not available "
                      "for purchase");
    RaiseFailed(product, platform::PurchaseFailureReason::ProductUnavailable);
    return;
  }
  engine::Log::Info("PurchaseManager: Purchasing product asychronously: '" +
                    product->definition().id + "'");
  _storeController->InitiatePurchase(product);
}

void PurchaseManager2::ConfirmPurchase(platform::Product* product) {
  if (!_storeController || !product) {
    engine::Log::Warning("PurchaseManager: ConfirmPurchase " + Describe(product) +
                         " ignored: the store is not ready or there is no such product");
    return;
  }
  _storeController->ConfirmPendingPurchase(product);
}

void PurchaseManager2::ConfirmPurchase(std::string_view productID) {
  platform::Product* product = Find(productID);
  // Tested here, although the other overload copes with null, so that the warning can name the id
  // that was asked for.
  if (!product) {
    engine::Log::Warning("PurchaseManager: ConfirmPurchase " + std::string(productID) +
                         " ignored: the store is not ready or there is no such product");
    return;
  }
  ConfirmPurchase(product);
}

const platform::ProductMetadata* PurchaseManager2::RetrieveProductData(std::string_view productId) {
  engine::Log::Info("RetrieveProductData");
  if (!IsInitialized()) {
    engine::Log::Info("PurchaseManager: RetrieveProductData FAIL. Not initialized.");
    return nullptr;
  }
  platform::Product* product = Find(productId);
  if (!product || !product->availableToPurchase()) {
    engine::Log::Info("PurchaseManager: RetrieveProductData " + std::string(productId) +
                      " FAIL. Product is either not found or not available");
    return nullptr;
  }
  engine::Log::Info("PurchaseManager: Retrieving product data: '" + product->definition().id + "'");
  // Points at the product's own metadata and not at a copy, so the caller must not free it.
  return &product->metadata();
}

bool PurchaseManager2::IsPurchased(std::string_view productId) const {
  const platform::Product* p = Find(productId);
  // The receipt alone decides; whether the purchase has been confirmed is not looked at.
  return p && p->hasReceipt();
}

bool PurchaseManager2::IsValidProduct(std::string_view productId) const {
  const platform::Product* p = Find(productId);
  return p && p->availableToPurchase();
}

const platform::ProductCollection* PurchaseManager2::ProductsCollection() const {
  return _storeController ? &_storeController->products() : nullptr;
}

void PurchaseManager2::RestorePurchases() {
  if (!IsInitialized()) {
    engine::Log::Info("PurchaseManager: RestorePurchases FAIL. Not initialized.");
    return;
  }
  const std::string& platformName = engine::Application::PlatformName();
  if (platformName == "IPhonePlayer" || platformName == "OSXPlayer") {
    engine::Log::Info("PurchaseManager: RestorePurchases started ...");
    // The callback captures nothing, so it can still run after this service is gone. It only logs
    // the result.
    _storeExtensionProvider->GetAppleExtensions()->RestoreTransactions([](bool result) {
      engine::Log::Info(std::string("PurchaseManager: RestorePurchases continuing: ") +
                        (result ? "True" : "False") +
                        ". If no further messages, no purchases available to restore.");
    });
    return;
  }
  engine::Log::Info("RestorePurchases FAIL. Not supported on this platform. Current = " +
                    platformName);
}

}  // namespace Zelvo::Purchase
