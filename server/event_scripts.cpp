/*
 * Finds the handler for a request's event key in one table and runs it on the account it is given.
 * RunEventScript wraps the attributes, account, result and context in a Script; the handler reads
 * its input through that, writes to the account and returns false to refuse. CheckAttributeTexts
 * is a separate pass over text lengths and touches no account.
 */
#include "server/event_scripts.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <vector>

#include "server/script.h"

namespace server {

namespace scripts {
namespace {

// Flags a client may set through "ACCOUNT_LOGIN_DATA"; any other name would
// let it write arbitrary keys of the record.
bool IsLoginFlag(const std::string& name) { return name == "LOGIN_GY" || name == "LOGIN_UP" || name == "LOGIN_GC"; }

bool AccountLoginData(Script& s) {
  std::string type;
  std::int64_t value = 0;
  if (!s.Text("LOGIN_TYPE", type) || !s.Number("LOGIN_VALUE", value)) return false;
  if (!IsLoginFlag(type)) return s.Refuse("LOGIN_TYPE", "UNKNOWN");
  // Stored as a boolean, so 7 becomes true and 0 false.
  s.account.scriptData[type] = value != 0;
  return true;
}

bool ChangeDogName(Script& s) {
  std::int64_t id = 0;
  return NameDog(s, id) != nullptr;
}

bool UpdateDogTimer(Script& s) {
  static constexpr const char* kKeys[] = {"time_food", "time_water", "time_wash", "time_exercise", "time_gift"};
  std::int64_t id = 0, activity = 0, time = 0;
  // The bounds 0 to 4 keep activity inside kKeys; a new key needs both changed together.
  if (!s.DogId("DOG_ID", id) || !s.Number("ACTIVITY", activity, 0, 4) || !s.Time("TIME", time)) return false;
  json* dog = s.Dog(id);
  if (!dog) return false;
  // Care of an owned dog ends a sitting and allows the next one's bones; the
  // same report again is no new care.
  const bool repeated = WholeIn(dog->value(kKeys[activity], json()), 0, kMaxTimeSeconds) == time;
  (*dog)[kKeys[activity]] = time;
  // repeated has to be worked out before the new time is stored; compared afterwards, a first
  // report would look like a repeat.
  if (!repeated && s.DogUnlocked(id)) s.ledger.NoteCareReport(activity);
  return true;
}

bool UpdateDogFeelings(Script& s) {
  std::int64_t id = 0, love = 0, joy = 0, discipline = 0, time = 0;
  if (!s.DogId("DOG_ID", id) || !s.Number("LOVE", love) || !s.Number("JOY", joy) ||
      !s.Number("DISCIPLINE", discipline) || !s.Time("TIME", time))
    return false;
  json* dog = s.Dog(id);
  if (!dog) return false;
  (*dog)["feelings"] = json{{"love", love}, {"joy", joy}, {"discipline", discipline}, {"timeLastRefresh", time}};
  return true;
}

// The tutorials a client reports: the intro (1), the home screen's (2), the
// gift (4) and the feelings (6). The ids are kept once each, in order, under
// "TUTORIALS"; the gift's own flag stays, as the economy reads it.
bool IsTutorialId(std::int64_t id) { return id == 1 || id == 2 || id == 4 || id == 6; }

bool TutorialCompleted(Script& s) {
  std::int64_t id = 0;
  if (!s.Number("TUTORIAL_ID", id)) return false;
  if (!IsTutorialId(id)) return s.Refuse("TUTORIAL_ID", "UNKNOWN");
  // On a first report operator[] inserts a null entry, which the next line turns into an array.
  json& kept = s.account.scriptData["TUTORIALS"];
  if (!kept.is_array()) kept = json::array();
  std::vector<std::int64_t> ids;
  for (const json& e : kept)
    if (e.is_number_integer() && IsTutorialId(e.get<std::int64_t>())) ids.push_back(e.get<std::int64_t>());
  ids.push_back(id);
  // unique drops equal neighbours alone, so the sort must come first: 1, 6 and a new 1 become 1,
  // 1, 6 and then 1, 6.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  kept = ids;
  if (id == 4) s.account.scriptData["TUTORIAL_GIFT"] = true;
  return true;
}

bool GetTime(Script& s) {
  s.Out()["time"] = s.context.nowMs;
  return true;
}

const std::map<std::string, Handler, std::less<>>& Scripts() {
  // Built once, on the first call, and returned by reference, so RunEventScript may compare
  // iterators from separate calls.
  static const std::map<std::string, Handler, std::less<>> scripts = [] {
    std::map<std::string, Handler, std::less<>> all = {
        {"ACCOUNT_LOGIN_DATA", AccountLoginData},
        {"CHANGE_DOG_NAME", ChangeDogName},
        {"UPDATE_DOG_TIMER", UpdateDogTimer},
        {"UPDATE_DOG_FEELINGS", UpdateDogFeelings},
        {"TUTORIAL_COMPLETED", TutorialCompleted},
        {"GET_TIME", GetTime},
    };
    // emplace leaves an existing key alone, so a handler listed above wins over an economy script
    // of the same key.
    for (const auto& e : EconomyScripts()) all.emplace(e.key, e.handler);
    return all;
  }();
  return scripts;
}

}  // namespace
}  // namespace scripts

bool IsEventKey(const std::string& eventKey) { return scripts::Scripts().count(eventKey) != 0; }

bool CheckAttributeTexts(const nlohmann::json& attributes, nlohmann::json& errors) {
  if (!attributes.is_object()) return true;
  bool ok = true;
  // Goes on after a failure so that errors names each text that is too long. Sizes are in bytes,
  // and strings nested inside another value are not measured.
  for (const auto& [key, value] : attributes.items()) {
    if (value.is_string() && value.get_ref<const std::string&>().size() > scripts::TextLimit(key)) {
      errors[key] = "INVALID";
      ok = false;
    }
  }
  return ok;
}

ScriptResult RunEventScript(const std::string& eventKey, const nlohmann::json& attributes, Account& account,
                            const ScriptContext& context) {
  ScriptResult result;
  auto it = scripts::Scripts().find(eventKey);
  if (it == scripts::Scripts().end()) {
    result.ok = false;
    result.errors["eventKey"] = "UNKNOWN";
    return result;
  }
  // Attributes that are not an object count as none. A named constant keeps both arms of the
  // conditional below lvalues, so the request's attributes are not copied.
  static const nlohmann::json kNoAttributes = nlohmann::json::object();
  scripts::Script script(attributes.is_object() ? attributes : kNoAttributes, account, result, context);
  // A false from the handler fails the result even if it left no error behind.
  if (!it->second(script)) result.ok = false;
  return result;
}

}  // namespace server
