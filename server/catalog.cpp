/*
 * Turns an authored JSON list into goods that can be looked up, together with the matching JSON
 * listing. FromJson copies each entry, ReadGood checks the copy and writes the served package into
 * it, and FromJson then refuses a repeated short code or store product. A good and its listing
 * entry are appended together, so the same index means the same good in both lists. The lookups
 * scan the goods in document order and return pointers into the catalogue's own vector, so they
 * last only as long as its contents stay in place.
 */
#include "server/catalog.h"

#include <cmath>
#include <limits>
#include <set>

#include "server/server_limits.h"
#include "server/server_log.h"

namespace server {

namespace {

using nlohmann::json;

// The largest price or gain a good may carry.
constexpr std::int64_t kMaxAmount = 1'000'000'000;
constexpr std::size_t kMaxShortCode = 64;

// One to 64 characters from A-Z, 0-9 and underscore; "bad code" fails on its first lower-case
// letter.
bool IsShortCode(const std::string& code) {
  if (code.empty() || code.size() > kMaxShortCode) return false;
  for (char c : code)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// A whole number of a JSON number within [min, max] (the client reads some as 16-bit).
std::optional<std::int64_t> Whole(const json& data, const char* key, std::int64_t min, std::int64_t max) {
  // An absent key counts as 0, but an explicit null stays null and fails the number test.
  const json value = data.value(key, json(0));
  if (!value.is_number()) return std::nullopt;
  const double d = value.get<double>();
  // This has to come before the cast, since casting a double that does not fit the integer type is
  // undefined. 4.0 passes as 4, 4.5 does not.
  if (!std::isfinite(d) || d != std::floor(d) || d < static_cast<double>(min) || d > static_cast<double>(max))
    return std::nullopt;
  return static_cast<std::int64_t>(d);
}

// A text field: the fallback when it is absent, nothing when it holds no text.
std::optional<std::string> Text(const json& object, const char* key, const char* fallback) {
  const auto it = object.find(key);
  if (it == object.end()) return fallback;
  if (!it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A plain substring test, so "COIN" is found in both HARDCOIN and SOFTCOIN.
bool HasTag(const std::string& tags, std::string_view tag) { return tags.find(tag) != std::string::npos; }

// The good of an authored entry, or the reason it is not one.
std::optional<VirtualGood> ReadGood(json& entry, std::string_view packageId, std::string& why) {
  // Each refusal uses the comma operator: the reason goes into why, then the empty optional is
  // returned.
  if (!entry.is_object()) return why = "not an object", std::nullopt;
  // Every field is checked for its kind before it is read: a read of the
  // wrong kind throws, and one bad entry must cost only itself.
  VirtualGood good;
  const std::optional<std::string> code = Text(entry, "shortCode", "");
  if (!code) return why = "shortCode is not text", std::nullopt;
  good.shortCode = *code;
  if (!IsShortCode(good.shortCode)) return why = "no valid shortCode", std::nullopt;
  const std::optional<std::string> tagsText = Text(entry, "tags", "");
  if (!tagsText) return why = "tags are not text", std::nullopt;
  const std::string& tags = *tagsText;
  const json disabled = entry.value("disabled", json(false));
  if (!disabled.is_boolean()) return why = "disabled is not a boolean", std::nullopt;
  good.disabled = disabled.get<bool>();
  if (auto product = entry.find("googlePlayProductId"); product != entry.end() && !product->is_null()) {
    if (!product->is_string()) return why = "googlePlayProductId is not text", std::nullopt;
    std::string id = product->get<std::string>();
    // The 9 is the length of "{package}", and only the first occurrence is replaced. The size
    // limit below applies to the finished id.
    if (auto at = id.find("{package}"); at != std::string::npos) id.replace(at, 9, packageId);
    if (id.empty() || id.size() > 256) return why = "googlePlayProductId is empty or too long", std::nullopt;
    // The finished id goes into the good and back into the entry, so the product lookup and the
    // listing agree.
    good.storeProductId = id;
    *product = id;
  }
  const json* data = nullptr;
  if (auto set = entry.find("propertySet"); set != entry.end() && set->is_object())
    if (auto d = set->find("Data"); d != set->end() && d->is_object()) data = &*d;
  if (!data) return why = "no propertySet.Data", std::nullopt;

  // Absent values read as 0, which lies inside each of these ranges. A missing currencyCostType
  // therefore passes here and is refused by the cost branches below.
  const auto costType = Whole(*data, "currencyCostType", 0, 5);
  const auto gainType = Whole(*data, "currencyGainType", 0, 5);
  const auto order = Whole(*data, "order", INT16_MIN, INT16_MAX);
  const auto iconSize = Whole(*data, "iconSize", INT16_MIN, INT16_MAX);
  const auto dogId = Whole(*data, "dogID", INT16_MIN, INT16_MAX);
  const auto gain = Whole(*data, "gainQuantity", 0, kMaxAmount);
  if (!costType || !gainType || !order || !iconSize || !dogId || !gain) return why = "a Data value is out of range", std::nullopt;
  good.costType = static_cast<int>(*costType);
  good.gainType = static_cast<int>(*gainType);
  good.gain = *gain;
  if (good.costType == kRealMoney) {
    // The price is checked but not kept: it may be a fraction such as 1.99, and cost stays 0.
    const json price = data->value("costQuantity", json(0));
    if (!price.is_number() || !std::isfinite(price.get<double>()) || price.get<double>() < 0)
      return why = "costQuantity is not a price", std::nullopt;
    if (good.storeProductId.empty()) return why = "a real-money good without a store product", std::nullopt;
  } else if (good.costType == kSoftCoin || good.costType == kHardCoin) {
    const auto cost = Whole(*data, "costQuantity", 0, kMaxAmount);
    if (!cost) return why = "costQuantity is not a whole amount", std::nullopt;
    good.cost = *cost;
  } else {
    return why = "currencyCostType is not 3, 4 or 5", std::nullopt;
  }

  // The client lists a good by a substring of its tags: "DOG" in the shelter,
  // "HARDCOIN" or "SOFTCOIN" in the shop; a card pack carries none of them.
  if (HasTag(tags, "CARDPACK")) {
    good.kind = VirtualGood::Kind::CardPack;
    if (good.gain < 1) return why = "a card pack without cards", std::nullopt;
    // Because card packs are tested before dogs, "CARDPACK,DOG" ends up here and is refused
    // instead of becoming a dog good.
    if (HasTag(tags, "DOG") || HasTag(tags, "COIN")) return why = "a card pack tagged for a listing", std::nullopt;
  } else if (HasTag(tags, "DOG")) {
    good.kind = VirtualGood::Kind::Dog;
    if (!limits::IsDogId(*dogId)) return why = "dogID is not a breed", std::nullopt;
    good.dogId = static_cast<int>(*dogId);
  } else {
    // Goods with neither tag land here, even those with no tags at all, so the gain type has to be
    // a currency.
    good.kind = VirtualGood::Kind::CurrencyPack;
    if (good.gainType != kSoftCoin && good.gainType != kHardCoin) return why = "a pack that gains no currency", std::nullopt;
  }
  return good;
}

}  // namespace

Catalog Catalog::FromJson(const json& document, std::string_view storePackageId) {
  Catalog catalog;
  const json* goods = nullptr;
  if (document.is_object())
    if (auto it = document.find("virtualGoods"); it != document.end() && it->is_array()) goods = &*it;
  if (!goods) {
    Log::Error("Catalog: the virtual goods are not a list; the backend sells nothing");
    return catalog;
  }
  std::set<std::string> codes, products;
  // A copy, so that ReadGood can rewrite it and the listing can take it over while the document
  // stays unchanged.
  for (json entry : *goods) {
    std::string why;
    auto good = ReadGood(entry, storePackageId, why);
    // The first good with a code keeps it. The code is claimed before the product test, so a good
    // dropped there still holds its code.
    if (good && !codes.insert(good->shortCode).second) why = "its shortCode is taken", good.reset();
    // The insert comes last in the condition, so a disabled good claims no product and may share
    // its id with an enabled one.
    if (good && !good->storeProductId.empty() && !good->disabled && !products.insert(good->storeProductId).second)
      why = "its store product is sold by another good", good.reset();
    if (!good) {
      // The replace handler keeps dump from throwing on invalid UTF-8, which would otherwise end
      // the whole load over one entry.
      Log::Error("Catalog: a virtual good is left out (" + why + "): " +
                 entry.dump(-1, ' ', false, json::error_handler_t::replace).substr(0, 200));
      continue;
    }
    catalog.goods_.push_back(std::move(*good));
    catalog.listing_["virtualGoods"].push_back(std::move(entry));
  }
  return catalog;
}

const VirtualGood* Catalog::Find(std::string_view shortCode) const {
  for (const auto& g : goods_)
    if (g.shortCode == shortCode) return &g;
  return nullptr;
}

const VirtualGood* Catalog::FindByProduct(std::string_view productId) const {
  // An empty storeProductId means not sold through the store, so an empty query must match
  // nothing.
  for (const auto& g : goods_)
    if (!g.disabled && !g.storeProductId.empty() && g.storeProductId == productId) return &g;
  return nullptr;
}

// If two goods name one breed the earlier wins, as FromJson does not refuse repeated breeds;
// disabled goods count too.
const VirtualGood* Catalog::FindDog(int dogId) const {
  for (const auto& g : goods_)
    if (g.kind == VirtualGood::Kind::Dog && g.dogId == dogId) return &g;
  return nullptr;
}

}  // namespace server
