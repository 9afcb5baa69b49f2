#pragma once
// Reading the account's script data: the record the backend's event scripts
// keep beside the account. Each reader checks one piece and either gives its
// values or says what is wrong, so the caller can skip that piece alone.
// Times are whole seconds since 0001-01-01 00:00:00.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/date_time.h"
#include "platform/backend_client.h"

namespace Net::ScriptData {

using Json = platform::BackendData;

// The largest seconds value a date-time can hold (9999-12-31 23:59:59).
inline constexpr std::int64_t kMaxSeconds = Zelvo::DateTime::MaxTicks / Zelvo::TimeSpan::TicksPerSecond;

// The zero date-time plus that many seconds.
Zelvo::DateTime TimeFromSeconds(std::int64_t seconds);
// Whole seconds from the zero date-time, the fraction cut off.
std::int64_t SecondsOf(const Zelvo::DateTime& time);

// A whole number: an integer, or a float with no fraction, within int64.
std::optional<std::int64_t> WholeNumber(const Json& value);

struct Feelings {
  std::int64_t love = 0, joy = 0, discipline = 0;
  Zelvo::DateTime timeLastRefresh;
};

struct DogEntry {
  int id = 0;
  bool unlocked = false;
  std::string name;  // "" when absent
  int level = 1;
  std::string sex;  // as sent: "M", "F", anything else
  Zelvo::DateTime timeFood, timeWater, timeWash, timeExercise, timeGift;
  int victories = 0;
  Feelings feelings;
};

struct CardEntry {
  int id = 0;
  bool unlocked = false;
  int level = 1;
};

// Each reader gives nothing and fills `error` when the piece is malformed.
std::optional<DogEntry> ReadDogEntry(const Json& entry, std::string& error);
std::optional<CardEntry> ReadCardEntry(const Json& entry, std::string& error);

// The list under group/list ("DOGS"/"dogs"); nothing with an error when the
// group is not an object or the list is missing or not a list.
const Json* GroupList(const Json& scriptData, const char* group, const char* list, std::string& error);

// A top-level whole number within int, or the default when absent.
std::optional<int> IntOr(const Json& scriptData, const char* key, int fallback, std::string& error);

// A top-level boolean, false when absent.
std::optional<bool> FlagOr(const Json& scriptData, const char* key, std::string& error);

// "LAST_MATCHES": nothing when absent or not a list (the local list stays);
// an empty optional with an error when an item is not a whole number.
std::optional<std::vector<int>> ReadLastMatches(const Json& scriptData, std::string& error);

// "TUTORIALS": the tutorial ids the backend keeps, in order, each once;
// empty when absent; an empty optional with an error when it is not a list
// of whole numbers.
std::optional<std::vector<int>> ReadTutorials(const Json& scriptData, std::string& error);

// A card count from the account's currencies: 0 when absent.
std::optional<int> CardCount(const Json& currencies, const std::string& cardName, std::string& error);

}  // namespace Net::ScriptData
