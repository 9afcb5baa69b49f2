#pragma once
// The backend's event scripts: one per event key, each working on a copy of
// the account. A script either succeeds (the caller then commits the copy) or
// refuses with errors and the copy is thrown away, so nothing is half-applied.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/account.h"
#include "server/economy_tables.h"

namespace server {

struct ScriptResult {
  bool ok = true;
  nlohmann::json errors = nlohmann::json::object();
  nlohmann::json scriptData = nlohmann::json::object();  // what the script returns to the caller
};

// What a script may read beyond the request and the account.
struct ScriptContext {
  std::int64_t nowMs = 0;  // the server clock, milliseconds since 1970-01-01 UTC
  economy::AdMultipliers adMultipliers;
};

bool IsEventKey(const std::string& eventKey);

// Checks each text attribute against its field's longest text, before the
// request goes near the store; false (with errors set) when one is too long.
bool CheckAttributeTexts(const nlohmann::json& attributes, nlohmann::json& errors);

// Runs the script of eventKey with the request's attributes. An unknown key
// is refused.
ScriptResult RunEventScript(const std::string& eventKey, const nlohmann::json& attributes, Account& account,
                            const ScriptContext& context);

namespace scripts {
class Script;
using Handler = bool (*)(Script&);
struct Entry {
  const char* key;
  Handler handler;
};
// The scripts that move currencies, cards, ratings and rewards
// (server/economy_scripts.cpp).
const std::vector<Entry>& EconomyScripts();
}  // namespace scripts

}  // namespace server
