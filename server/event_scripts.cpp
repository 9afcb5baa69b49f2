#include "server/event_scripts.h"

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "server/server_limits.h"

namespace server {

namespace {

using nlohmann::json;
namespace lim = server::limits;

// Seconds from 0001-01-01 00:00:00 to 9999-12-31 23:59:59: the range of the
// client's date-times.
constexpr std::int64_t kMaxTimeSeconds = 315537897599;

// The longest text each text attribute may carry; others get the request's
// general limit.
std::size_t TextLimit(std::string_view key) {
  static constexpr std::pair<std::string_view, std::size_t> kLimits[] = {
      {"DOG_NAME", lim::kMaxDogNameBytes}, {"DOG_SEX", 1},  {"LOGIN_TYPE", 16},
      {"CARD_NAME", 16},                   {"JSON", lim::kMaxLootboxBytes},
  };
  for (const auto& [name, limit] : kLimits)
    if (name == key) return limit;
  return lim::kMaxTextBytes;
}

// A whole number of a JSON value within [min, max]; nothing otherwise.
std::optional<std::int64_t> WholeIn(const json& value, std::int64_t min, std::int64_t max) {
  if (!value.is_number_integer()) return std::nullopt;
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
    return std::nullopt;
  const auto n = value.get<std::int64_t>();
  if (n < min || n > max) return std::nullopt;
  return n;
}

// Reads typed attributes and collects what is wrong with them.
class Script {
 public:
  Script(const json& attributes, Account& account, ScriptResult& result)
      : account(account), attributes_(attributes), result_(result) {}

  Account& account;

  bool Refuse(std::string_view key, std::string_view why) {
    result_.errors[std::string(key)] = why;
    result_.ok = false;
    return false;
  }
  json& Out() { return result_.scriptData; }

  // A whole number, by default within the client's 32-bit range.
  bool Number(const char* key, std::int64_t& out, std::int64_t min = lim::kMinClientInt,
              std::int64_t max = lim::kMaxClientInt) {
    const json* value = Find(key);
    if (!value) return false;
    const auto n = WholeIn(*value, min, max);
    if (!n) return Refuse(key, "INVALID");
    out = *n;
    return true;
  }
  bool Time(const char* key, std::int64_t& out) { return Number(key, out, 0, kMaxTimeSeconds); }
  bool Text(const char* key, std::string& out) {
    const json* value = Find(key);
    if (!value) return false;
    if (!value->is_string() || value->get_ref<const std::string&>().size() > TextLimit(key))
      return Refuse(key, "INVALID");
    out = value->get<std::string>();
    return true;
  }
  bool DogId(const char* key, std::int64_t& out) {
    if (!Number(key, out)) return false;
    return lim::IsDogId(out) || Refuse(key, "UNKNOWN");
  }
  bool Sex(const char* key, std::string& out) {
    if (!Text(key, out)) return false;
    return out == "M" || out == "F" || out == "U" || Refuse(key, "INVALID");
  }

  // The list under scriptData[group][list], made when absent.
  json* List(const char* group, const char* list) {
    json& data = account.scriptData;
    if (!data.contains(group)) data[group] = json{{list, json::array()}};
    json& g = data[group];
    if (!g.is_object()) return Refuse(group, "DAMAGED"), nullptr;
    if (!g.contains(list)) g[list] = json::array();
    if (!g[list].is_array()) return Refuse(group, "DAMAGED"), nullptr;
    return &g[list];
  }
  // The entry with this id in a list, made as a locked level-1 entry when
  // absent: the reader of the record needs "id", "unlocked" and "level".
  json* Entry(const char* group, const char* list, std::int64_t id, bool* made = nullptr) {
    json* entries = List(group, list);
    if (!entries) return nullptr;
    for (auto& e : *entries)
      if (e.is_object() && e.value("id", json()).is_number_integer() && e["id"].get<std::int64_t>() == id) {
        if (made) *made = false;
        return &e;
      }
    entries->push_back(json{{"id", id}, {"unlocked", false}, {"level", 1}});
    if (made) *made = true;
    return &entries->back();
  }
  json* Dog(std::int64_t id, bool* made = nullptr) { return Entry("DOGS", "dogs", id, made); }
  json* Card(std::int64_t id, bool* made = nullptr) { return Entry("CARDS", "cards", id, made); }

  static std::int64_t Level(const json& entry) {
    const auto level = entry.value("level", json());
    return level.is_number_integer() ? level.get<std::int64_t>() : 1;
  }
  static bool Unlocked(const json& entry) {
    const auto unlocked = entry.value("unlocked", json());
    return unlocked.is_boolean() && unlocked.get<bool>();
  }

  // Adds delta to a balance that never goes below zero nor above max. Every
  // delta comes from a range-checked attribute, far from the 64-bit limits.
  bool Add(std::int64_t& balance, std::int64_t delta, std::string_view name, std::int64_t max = INT64_MAX) {
    if (delta < 0 && balance < -delta) return Refuse(name, "INSUFFICIENT");
    if (delta > 0 && balance > max - delta) return Refuse(name, "OVER_LIMIT");
    balance += delta;
    return true;
  }
  // Card counts are read by the client as 32-bit.
  bool AddCards(const std::string& cardName, std::int64_t delta) {
    std::int64_t balance = CardCount(cardName);
    if (!Add(balance, delta, cardName, lim::kMaxClientInt)) return false;
    account.cards[cardName] = balance;
    return true;
  }
  std::int64_t CardCount(const std::string& cardName) const {
    auto it = account.cards.find(cardName);
    return it == account.cards.end() ? 0 : it->second;
  }

 private:
  const json* Find(const char* key) {
    auto it = attributes_.find(key);
    if (it == attributes_.end() || it->is_null()) return Refuse(key, "REQUIRED"), nullptr;
    return &*it;
  }

  const json& attributes_;
  ScriptResult& result_;
};

bool ValidDate(std::int64_t year, std::int64_t month, std::int64_t day) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Flags a client may set through "ACCOUNT_LOGIN_DATA"; any other name would
// let it write arbitrary keys of the record.
bool IsLoginFlag(const std::string& name) { return name == "LOGIN_GY" || name == "LOGIN_UP" || name == "LOGIN_GC"; }

bool AccountLoginData(Script& s) {
  std::string type;
  std::int64_t value = 0;
  if (!s.Text("LOGIN_TYPE", type) || !s.Number("LOGIN_VALUE", value)) return false;
  if (!IsLoginFlag(type)) return s.Refuse("LOGIN_TYPE", "UNKNOWN");
  s.account.scriptData[type] = value != 0;
  return true;
}

// Writes "DOG_NAME" and "DOG_SEX" on the entry of "DOG_ID"; the entry or nothing.
json* NameDog(Script& s) {
  std::int64_t id = 0;
  std::string name, sex;
  if (!s.DogId("DOG_ID", id) || !s.Text("DOG_NAME", name) || !s.Sex("DOG_SEX", sex)) return nullptr;
  json* dog = s.Dog(id);
  if (!dog) return nullptr;
  (*dog)["name"] = name;
  (*dog)["sex"] = sex;
  return dog;
}

bool UnlockDog(Script& s) {
  json* dog = NameDog(s);
  if (!dog) return false;
  (*dog)["unlocked"] = true;
  // Unlocking never lowers a level already reached.
  (*dog)["level"] = std::max<std::int64_t>(1, Script::Level(*dog));
  return true;
}

bool ChangeDogName(Script& s) { return NameDog(s) != nullptr; }

bool UpdateDogTimer(Script& s) {
  static constexpr const char* kKeys[] = {"time_food", "time_water", "time_wash", "time_exercise", "time_gift"};
  std::int64_t id = 0, activity = 0, time = 0;
  if (!s.DogId("DOG_ID", id) || !s.Number("ACTIVITY", activity, 0, 4) || !s.Time("TIME", time)) return false;
  json* dog = s.Dog(id);
  if (!dog) return false;
  (*dog)[kKeys[activity]] = time;
  return true;
}

bool UpdateDogFeelings(Script& s) {
  std::int64_t id = 0, love = 0, joy = 0, discipline = 0, time = 0;
  if (!s.DogId("DOG_ID", id) || !s.Number("LOVE", love) || !s.Number("JOY", joy) ||
      !s.Number("DISCIPLINE", discipline) || !s.Time("TIME", time))
    return false;
  json* dog = s.Dog(id);
  if (!dog) return false;
  (*dog)["feelings"] = json{{"love", love}, {"joy", joy}, {"discipline", discipline}, {"timeLastRefresh", time}};
  return true;
}

bool AddVictory(Script& s) {
  std::int64_t id = 0;
  if (!s.DogId("DOG_ID", id)) return false;
  json* dog = s.Dog(id);
  if (!dog) return false;
  const std::int64_t victories = WholeIn(dog->value("victories", json()), 0, lim::kMaxClientInt).value_or(0);
  if (victories == lim::kMaxClientInt) return s.Refuse("DOG_ID", "OVER_LIMIT");
  (*dog)["victories"] = victories + 1;
  return true;
}

bool UnlockCard(Script& s) {
  std::int64_t id = 0;
  if (!s.Number("CARD_ID", id)) return false;
  if (!lim::SkillCardName(id)) return s.Refuse("CARD_ID", "UNKNOWN");
  json* card = s.Card(id);
  if (!card) return false;
  (*card)["unlocked"] = true;
  (*card)["level"] = std::max<std::int64_t>(1, Script::Level(*card));
  return true;
}

bool TutorialCompleted(Script& s) {
  std::int64_t id = 0;
  if (!s.Number("TUTORIAL_ID", id)) return false;
  if (id == 4) s.account.scriptData["TUTORIAL_GIFT"] = true;
  return true;
}

bool GrantElo(Script& s) {
  std::int64_t amount = 0;
  if (!s.Number("AMOUNT", amount)) return false;
  if (amount < lim::kMinEloChange || amount > lim::kMaxEloChange) return s.Refuse("AMOUNT", "OVER_LIMIT");
  // The rating is a score, not a balance: a new player's -18 at a match start
  // may take it below zero, and the results screen books the rest.
  std::int64_t& rating = s.account.Rating();
  if (amount < 0 ? rating < INT64_MIN - amount : rating > INT64_MAX - amount) return s.Refuse("AMOUNT", "OVER_LIMIT");
  rating += amount;
  return true;
}

bool GrantCurrency(Script& s, std::int64_t& balance, std::int64_t maxGrant, std::string_view name) {
  std::int64_t amount = 0;
  if (!s.Number("AMOUNT", amount)) return false;
  if (amount > maxGrant) return s.Refuse("AMOUNT", "OVER_LIMIT");
  return s.Add(balance, amount, name);
}

bool GrantSoftCoin(Script& s) { return GrantCurrency(s, s.account.Bones(), lim::kMaxSoftCoinGrant, "SOFTCOIN"); }
bool GrantHardCoin(Script& s) { return GrantCurrency(s, s.account.Coins(), lim::kMaxHardCoinGrant, "HARDCOIN"); }

bool UpdateLastMatches(Script& s) {
  std::int64_t place = 0;
  if (!s.Number("NEW_MATCH_POSITION", place, 1, lim::kMaxMatchPlace)) return false;
  json& data = s.account.scriptData;
  if (!data.contains("LAST_MATCHES") || !data["LAST_MATCHES"].is_array()) data["LAST_MATCHES"] = json::array();
  json& places = data["LAST_MATCHES"];
  places.push_back(place);
  while (places.size() > lim::kLastMatchesKept) places.erase(places.begin());
  return true;
}

bool RefreshShelterDate(Script& s) {
  std::int64_t year = 0, month = 0, day = 0, quarter = 0;
  if (!s.Number("YEAR", year) || !s.Number("MONTH", month) || !s.Number("DAY", day) ||
      !s.Number("QUARTER", quarter, 0, lim::kShelterSlotsPerDay - 1))
    return false;
  if (!ValidDate(year, month, day)) return s.Refuse("DAY", "INVALID");
  json& data = s.account.scriptData;
  data["REFRESH_DOGSHELTER_YEAR"] = year;
  data["REFRESH_DOGSHELTER_MONTH"] = month;
  data["REFRESH_DOGSHELTER_DAY"] = day;
  data["REFRESH_DOGSHELTER_QUARTER"] = quarter;
  return true;
}

bool RefreshShelterDog(Script& s) {
  std::int64_t dog = 0, dogCard = 0, dogBought = 0, skillCard = 0, skillBought = 0;
  if (!s.DogId("DOG_ID", dog) || !s.DogId("REFRESH_SHOP_DOGCARD_ID", dogCard) ||
      !s.Number("REFRESH_SHOP_DOGCARD_BOUGHT", dogBought, 0) || !s.Number("REFRESH_SHOP_SKILLCARD_ID", skillCard) ||
      !s.Number("REFRESH_SHOP_SKILLCARD_BOUGHT", skillBought, 0))
    return false;
  if (!lim::SkillCardName(skillCard)) return s.Refuse("REFRESH_SHOP_SKILLCARD_ID", "UNKNOWN");
  json& data = s.account.scriptData;
  data["REFRESH_DOGSHELTER_DOGID"] = dog;
  data["REFRESH_SHOP_DOGCARD_ID"] = dogCard;
  data["REFRESH_SHOP_DOGCARD_BOUGHT"] = dogBought;
  data["REFRESH_SHOP_SKILLCARD_ID"] = skillCard;
  data["REFRESH_SHOP_SKILLCARD_BOUGHT"] = skillBought;
  return true;
}

// Its caller buys missing bones with coins: "AMOUNT_SOFT" bones received,
// "AMOUNT_HARD" coins paid, at no better than the game's conversion rate.
bool ConvertSoftToHard(Script& s) {
  std::int64_t bones = 0, coins = 0;
  if (!s.Number("AMOUNT_SOFT", bones, 1, lim::kMaxConvertedBones) || !s.Number("AMOUNT_HARD", coins, 0))
    return false;
  const auto price = static_cast<std::int64_t>(std::ceil(lim::kCoinsPerBone * static_cast<float>(bones)));
  if (coins < price) return s.Refuse("AMOUNT_HARD", "TOO_LOW");
  return s.Add(s.account.Coins(), -coins, "HARDCOIN") && s.Add(s.account.Bones(), bones, "SOFTCOIN");
}

bool GrantCard(Script& s) {
  std::string name;
  std::int64_t amount = 0;
  if (!s.Text("CARD_NAME", name) || !s.Number("AMOUNT", amount)) return false;
  if (!lim::IsCardName(name)) return s.Refuse("CARD_NAME", "UNKNOWN");
  if (amount > lim::kMaxCardGrant) return s.Refuse("AMOUNT", "OVER_LIMIT");
  return s.AddCards(name, amount);
}

// Takes the cards and bones of one level and raises the entry's level by one,
// never past the last level and never for less than the tables ask.
bool Upgrade(Script& s, json& entry, const std::string& expectedName, const char* idKey) {
  std::string name;
  std::int64_t cards = 0, bones = 0;
  if (!s.Text("CARD_NAME", name) || !s.Number("CARD_AMOUNT", cards, 0) || !s.Number("SOFTCOIN_AMOUNT", bones, 0))
    return false;
  if (name != expectedName) return s.Refuse("CARD_NAME", "INVALID");
  if (!Script::Unlocked(entry)) return s.Refuse(idKey, "LOCKED");
  const std::int64_t level = Script::Level(entry);
  if (level < 1 || level >= lim::kMaxLevel) return s.Refuse(idKey, "MAX_LEVEL");
  if (cards < lim::kNextLevelCards[level - 1]) return s.Refuse("CARD_AMOUNT", "TOO_LOW");
  if (bones < lim::kNextLevelBones[level - 1]) return s.Refuse("SOFTCOIN_AMOUNT", "TOO_LOW");
  if (!s.AddCards(name, -cards) || !s.Add(s.account.Bones(), -bones, "SOFTCOIN")) return false;
  entry["level"] = level + 1;
  return true;
}

bool UpgradeDog(Script& s) {
  std::int64_t id = 0;
  if (!s.DogId("DOG_ID", id)) return false;
  json* dog = s.Dog(id);
  return dog && Upgrade(s, *dog, std::string(lim::kDogCards[id]), "DOG_ID");
}

bool UpgradeCard(Script& s) {
  std::int64_t id = 0;
  if (!s.Number("CARD_ID", id)) return false;
  const auto name = lim::SkillCardName(id);
  if (!name) return s.Refuse("CARD_ID", "UNKNOWN");
  json* card = s.Card(id);
  return card && Upgrade(s, *card, std::string(*name), "CARD_ID");
}

// Also counts the purchase against the shop's current offer, which the shop
// reads back to show the offer as sold.
bool BuyCard(Script& s) {
  std::string name;
  std::int64_t cards = 0, bones = 0, type = 0;
  if (!s.Text("CARD_NAME", name) || !s.Number("CARD_AMOUNT", cards, 1, lim::kShopMaxCards) ||
      !s.Number("SOFTCOIN_AMOUNT", bones, 0) || !s.Number("CARD_TYPE", type, 0, 1))
    return false;
  if (type == 0 ? !lim::IsDogCardName(name) : !lim::IsSkillCardName(name)) return s.Refuse("CARD_NAME", "UNKNOWN");
  if (bones < cards * lim::kShopBonesPerCard) return s.Refuse("SOFTCOIN_AMOUNT", "TOO_LOW");
  if (!s.Add(s.account.Bones(), -bones, "SOFTCOIN") || !s.AddCards(name, cards)) return false;
  json& data = s.account.scriptData;
  const char* counter = type == 0 ? "REFRESH_SHOP_DOGCARD_BOUGHT" : "REFRESH_SHOP_SKILLCARD_BOUGHT";
  const std::int64_t bought = WholeIn(data.value(counter, json()), 0, lim::kMaxClientInt).value_or(0);
  if (bought == lim::kMaxClientInt) return s.Refuse("CARD_TYPE", "OVER_LIMIT");
  data[counter] = bought + 1;
  return true;
}

// Adds the cards of one loot-box list; every code must be a card of the kind.
bool LootboxCards(Script& s, const json& box, const char* list, const char* idKey, const char* amountKey,
                  bool (*isKind)(std::string_view), std::int64_t maxTotal) {
  if (!box.contains(list)) return true;
  const json& entries = box[list];
  if (!entries.is_array()) return s.Refuse("JSON", "INVALID");
  std::int64_t total = 0;
  for (const auto& e : entries) {
    if (!e.is_object() || !e.value(idKey, json()).is_string() || !e.value(amountKey, json()).is_number_integer())
      return s.Refuse("JSON", "INVALID");
    const auto name = e[idKey].get<std::string>();
    if (!isKind(name)) return s.Refuse("JSON", "UNKNOWN_CARD");
    const auto amount = WholeIn(e[amountKey], 0, maxTotal - total);
    if (!amount) return s.Refuse("JSON", "OVER_LIMIT");
    total += *amount;
    if (!s.AddCards(name, *amount)) return false;
  }
  return true;
}

bool GrantLootbox(Script& s) {
  std::string text;
  if (!s.Text("JSON", text)) return false;
  const json box = json::parse(text, nullptr, false);
  if (!box.is_object()) return s.Refuse("JSON", "INVALID");
  auto number = [&](const char* key, std::int64_t& out, std::int64_t min, std::int64_t max) {
    const auto v = box.value(key, json());
    if (!v.is_number_integer()) return s.Refuse("JSON", "INVALID");
    const auto n = WholeIn(v, min, max);
    if (!n) return s.Refuse("JSON", "OVER_LIMIT");
    out = *n;
    return true;
  };
  std::int64_t dogId = 0, timeGift = 0, bones = 0, coins = 0;
  if (!number("dogID", dogId, 0, lim::kMaxClientInt) || !number("timeGift", timeGift, 0, kMaxTimeSeconds) ||
      !number("softcoins", bones, 0, lim::kLootboxMaxBones) || !number("hardcoins", coins, 0, lim::kLootboxMaxCoins))
    return false;
  if (!lim::IsDogId(dogId)) return s.Refuse("JSON", "UNKNOWN_DOG");
  json* dog = s.Dog(dogId);
  if (!dog) return false;
  if (!Script::Unlocked(*dog)) return s.Refuse("JSON", "LOCKED_DOG");
  if (!s.Add(s.account.Bones(), bones, "SOFTCOIN") || !s.Add(s.account.Coins(), coins, "HARDCOIN") ||
      !LootboxCards(s, box, "dogcards", "dogCardID", "dogCardAmount", lim::IsDogCardName, lim::kLootboxMaxDogCards) ||
      !LootboxCards(s, box, "skillcards", "skillCardID", "skillCardAmount", lim::IsSkillCardName,
                    lim::kLootboxMaxSkillCards))
    return false;
  (*dog)["time_gift"] = timeGift;
  (*dog)["victories"] = 0;
  return true;
}

bool GetTime(Script& s, std::int64_t nowMs) {
  s.Out()["time"] = nowMs;
  return true;
}

using Handler = std::function<bool(Script&, std::int64_t nowMs)>;

template <bool (*F)(Script&)>
bool Plain(Script& s, std::int64_t) {
  return F(s);
}

const std::map<std::string, Handler, std::less<>>& Scripts() {
  static const std::map<std::string, Handler, std::less<>> scripts = {
      {"ACCOUNT_LOGIN_DATA", Plain<AccountLoginData>},
      {"UNLOCK_DOG", Plain<UnlockDog>},
      {"CHANGE_DOG_NAME", Plain<ChangeDogName>},
      {"UPDATE_DOG_TIMER", Plain<UpdateDogTimer>},
      {"UPDATE_DOG_FEELINGS", Plain<UpdateDogFeelings>},
      {"ADD_VICTORY", Plain<AddVictory>},
      {"UNLOCK_CARD", Plain<UnlockCard>},
      {"TUTORIAL_COMPLETED", Plain<TutorialCompleted>},
      {"GRANT_ELO", Plain<GrantElo>},
      {"GRANT_SOFTCOIN", Plain<GrantSoftCoin>},
      {"GRANT_HARDCOIN", Plain<GrantHardCoin>},
      {"UPDATE_LAST_MATCHES", Plain<UpdateLastMatches>},
      {"REFRESH_DOGSHELTER_DATE", Plain<RefreshShelterDate>},
      {"REFRESH_DOGSHELTER_DOGID", Plain<RefreshShelterDog>},
      {"GET_TIME", GetTime},
      {"CONVERT_SOFT_TO_HARD", Plain<ConvertSoftToHard>},
      {"GRANT_CARD", Plain<GrantCard>},
      {"UPGRADE_DOG", Plain<UpgradeDog>},
      {"UPGRADE_CARD", Plain<UpgradeCard>},
      {"BUY_CARD", Plain<BuyCard>},
      {"GRANT_LOOTBOX", Plain<GrantLootbox>},
  };
  return scripts;
}

}  // namespace

bool IsEventKey(const std::string& eventKey) { return Scripts().count(eventKey) != 0; }

bool CheckAttributeTexts(const json& attributes, json& errors) {
  if (!attributes.is_object()) return true;
  bool ok = true;
  for (const auto& [key, value] : attributes.items()) {
    if (value.is_string() && value.get_ref<const std::string&>().size() > TextLimit(key)) {
      errors[key] = "INVALID";
      ok = false;
    }
  }
  return ok;
}

ScriptResult RunEventScript(const std::string& eventKey, const json& attributes, Account& account,
                            std::int64_t nowMs) {
  ScriptResult result;
  auto it = Scripts().find(eventKey);
  if (it == Scripts().end()) {
    result.ok = false;
    result.errors["eventKey"] = "UNKNOWN";
    return result;
  }
  static const json kNoAttributes = json::object();
  Script script(attributes.is_object() ? attributes : kNoAttributes, account, result);
  if (!it->second(script, nowMs)) result.ok = false;
  return result;
}

}  // namespace server
