#include "server/catalog.h"

#include <gtest/gtest.h>

#include <fstream>

#include "server/economy_tables.h"
#include "server/server_log.h"

namespace server {
namespace {

using nlohmann::json;

json Shipped() {
  std::ifstream in(std::string(GLORP_SOURCE_DIR) + "/assets/Backend/VirtualGoods.json");
  return json::parse(in, nullptr, false);
}

json Good(const std::string& code, const std::string& tags, json data, json extra = json::object()) {
  extra["shortCode"] = code;
  extra["tags"] = tags;
  extra["propertySet"] = {{"Data", data}};
  return extra;
}

TEST(Catalog, TheShippedCatalogueLoadsWhole) {
  LogCapture log;
  const json shipped = Shipped();
  ASSERT_TRUE(shipped.is_object());
  const Catalog catalog = Catalog::FromJson(shipped, "com.korvane.glorp");
  EXPECT_EQ(catalog.Goods().size(), shipped["virtualGoods"].size());
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  // Six coin packs for the store's six products, one good per breed.
  for (int n = 1; n <= 6; ++n) {
    const VirtualGood* pack = catalog.Find("COINS_PACK_" + std::to_string(n));
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->storeProductId, "com.korvane.glorp.coinspack" + std::to_string(n));
    EXPECT_EQ(pack->costType, kRealMoney);
    EXPECT_EQ(pack->gainType, kHardCoin);
  }
  for (int dog = 0; dog < 4; ++dog) ASSERT_NE(catalog.FindDog(dog), nullptr) << dog;
  EXPECT_EQ(catalog.FindByProduct("com.korvane.glorp.coinspack2")->shortCode, "COINS_PACK_2");
}

TEST(Catalog, TheCardPacksAreTheGamesPackTable) {
  const Catalog catalog = Catalog::FromJson(Shipped(), "p");
  for (const char* kind : {"DOG", "SKILL"})
    for (const auto& pack : economy::kCardPacks) {
      const VirtualGood* good = catalog.Find(std::string(kind) + "_CARDS_" + std::to_string(pack.cards));
      ASSERT_NE(good, nullptr) << kind << " " << pack.cards;
      EXPECT_EQ(good->kind, VirtualGood::Kind::CardPack);
      EXPECT_EQ(good->gain, pack.cards);
      EXPECT_EQ(good->cost, pack.bones);
      EXPECT_EQ(good->costType, kSoftCoin);
    }
}

TEST(Catalog, TheListingNamesTheServedPackage) {
  const Catalog catalog = Catalog::FromJson(Shipped(), "com.example.other");
  EXPECT_EQ(catalog.Listing()["virtualGoods"][0]["googlePlayProductId"], "com.example.other.coinspack1");
  EXPECT_EQ(catalog.FindByProduct("com.korvane.glorp.coinspack1"), nullptr);
}

TEST(Catalog, GoodsThatAreNotWellFormedAreLeftOutWithALogLine) {
  const json money = {{"costQuantity", 1.99}, {"currencyCostType", 5}, {"gainQuantity", 10}, {"currencyGainType", 4}};
  const json bones = {{"costQuantity", 10}, {"currencyCostType", 4}, {"gainQuantity", 100}, {"currencyGainType", 3}};
  json goods = json::array({
      Good("GOOD_PACK", "SOFTCOIN", bones),
      Good("GOOD_PACK", "SOFTCOIN", bones),                                             // taken short code
      Good("bad code", "SOFTCOIN", bones),
      Good("NO_PRODUCT", "HARDCOIN", money),                                            // real money, no product
      Good("SAME_PRODUCT_A", "HARDCOIN", money, {{"googlePlayProductId", "x.p"}}),
      Good("SAME_PRODUCT_B", "HARDCOIN", money, {{"googlePlayProductId", "x.p"}}),     // product taken
      Good("FRACTION", "SOFTCOIN", {{"costQuantity", 1.5}, {"currencyCostType", 4}, {"gainQuantity", 1}, {"currencyGainType", 3}}),
      Good("NO_BREED", "DOG", {{"costQuantity", 10}, {"currencyCostType", 3}, {"dogID", 9}}),
      Good("WIDE_ORDER", "SOFTCOIN", {{"costQuantity", 10}, {"currencyCostType", 4}, {"gainQuantity", 1},
                                      {"currencyGainType", 3}, {"order", 40000}}),
      Good("LISTED_CARDS", "CARDPACK,DOG", {{"costQuantity", 200}, {"currencyCostType", 3}, {"gainQuantity", 1}}),
      json{{"shortCode", "NO_DATA"}, {"tags", "SOFTCOIN"}},
      json("not a good"),
  });
  LogCapture log;
  const Catalog catalog = Catalog::FromJson(json{{"virtualGoods", goods}}, "p");
  ASSERT_EQ(catalog.Goods().size(), 2u);
  EXPECT_EQ(catalog.Goods()[0].shortCode, "GOOD_PACK");
  EXPECT_EQ(catalog.Goods()[1].shortCode, "SAME_PRODUCT_A");
  EXPECT_EQ(catalog.Listing()["virtualGoods"].size(), 2u);
  EXPECT_EQ(log.Count(LogLevel::Error), goods.size() - 2);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "its shortCode is taken"));
}

TEST(Catalog, ADocumentWithoutGoodsSellsNothing) {
  LogCapture log;
  EXPECT_TRUE(Catalog::FromJson(json::array(), "p").Goods().empty());
  EXPECT_TRUE(Catalog::FromJson(json{{"virtualGoods", "many"}}, "p").Goods().empty());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "sells nothing"));
}

}  // namespace
}  // namespace server
