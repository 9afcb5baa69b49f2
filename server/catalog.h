#pragma once
// The virtual-goods catalogue: what the backend sells. Authored data of
// ours (assets/Backend/VirtualGoods.json): coin packs sold for real money
// through the store, bone packs sold for coins, one good per shelter breed,
// and the shop's card packs. The listing the client reads is the authored
// entries as they are, with "{package}" in a store product id replaced by
// the store package the backend serves.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace server {

// EnumKorvane::CurrencyType as the goods name their costs and gains.
enum CurrencyType : int { kNoCurrency = 0, kSoftCoin = 3, kHardCoin = 4, kRealMoney = 5 };

struct VirtualGood {
  enum class Kind { CurrencyPack, Dog, CardPack };
  std::string shortCode;
  Kind kind = Kind::CurrencyPack;
  bool disabled = false;
  std::string storeProductId;  // empty: not sold through the store
  int costType = kNoCurrency;
  std::int64_t cost = 0;       // whole units of a virtual currency; 0 for real money
  int gainType = kNoCurrency;
  std::int64_t gain = 0;       // currency, or cards of a card pack
  int dogId = -1;              // the breed of a dog good
};

class Catalog {
 public:
  Catalog() = default;
  // Reads the authored document; a good that is not well formed is left out
  // with a log line, a document that is not one leaves the catalogue empty.
  static Catalog FromJson(const nlohmann::json& document, std::string_view storePackageId);

  const VirtualGood* Find(std::string_view shortCode) const;
  // The enabled good sold as this store product.
  const VirtualGood* FindByProduct(std::string_view productId) const;
  // The good of a shelter breed.
  const VirtualGood* FindDog(int dogId) const;
  const std::vector<VirtualGood>& Goods() const { return goods_; }
  // {"virtualGoods": [...]}: what a listing answers.
  const nlohmann::json& Listing() const { return listing_; }

 private:
  std::vector<VirtualGood> goods_;
  nlohmann::json listing_ = {{"virtualGoods", nlohmann::json::array()}};
};

}  // namespace server
