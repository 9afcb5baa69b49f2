/*
 * Records what an account has earned as JSON entries and lets later claims spend them. Booking
 * calls write matches, ad credits and care reports; the draw and take calls look for an entry that
 * covers a claim, mark it spent and, for bones and rating, change the account's balance.
 * Everything passes through the account's economy object, so a booking must come before its claim.
 * Match lists are searched from the newest entry back, and ad credits from the oldest on. One
 * time, fixed at construction, decides the server day and every expiry.
 */
#include "server/economy.h"

#include <algorithm>
#include <limits>

#include "server/server_limits.h"
#include "server/server_log.h"

namespace server {

namespace {

using nlohmann::json;
namespace eco = server::economy;

// Matches and ad credits kept per account; older ones are dropped.
constexpr std::size_t kMatchesKept = 8;
constexpr std::size_t kAdCreditsKept = 8;
// An ad credit is drawn within this time of the reward, or not at all.
constexpr std::int64_t kAdCreditMs = 60LL * 60 * 1000;
// A care ad bonus is drawn within this time of the report that opened it,
// or not at all.
constexpr std::int64_t kCareSittingMs = 10LL * 60 * 1000;

// A missing key, a non-object, a fraction or a string all give the fallback, so a damaged record
// reads as a default instead of throwing.
std::int64_t Int(const json& object, const char* key, std::int64_t fallback = 0) {
  if (!object.is_object()) return fallback;
  auto it = object.find(key);
  return it != object.end() && it->is_number_integer() ? it->get<std::int64_t>() : fallback;
}

bool Flag(const json& object, const char* key) {
  if (!object.is_object()) return false;
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

bool SameType(const json& a, const json& b) { return a.type() == b.type(); }

}  // namespace

// The first entry with this id decides. A missing or malformed dog list counts as locked.
bool IsDogUnlocked(const Account& account, std::int64_t dogId) {
  const json& data = account.scriptData;
  auto group = data.find("DOGS");
  if (group == data.end() || !group->is_object()) return false;
  auto dogs = group->find("dogs");
  if (dogs == group->end() || !dogs->is_array()) return false;
  for (const auto& d : *dogs)
    if (d.is_object() && Int(d, "id", -1) == dogId) return Flag(d, "unlocked");
  return false;
}

// Counts up from 0 and stops at the first id that IsDogId rejects, so it relies on dog ids having
// no gaps.
bool AnyDogUnlocked(const Account& account) {
  for (std::int64_t id = 0; limits::IsDogId(id); ++id)
    if (IsDogUnlocked(account, id)) return true;
  return false;
}

// The ledger keeps a reference to the account and changes it in place, so the account must outlive
// it.
Ledger::Ledger(Account& account, std::int64_t nowMs, const eco::AdMultipliers& multipliers)
    : account_(account), nowMs_(nowMs), multipliers_(multipliers) {
  // nlohmann's keyed access throws on a value such as an array or a number. Ensuring an object
  // here lets the other methods use economy[name] and value() without testing again.
  if (!account_.economy.is_object()) {
    Log::Error("Ledger: the economy record of account " + account_.id + " is damaged; it starts empty");
    account_.economy = json::object();
  }
}

// Returns the live entry, creating it on first use. A new key starts as null and takes the
// fallback silently; another wrong type is logged first. The default json object is a std::map, so
// a reference to one group stays valid while others are added, which DrawBones relies on.
json& Ledger::Group(const char* name, json fallback) {
  json& group = account_.economy[name];
  if (!SameType(group, fallback)) {
    if (!group.is_null()) Log::Warning("Ledger: economy entry \"" + std::string(name) + "\" of account " + account_.id + " is damaged; reset");
    group = std::move(fallback);
  }
  return group;
}

json& Ledger::Matches() { return Group("matches", json::array()); }

// The pointer goes into the matches array, so it is good only until an entry is added or erased.
json* Ledger::Match(const std::string& matchId) {
  for (auto& m : Matches())
    if (m.is_object() && m.value("id", "") == matchId) return &m;
  return nullptr;
}

// Only "day" and "bones" restart. For "care" this means that an open ad bonus and the bones since
// the last report carry over midnight.
json& Ledger::DayCounter(const char* group) {
  json& counter = Group(group, json::object());
  if (Int(counter, "day", -1) != Today()) {
    // A new server day starts every count again; the rest of the entry stays.
    counter["day"] = Today();
    counter["bones"] = 0;
  }
  return counter;
}

// --- Matches ---

void Ledger::BookMatchStart(const std::string& matchId) {
  // Must run once per match: a second call would deduct again and add a second entry with the same
  // id.
  json& matches = Matches();
  std::int64_t& rating = account_.Rating();
  // The rating is copied before the deduction below, because BookMatchResult takes the player's
  // level from "ratingBefore".
  json entry = {{"id", matchId},     {"time", nowMs_},     {"ratingBefore", rating}, {"started", true},
                {"startAck", false}, {"result", false}};
  // The rating is a score with room to spare; it is kept off the 64-bit edge.
  if (rating > std::numeric_limits<std::int64_t>::min() - eco::kStartRating) rating += eco::kStartRating;
  matches.push_back(std::move(entry));
  while (matches.size() > kMatchesKept) matches.erase(matches.begin());
}

void Ledger::BookMatchResult(const std::string& matchId, int place, std::int64_t bonesticks, bool bookStart) {
  if (!Match(matchId)) {
    if (bookStart) {
      BookMatchStart(matchId);
    } else {
      // Booked long ago and no longer kept: the rating before it is the one it left.
      json& matches = Matches();
      // The start's -18 is already in the account, so a current rating of 982 is stored as 1000.
      // "startAck" is set so that DrawRating can't acknowledge this start a second time.
      matches.push_back({{"id", matchId},
                         {"time", nowMs_},
                         {"ratingBefore", account_.Rating() < std::numeric_limits<std::int64_t>::max() + eco::kStartRating
                                              ? account_.Rating() - eco::kStartRating
                                              : account_.Rating()},
                         {"started", true},
                         {"startAck", true}});
      while (matches.size() > kMatchesKept) matches.erase(matches.begin());
    }
  }
  // Looked up again because the branches above may have added the entry. It can't be null:
  // trimming drops from the front, and the new entry is at the back.
  json& m = *Match(matchId);
  // The place is used as a table index below, so it is forced into 1 to 4.
  const int p = std::clamp(place, 1, 4);
  const int level = eco::PlayerLevel(Int(m, "ratingBefore"));
  const std::int64_t base = eco::ByLevel(eco::kPlaceBones[p - 1], level, eco::kPlaceBonesDefault[p - 1]);
  const std::int64_t limit = eco::ByLevel(eco::kDailyMatchBones, level, eco::kDailyMatchBonesDefault);
  json& day = DayCounter("matchDay");
  const std::int64_t gainedBefore = Int(day, "bones");
  // With base 50, 5 bonesticks, a limit of 200 and 170 already gained, the pay is min(55, 30) =
  // 30. Ad bonuses can push the day's count past the limit, and the outer max then makes the pay 0
  // instead of negative.
  const std::int64_t pay = std::max<std::int64_t>(0, std::min(base + bonesticks, limit - gainedBefore));
  // The day is charged when the pay is booked, not when it is drawn, so drawing the pay later
  // leaves this counter alone.
  day["bones"] = gainedBefore + pay;
  m["result"] = true;
  // From here on the time is that of the result. DrawBones accepts only ad credits that are no
  // older than this.
  m["time"] = nowMs_;
  m["place"] = p;
  // The start's change was already deducted, so it is added back here. If a place were worth 30,
  // the entry would hold 48, and -18 + 48 gives the 30.
  m["rating"] = eco::kPlaceRating[p - 1] - eco::kStartRating;
  m["victory"] = p == 1;
  m["position"] = true;
  m["bones"] = pay;
  // Kept apart from the pay because DrawBones leaves the bonesticks out when it charges an ad
  // bonus to the day.
  m["bonesticks"] = bonesticks;
  // The results screen offers its ad only while the day's gains are under the default limit.
  m["adBonus"] = gainedBefore < eco::kDailyMatchBonesDefault ? pay * multipliers_.gameplay + bonesticks : 0;
}

bool Ledger::DrawRating(std::int64_t amount) {
  json& matches = Matches();
  for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
    json& m = *it;
    // Succeeds without touching the rating, since BookMatchStart has already deducted it. Each
    // start can be acknowledged once.
    if (amount == eco::kStartRating && Flag(m, "started") && !Flag(m, "startAck")) {
      m["startAck"] = true;  // booked when the match started
      return true;
    }
    // The amount must equal one match's remainder exactly; sums over several matches are refused.
    // The test for a positive amount keeps spent entries, which hold 0, from matching.
    if (amount > 0 && Flag(m, "result") && Int(m, "rating") == amount) {
      m["rating"] = 0;
      std::int64_t& rating = account_.Rating();
      if (rating > std::numeric_limits<std::int64_t>::max() - amount) return false;
      rating += amount;
      return true;
    }
  }
  return false;
}

// Clearing the flag makes each booked first place good for one victory.
bool Ledger::DrawVictory() {
  json& matches = Matches();
  for (auto it = matches.rbegin(); it != matches.rend(); ++it)
    if (Flag(*it, "victory")) {
      (*it)["victory"] = false;
      return true;
    }
  return false;
}

// Two matches with the same place can each be drawn once, the newer one first.
bool Ledger::DrawPosition(std::int64_t place) {
  json& matches = Matches();
  for (auto it = matches.rbegin(); it != matches.rend(); ++it)
    if (Flag(*it, "position") && Int(*it, "place") == place) {
      (*it)["position"] = false;
      return true;
    }
  return false;
}

// --- Bones ---

void Ledger::AddAdCredit(const std::string& rewardId) {
  json& credits = Group("adCredits", json::array());
  credits.push_back({{"id", rewardId}, {"time", nowMs_}});
  while (credits.size() > kAdCreditsKept) credits.erase(credits.begin());
}

// Spends the oldest credit that qualifies. For a result at 12:00, an ad rewarded at 12:05 counts
// until 13:05, while one from 11:59 never does. Expired credits are skipped and stay until
// AddAdCredit trims them.
bool Ledger::TakeAdCredit(std::int64_t notBeforeMs) {
  json& credits = Group("adCredits", json::array());
  for (auto it = credits.begin(); it != credits.end(); ++it) {
    const std::int64_t time = Int(*it, "time", -1);
    if (time < notBeforeMs || time + kAdCreditMs < nowMs_) continue;
    credits.erase(it);
    return true;
  }
  return false;
}

void Ledger::NoteCareReport(std::int64_t activity) {
  if (activity < 0 || activity > 3) return;
  json& care = DayCounter("care");
  // The report closes the interval since the last one and binds the next ad
  // bonus to its activity; bones paid after it, up to the claim, join the
  // base (the food and water popups pay after their report).
  care["closed"] = Int(care, "unclaimed");
  care["unclaimed"] = 0;
  care["activity"] = activity;
  care["bonusMs"] = nowMs_;
  care["bonusOpen"] = true;
  // Reopens the allowance per report. The day's total in "bones" is untouched, so frequent reports
  // can't raise the daily cap.
  care["sinceReport"] = 0;
}

std::int64_t Ledger::CareFactor(std::int64_t activity) const {
  switch (activity) {
    case 0:
    case 1: return multipliers_.foodWater;
    case 2: return multipliers_.wash;
    case 3: return multipliers_.exercise;
    // A factor of 1 makes the bonus in DrawBones base x 0, so an unknown activity pays nothing.
    default: return 1;
  }
}

// The sources are tried from the most exact to the loosest, so that a precise claim isn't charged
// to a source that merely has room for it. Past the first two lines the amount is at least 1, so
// spent entries holding 0 can't match.
bool Ledger::DrawBones(std::int64_t amount, std::int64_t tutorialTopUp) {
  if (amount == 0) return true;
  if (amount < 0) return false;
  std::int64_t& bones = account_.Bones();
  // Refuses a sum that would overflow the balance instead of letting it wrap.
  auto credit = [&](std::int64_t n) {
    if (bones > std::numeric_limits<std::int64_t>::max() - n) return false;
    bones += n;
    return true;
  };
  json& matches = Matches();
  // A match's pay, or its ad bonus, of exactly this amount.
  for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
    json& m = *it;
    if (!Flag(m, "result")) continue;
    if (Int(m, "bones") == amount) {
      m["bones"] = 0;
      // Stops DrawMatchPay from paying the same match again by its id.
      m["payDrawn"] = true;
      return credit(amount);
    }
    // TakeAdCredit uses up a credit when it succeeds, so it must stay the last condition, after
    // the amount is known to fit.
    if (Int(m, "adBonus") == amount && TakeAdCredit(Int(m, "time"))) {
      m["adBonus"] = 0;
      json& day = DayCounter("matchDay");
      // With a pay of 55, 5 bonesticks and a multiplier of 2 the bonus is 115, of which 110 count
      // towards the day.
      day["bones"] = Int(day, "bones") + std::max<std::int64_t>(0, amount - Int(m, "bonesticks"));
      return credit(amount);
    }
  }
  if (amount == eco::kRegistrationBones && TakeTutorial("registration")) return credit(amount);
  // Care is done to a dog the account has, and reported at the end of each
  // sitting (UPDATE_DOG_TIMER), at most kCareBonesPerReport between two reports.
  json& care = DayCounter("care");
  // All caps are inclusive. If a report allowed 100 and 80 were paid since the last one, 20 would
  // pass and 21 would fall through to the sources below.
  if (amount <= eco::kMaxCarePayout && Int(care, "bones") + amount <= eco::kCareBonesPerDay &&
      Int(care, "sinceReport") + amount <= eco::kCareBonesPerReport && AnyDogUnlocked(account_)) {
    care["bones"] = Int(care, "bones") + amount;
    care["sinceReport"] = Int(care, "sinceReport") + amount;
    care["unclaimed"] = Int(care, "unclaimed") + amount;
    return credit(amount);
  }
  // The ad bonus of the last report's activity, for an ad watched after that
  // report: its closed interval and what was paid since, times the factor less one.
  if (Flag(care, "bonusOpen")) {
    const std::int64_t base = Int(care, "closed") + Int(care, "unclaimed");
    // With 30 closed, 10 unclaimed and a factor of 3, up to 40 x 2 = 80 can be drawn. The
    // activity's own bones were paid already, hence the factor less one.
    const std::int64_t bonus = base * (CareFactor(Int(care, "activity", -1)) - 1);
    const std::int64_t bonusMs = Int(care, "bonusMs");
    if (amount <= bonus && bonusMs + kCareSittingMs >= nowMs_ && TakeAdCredit(bonusMs)) {
      // One claim closes the bonus even if it asked for less, and clearing both parts keeps these
      // bones out of a later base.
      care["bonusOpen"] = false;
      care["closed"] = 0;
      care["unclaimed"] = 0;
      return credit(amount);
    }
  }
  // A top-up of 0 matches nothing here, and the amount is tested first because TakeTutorial marks
  // the grant as used.
  if (amount <= tutorialTopUp && TakeTutorial("giftBones")) return credit(amount);
  // Less than a match's pay or its ad bonus: the client counted the day's
  // limit or the bonesticks on its own. An ad bonus is drawn once, whole.
  for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
    json& m = *it;
    if (!Flag(m, "result")) continue;
    if (Int(m, "bones") > amount) {
      // Drawing 40 of 55 leaves 15. "payDrawn" stays unset, so the rest can still be drawn here or
      // through DrawMatchPay.
      m["bones"] = Int(m, "bones") - amount;
      return credit(amount);
    }
    if (Int(m, "adBonus") > amount && TakeAdCredit(Int(m, "time"))) {
      m["adBonus"] = 0;
      json& day = DayCounter("matchDay");
      day["bones"] = Int(day, "bones") + std::max<std::int64_t>(0, amount - Int(m, "bonesticks"));
      return credit(amount);
    }
  }
  return false;
}

// An empty result means refusal, while 0 is a successful draw that paid nothing.
std::optional<std::int64_t> Ledger::DrawMatchPay(const std::string& matchId, std::int64_t counted) {
  json* m = Match(matchId);
  if (!m || !Flag(*m, "result") || Flag(*m, "payDrawn")) return std::nullopt;
  // With 55 booked, a count of 60 pays 55 and a count of 40 pays 40. The remaining 15 are then
  // forfeited, as the entry is emptied below.
  const std::int64_t pay = std::clamp<std::int64_t>(counted, 0, Int(*m, "bones"));
  std::int64_t& bones = account_.Bones();
  // Tested before anything changes, so a refused draw leaves the pay in place.
  if (bones > std::numeric_limits<std::int64_t>::max() - pay) return std::nullopt;
  bones += pay;
  (*m)["bones"] = 0;
  (*m)["payDrawn"] = true;
  return pay;
}

// --- Tutorials ---

bool Ledger::TakeTutorial(const char* grant) {
  // Checks and marks in one step, so callers must test every other condition before calling it.
  json& tutorial = Group("tutorial", json::object());
  if (Flag(tutorial, grant)) return false;
  tutorial[grant] = true;
  return true;
}

std::optional<Ledger::GiftTopUp> Ledger::TutorialTopUp() const {
  const json tutorial = account_.economy.value("tutorial", json::object());
  const std::int64_t dog = Int(tutorial, "topUpDog", -1), level = Int(tutorial, "topUpLevel", -1);
  if (!limits::IsDogId(dog) || level < 1) return std::nullopt;
  return GiftTopUp{dog, level};
}

void Ledger::EndTutorialTopUp(std::int64_t upgradedDogId) {
  const auto due = TutorialTopUp();
  // Upgrading another dog leaves the top-up in place. Once ended it isn't set again while any gift
  // is on record, because BookGift names it only for the first.
  if (!due || due->dogId != upgradedDogId) return;
  json& tutorial = Group("tutorial", json::object());
  tutorial.erase("topUpDog");
  tutorial.erase("topUpLevel");
}

bool Ledger::TakeTutorialVictory() {
  json& tutorial = Group("tutorial", json::object());
  const std::int64_t given = Int(tutorial, "victories");
  if (given >= eco::kVictoriesToOpenGift) return false;
  tutorial["victories"] = given + 1;
  return true;
}

// --- Goods ---

std::int64_t Ledger::Owned(const std::string& shortCode) const {
  return Int(account_.economy.value("goods", json::object()), shortCode.c_str());
}

void Ledger::AddGood(const std::string& shortCode) {
  json& goods = Group("goods", json::object());
  goods[shortCode] = Int(goods, shortCode.c_str()) + 1;
}

bool Ledger::TakeGood(const std::string& shortCode) {
  json& goods = Group("goods", json::object());
  const std::int64_t owned = Int(goods, shortCode.c_str());
  if (owned < 1) return false;
  // Dropping the key with the last piece keeps zero counts out of Goods().
  if (owned == 1)
    goods.erase(shortCode);
  else
    goods[shortCode] = owned - 1;
  return true;
}

// Returns a reference to the live record, or to a shared empty object when there is none, and
// never creates the entry.
const json& Ledger::Goods() const {
  static const json kNone = json::object();
  auto it = account_.economy.find("goods");
  return it != account_.economy.end() && it->is_object() ? *it : kNone;
}

void Ledger::AddAdoption(int dogId) {
  json& adoptions = Group("adoptions", json::array());
  // A breed is listed at most once, which is why TakeAdoption needs to erase only one element.
  if (!HasAdoption(dogId)) adoptions.push_back(dogId);
}

bool Ledger::HasAdoption(int dogId) const {
  auto it = account_.economy.find("adoptions");
  if (it == account_.economy.end() || !it->is_array()) return false;
  return std::find(it->begin(), it->end(), json(dogId)) != it->end();
}

bool Ledger::TakeAdoption(int dogId) {
  json& adoptions = Group("adoptions", json::array());
  auto it = std::find(adoptions.begin(), adoptions.end(), json(dogId));
  if (it == adoptions.end()) return false;
  adoptions.erase(it);
  return true;
}

bool Ledger::TakeFirstDog() {
  // Group guarantees a boolean here, so get<bool>() can't throw.
  json& first = Group("firstDog", json(false));
  if (first.get<bool>()) return false;
  first = true;
  return true;
}

// --- Gifts ---

std::optional<std::int64_t> Ledger::GiftDay(std::int64_t dogId) const {
  const json gifts = account_.economy.value("gifts", json::object());
  const std::string key = std::to_string(dogId);
  if (!gifts.is_object() || !gifts.contains(key) || !gifts[key].is_number_integer()) return std::nullopt;
  return gifts[key].get<std::int64_t>();
}

bool Ledger::AnyGift() const {
  auto it = account_.economy.find("gifts");
  return it != account_.economy.end() && it->is_object() && !it->empty();
}

void Ledger::BookGift(std::int64_t dogId, std::int64_t dogLevel) {
  // This test must come before the write below, which would make every gift look like a later one.
  if (!AnyGift()) {
    json& tutorial = Group("tutorial", json::object());
    tutorial["topUpDog"] = dogId;
    tutorial["topUpLevel"] = dogLevel;
  }
  Group("gifts", json::object())[std::to_string(dogId)] = Today();
}

// --- Rotation ---

std::optional<std::string> Ledger::Slot() const {
  const json shop = account_.economy.value("shop", json::object());
  if (!shop.is_object() || !shop.value("slot", json()).is_string()) return std::nullopt;
  return shop["slot"].get<std::string>();
}

void Ledger::SetSlot(const std::string& key) {
  // Replaces the whole entry, so a new slot always starts with its offers unreported.
  Group("shop", json::object()) = json{{"slot", key}, {"reported", false}};
}

bool Ledger::SlotReported() const { return Flag(account_.economy.value("shop", json::object()), "reported"); }

void Ledger::SetSlotReported() { Group("shop", json::object())["reported"] = true; }

}  // namespace server
