/*
 * Builds skills from asset JSON and answers for their numbered, level-scaled parameters. Loading
 * goes through FromJson, which reads the id, has Create make the matching kind, then lets
 * VisitFields hand its members by reference to a JsonFields reader that fills them. Each kind
 * supplies two overrides that must agree: VisitKindFields names its members for the reader, and
 * Param maps a parameter number to the same members. The public getters go through Param, so they
 * need no knowledge of the kind, and fall back to a default when the number is not declared.
 * TriggerAbility stands apart from the data and only announces a use.
 */
#include "game/match/skills/skill.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "engine/app/log.h"
#include "framework/core/notifications.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/used_events.h"
#include "game/match/skills/skill_packets.h"

namespace {

using Json = nlohmann::json;

// The names are compared exactly, so "circle" or "Circle" fails the asset. A new enumerator needs
// a row here before an asset can use it.
constexpr std::array<std::pair<const char*, Skill::FeedbackShape>, 4> kShapes{{
    {"NONE", Skill::FeedbackShape::NONE},
    {"CIRCLE", Skill::FeedbackShape::CIRCLE},
    {"CONE", Skill::FeedbackShape::CONE},
    {"ARROW", Skill::FeedbackShape::ARROW},
}};

constexpr std::array<std::pair<const char*, Skill::ParameterUnits>, 4> kUnits{{
    {"NONE", Skill::ParameterUnits::NONE},
    {"METERS", Skill::ParameterUnits::METERS},
    {"SECONDS", Skill::ParameterUnits::SECONDS},
    {"PERCENTAGE", Skill::ParameterUnits::PERCENTAGE},
}};

// Reads every field from the asset; the first that is missing or of the
// wrong type makes the asset unusable.
class JsonFields : public Skill::Fields {
 public:
  // Keeps a reference and a view, not copies, so the JSON and the origin text must outlive the
  // reader. FromJson meets this by using it only as a local.
  JsonFields(const Json& json, std::string_view origin) : json_(json), origin_(origin) {}
  bool ok() const { return ok_; }

  void Text(const char* name, std::string& value) override {
    if (const Json* v = Find(name, &Json::is_string, "text")) value = v->get<std::string>();
  }
  // Any JSON number will do here, so both 3 and 3.5 are accepted. Int is stricter: 3.0 is stored
  // as a floating-point number and is refused there.
  void Float(const char* name, float& value) override {
    if (const Json* v = Find(name, &Json::is_number, "number")) value = v->get<float>();
  }
  void Int(const char* name, int& value) override {
    if (const Json* v = Find(name, &Json::is_number_integer, "whole number")) value = v->get<int>();
  }
  void Bool(const char* name, bool& value) override {
    if (const Json* v = Find(name, &Json::is_boolean, "true or false")) value = v->get<bool>();
  }
  void Shape(const char* name, Skill::FeedbackShape& value) override { Named(name, kShapes, value); }
  void Units(const char* name, Skill::ParameterUnits& value) override { Named(name, kUnits, value); }

 private:
  // Looks up one field and tests its type with the given nlohmann predicate. The result points
  // into the JSON held by the caller. On null the failure is already recorded, so the callers just
  // leave their value as it was.
  const Json* Find(const char* name, bool (Json::*is)() const noexcept, const char* what) {
    auto it = json_.find(name);
    if (it == json_.end() || !((*it).*is)()) {
      Fail(std::string(name) + " is not a " + what);
      return nullptr;
    }
    return &*it;
  }
  // Finds the enumerator by a linear search over the name table. A text that matches no row leaves
  // value untouched and fails the asset, rather than falling back to NONE.
  template <class E, std::size_t N>
  void Named(const char* name, const std::array<std::pair<const char*, E>, N>& names, E& value) {
    const Json* v = Find(name, &Json::is_string, "name");
    if (!v) return;
    const std::string text = v->get<std::string>();
    for (const auto& [n, e] : names) {
      if (text == n) {
        value = e;
        return;
      }
    }
    Fail(std::string(name) + " \"" + text + "\" is no value of its kind");
  }
  // The walk over the fields goes on after a failure, but only the first one is logged. ok_ never
  // returns to true, so later good fields cannot rescue the asset.
  void Fail(const std::string& what) {
    if (ok_) engine::Log::Error("Skill: " + std::string(origin_) + ": " + what);
    ok_ = false;
  }

  const Json& json_;
  std::string_view origin_;
  bool ok_ = true;
};

}  // namespace

// Parameter holds pointers to the strings inside this skill, so the text is copied out here and
// the result may outlive the skill.
std::optional<std::string> Skill::ParamName(int n) const {
  if (auto p = Param(n)) return *p->name;
  return std::nullopt;
}

bool Skill::ParamIsNamed(int n, std::string_view name) const {
  const auto p = Param(n);
  return p && *p->name == name;
}

float Skill::ParamValueMin(int n) const {
  auto p = Param(n);
  return p ? p->min : 0.0f;
}

float Skill::ParamValueMax(int n) const {
  auto p = Param(n);
  return p ? p->max : 0.0f;
}

// A declared parameter with an empty format is treated like a missing one, so the caller gets a
// usable format in both cases.
std::string Skill::ParamFormat(int n) const {
  auto p = Param(n);
  return p && !p->format->empty() ? *p->format : std::string(kDefaultFormat);
}

std::optional<std::string> Skill::ParamUnits(int n) const {
  auto p = Param(n);
  if (!p) return std::string("NONE");
  switch (p->units) {
    case ParameterUnits::METERS: return std::string("UNIT_METER");
    case ParameterUnits::SECONDS: return std::string("UNIT_SECOND");
    case ParameterUnits::PERCENTAGE: return std::string("UNIT_PERCENT");
    case ParameterUnits::NONE: break;
  }
  return std::nullopt;
}

// Interpolates linearly between the two ends. If the dog levels ran from 1 to 11, level 6 would
// give t = 5 / 10 = 0.5, and a range of 2 to 4 would yield 3. Levels outside the bounds give
// exactly min or max, never an extrapolated value. The two bounds must differ, as their difference
// is the divisor. The cast keeps the division in floating point.
float Skill::GetParamValue(int level, float min, float max) {
  const float t = std::clamp((static_cast<float>(level) - GlobalVariables::minDogLevel) /
                                 (GlobalVariables::maxDogLevel - GlobalVariables::minDogLevel),
                             0.0f, 1.0f);
  return min + (max - min) * t;
}

// The authored text id decides, not the kind or the member's name. Only parameters 1 and 2 are
// looked at, so the radius that Skill_GreenBall keeps as parameter 6 does not count. Callers must
// check for -1 before using the result as a length.
float Skill::GetRange(int level) const {
  const std::string_view radius = GlobalVariables::Skill_Param_Name_Radius;
  if (ParamIsNamed(1, radius)) return GetParam1Value(level);
  if (ParamIsNamed(2, radius)) return GetParam2Value(level);
  return -1;
}

// Local listeners are notified first, then the packet goes out. The id travels as a plain int in
// both, and the <int, int> signature is the one SkillCenter connects with.
void Skill::TriggerAbility(int playerID) const {
  const int id = static_cast<int>(skillID);
  Zelvo::Notifications<int, int>::Invoke(UsedEvents::PlayerUsesSkill, playerID, id);
  SkillPackets::SendPlayerUsesSkill(playerID, id);
}

// Works for reading and for writing, since the visitor gets each member by reference. The kind's
// own fields come last through the virtual call, so a new common field belongs before it.
void Skill::VisitFields(Fields& f) {
  // Fields has no call for Skill_ID, so the id passes through an int. A number that names no skill
  // is ignored and the old id stays.
  int id = static_cast<int>(skillID);
  f.Int("skillID", id);
  if (auto known = SkillIdFromInt(id)) skillID = *known;
  f.Text("skillName", skillName);
  f.Text("skillType", skillType);
  f.Text("skillDescription", skillDescription);
  f.Text("sprite", sprite);
  f.Text("sound", sound);
  f.Float("cooldown", cooldown);
  f.Int("cost", cost);
  f.Bool("specialDogSkill", specialDogSkill);
  f.Int("specialDogID", specialDogID);
  f.Bool("disabledOnPlayerStunt", disabledOnPlayerStunt);
  f.Bool("immunityEnabledOnStart", immunityEnabledOnStart);
  f.Shape("feedbackShape", feedbackShape);
  f.Text("ai_State_Trigger", ai_State_Trigger);
  f.Text("ai_State_Skill", ai_State_Skill);
  VisitKindFields(f);
}

// Every kind inherits WHISTLE as its default id, so the real one has to be stamped on after
// construction. An id without a case in MakeKind gives null.
std::shared_ptr<Skill> Skill::Create(Skill_ID id) {
  auto skill = MakeKind(id);
  if (skill) skill->skillID = id;
  return skill;
}

// FromJson uses the result of Create directly, so each id that SkillIdFromInt accepts needs a case
// here.
std::shared_ptr<Skill> Skill::MakeKind(Skill_ID id) {
  switch (id) {
    case Skill_ID::WHISTLE: return std::make_shared<Skill_Whistle>();
    case Skill_ID::FAKE_STICKBONE: return std::make_shared<Skill_FakeStickbone>();
    case Skill_ID::SUPER_GLORP: return std::make_shared<Skill_SuperGlorp>();
    case Skill_ID::SPOOKY_HOWL: return std::make_shared<Skill_SpookyHowl>();
    case Skill_ID::MEGA_FART: return std::make_shared<Skill_MegaFart>();
    case Skill_ID::TURBO_CHARGE: return std::make_shared<Skill_TurboCharge>();
    case Skill_ID::CAT: return std::make_shared<Skill_Cat>();
    case Skill_ID::GREEN_BALL: return std::make_shared<Skill_GreenBall>();
  }
  return nullptr;
}

// Works in two passes: the id is read first because it decides which object to build, then that
// object's fields are read, skillID among them once more. A skill with any bad field is discarded
// whole, so callers get a completely read skill or null.
std::shared_ptr<Skill> Skill::FromJson(const Json& json, std::string_view origin) {
  if (!json.is_object()) {
    engine::Log::Error("Skill: " + std::string(origin) + ": not an object");
    return nullptr;
  }
  // The id picks the kind; no other text of the asset chooses code.
  auto id = json.find("skillID");
  // The checks run left to right, so the iterator is dereferenced only when the key exists, and
  // get is called only on an integer. A missing, textual or fractional id ends in the same error
  // as an unknown one.
  const auto known = id != json.end() && id->is_number_integer() ? SkillIdFromInt(id->get<int>()) : std::nullopt;
  if (!known) {
    engine::Log::Error("Skill: " + std::string(origin) + ": skillID names no skill");
    return nullptr;
  }
  auto skill = Create(*known);
  JsonFields fields(json, origin);
  skill->VisitFields(fields);
  if (!fields.ok()) return nullptr;
  return skill;
}

// --- The kinds ---

namespace {

// Visits the five fields of parameter n in the order name, format, min, max, unit. For n = 2 the
// built keys are "param2Name", "param2Format" and "param2Units". The range keys are passed in
// because they differ by kind. The built keys live only for the length of each call, so a visitor
// must copy a name it wants to keep.
void VisitParameter(Skill::Fields& f, int n, std::string& name, std::string& format, const char* minName,
                    float& min, const char* maxName, float& max, Skill::ParameterUnits& units) {
  const std::string p = "param" + std::to_string(n);
  f.Text((p + "Name").c_str(), name);
  f.Text((p + "Format").c_str(), format);
  f.Float(minName, min);
  f.Float(maxName, max);
  f.Units((p + "Units").c_str(), units);
}

}  // namespace

// Defines both overrides for the kinds whose single parameter is a duration. The members come from
// the matching macro in the header, so a change to the fields there has to be followed here.
#define GLORP_SKILL_DURATION_KIND_IMPL(KIND)                                                          \
  std::optional<Skill::Parameter> KIND::Param(int n) const {                                         \
    if (n != 1) return std::nullopt;                                                                 \
    return Parameter{&param1Name, &param1Format, minDuration, maxDuration, param1Units};             \
  }                                                                                                  \
  void KIND::VisitKindFields(Fields& f) {                                                            \
    VisitParameter(f, 1, param1Name, param1Format, "minDuration", minDuration, "maxDuration", maxDuration, \
                   param1Units);                                                                     \
  }
GLORP_SKILL_DURATION_KIND_IMPL(Skill_Whistle)
GLORP_SKILL_DURATION_KIND_IMPL(Skill_FakeStickbone)
GLORP_SKILL_DURATION_KIND_IMPL(Skill_Cat)
#undef GLORP_SKILL_DURATION_KIND_IMPL

std::optional<Skill::Parameter> Skill_SuperGlorp::Param(int n) const {
  if (n != 1) return std::nullopt;
  return Parameter{&param1Name, &param1Format, minRadius, maxRadius, param1Units};
}

// Must pass the same members that Param returns for number 1, or the getters would report values
// the asset never filled.
void Skill_SuperGlorp::VisitKindFields(Fields& f) {
  VisitParameter(f, 1, param1Name, param1Format, "minRadius", minRadius, "maxRadius", maxRadius, param1Units);
}

std::optional<Skill::Parameter> Skill_SpookyHowl::Param(int n) const {
  if (n != 1) return std::nullopt;
  return Parameter{&param1Name, &param1Format, minRadius, maxRadius, param1Units};
}

// This kind keeps its format after the range.
void Skill_SpookyHowl::VisitKindFields(Fields& f) {
  f.Text("param1Name", param1Name);
  f.Float("minRadius", minRadius);
  f.Float("maxRadius", maxRadius);
  f.Text("param1Format", param1Format);
  f.Units("param1Units", param1Units);
}

// Parameter 1 is the radius and parameter 2 the stun, so GetParam1Value gives the scaled radius
// and GetParam2Value the scaled stun. The numbers match the ones given to VisitParameter below.
std::optional<Skill::Parameter> Skill_MegaFart::Param(int n) const {
  if (n == 1) return Parameter{&param1Name, &param1Format, minRadius, maxRadius, param1Units};
  if (n == 2) return Parameter{&param2Name, &param2Format, minStun, maxStun, param2Units};
  return std::nullopt;
}

void Skill_MegaFart::VisitKindFields(Fields& f) {
  VisitParameter(f, 1, param1Name, param1Format, "minRadius", minRadius, "maxRadius", maxRadius, param1Units);
  VisitParameter(f, 2, param2Name, param2Format, "minStun", minStun, "maxStun", maxStun, param2Units);
}

// speedBonus is not among the numbered parameters, so it does not scale with the dog's level and
// has to be read from the member itself.
std::optional<Skill::Parameter> Skill_TurboCharge::Param(int n) const {
  if (n != 1) return std::nullopt;
  return Parameter{&param1Name, &param1Format, minDuration, maxDuration, param1Units};
}

// The speed bonus sits between the range and the unit.
void Skill_TurboCharge::VisitKindFields(Fields& f) {
  f.Text("param1Name", param1Name);
  f.Text("param1Format", param1Format);
  f.Float("minDuration", minDuration);
  f.Float("maxDuration", maxDuration);
  f.Float("speedBonus", speedBonus);
  f.Units("param1Units", param1Units);
}

// The one kind here that fills all six numbers, the limit set by kParameterCount. The number is
// also the contract with callers: GetParamValue on case 4 scales the duration, on case 6 the
// radius.
std::optional<Skill::Parameter> Skill_GreenBall::Param(int n) const {
  switch (n) {
    case 1: return Parameter{&param1Name, &param1Format, minStealedBonesticks, maxStealedBonesticks, param1Units};
    case 2: return Parameter{&param2Name, &param2Format, minBounce, maxBounce, param2Units};
    case 3: return Parameter{&param3Name, &param3Format, minReboundRate, maxReboundRate, param3Units};
    case 4: return Parameter{&param4Name, &param4Format, minDuration, maxDuration, param4Units};
    case 5: return Parameter{&param5Name, &param5Format, minSize, maxSize, param5Units};
    case 6: return Parameter{&param6Name, &param6Format, minRadius, maxRadius, param6Units};
    default: return std::nullopt;
  }
}

// The number passed builds the JSON keys and must go with the members of the same number. With 4
// beside param5Name, the text under "param4Name" would land in the wrong parameter.
void Skill_GreenBall::VisitKindFields(Fields& f) {
  VisitParameter(f, 1, param1Name, param1Format, "minStealedBonesticks", minStealedBonesticks,
                 "maxStealedBonesticks", maxStealedBonesticks, param1Units);
  VisitParameter(f, 2, param2Name, param2Format, "minBounce", minBounce, "maxBounce", maxBounce, param2Units);
  VisitParameter(f, 3, param3Name, param3Format, "minReboundRate", minReboundRate, "maxReboundRate",
                 maxReboundRate, param3Units);
  VisitParameter(f, 4, param4Name, param4Format, "minDuration", minDuration, "maxDuration", maxDuration,
                 param4Units);
  VisitParameter(f, 5, param5Name, param5Format, "minSize", minSize, "maxSize", maxSize, param5Units);
  VisitParameter(f, 6, param6Name, param6Format, "minRadius", minRadius, "maxRadius", maxRadius, param6Units);
}
