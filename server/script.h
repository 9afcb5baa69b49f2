#pragma once
// What every event script works with: typed reads of the request's
// attributes that collect what is wrong with them, and the account's
// script-data entries. Shared by the event scripts' files only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "server/account.h"
#include "server/economy.h"
#include "server/economy_tables.h"
#include "server/event_scripts.h"
#include "server/server_limits.h"
#include "wire/player_name.h"

namespace server::scripts {

using nlohmann::json;
namespace lim = server::limits;

// Seconds from 0001-01-01 00:00:00 to 9999-12-31 23:59:59: the range of the
// client's date-times.
inline constexpr std::int64_t kMaxTimeSeconds = 315537897599;

// The longest text each text attribute may carry; others get the request's
// general limit.
inline std::size_t TextLimit(std::string_view key) {
  static constexpr std::pair<std::string_view, std::size_t> kLimits[] = {
      {"DOG_NAME", lim::kMaxDogNameBytes}, {"DOG_SEX", 1},  {"LOGIN_TYPE", 16},
      {"CARD_NAME", 16},                   {"JSON", lim::kMaxLootboxBytes},
  };
  for (const auto& [name, limit] : kLimits)
    if (name == key) return limit;
  return lim::kMaxTextBytes;
}

// A whole number of a JSON value within [min, max]; nothing otherwise.
inline std::optional<std::int64_t> WholeIn(const json& value, std::int64_t min, std::int64_t max) {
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
  Script(const json& attributes, Account& account, ScriptResult& result, const ScriptContext& context)
      : account(account),
        context(context),
        ledger(account, context.nowMs, context.adMultipliers),
        attributes_(attributes),
        result_(result) {}

  Account& account;
  const ScriptContext& context;
  Ledger ledger;

  bool Refuse(std::string_view key, std::string_view why) {
    result_.errors[std::string(key)] = why;
    result_.ok = false;
    return false;
  }
  json& Out() { return result_.scriptData; }
  bool Has(const char* key) const {
    auto it = attributes_.find(key);
    return it != attributes_.end() && !it->is_null();
  }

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
  // A typed name held to the shared rule, trimmed; empty only when allowed.
  bool Name(const char* key, std::string& out, bool emptyAllowed = false) {
    if (!Text(key, out)) return false;
    if (emptyAllowed && out.empty()) return true;
    wire::CheckedName checked = wire::CheckName(out);
    if (!checked.ok()) return Refuse(key, wire::NameProblemText(checked.problem));
    out = std::move(checked.name);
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
  // The entry when the account has one; nothing is made.
  const json* Existing(const char* group, const char* list, std::int64_t id) const {
    const json& data = account.scriptData;
    auto g = data.find(group);
    if (g == data.end() || !g->is_object()) return nullptr;
    auto l = g->find(list);
    if (l == g->end() || !l->is_array()) return nullptr;
    for (const auto& e : *l)
      if (e.is_object() && e.value("id", json()).is_number_integer() && e["id"].get<std::int64_t>() == id) return &e;
    return nullptr;
  }
  bool DogUnlocked(std::int64_t id) const { return IsDogUnlocked(account, id); }
  std::int64_t PlayerLevel() const { return economy::PlayerLevel(account.Rating()); }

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

inline bool ValidDate(std::int64_t year, std::int64_t month, std::int64_t day) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}


// Writes "DOG_NAME" and "DOG_SEX" on the entry of "DOG_ID"; the entry or nothing.
// The shelter's unlock names no dog yet: emptyAllowed keeps its empty name.
inline json* NameDog(Script& s, std::int64_t& id, bool emptyAllowed = false) {
  std::string name, sex;
  if (!s.DogId("DOG_ID", id) || !s.Name("DOG_NAME", name, emptyAllowed) || !s.Sex("DOG_SEX", sex)) return nullptr;
  json* dog = s.Dog(id);
  if (!dog) return nullptr;
  (*dog)["name"] = name;
  (*dog)["sex"] = sex;
  return dog;
}

}  // namespace server::scripts
