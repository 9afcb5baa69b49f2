/*
 * Checks catalogue loading against the shipped asset file and against small documents built in
 * place. The shipped data has to load without a single refusal and agree with the card pack table
 * in the economy code. The built documents mix good and bad entries, to show that a bad one costs
 * only itself and leaves one error line. Tests that look at the log create their LogCapture before
 * loading, so the lines written by FromJson are counted.
 */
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
  // With exceptions turned off, a missing or malformed file gives a discarded value instead of a
  // throw; the is_object assertion in the first test catches that.
  return json::parse(in, nullptr, false);
}

// Top-level fields such as googlePlayProductId come in through extra, which is taken by value so
// it can be filled in and returned. The three keys set here win over the same keys in extra.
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
  // Equal sizes mean that no shipped entry was refused, since each refusal shortens the goods by
  // one.
  EXPECT_EQ(catalog.Goods().size(), shipped["virtualGoods"].size());
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  // Six coin packs for the store's six products, one good per breed.
  for (int n = 1; n <= 6; ++n) {
    const VirtualGood* pack = catalog.Find("COINS_PACK_" + std::to_string(n));
    // An assertion rather than an expectation, because the lines below dereference the pointer.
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
  // Dog and skill packs share one table, so each row is looked up twice, once under each prefix,
  // and must have the same size and price.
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
  // Relies on the first shipped entry being the first coin pack.
  EXPECT_EQ(catalog.Listing()["virtualGoods"][0]["googlePlayProductId"], "com.example.other.coinspack1");
  // The id under the usual package must be unknown here, which shows that the lookup uses the
  // replaced id too.
  EXPECT_EQ(catalog.FindByProduct("com.korvane.glorp.coinspack1"), nullptr);
}

TEST(Catalog, GoodsThatAreNotWellFormedAreLeftOutWithALogLine) {
  const json money = {{"costQuantity", 1.99}, {"currencyCostType", 5}, {"gainQuantity", 10}, {"currencyGainType", 4}};
  const json bones = {{"costQuantity", 10}, {"currencyCostType", 4}, {"gainQuantity", 100}, {"currencyGainType", 3}};
  // Twelve entries, of which only the first GOOD_PACK and SAME_PRODUCT_A survive. The others are
  // built to fail on one rule each: 40000, for example, is a whole number but above the 16-bit
  // limit of 32767, and LISTED_CARDS has a card to give but also carries the DOG tag.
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
  // One error line for each refused entry: 12 - 2 = 10.
  EXPECT_EQ(log.Count(LogLevel::Error), goods.size() - 2);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "its shortCode is taken"));
}

// Each field read, given a value of the wrong kind: the good is left out
// with a log line and the catalogue loads the rest.
TEST(Catalog, AFieldOfTheWrongKindLeavesOnlyItsGoodOut) {
  // Three entries that are valid as they stand, so a refusal below can only come from the one
  // field a case changes.
  const json bones = {{"costQuantity", 10}, {"currencyCostType", 4}, {"gainQuantity", 100}, {"currencyGainType", 3}};
  const json money = {{"costQuantity", 1.99}, {"currencyCostType", 5}, {"gainQuantity", 10}, {"currencyGainType", 4}};
  const json dog = {{"costQuantity", 100}, {"currencyCostType", 3}, {"dogID", 1}};
  struct Case {
    const char* good;  // "bones", "money" (sold by the store) or "dog"
    // A JSON pointer from the root of the entry, so a case can replace a single value or the whole
    // propertySet.
    const char* field;
    json value;
  };
  // Some values have the right kind but a bad content, such as the empty texts, 4.5 and -1. The
  // nulls matter because an absent tags, disabled or currency field gets a default, while a null
  // one is refused.
  const Case cases[] = {
      {"bones", "/shortCode", 42},
      {"bones", "/shortCode", true},
      {"bones", "/shortCode", nullptr},
      {"bones", "/shortCode", json::array({"A"})},
      {"bones", "/shortCode", json::object()},
      {"bones", "/shortCode", ""},
      {"bones", "/tags", 7},
      {"bones", "/tags", nullptr},
      {"bones", "/tags", json::array({"SOFTCOIN"})},
      {"bones", "/disabled", "no"},
      {"bones", "/disabled", 0},
      {"bones", "/disabled", nullptr},
      {"money", "/googlePlayProductId", 42},
      {"money", "/googlePlayProductId", json::object()},
      {"money", "/googlePlayProductId", ""},
      {"bones", "/propertySet", "Data"},
      {"bones", "/propertySet", json::array()},
      {"bones", "/propertySet/Data", 5},
      {"bones", "/propertySet/Data", json::array()},
      {"bones", "/propertySet/Data/currencyCostType", "4"},
      {"bones", "/propertySet/Data/currencyCostType", nullptr},
      {"bones", "/propertySet/Data/currencyCostType", 4.5},
      {"bones", "/propertySet/Data/currencyGainType", json::array()},
      {"bones", "/propertySet/Data/gainQuantity", "100"},
      {"bones", "/propertySet/Data/gainQuantity", -1},
      {"bones", "/propertySet/Data/costQuantity", json::object()},
      {"money", "/propertySet/Data/costQuantity", "1.99"},
      {"bones", "/propertySet/Data/order", true},
      {"bones", "/propertySet/Data/iconSize", "big"},
      {"dog", "/propertySet/Data/dogID", "1"},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.good) + " " + c.field + " = " + c.value.dump();
    json bad = std::string(c.good) == "dog"     ? Good("BAD", "DOG", dog)
               : std::string(c.good) == "money" ? Good("BAD", "HARDCOIN", money, {{"googlePlayProductId", "x.bad"}})
                                                : Good("BAD", "SOFTCOIN", bones);
    // Indexing with a pointer adds a key that is not there yet, which the disabled, order and
    // iconSize cases need.
    bad[json::json_pointer(c.field)] = c.value;
    // A valid good on each side shows that loading goes on after the bad entry and keeps the
    // order.
    const json goods = json::array({Good("BEFORE", "SOFTCOIN", bones), bad, Good("AFTER", "SOFTCOIN", bones)});
    LogCapture log;
    // Declared outside the macro, so the result can still be examined after the no-throw check.
    Catalog catalog;
    ASSERT_NO_THROW(catalog = Catalog::FromJson(json{{"virtualGoods", goods}}, "p")) << what;
    ASSERT_EQ(catalog.Goods().size(), 2u) << what;
    EXPECT_EQ(catalog.Goods()[0].shortCode, "BEFORE") << what;
    EXPECT_EQ(catalog.Goods()[1].shortCode, "AFTER") << what;
    EXPECT_EQ(catalog.Listing()["virtualGoods"].size(), 2u) << what;
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << what;
    EXPECT_TRUE(log.Contains(LogLevel::Error, "a virtual good is left out")) << what;
  }
}

TEST(Catalog, ADocumentWithoutGoodsSellsNothing) {
  LogCapture log;
  // The two documents fail different tests in FromJson: the first is not an object, the second has
  // a virtualGoods that is not an array. Both end in an empty catalogue.
  EXPECT_TRUE(Catalog::FromJson(json::array(), "p").Goods().empty());
  EXPECT_TRUE(Catalog::FromJson(json{{"virtualGoods", "many"}}, "p").Goods().empty());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "sells nothing"));
}

}  // namespace
}  // namespace server
