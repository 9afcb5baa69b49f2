#pragma once
// The backend's event scripts: one per event key, each working on a copy of
// the account. A script either succeeds (the caller then commits the copy) or
// refuses with errors and the copy is thrown away, so nothing is half-applied.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "server/account.h"

namespace server {

struct ScriptResult {
  bool ok = true;
  nlohmann::json errors = nlohmann::json::object();
  nlohmann::json scriptData = nlohmann::json::object();  // what the script returns to the caller
};

bool IsEventKey(const std::string& eventKey);

// Checks each text attribute against its field's longest text, before the
// request goes near the store; false (with errors set) when one is too long.
bool CheckAttributeTexts(const nlohmann::json& attributes, nlohmann::json& errors);

// Runs the script of eventKey with the request's attributes at server time
// nowMs (milliseconds since 1970-01-01 UTC). An unknown key is refused.
ScriptResult RunEventScript(const std::string& eventKey, const nlohmann::json& attributes, Account& account,
                            std::int64_t nowMs);

}  // namespace server
