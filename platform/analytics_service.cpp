/*
 * Answers analytics calls with a result code and appends the accepted ones to a log file. A custom
 * event passes the checks and then the hourly limit, a transaction a shorter set of checks, and a
 * scripted result replaces either outcome. Both then go through Record, which keeps the call
 * whatever its result and writes it when the result is Ok. The members are used without any
 * locking, so callers on several threads must take turns.
 */
#include "platform/analytics_service.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/app/application.h"
#include "engine/files/durable_file.h"
#include "engine/app/log.h"
#include "engine/time/time.h"

namespace platform {

namespace {

constexpr std::int64_t kHourMs = 3'600'000;

// Keeps the JSON type of the stored value: true is written as a JSON boolean, although ToText
// counts it as the four letters of "True".
nlohmann::json ToJson(const AnalyticsValue& v) {
  return std::visit([](const auto& x) { return nlohmann::json(x); }, v.Value());
}

}  // namespace

const char* AnalyticsResultName(AnalyticsResult result) {
  switch (result) {
    case AnalyticsResult::Ok: return "Ok";
    case AnalyticsResult::NotInitialized: return "NotInitialized";
    case AnalyticsResult::AnalyticsDisabled: return "AnalyticsDisabled";
    case AnalyticsResult::TooManyItems: return "TooManyItems";
    case AnalyticsResult::SizeLimitReached: return "SizeLimitReached";
    case AnalyticsResult::TooManyRequests: return "TooManyRequests";
    case AnalyticsResult::InvalidData: return "InvalidData";
    case AnalyticsResult::UnsupportedPlatform: return "UnsupportedPlatform";
    case AnalyticsResult::WriteFailed: return "WriteFailed";
  }
  return "Unknown";
}

std::string AnalyticsValue::ToText() const {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::string>) {
          return x;
        } else if constexpr (std::is_same_v<T, bool>) {
          return x ? "True" : "False";
        } else {
          // Large enough for both number types: an int64 takes at most 20 characters and the
          // shortest exact form of a double at most 24.
          char buf[32];
          auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x);
          return ec == std::errc() ? std::string(buf, end) : std::string();
        }
      },
      value_);
}

AnalyticsService& AnalyticsService::Get() {
  static AnalyticsService* service = new AnalyticsService();  // lives to process exit
  return *service;
}

AnalyticsService::AnalyticsService()
    : logFile_(engine::Application::DataPath() / "analytics" / "events.jsonl") {}

AnalyticsResult AnalyticsService::Check(std::string_view name,
                                        const AnalyticsProperties& properties) {
  // The first failure decides the answer, so the order matters: eleven properties of which one has
  // an empty key give InvalidData, not TooManyItems.
  if (!supported_) return AnalyticsResult::UnsupportedPlatform;
  if (!initialized_) return AnalyticsResult::NotInitialized;
  if (!enabled_) return AnalyticsResult::AnalyticsDisabled;
  if (name.empty()) return AnalyticsResult::InvalidData;
  for (const auto& [key, value] : properties) {
    if (key.empty()) return AnalyticsResult::InvalidData;
    // JSON has no infinity or NaN, and the library would write null in their place.
    if (value.Is<double>() && !std::isfinite(value.As<double>())) return AnalyticsResult::InvalidData;
  }
  if (properties.size() > kMaxParameters) return AnalyticsResult::TooManyItems;
  std::size_t chars = 0;
  // Keys and values count, the event's name doesn't: "level" with the value 12 adds 5 + 2 = 7. A
  // total of exactly 500 still passes.
  for (const auto& [key, value] : properties) chars += key.size() + value.ToText().size();
  if (chars > kMaxContentChars) return AnalyticsResult::SizeLimitReached;
  return AnalyticsResult::Ok;
}

AnalyticsResult AnalyticsService::CustomEvent(std::string_view name,
                                              const AnalyticsProperties& properties) {
  AnalyticsResult result = Check(name, properties);
  // Times are added in call order, so the oldest is at the front and the loop can stop at the
  // first one younger than an hour.
  const std::int64_t now = engine::Time::UtcNowUnixMs();
  while (!sentAtMs_.empty() && now - sentAtMs_.front() >= kHourMs) sentAtMs_.pop_front();
  // Tested when the checks gave Ok, so an earlier failure keeps its own code. With 100 accepted
  // events in the window, the next one is refused.
  if (result == AnalyticsResult::Ok && sentAtMs_.size() >= static_cast<std::size_t>(kMaxEventsPerHour))
    result = AnalyticsResult::TooManyRequests;
  // Replaces both the checks and the hourly limit. A scripted Ok is still written to the file, so
  // it can end as WriteFailed.
  if (!scripted_.empty()) {
    result = scripted_.front();
    scripted_.pop_front();
  }
  result = Record(Call::Kind::CustomEvent, name, properties, result);
  // Uses the result Record returned, so an event that was refused or couldn't be written costs
  // nothing of the hourly limit.
  if (result == AnalyticsResult::Ok) sentAtMs_.push_back(now);
  return result;
}

AnalyticsResult AnalyticsService::Transaction(std::string_view productId, double price,
                                              std::string_view currency, std::string_view receipt,
                                              std::string_view signature,
                                              bool usingPurchasingService) {
  AnalyticsProperties values{{"price", price},
                             {"currency", currency},
                             {"receipt", receipt},
                             {"signature", signature},
                             {"usingPurchasingService", usingPurchasingService}};
  // Check isn't used here: the property and size limits don't apply, an empty receipt or signature
  // is accepted, and a transaction doesn't count towards the hourly limit.
  AnalyticsResult result = AnalyticsResult::Ok;
  if (!supported_) result = AnalyticsResult::UnsupportedPlatform;
  else if (!initialized_) result = AnalyticsResult::NotInitialized;
  else if (!enabled_) result = AnalyticsResult::AnalyticsDisabled;
  else if (productId.empty() || currency.empty() || !std::isfinite(price))
    result = AnalyticsResult::InvalidData;
  // The same queue serves custom events, so scripted results are used up in the order of calls of
  // both kinds.
  if (!scripted_.empty()) {
    result = scripted_.front();
    scripted_.pop_front();
  }
  return Record(Call::Kind::Transaction, productId, std::move(values), result);
}

AnalyticsResult AnalyticsService::Record(Call::Kind kind, std::string_view name,
                                         AnalyticsProperties properties, AnalyticsResult result) {
  // Stored before writing, because Append reads the stored call and a failed write then corrects
  // the result in place.
  calls_.push_back({kind, std::string(name), std::move(properties), result});
  // Accepted means written: an event the file did not take is not sent.
  if (result == AnalyticsResult::Ok && !Append(calls_.back())) calls_.back().result = AnalyticsResult::WriteFailed;
  return calls_.back().result;
}

bool AnalyticsService::Append(const Call& call) {
  // Writing is turned off, which counts as success, so the call keeps its Ok.
  if (logFile_.empty()) return true;
  nlohmann::json line;
  line["time_ms"] = engine::Time::UtcNowUnixMs();
  line["type"] = call.kind == Call::Kind::CustomEvent ? "event" : "transaction";
  line[call.kind == Call::Kind::CustomEvent ? "name" : "product_id"] = call.name;
  // Starts as an object so that a call without properties writes {} instead of null.
  nlohmann::json props = nlohmann::json::object();
  for (const auto& [key, value] : call.properties) props[key] = ToJson(value);
  line["properties"] = std::move(props);

  // Invalid UTF-8 in a property is replaced rather than failing the write.
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::string why;
  if (!engine::DurableFile::Append(logFile_, text, &why)) {
    engine::Log::Error("AnalyticsService: the event \"" + call.name + "\" could not be written (" + why +
                       "); it is lost");
    return false;
  }
  return true;
}

}  // namespace platform
