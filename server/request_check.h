#pragma once
// What every request must be before it goes further: each text valid UTF-8
// and no longer than the longest text field, the whole no larger than the
// request limit, nested no deeper than the request depth (server_limits.h).

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace server {

bool IsValidUtf8(std::string_view text);

// Nothing when the request may go on; else the reason it is refused:
// "INVALID_UTF8", "TOO_LARGE" or "TOO_DEEP".
std::optional<std::string_view> CheckRequestShape(const nlohmann::json& request);

}  // namespace server
