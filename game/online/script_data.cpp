/*
 * Checks and converts single pieces of the account's JSON, keeping no state and leaving the input
 * unchanged. The public readers are built from small typed ones that return false after writing a
 * message with the key's name into the caller's error string, and that failure is passed up as an
 * empty result. An absent key and an explicit null are treated alike.
 */
#include "game/online/script_data.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Net::ScriptData {

namespace {

// The pointer refers into object, so it is valid only while that document lives unchanged. A value
// that is not an object gives null, the same as a missing key.
const Json* Find(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

bool Fail(std::string& error, const char* key, const char* why) {
  error = std::string("\"") + key + "\" " + why;
  return false;
}

// The int under key; `required` makes an absent key an error.
bool ReadInt(const Json& object, const char* key, bool required, int& out, std::string& error) {
  const Json* value = Find(object, key);
  // An absent optional key succeeds and leaves out as the caller set it, which is how IntOr's
  // fallback and CardCount's zero survive.
  if (!value) return !required || Fail(error, key, "missing");
  auto n = WholeNumber(*value);
  if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
    return Fail(error, key, "is not a whole number");
  out = static_cast<int>(*n);
  return true;
}

// An absent key keeps the value out already holds, and the full int64 range is accepted.
bool ReadLong(const Json& object, const char* key, std::int64_t& out, std::string& error) {
  const Json* value = Find(object, key);
  if (!value) return true;
  auto n = WholeNumber(*value);
  if (!n) return Fail(error, key, "is not a whole number");
  out = *n;
  return true;
}

bool ReadBool(const Json& object, const char* key, bool& out, std::string& error) {
  const Json* value = Find(object, key);
  if (!value) return Fail(error, key, "missing");
  if (!value->is_boolean()) return Fail(error, key, "is not a boolean");
  out = value->get<bool>();
  return true;
}

// An absent time is the zero date-time.
bool ReadTime(const Json& object, const char* key, Zelvo::DateTime& out, std::string& error) {
  const Json* value = Find(object, key);
  if (!value) {
    out = Zelvo::DateTime();
    return true;
  }
  auto n = WholeNumber(*value);
  // The bounds are tested before converting, so a negative time is an error here, whereas
  // TimeFromSeconds alone would turn -5 into the zero date-time.
  if (!n || *n < 0 || *n > kMaxSeconds) return Fail(error, key, "is not a time");
  out = TimeFromSeconds(*n);
  return true;
}

}  // namespace

Zelvo::DateTime TimeFromSeconds(std::int64_t seconds) {
  return Zelvo::DateTime::FromSecondsSinceYearOne(seconds < 0 ? 0 : seconds);
}

std::int64_t SecondsOf(const Zelvo::DateTime& time) { return time.SecondsSinceYearOne(); }

std::optional<std::int64_t> WholeNumber(const Json& value) {
  // Unsigned values are tested first because is_number_integer is true for them as well; reading
  // 2^63 as signed there would bypass the overflow check.
  if (value.is_number_unsigned()) {
    auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // 2^63 is the first double past the int64 range.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
      return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

std::optional<DogEntry> ReadDogEntry(const Json& entry, std::string& error) {
  if (!entry.is_object()) {
    error = "a dog entry is not an object";
    return std::nullopt;
  }
  DogEntry dog;
  // The chain stops at the first failure, so error names the first bad key in this order. Only
  // victories and the times may be absent: victories then stays 0 and the time becomes the zero
  // date-time.
  if (!ReadInt(entry, "id", true, dog.id, error) || !ReadBool(entry, "unlocked", dog.unlocked, error) ||
      !ReadInt(entry, "level", true, dog.level, error) || !ReadInt(entry, "victories", false, dog.victories, error) ||
      !ReadTime(entry, "time_food", dog.timeFood, error) || !ReadTime(entry, "time_water", dog.timeWater, error) ||
      !ReadTime(entry, "time_wash", dog.timeWash, error) ||
      !ReadTime(entry, "time_exercise", dog.timeExercise, error) || !ReadTime(entry, "time_gift", dog.timeGift, error))
    return std::nullopt;
  if (const Json* name = Find(entry, "name")) {
    if (!name->is_string()) {
      Fail(error, "name", "is not a text");
      return std::nullopt;
    }
    dog.name = name->get<std::string>();
  }
  // Unlike name, a sex that is not text is ignored and leaves the empty string instead of failing
  // the entry.
  if (const Json* sex = Find(entry, "sex"); sex && sex->is_string()) dog.sex = sex->get<std::string>();
  // Absent feelings keep their zeros; once the object is there, one bad value inside rejects the
  // whole dog.
  if (const Json* feelings = Find(entry, "feelings")) {
    if (!feelings->is_object()) {
      Fail(error, "feelings", "is not an object");
      return std::nullopt;
    }
    Feelings& f = dog.feelings;
    if (!ReadLong(*feelings, "love", f.love, error) || !ReadLong(*feelings, "joy", f.joy, error) ||
        !ReadLong(*feelings, "discipline", f.discipline, error) ||
        !ReadTime(*feelings, "timeLastRefresh", f.timeLastRefresh, error))
      return std::nullopt;
  }
  return dog;
}

std::optional<CardEntry> ReadCardEntry(const Json& entry, std::string& error) {
  if (!entry.is_object()) {
    error = "a card entry is not an object";
    return std::nullopt;
  }
  CardEntry card;
  if (!ReadInt(entry, "id", true, card.id, error) || !ReadBool(entry, "unlocked", card.unlocked, error) ||
      !ReadInt(entry, "level", true, card.level, error))
    return std::nullopt;
  return card;
}

// Gives a pointer into scriptData, not a copy, so the caller must keep that document alive while
// using the list. An absent group gets the same message as one of the wrong type.
const Json* GroupList(const Json& scriptData, const char* group, const char* list, std::string& error) {
  const Json* g = Find(scriptData, group);
  if (!g || !g->is_object()) {
    Fail(error, group, "is not an object");
    return nullptr;
  }
  const Json* l = Find(*g, list);
  if (!l || !l->is_array()) {
    Fail(error, list, "is not a list");
    return nullptr;
  }
  return l;
}

std::optional<int> IntOr(const Json& scriptData, const char* key, int fallback, std::string& error) {
  int value = fallback;
  if (!ReadInt(scriptData, key, false, value, error)) return std::nullopt;
  return value;
}

std::optional<bool> FlagOr(const Json& scriptData, const char* key, std::string& error) {
  const Json* value = Find(scriptData, key);
  if (!value) return false;
  if (!value->is_boolean()) {
    Fail(error, key, "is not a boolean");
    return std::nullopt;
  }
  return value->get<bool>();
}

namespace {

// The whole numbers of a list; nothing, with an error naming key, when an
// item is not one within int.
std::optional<std::vector<int>> WholeNumbers(const Json& list, const char* key, std::string& error) {
  std::vector<int> out;
  for (const Json& item : list) {
    auto n = WholeNumber(item);
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()) {
      Fail(error, key, "holds a value that is not a whole number");
      return std::nullopt;
    }
    out.push_back(static_cast<int>(*n));
  }
  return out;
}

}  // namespace

std::optional<std::vector<int>> ReadLastMatches(const Json& scriptData, std::string& error) {
  const Json* list = Find(scriptData, "LAST_MATCHES");
  // error is left untouched here, so a caller can tell an absent list from a malformed one only if
  // error was empty before the call.
  if (!list || !list->is_array()) return std::nullopt;
  return WholeNumbers(*list, "LAST_MATCHES", error);
}

std::optional<std::vector<int>> ReadTutorials(const Json& scriptData, std::string& error) {
  const Json* list = Find(scriptData, "TUTORIALS");
  if (!list) return std::vector<int>{};
  if (!list->is_array()) {
    Fail(error, "TUTORIALS", "is not a list");
    return std::nullopt;
  }
  auto ids = WholeNumbers(*list, "TUTORIALS", error);
  if (!ids) return std::nullopt;
  // unique removes only equal neighbours, so the sort has to come first: [3, 1, 3] becomes {1, 3}.
  std::sort(ids->begin(), ids->end());
  ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
  return ids;
}

// The card's name is itself the key. When currencies is not an object, the card counts as absent
// and the result is 0.
std::optional<int> CardCount(const Json& currencies, const std::string& cardName, std::string& error) {
  int count = 0;
  if (!ReadInt(currencies, cardName.c_str(), false, count, error)) return std::nullopt;
  return count;
}

}  // namespace Net::ScriptData
