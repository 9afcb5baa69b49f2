#pragma once
// Stand-in for the engine's analytics service: custom events with properties
// and store transactions, answered with the service's result codes and its
// limits. Accepted events are appended, one JSON object per line, to
// "<data path>/analytics/events.jsonl" so a person can read what the game
// reported. Tests can script results and read every call back.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

enum class AnalyticsResult {
  Ok,
  NotInitialized,
  AnalyticsDisabled,
  TooManyItems,
  SizeLimitReached,
  TooManyRequests,
  InvalidData,
  UnsupportedPlatform,
  // The stand-in's own: the event passed the checks but could not be
  // written to its file (a full disk), so it was not sent. Logged by the
  // service.
  WriteFailed,
};

const char* AnalyticsResultName(AnalyticsResult result);

// One property value: text, whole number, boolean or number with fraction.
class AnalyticsValue {
 public:
  using Storage = std::variant<std::string, std::int64_t, bool, double>;

  AnalyticsValue() = default;
  AnalyticsValue(std::string v) : value_(std::move(v)) {}
  AnalyticsValue(std::string_view v) : value_(std::string(v)) {}
  AnalyticsValue(const char* v) : value_(std::string(v ? v : "")) {}
  AnalyticsValue(bool v) : value_(v) {}
  AnalyticsValue(int v) : value_(std::int64_t{v}) {}
  AnalyticsValue(long v) : value_(std::int64_t{v}) {}
  AnalyticsValue(long long v) : value_(std::int64_t{v}) {}
  AnalyticsValue(unsigned v) : value_(std::int64_t{v}) {}
  AnalyticsValue(float v) : value_(double{v}) {}
  AnalyticsValue(double v) : value_(v) {}

  const Storage& Value() const { return value_; }
  template <class T>
  bool Is() const { return std::holds_alternative<T>(value_); }
  template <class T>
  const T& As() const { return std::get<T>(value_); }
  // The value as the service counts it towards its size limit.
  std::string ToText() const;

  bool operator==(const AnalyticsValue&) const = default;

 private:
  Storage value_;
};

using AnalyticsProperties = std::map<std::string, AnalyticsValue, std::less<>>;

class AnalyticsService {
 public:
  static constexpr std::size_t kMaxParameters = 10;
  static constexpr std::size_t kMaxContentChars = 500;
  static constexpr int kMaxEventsPerHour = 100;

  struct Call {
    enum class Kind { CustomEvent, Transaction } kind;
    std::string name;  // event name, or the product id of a transaction
    AnalyticsProperties properties;  // a transaction's values, by field name
    AnalyticsResult result;
  };

  // The process-wide service.
  static AnalyticsService& Get();

  const std::string& DisplayName() const { return displayName_; }

  AnalyticsResult CustomEvent(std::string_view name, const AnalyticsProperties& properties);
  AnalyticsResult Transaction(std::string_view productId, double price, std::string_view currency,
                              std::string_view receipt, std::string_view signature,
                              bool usingPurchasingService);

  // State the real service has: whether it has started, whether collection is
  // on (the player or the app may turn it off), whether the platform has it.
  void SetInitialized(bool v) { initialized_ = v; }
  void SetEnabled(bool v) { enabled_ = v; }
  bool Enabled() const { return enabled_; }
  void SetDeviceStatsEnabled(bool v) { deviceStats_ = v; }
  bool DeviceStatsEnabled() const { return deviceStats_; }
  void SetPlatformSupported(bool v) { supported_ = v; }

  // The next calls answer these results (in order) instead of the checks.
  void ScriptResult(AnalyticsResult result) { scripted_.push_back(result); }

  const std::vector<Call>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

  // Back to the service of a new process: started, enabled, nothing sent
  // this hour, no calls or scripted results, writing to the data folder.
  void Reset() { *this = AnalyticsService(); }

  // Where accepted events are written; empty turns writing off.
  void SetLogFile(std::filesystem::path file) { logFile_ = std::move(file); }
  const std::filesystem::path& LogFile() const { return logFile_; }

 private:
  AnalyticsService();
  AnalyticsResult Check(std::string_view name, const AnalyticsProperties& properties);
  AnalyticsResult Record(Call::Kind kind, std::string_view name, AnalyticsProperties properties,
                         AnalyticsResult result);
  bool Append(const Call& call);

  std::string displayName_ = "Glorp Analytics";
  bool initialized_ = true;
  bool enabled_ = true;
  bool deviceStats_ = false;
  bool supported_ = true;
  std::deque<AnalyticsResult> scripted_;
  std::deque<std::int64_t> sentAtMs_;  // accepted custom events of the last hour
  std::vector<Call> calls_;
  std::filesystem::path logFile_;
};

}  // namespace platform
