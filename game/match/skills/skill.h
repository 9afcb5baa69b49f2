#pragma once
// Authored skill data: what one skill costs, how long it cools down, how it
// is aimed, which AI states use it and its level-scaled parameters. Eight
// kinds, one per skill id; each declares its own parameters. The data is
// shared and read-only; using a skill only announces the use, here on the
// bus and to the other participants as a packet. What it does in the arena
// is the skill center's business on every device.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "game/foundation/skill_id.h"

namespace engine {
class GameObject;
}

class Skill {
 public:
  enum class FeedbackShape : int { NONE = 0, CIRCLE = 1, CONE = 2, ARROW = 3 };
  enum class ParameterUnits : int { NONE = 0, METERS = 1, SECONDS = 2, PERCENTAGE = 3 };

  static constexpr int kParameterCount = 6;
  static constexpr const char* kDefaultFormat = "{0:0.##}";

  // One parameter as a kind declares it: its text id, number format, the
  // values at the lowest and the highest dog level, and its unit.
  struct Parameter {
    const std::string* name;
    const std::string* format;
    float min;
    float max;
    ParameterUnits units;
  };

  Skill() = default;
  virtual ~Skill() = default;
  Skill(const Skill&) = default;
  Skill& operator=(const Skill&) = default;

  // In declared order.
  Skill_ID skillID = Skill_ID::WHISTLE;
  std::string skillName = "New Ability";  // text id
  std::string skillType;                  // text id of the kind label
  std::string skillDescription;           // text id
  std::string sprite;                     // the icon's sprite id
  std::string sound;                      // authored; nothing in a match plays it
  float cooldown = 1;                     // seconds
  int cost = 0;                           // bonesticks per use
  bool specialDogSkill = false;           // the breed's own skill, levelled with the dog
  int specialDogID = 0;                   // authored only
  bool disabledOnPlayerStunt = false;
  bool immunityEnabledOnStart = false;
  FeedbackShape feedbackShape = FeedbackShape::NONE;
  std::string ai_State_Trigger;  // the AI state that approaches and fires
  std::string ai_State_Skill;    // the AI state that follows the firing

  // Parameter n (1..6): its text id (none when the kind has no such
  // parameter), the values at both level ends (0 when none), its format
  // ("{0:0.##}" when none or empty) and its unit's text id (none for NONE or
  // an unknown unit; "NONE" for a parameter the kind does not have).
  std::optional<std::string> ParamName(int n) const;
  // Whether parameter n has that text id (no copy of it is made).
  bool ParamIsNamed(int n, std::string_view name) const;
  float ParamValueMin(int n) const;
  float ParamValueMax(int n) const;
  std::string ParamFormat(int n) const;
  std::optional<std::string> ParamUnits(int n) const;

#define GLORP_SKILL_PARAM(N)                                                              \
  std::optional<std::string> param##N##_Name() const { return ParamName(N); }             \
  float param##N##_Value_Min() const { return ParamValueMin(N); }                         \
  float param##N##_Value_Max() const { return ParamValueMax(N); }                         \
  std::string param##N##_Format() const { return ParamFormat(N); }                        \
  std::optional<std::string> param##N##_Units() const { return ParamUnits(N); }
  GLORP_SKILL_PARAM(1)
  GLORP_SKILL_PARAM(2)
  GLORP_SKILL_PARAM(3)
  GLORP_SKILL_PARAM(4)
  GLORP_SKILL_PARAM(5)
  GLORP_SKILL_PARAM(6)
#undef GLORP_SKILL_PARAM

  // min + (max - min) * t, t the level's place between the lowest and the
  // highest dog level, clamped to 0..1.
  static float GetParamValue(int level, float min, float max);
  float GetParam1Value(int level) const { return GetParamValue(level, param1_Value_Min(), param1_Value_Max()); }
  float GetParam2Value(int level) const { return GetParamValue(level, param2_Value_Min(), param2_Value_Max()); }
  // The radius for the circle indicator: the first of parameters 1 and 2
  // named by the radius text id, else -1.
  float GetRange(int level) const;

  virtual void Initialize(engine::GameObject* /*obj*/) const {}
  // Announces a use by player number playerID: "PlayerUsesSkill" here, op
  // 600 to the other participants. Checks nothing; the user pays.
  virtual void TriggerAbility(int playerID) const;

  // Every field by its name, in declared order, the kind's own last: the
  // loader reads them, tests walk them.
  class Fields {
   public:
    virtual ~Fields() = default;
    virtual void Text(const char* name, std::string& value) = 0;
    virtual void Float(const char* name, float& value) = 0;
    virtual void Int(const char* name, int& value) = 0;
    virtual void Bool(const char* name, bool& value) = 0;
    virtual void Shape(const char* name, FeedbackShape& value) = 0;
    virtual void Units(const char* name, ParameterUnits& value) = 0;
  };
  void VisitFields(Fields& fields);

  // A new skill of the kind that skillID names, read from an asset's JSON;
  // nothing (logged, `origin` names the asset) when a field is missing or of
  // the wrong type, or the id names no skill.
  static std::shared_ptr<Skill> FromJson(const nlohmann::json& json, std::string_view origin);
  // A new, default skill of the kind of id.
  static std::shared_ptr<Skill> Create(Skill_ID id);

 private:
  static std::shared_ptr<Skill> MakeKind(Skill_ID id);

 protected:
  // Parameter n as this kind declares it, none when it has no such one.
  virtual std::optional<Parameter> Param(int n) const = 0;
  virtual void VisitKindFields(Fields& fields) = 0;
};

// One declared parameter's five fields, in the order the kinds keep them.
#define GLORP_SKILL_DURATION_KIND(KIND)                                     \
  class KIND : public Skill {                                              \
   public:                                                                 \
    std::string param1Name;                                                \
    std::string param1Format;                                              \
    float minDuration = 0, maxDuration = 0;                                \
    ParameterUnits param1Units = ParameterUnits::NONE;                     \
                                                                           \
   protected:                                                              \
    std::optional<Parameter> Param(int n) const override;                  \
    void VisitKindFields(Fields& fields) override;                         \
  };

// Shown on the info screens; the whistle's effect keeps a stun length of its own.
GLORP_SKILL_DURATION_KIND(Skill_Whistle)
// Seconds a rival stays recoloured.
GLORP_SKILL_DURATION_KIND(Skill_FakeStickbone)
// No effect in the arena.
GLORP_SKILL_DURATION_KIND(Skill_Cat)
#undef GLORP_SKILL_DURATION_KIND

// Painted radius.
class Skill_SuperGlorp : public Skill {
 public:
  std::string param1Name;
  std::string param1Format;
  float minRadius = 0, maxRadius = 0;
  ParameterUnits param1Units = ParameterUnits::NONE;

 protected:
  std::optional<Parameter> Param(int n) const override;
  void VisitKindFields(Fields& fields) override;
};

// Radius of the howl.
class Skill_SpookyHowl : public Skill {
 public:
  std::string param1Name;
  float minRadius = 0, maxRadius = 0;
  std::string param1Format;
  ParameterUnits param1Units = ParameterUnits::NONE;

 protected:
  std::optional<Parameter> Param(int n) const override;
  void VisitKindFields(Fields& fields) override;
};

// Radius of the stink ring; stun seconds.
class Skill_MegaFart : public Skill {
 public:
  std::string param1Name;
  std::string param1Format;
  float minRadius = 0, maxRadius = 0;
  ParameterUnits param1Units = ParameterUnits::NONE;
  std::string param2Name;
  std::string param2Format;
  float minStun = 0, maxStun = 0;
  ParameterUnits param2Units = ParameterUnits::NONE;

 protected:
  std::optional<Parameter> Param(int n) const override;
  void VisitKindFields(Fields& fields) override;
};

// Seconds of the charge; speedBonus is added to the charger's speed.
class Skill_TurboCharge : public Skill {
 public:
  std::string param1Name;
  std::string param1Format;
  float minDuration = 0, maxDuration = 0;
  float speedBonus = 0;
  ParameterUnits param1Units = ParameterUnits::NONE;

 protected:
  std::optional<Parameter> Param(int n) const override;
  void VisitKindFields(Fields& fields) override;
};

// Bonesticks knocked out of a hit dog, bounces, rebound chance in percent,
// stun seconds, the ball's final scale and the radius of its mark.
class Skill_GreenBall : public Skill {
 public:
  std::string param1Name, param1Format;
  float minStealedBonesticks = 0, maxStealedBonesticks = 0;
  ParameterUnits param1Units = ParameterUnits::NONE;
  std::string param2Name, param2Format;
  float minBounce = 0, maxBounce = 0;
  ParameterUnits param2Units = ParameterUnits::NONE;
  std::string param3Name, param3Format;
  float minReboundRate = 0, maxReboundRate = 0;
  ParameterUnits param3Units = ParameterUnits::NONE;
  std::string param4Name, param4Format;
  float minDuration = 0, maxDuration = 0;
  ParameterUnits param4Units = ParameterUnits::NONE;
  std::string param5Name, param5Format;
  float minSize = 0, maxSize = 0;
  ParameterUnits param5Units = ParameterUnits::NONE;
  std::string param6Name, param6Format;
  float minRadius = 0, maxRadius = 0;
  ParameterUnits param6Units = ParameterUnits::NONE;

 protected:
  std::optional<Parameter> Param(int n) const override;
  void VisitKindFields(Fields& fields) override;
};
