// The event scripts that move currencies, cards, ratings and rewards. None
// takes an amount on trust: a grant draws on what the ledger recorded
// (server/economy.h), a price or cost must be the one of the game's tables
// (server/economy_tables.h), and every amount is range-checked before any
// arithmetic. A refusal leaves the account as it was.

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "server/dog_feelings.h"
#include "server/script.h"

namespace server::scripts {

namespace {

namespace eco = server::economy;

// Attributes are read first, then what the account is due is checked, and
// only then anything is changed.
constexpr const char* kNotEntitled = "NOT_ENTITLED";

std::int64_t EntryLevel(const json* entry) { return entry ? Script::Level(*entry) : 1; }

bool UnlockDog(Script& s) {
  std::int64_t id = 0;
  std::string name, sex;
  if (!s.DogId("DOG_ID", id) || !s.Name("DOG_NAME", name, true) || !s.Sex("DOG_SEX", sex)) return false;
  // A dog already owned is only named again; a new one must have been bought,
  // or be the account's free first dog.
  if (!s.DogUnlocked(id) && !s.ledger.TakeAdoption(static_cast<int>(id)) &&
      !(!AnyDogUnlocked(s.account) && s.ledger.TakeFirstDog()))
    return s.Refuse("DOG_ID", kNotEntitled);
  json* dog = NameDog(s, id, true);
  if (!dog) return false;
  (*dog)["unlocked"] = true;
  // Unlocking never lowers a level already reached.
  (*dog)["level"] = std::max<std::int64_t>(1, Script::Level(*dog));
  return true;
}

bool AddVictory(Script& s) {
  std::int64_t id = 0;
  if (!s.DogId("DOG_ID", id)) return false;
  if (!s.DogUnlocked(id)) return s.Refuse("DOG_ID", "LOCKED");
  json* dog = s.Dog(id);
  if (!dog) return false;
  const std::int64_t victories = WholeIn(dog->value("victories", json()), 0, lim::kMaxClientInt).value_or(0);
  if (victories == lim::kMaxClientInt) return s.Refuse("DOG_ID", "OVER_LIMIT");
  // A first place the relay reported, or the gift tutorial's way to its gift,
  // which comes before that gift.
  const bool beforeTheGift = !s.account.scriptData.value("TUTORIAL_GIFT", false) && !s.ledger.AnyGift();
  if (!s.ledger.DrawVictory() &&
      !(beforeTheGift && victories < eco::kVictoriesToOpenGift && s.ledger.TakeTutorialVictory()))
    return s.Refuse("DOG_ID", kNotEntitled);
  (*dog)["victories"] = victories + 1;
  return true;
}

bool UnlockCard(Script& s) {
  std::int64_t id = 0;
  if (!s.Number("CARD_ID", id)) return false;
  const auto name = lim::SkillCardName(id);
  if (!name) return s.Refuse("CARD_ID", "UNKNOWN");
  const auto needed = eco::CardUnlockLevel(*name);
  if (!needed || s.PlayerLevel() < *needed) return s.Refuse("CARD_ID", "LEVEL_TOO_LOW");
  json* card = s.Card(id);
  if (!card) return false;
  (*card)["unlocked"] = true;
  (*card)["level"] = std::max<std::int64_t>(1, Script::Level(*card));
  return true;
}

bool GrantElo(Script& s) {
  std::int64_t amount = 0;
  if (!s.Number("AMOUNT", amount, lim::kMinEloChange, lim::kMaxEloChange)) return false;
  return s.ledger.DrawRating(amount) || s.Refuse("AMOUNT", kNotEntitled);
}

bool GrantSoftCoin(Script& s) {
  // A match's pay is at most what its booked result holds, whatever the
  // client counted; the reply says what was paid.
  if (s.Has("MATCH_ID")) {
    std::string matchId;
    std::int64_t counted = 0;
    if (!s.Text("MATCH_ID", matchId) || !s.Number("AMOUNT", counted, 0, lim::kMaxSoftCoinGrant)) return false;
    const auto paid = s.ledger.DrawMatchPay(matchId, counted);
    if (!paid) return s.Refuse("MATCH_ID", kNotEntitled);
    s.Out()["bones"] = *paid;
    return true;
  }
  std::int64_t amount = 0;
  if (!s.Number("AMOUNT", amount, 0, lim::kMaxSoftCoinGrant)) return false;
  // The gift tutorial tops its dog up to the bones of its next level.
  std::int64_t topUp = 0;
  if (const auto due = s.ledger.TutorialTopUp())
    if (auto bones = eco::NextLevelBones(due->level)) topUp = std::max<std::int64_t>(0, *bones - s.account.Bones());
  if (s.ledger.DrawBones(amount, topUp)) return true;
  if (s.account.testAccount) return s.Add(s.account.Bones(), amount, "SOFTCOIN");
  return s.Refuse("AMOUNT", kNotEntitled);
}

// Coins are only ever granted by the developers' tool, on a test account.
bool GrantHardCoin(Script& s) {
  std::int64_t amount = 0;
  if (!s.Number("AMOUNT", amount, 0, lim::kMaxHardCoinGrant)) return false;
  if (!s.account.testAccount) return s.Refuse("AMOUNT", kNotEntitled);
  return s.Add(s.account.Coins(), amount, "HARDCOIN");
}

bool GrantCard(Script& s) {
  std::string name;
  std::int64_t amount = 0;
  if (!s.Text("CARD_NAME", name) || !s.Number("AMOUNT", amount, 1, lim::kMaxCardGrant)) return false;
  if (!lim::IsCardName(name)) return s.Refuse("CARD_NAME", "UNKNOWN");
  // The gift tutorial tops its dog's cards up to its next level's need, once.
  bool due = false;
  if (const auto topUp = s.ledger.TutorialTopUp(); topUp && name == lim::kDogCards[topUp->dogId])
    if (auto cards = eco::NextLevelCards(topUp->level))
      due = amount <= *cards - s.CardCount(name) && s.ledger.TakeTutorial("giftCards");
  if (!due && !s.account.testAccount) return s.Refuse("AMOUNT", kNotEntitled);
  return s.AddCards(name, amount);
}

bool UpdateLastMatches(Script& s) {
  std::int64_t place = 0;
  if (!s.Number("NEW_MATCH_POSITION", place, 1, lim::kMaxMatchPlace)) return false;
  if (!s.ledger.DrawPosition(place)) return s.Refuse("NEW_MATCH_POSITION", kNotEntitled);
  json& data = s.account.scriptData;
  if (!data.contains("LAST_MATCHES") || !data["LAST_MATCHES"].is_array()) data["LAST_MATCHES"] = json::array();
  json& places = data["LAST_MATCHES"];
  places.push_back(place);
  while (places.size() > lim::kLastMatchesKept) places.erase(places.begin());
  return true;
}

// --- The rotation ---

struct CivilDate {
  std::int64_t year, month, day;
};

// The UTC calendar date of a day count since 1970-01-01.
CivilDate DateOfDay(std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

// The rotation slot of the server's day that holds nowMs: the last slot
// whose start (slot x 1440 / N minutes after midnight) has come.
std::int64_t SlotOf(std::int64_t nowMs) {
  const std::int64_t minutes = (nowMs - eco::ServerDay(nowMs) * eco::kDayMs) / 60000;
  for (std::int64_t i = lim::kShelterSlotsPerDay - 1; i >= 1; --i)
    if (i * 1440 / lim::kShelterSlotsPerDay <= minutes) return i;
  return 0;
}

std::string SlotKey(std::int64_t y, std::int64_t m, std::int64_t d, std::int64_t q) {
  return std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d) + "/" + std::to_string(q);
}

// Records a new rotation slot; only the server's current one, and only once.
bool RefreshShelterDate(Script& s) {
  std::int64_t year = 0, month = 0, day = 0, quarter = 0;
  if (!s.Number("YEAR", year) || !s.Number("MONTH", month) || !s.Number("DAY", day) ||
      !s.Number("QUARTER", quarter, 0, lim::kShelterSlotsPerDay - 1))
    return false;
  if (!ValidDate(year, month, day)) return s.Refuse("DAY", "INVALID");
  const CivilDate today = DateOfDay(eco::ServerDay(s.context.nowMs));
  if (year != today.year || month != today.month || day != today.day || quarter != SlotOf(s.context.nowMs))
    return s.Refuse("QUARTER", "NOT_CURRENT");
  const std::string key = SlotKey(year, month, day, quarter);
  if (s.ledger.Slot() == key) return s.Refuse("QUARTER", "NOT_NEW");
  json& data = s.account.scriptData;
  data["REFRESH_DOGSHELTER_YEAR"] = year;
  data["REFRESH_DOGSHELTER_MONTH"] = month;
  data["REFRESH_DOGSHELTER_DAY"] = day;
  data["REFRESH_DOGSHELTER_QUARTER"] = quarter;
  s.ledger.SetSlot(key);
  return true;
}

// The offers of the slot just recorded, once a slot; the shop's bought
// counters start again at 0 with them.
bool RefreshShelterDog(Script& s) {
  std::int64_t dog = 0, dogCard = 0, dogBought = 0, skillCard = 0, skillBought = 0;
  if (!s.DogId("DOG_ID", dog) || !s.DogId("REFRESH_SHOP_DOGCARD_ID", dogCard) ||
      !s.Number("REFRESH_SHOP_DOGCARD_BOUGHT", dogBought, 0, 0) || !s.Number("REFRESH_SHOP_SKILLCARD_ID", skillCard) ||
      !s.Number("REFRESH_SHOP_SKILLCARD_BOUGHT", skillBought, 0, 0))
    return false;
  if (!lim::SkillCardName(skillCard)) return s.Refuse("REFRESH_SHOP_SKILLCARD_ID", "UNKNOWN");
  if (!s.ledger.Slot() || s.ledger.SlotReported()) return s.Refuse("DOG_ID", "NOT_DUE");
  json& data = s.account.scriptData;
  data["REFRESH_DOGSHELTER_DOGID"] = dog;
  data["REFRESH_SHOP_DOGCARD_ID"] = dogCard;
  data["REFRESH_SHOP_DOGCARD_BOUGHT"] = 0;
  data["REFRESH_SHOP_SKILLCARD_ID"] = skillCard;
  data["REFRESH_SHOP_SKILLCARD_BOUGHT"] = 0;
  s.ledger.SetSlotReported();
  return true;
}

// --- Prices and costs ---

// Its caller buys missing bones with coins: "AMOUNT_SOFT" bones received for
// "AMOUNT_HARD" coins paid, at exactly the game's conversion rate.
bool ConvertSoftToHard(Script& s) {
  std::int64_t bones = 0, coins = 0;
  if (!s.Number("AMOUNT_SOFT", bones, 1, lim::kMaxConvertedBones) || !s.Number("AMOUNT_HARD", coins, 0))
    return false;
  const auto price = static_cast<std::int64_t>(std::ceil(lim::kCoinsPerBone * static_cast<float>(bones)));
  if (coins != price) return s.Refuse("AMOUNT_HARD", "NOT_THE_PRICE");
  return s.Add(s.account.Coins(), -coins, "HARDCOIN") && s.Add(s.account.Bones(), bones, "SOFTCOIN");
}

// Takes the cards and bones of one level and raises the entry's level by one,
// never past its last level, for exactly what the tables ask.
bool Upgrade(Script& s, json& entry, const std::string& expectedName, const char* idKey, std::int64_t maxLevel) {
  std::string name;
  std::int64_t cards = 0, bones = 0;
  if (!s.Text("CARD_NAME", name) || !s.Number("CARD_AMOUNT", cards, 0) || !s.Number("SOFTCOIN_AMOUNT", bones, 0))
    return false;
  if (name != expectedName) return s.Refuse("CARD_NAME", "INVALID");
  if (!Script::Unlocked(entry)) return s.Refuse(idKey, "LOCKED");
  const std::int64_t level = Script::Level(entry);
  if (level < 1 || level >= maxLevel) return s.Refuse(idKey, "MAX_LEVEL");
  if (cards != lim::kNextLevelCards[level - 1]) return s.Refuse("CARD_AMOUNT", "NOT_THE_COST");
  if (bones != lim::kNextLevelBones[level - 1]) return s.Refuse("SOFTCOIN_AMOUNT", "NOT_THE_COST");
  if (!s.AddCards(name, -cards) || !s.Add(s.account.Bones(), -bones, "SOFTCOIN")) return false;
  entry["level"] = level + 1;
  return true;
}

bool UpgradeDog(Script& s) {
  std::int64_t id = 0;
  if (!s.DogId("DOG_ID", id)) return false;
  json* dog = s.Dog(id);
  if (!dog || !Upgrade(s, *dog, std::string(lim::kDogCards[id]), "DOG_ID", eco::kMaxDogLevel)) return false;
  // The gift tutorial's top-up was for the level this dog has just left.
  s.ledger.EndTutorialTopUp(id);
  return true;
}

bool UpgradeCard(Script& s) {
  std::int64_t id = 0;
  if (!s.Number("CARD_ID", id)) return false;
  const auto name = lim::SkillCardName(id);
  if (!name) return s.Refuse("CARD_ID", "UNKNOWN");
  json* card = s.Card(id);
  return card && Upgrade(s, *card, std::string(*name), "CARD_ID", eco::kMaxSkillLevel);
}

// Buys the shop's current offer of its kind (0 dog card, 1 skill card): the
// pack of the card's level at its table price, at most the offer's limit a slot.
bool BuyCard(Script& s) {
  std::string name;
  std::int64_t cards = 0, bones = 0, type = 0;
  if (!s.Text("CARD_NAME", name) || !s.Number("CARD_AMOUNT", cards, 1, lim::kShopMaxCards) ||
      !s.Number("SOFTCOIN_AMOUNT", bones, 0) || !s.Number("CARD_TYPE", type, 0, 1))
    return false;
  if (type == 0 ? !lim::IsDogCardName(name) : !lim::IsSkillCardName(name)) return s.Refuse("CARD_NAME", "UNKNOWN");
  json& data = s.account.scriptData;
  const char* offerKey = type == 0 ? "REFRESH_SHOP_DOGCARD_ID" : "REFRESH_SHOP_SKILLCARD_ID";
  const auto offer = WholeIn(data.value(offerKey, json()), 0, lim::kMaxClientInt);
  std::int64_t level = 1;
  if (type == 0) {
    if (!offer || !lim::IsDogId(*offer) || lim::kDogCards[*offer] != name) return s.Refuse("CARD_NAME", "NOT_ON_OFFER");
    if (!s.DogUnlocked(*offer)) return s.Refuse("CARD_NAME", "LOCKED");
    level = EntryLevel(s.Existing("DOGS", "dogs", *offer));
  } else {
    if (!offer || lim::SkillCardName(*offer) != name) return s.Refuse("CARD_NAME", "NOT_ON_OFFER");
    const auto needed = eco::CardUnlockLevel(name);
    if (!needed || s.PlayerLevel() < *needed) return s.Refuse("CARD_NAME", "LEVEL_TOO_LOW");
    level = EntryLevel(s.Existing("CARDS", "cards", *offer));
  }
  const auto pack = eco::ShopPack(level);
  if (!pack) return s.Refuse("CARD_NAME", "MAX_LEVEL");
  if (cards != pack->cards) return s.Refuse("CARD_AMOUNT", "NOT_THE_PACK");
  if (bones != pack->bones) return s.Refuse("SOFTCOIN_AMOUNT", "NOT_THE_PRICE");
  const char* counter = type == 0 ? "REFRESH_SHOP_DOGCARD_BOUGHT" : "REFRESH_SHOP_SKILLCARD_BOUGHT";
  const std::int64_t bought = WholeIn(data.value(counter, json()), 0, lim::kMaxClientInt).value_or(0);
  if (bought >= eco::kShopMaxPerItem) return s.Refuse("CARD_TYPE", "SOLD_OUT");
  if (!s.Add(s.account.Bones(), -bones, "SOFTCOIN") || !s.AddCards(name, cards)) return false;
  data[counter] = bought + 1;
  return true;
}

// --- The daily gift ---

struct BoxCards {
  std::map<std::string, std::int64_t> amounts;  // by card code
  std::int64_t total = 0;
};

// One card list of the loot box: codes of the kind, whole amounts of at least one.
bool ReadBoxCards(Script& s, const json& box, const char* list, const char* idKey, const char* amountKey,
                  bool (*isKind)(std::string_view), BoxCards& out) {
  if (!box.contains(list)) return true;
  const json& entries = box[list];
  if (!entries.is_array()) return s.Refuse("JSON", "INVALID");
  for (const auto& e : entries) {
    if (!e.is_object() || !e.value(idKey, json()).is_string()) return s.Refuse("JSON", "INVALID");
    const auto name = e[idKey].get<std::string>();
    if (!isKind(name)) return s.Refuse("JSON", "UNKNOWN_CARD");
    const auto amount = WholeIn(e.value(amountKey, json()), 1, 1000);
    if (!amount || out.amounts.count(name)) return s.Refuse("JSON", "OUTSIDE_THE_GIFT");
    out.amounts[name] = *amount;
    out.total += *amount;
  }
  return true;
}

struct BoxRules {
  std::int64_t dogLevel, playerLevel;
  bool beforeGiftTutorial;
  std::vector<std::string> dogCodes;  // cards the gift may hold: the account's dogs
};

// Whether a drawing by the gift tables could give these amounts, without the
// happy dog's doubling.
bool FitsTheTables(std::int64_t coins, std::int64_t bones, const BoxCards& dog, const BoxCards& skill,
                   const BoxRules& r) {
  auto in = [](std::int64_t v, std::int64_t lo, std::int64_t hi) { return v >= lo && v <= hi; };
  const auto L = r.dogLevel;
  // The drawing's upper bounds are excluded, except where both bounds are equal.
  const std::int64_t coinsMin = eco::ByLevel(eco::kGiftMinCoins, L, 0), bonesMin = eco::ByLevel(eco::kGiftMinBones, L, 0);
  const std::int64_t coinsMax = std::max(coinsMin, eco::ByLevel(eco::kGiftMaxCoins, L, 0) - 1);
  const std::int64_t bonesMax = std::max(bonesMin, eco::ByLevel(eco::kGiftMaxBones, L, 0) - 1);
  if (!in(coins, coinsMin, coinsMax) || !in(bones, bonesMin, bonesMax)) return false;
  std::int64_t dogMin = eco::ByLevel(eco::kGiftMinDogCards, L, 0), dogMax = eco::ByLevel(eco::kGiftMaxDogCards, L, 0);
  if (r.beforeGiftTutorial) dogMin = dogMax = limits::kNextLevelCards[0];
  const std::int64_t skillMin = eco::ByLevel(eco::kGiftMinCards, L, 0), skillMax = eco::ByLevel(eco::kGiftMaxCards, L, 0);
  // A code that enters the gift brings its first cards at once, which may pass the count by that many less one.
  if (!in(dog.total, dogMin, dogMax + eco::kGiftMinDogCardsToAdd - 1) ||
      !in(skill.total, skillMin, skillMax + eco::kGiftMinCardsToAdd - 1))
    return false;
  if (static_cast<std::int64_t>(dog.amounts.size()) > eco::kGiftMaxDogCodes ||
      static_cast<std::int64_t>(skill.amounts.size()) > eco::kGiftMaxSkillCodes)
    return false;
  for (const auto& [code, amount] : dog.amounts)
    if (amount < eco::kGiftMinDogCardsToAdd || std::find(r.dogCodes.begin(), r.dogCodes.end(), code) == r.dogCodes.end())
      return false;
  for (const auto& [code, amount] : skill.amounts) {
    const auto needed = eco::CardUnlockLevel(code);
    if (amount < eco::kGiftMinCardsToAdd || !needed || *needed > r.playerLevel) return false;
  }
  return true;
}

// The same, or, for a dog happy by the feelings the backend holds, that gift
// with every amount doubled.
bool IsAGiftOfTheTables(std::int64_t coins, std::int64_t bones, const BoxCards& dog, const BoxCards& skill,
                        const BoxRules& rules, bool happy) {
  if (FitsTheTables(coins, bones, dog, skill, rules)) return true;
  if (!happy) return false;
  auto halve = [](const BoxCards& cards, BoxCards& out) {
    for (const auto& [code, amount] : cards.amounts) {
      if (amount % 2 != 0) return false;
      out.amounts[code] = amount / 2;
      out.total += amount / 2;
    }
    return true;
  };
  BoxCards dogHalf, skillHalf;
  return coins % 2 == 0 && bones % 2 == 0 && halve(dog, dogHalf) && halve(skill, skillHalf) &&
         FitsTheTables(coins / 2, bones / 2, dogHalf, skillHalf, rules);
}

// A loot box only when the dog's gift is due (enough victories since its last
// one, a later server day) and only with contents its level's drawing can give.
bool GrantLootbox(Script& s) {
  std::string text;
  if (!s.Text("JSON", text)) return false;
  const json box = json::parse(text, nullptr, false);
  if (!box.is_object()) return s.Refuse("JSON", "INVALID");
  auto number = [&](const char* key, std::int64_t& out, std::int64_t min, std::int64_t max) {
    const auto v = box.value(key, json());
    if (!v.is_number_integer()) return s.Refuse("JSON", "INVALID");
    const auto n = WholeIn(v, min, max);
    if (!n) return s.Refuse("JSON", "OUTSIDE_THE_GIFT");
    out = *n;
    return true;
  };
  std::int64_t dogId = 0, timeGift = 0, bones = 0, coins = 0;
  BoxCards dogCards, skillCards;
  if (!number("dogID", dogId, 0, lim::kMaxClientInt) || !number("timeGift", timeGift, 0, kMaxTimeSeconds) ||
      !number("softcoins", bones, 0, lim::kLootboxMaxBones) || !number("hardcoins", coins, 0, lim::kLootboxMaxCoins) ||
      !ReadBoxCards(s, box, "dogcards", "dogCardID", "dogCardAmount", lim::IsDogCardName, dogCards) ||
      !ReadBoxCards(s, box, "skillcards", "skillCardID", "skillCardAmount", lim::IsSkillCardName, skillCards))
    return false;
  if (!lim::IsDogId(dogId)) return s.Refuse("JSON", "UNKNOWN_DOG");
  if (!s.DogUnlocked(dogId)) return s.Refuse("JSON", "LOCKED_DOG");
  json* dog = s.Dog(dogId);
  if (!dog) return false;
  const std::int64_t victories = WholeIn(dog->value("victories", json()), 0, lim::kMaxClientInt).value_or(0);
  const auto lastGift = s.ledger.GiftDay(dogId);
  if (victories < eco::kVictoriesToOpenGift || (lastGift && *lastGift >= s.ledger.Today()))
    return s.Refuse("JSON", "GIFT_NOT_DUE");
  BoxRules rules{Script::Level(*dog), s.PlayerLevel(), !s.account.scriptData.value("TUTORIAL_GIFT", false), {}};
  for (std::int64_t id = 0; lim::IsDogId(id); ++id)
    if (s.DogUnlocked(id)) rules.dogCodes.emplace_back(lim::kDogCards[id]);
  const bool happy = feelings::Current(*dog, s.context.nowMs) == feelings::Feeling::HAPPY;
  if (!IsAGiftOfTheTables(coins, bones, dogCards, skillCards, rules, happy)) return s.Refuse("JSON", "OUTSIDE_THE_GIFT");
  if (!s.Add(s.account.Bones(), bones, "SOFTCOIN") || !s.Add(s.account.Coins(), coins, "HARDCOIN")) return false;
  for (const auto* cards : {&dogCards, &skillCards})
    for (const auto& [code, amount] : cards->amounts)
      if (!s.AddCards(code, amount)) return false;
  (*dog)["time_gift"] = timeGift;
  (*dog)["victories"] = 0;
  // The account's first credited box is the gift tutorial's gift.
  if (!s.ledger.AnyGift()) s.account.scriptData["TUTORIAL_GIFT"] = true;
  s.ledger.BookGift(dogId, rules.dogLevel);
  return true;
}

}  // namespace

const std::vector<Entry>& EconomyScripts() {
  static const std::vector<Entry> scripts = {
      {"UNLOCK_DOG", UnlockDog},
      {"ADD_VICTORY", AddVictory},
      {"UNLOCK_CARD", UnlockCard},
      {"GRANT_ELO", GrantElo},
      {"GRANT_SOFTCOIN", GrantSoftCoin},
      {"GRANT_HARDCOIN", GrantHardCoin},
      {"GRANT_CARD", GrantCard},
      {"UPDATE_LAST_MATCHES", UpdateLastMatches},
      {"REFRESH_DOGSHELTER_DATE", RefreshShelterDate},
      {"REFRESH_DOGSHELTER_DOGID", RefreshShelterDog},
      {"CONVERT_SOFT_TO_HARD", ConvertSoftToHard},
      {"UPGRADE_DOG", UpgradeDog},
      {"UPGRADE_CARD", UpgradeCard},
      {"BUY_CARD", BuyCard},
      {"GRANT_LOOTBOX", GrantLootbox},
  };
  return scripts;
}

}  // namespace server::scripts
