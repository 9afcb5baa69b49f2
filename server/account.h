#pragma once
// One backend account as the service works on it: identity, balances and the
// script-data record that the event scripts keep.

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace server {

struct Account {
  std::string id;
  std::string displayName;
  std::string userName;      // empty: no user-name sign-in
  std::string passwordHash;  // libsodium hash text; empty: no password
  std::string country;       // country code of the account's location
  // Numbered currencies 1..6 (index 0 is currency 1): 1 XP, 2 rating, 3 bones,
  // 4 coins; 5 and 6 are unused by the game.
  std::array<std::int64_t, 6> currency{};
  // Named currencies: the card counts, by card name.
  std::map<std::string, std::int64_t> cards;
  nlohmann::json scriptData = nlohmann::json::object();
  // What the backend keeps for itself and never sends: entitlements not yet
  // drawn, goods owned, the day's counters (server/economy.h).
  nlohmann::json economy = nlohmann::json::object();
  // Developer tools that grant money work only on a test account.
  bool testAccount = false;
  std::int64_t createdMs = 0;

  std::int64_t& Xp() { return currency[0]; }
  std::int64_t& Rating() { return currency[1]; }
  std::int64_t& Bones() { return currency[2]; }
  std::int64_t& Coins() { return currency[3]; }
};

}  // namespace server
