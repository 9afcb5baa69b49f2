/*
 * Covers the skill data from single parameters up to the shipped catalogue: scaling by level,
 * names, units and formats, the range, the order of fields, the trigger, and reading from JSON.
 * The first tests build skills in code and need no assets; the catalogue test loads the shipped
 * files and compares them with the dog list. The last one takes a valid skill and spoils one field
 * at a time.
 */
#include "game/match/skills/skill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "engine/files/assets.h"
#include "engine/app/log.h"
#include "engine/testing/log_capture.h"
#include "framework/core/notifications.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/global_variables.h"
#include "game/match/skills/skill_packets.h"
#include "game/match/skills/skill_set_scriptable.h"

namespace {

using Units = Skill::ParameterUnits;

// Sets only the first parameter; the other fields keep their defaults.
Skill_Whistle Whistle(float min, float max) {
  Skill_Whistle whistle;
  whistle.param1Name = GlobalVariables::Skill_Param_Name_StunTime;
  whistle.minDuration = min;
  whistle.maxDuration = max;
  return whistle;
}

TEST(SkillTest, ParametersScaleWithTheLevelBetweenTheLowestAndTheHighest) {
  const Skill_Whistle whistle = Whistle(2, 4);
  // Levels are held to 1 to 12, then the value is min + (max - min) * (level - 1) / 11. With 2 to
  // 4, level 6 gives 2 + 2 * 5 / 11, about 2.91; levels 0 and -3 count as 1, and 20 counts as 12.
  const struct {
    int level;
    float expected;
  } cases[] = {{1, 2}, {12, 4}, {6, 2 + 2 * 5.0f / 11}, {0, 2}, {-3, 2}, {20, 4}, {2, 2 + 2 / 11.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_FLOAT_EQ(whistle.GetParam1Value(c.level), c.expected);
  }
  // A range authored downwards falls with the level.
  EXPECT_FLOAT_EQ(Skill::GetParamValue(12, 5, 1), 1);
  EXPECT_FLOAT_EQ(Skill::GetParamValue(1, 5, 1), 5);
  // A parameter the kind lacks is 0 at every level.
  EXPECT_EQ(whistle.GetParam2Value(12), 0);
}

TEST(SkillTest, FormatsFallBackToTheDefaultWhenLeftEmpty) {
  Skill_GreenBall ball;
  // Only the first format is set, so the second one shows the default beside it; then the roles
  // are swapped to show that each parameter falls back on its own.
  ball.param1Format = "{0:0}";
  EXPECT_EQ(ball.param1_Format(), "{0:0}");
  EXPECT_EQ(ball.param2_Format(), "{0:0.##}");
  ball.param1Format.clear();
  ball.param2Format = "{0:0.#}";
  EXPECT_EQ(ball.param1_Format(), "{0:0.##}");
  EXPECT_EQ(ball.param2_Format(), "{0:0.#}");
  // Parameters the kind does not have keep the base results.
  const Skill_Whistle whistle = Whistle(1, 2);
  EXPECT_EQ(whistle.param3_Format(), "{0:0.##}");
  EXPECT_EQ(whistle.param3_Value_Max(), 0);
}

TEST(SkillTest, NamesAndUnitsOfDeclaredAndMissingParameters) {
  Skill_GreenBall ball;
  ball.param3Name = "TRICK_PARAMETER_REBOUND";
  // The last case is a number outside the enum: it must give no unit, just as NONE does.
  const struct {
    Units units;
    std::optional<std::string> expected;
  } cases[] = {{Units::METERS, "UNIT_METER"},
               {Units::SECONDS, "UNIT_SECOND"},
               {Units::PERCENTAGE, "UNIT_PERCENT"},
               {Units::NONE, std::nullopt},
               {static_cast<Units>(9), std::nullopt}};
  for (const auto& c : cases) {
    ball.param3Units = c.units;
    EXPECT_EQ(ball.param3_Units(), c.expected) << static_cast<int>(c.units);
  }
  EXPECT_EQ(ball.param3_Name(), "TRICK_PARAMETER_REBOUND");

  Skill_MegaFart fart;
  EXPECT_EQ(fart.param3_Name(), std::nullopt);
  // Not the same as a declared parameter set to NONE, which has no unit text at all: a parameter
  // the kind lacks gives the text "NONE", while its name is absent. Callers have to tell the two
  // apart.
  EXPECT_EQ(fart.param3_Units(), "NONE");
  EXPECT_EQ(fart.param2_Name(), "") << "a declared parameter gives its field, empty or not";
  EXPECT_EQ(ball.param6_Name(), "");
  EXPECT_EQ(Whistle(1, 2).param2_Units(), "NONE");
}

TEST(SkillTest, TheRangeIsTheFirstRadiusAmongTheFirstTwoParameters) {
  Skill_MegaFart fart;
  fart.param1Name = GlobalVariables::Skill_Param_Name_Radius;
  fart.minRadius = 3;
  fart.maxRadius = 6;
  fart.param2Name = GlobalVariables::Skill_Param_Name_StunTime;
  fart.minStun = 1;
  fart.maxStun = 2;
  EXPECT_FLOAT_EQ(fart.GetRange(12), 6);
  EXPECT_FLOAT_EQ(fart.GetRange(1), 3);
  // Only the names change places, not the values. The radius name now sits on the second
  // parameter, so the range is read from minStun and maxStun: 2 at level 12.
  std::swap(fart.param1Name, fart.param2Name);
  EXPECT_FLOAT_EQ(fart.GetRange(12), 2) << "the radius as the second parameter";
  // The first parameter carries the stun time's name since the swap, so with this one in lower
  // case neither matches and the range is -1, meaning none.
  fart.param2Name = "trick_parameter_radius";
  EXPECT_EQ(fart.GetRange(12), -1) << "the names are compared exactly";
  EXPECT_EQ(Whistle(1, 2).GetRange(5), -1);
  // Green ball's radius is its sixth parameter: no range.
  Skill_GreenBall ball;
  ball.param6Name = GlobalVariables::Skill_Param_Name_Radius;
  EXPECT_EQ(ball.GetRange(5), -1);
}

TEST(SkillTest, EveryKindKeepsItsFieldsInItsOwnOrder) {
  // A visitor that writes down each field's name in the order VisitFields reaches it, whatever the
  // field's type.
  struct Names : Skill::Fields {
    std::vector<std::string> seen;
    void Text(const char* n, std::string&) override { seen.emplace_back(n); }
    void Float(const char* n, float&) override { seen.emplace_back(n); }
    void Int(const char* n, int&) override { seen.emplace_back(n); }
    void Bool(const char* n, bool&) override { seen.emplace_back(n); }
    void Shape(const char* n, Skill::FeedbackShape&) override { seen.emplace_back(n); }
    void Units(const char* n, Skill::ParameterUnits&) override { seen.emplace_back(n); }
    std::vector<std::string> Own(Skill& s) {
      seen.clear();
      s.VisitFields(*this);
      // The first 15 names are the fields common to every kind, visited before the kind's own;
      // adding a common field means changing this number and the index 14 below.
      return {seen.begin() + 15, seen.end()};
    }
  } names;
  using V = std::vector<std::string>;
  Skill_SpookyHowl howl;
  // The order differs between kinds: here the limits come before the format, while the turbo
  // charge has its format first.
  EXPECT_EQ(names.Own(howl), (V{"param1Name", "minRadius", "maxRadius", "param1Format", "param1Units"}));
  Skill_TurboCharge turbo;
  EXPECT_EQ(names.Own(turbo),
            (V{"param1Name", "param1Format", "minDuration", "maxDuration", "speedBonus", "param1Units"}));
  Skill_Cat cat;
  EXPECT_EQ(names.Own(cat), (V{"param1Name", "param1Format", "minDuration", "maxDuration", "param1Units"}));
  Skill_GreenBall ball;
  EXPECT_EQ(names.Own(ball).size(), 30u);
  // The list still holds the green ball's whole visit, common fields included, since Own clears it
  // only at the start of a call.
  EXPECT_EQ(names.seen.front(), "skillID");
  EXPECT_EQ(names.seen[14], "ai_State_Skill");
}

TEST(SkillTest, ATriggerAnnouncesOnTheBusThenSendsTheUse) {
  std::vector<std::string> order;
  // Both listeners append to one list, so the final comparison proves the order of the two steps
  // and not just that each happened.
  auto heard = Zelvo::Notifications<int, int>::Connect("PlayerUsesSkill", Zelvo::Callback<int, int>([&](int p, int s) {
                                                          order.push_back("bus " + std::to_string(p) + " " +
                                                                          std::to_string(s));
                                                        }));
  SkillPackets::SetWatcher([&](const SkillPackets::Packet& packet) {
    order.push_back("op " + std::to_string(packet.opCode) + " " + std::to_string(packet.player) + " " +
                    std::to_string(packet.value));
  });
  auto cat = Skill::Create(Skill_ID::CAT);
  cat->TriggerAbility(2);
  // The watcher refers to the local list, so it is removed before the list goes out of scope.
  SkillPackets::SetWatcher({});
  // The cat's id is 6, so player 2 is heard as "bus 2 6" first, and the packet carries the same
  // pair after its code.
  EXPECT_EQ(order, (std::vector<std::string>{"bus 2 6", "op 600 2 6"}));
}

TEST(SkillSetTest, GetSkillByIdTakesTheFirstInListOrder) {
  SkillSetScriptable set;
  auto first = std::make_shared<Skill_GreenBall>();
  first->skillID = Skill_ID::GREEN_BALL;
  // Never compared: the check below is on the object itself, so the second green ball would fail
  // it whatever its fields hold.
  first->cost = 1;
  auto second = std::make_shared<Skill_GreenBall>();
  second->skillID = Skill_ID::GREEN_BALL;
  set.skillList = {Skill::Create(Skill_ID::WHISTLE), first, second};
  // The green ball's id is 7, and the whistle ahead of it in the list must be passed over.
  EXPECT_EQ(set.GetSkillByID(7), first);
  EXPECT_EQ(set.GetSkillByID(3), nullptr);
  EXPECT_EQ(set.GetSkillByID(-1), nullptr);
  engine::LogCapture log;
  // The set has no breeds, so even dog 0 is out of range and is logged.
  EXPECT_EQ(set.GetSkillSet(0), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no skills for dog id 0"));
}

// The shipped data: one asset per id, three skills per breed, the breed's
// own skill first, every trigger state one the AI has.
TEST(SkillSetTest, TheShippedCatalogueHoldsEverySkillAndThreePerBreed) {
  const auto catalogue = SkillSetScriptable::Shipped();
  ASSERT_TRUE(catalogue);
  ASSERT_EQ(catalogue->skillList.size(), 8u);
  for (int id = 0; id < kSkillIdCount; ++id) {
    const auto skill = catalogue->GetSkillByID(id);
    // Stops at the first missing id, as the checks below dereference the skill.
    ASSERT_TRUE(skill) << id;
    SCOPED_TRACE(std::string(SkillIdName(skill->skillID)));
    EXPECT_GT(skill->cost, 0);
    EXPECT_GT(skill->cooldown, 0);
    EXPECT_TRUE(skill->ai_State_Trigger == "AI_State_Trigger_Skill" ||
                skill->ai_State_Trigger == "AI_State_Trigger_Skill_Area");
    EXPECT_EQ(skill->ai_State_Skill, "");
    // GetRange gives -1 when neither of the first two parameters is a radius, so a positive value
    // at level 1 proves that one is there and is not zero.
    if (skill->ai_State_Trigger == "AI_State_Trigger_Skill_Area" || skill->feedbackShape == Skill::FeedbackShape::CIRCLE) {
      EXPECT_GT(skill->GetRange(1), 0) << "an area skill has a radius among its first two parameters";
    }
    EXPECT_TRUE(skill->param1_Name().has_value());
  }
  const auto dogs = DogList::Load("Dogs/DogList");
  ASSERT_TRUE(dogs);
  // Sets are found by dog id, so there must be one for each dog in the list.
  ASSERT_EQ(catalogue->skillSet.size(), dogs->list.size());
  for (const DogInfo& dog : dogs->list) {
    SCOPED_TRACE(dog.developmentName);
    const auto* set = catalogue->GetSkillSet(dog.id);
    // A slot is empty when its asset could not be read, so this also catches a wrong path in the
    // catalogue.
    ASSERT_TRUE(set && set->skill1 && set->skill2 && set->skill3);
    EXPECT_TRUE(set->skill1->specialDogSkill);
    EXPECT_EQ(set->skill1->specialDogID, dog.id);
    EXPECT_FALSE(set->skill2->specialDogSkill || set->skill3->specialDogSkill);
    // Compares objects: one path gives one object, so a breed naming the same asset twice fails
    // here.
    EXPECT_NE(set->skill2, set->skill3);
    // Slot 1 is the skill the breed's own data names, the very asset of the list.
    auto own = engine::Assets::LoadJson(dog.dogSkillAsset);
    ASSERT_TRUE(own);
    EXPECT_EQ(static_cast<int>(set->skill1->skillID), (*own)["skillID"].get<int>());
    // Holds only because the loader shares one object between the list and the slots; loading each
    // mention anew would break it.
    EXPECT_EQ(set->skill1, catalogue->GetSkillByID(static_cast<int>(set->skill1->skillID)));
    for (const auto& s : {set->skill1, set->skill2, set->skill3}) {
      EXPECT_LE(s->cost, dog.maxBonesticks) << "every skill is affordable with a full counter";
    }
  }
}

TEST(SkillSetTest, ASkillAssetIsReadWholeOrNotAtAll) {
  // A complete skill: the 15 common fields, then the five of each of its two parameters. Each
  // broken case below differs from it in one field.
  const nlohmann::json good = {{"skillID", 4},
                               {"skillName", "N"},
                               {"skillType", ""},
                               {"skillDescription", "D"},
                               {"sprite", "s"},
                               {"sound", "a"},
                               {"cooldown", 12.5},
                               {"cost", 2},
                               {"specialDogSkill", true},
                               {"specialDogID", 1},
                               {"disabledOnPlayerStunt", false},
                               {"immunityEnabledOnStart", true},
                               {"feedbackShape", "CIRCLE"},
                               {"ai_State_Trigger", "AI_State_Trigger_Skill_Area"},
                               {"ai_State_Skill", ""},
                               {"param1Name", "TRICK_PARAMETER_RADIUS"},
                               {"param1Format", ""},
                               {"minRadius", 3},
                               {"maxRadius", 6},
                               {"param1Units", "METERS"},
                               {"param2Name", "TRICK_PARAMETER_STUNTIME"},
                               {"param2Format", "{0:0.#}"},
                               {"minStun", 1},
                               {"maxStun", 2.5},
                               {"param2Units", "SECONDS"}};
  auto skill = Skill::FromJson(good, "test");
  ASSERT_TRUE(skill);
  // Skill id 4 has to produce this kind; the cast gives null for any other.
  auto* fart = dynamic_cast<Skill_MegaFart*>(skill.get());
  ASSERT_TRUE(fart) << "the id picks the kind";
  EXPECT_EQ(fart->cooldown, 12.5f);
  EXPECT_EQ(fart->feedbackShape, Skill::FeedbackShape::CIRCLE);
  // The highest level gives the upper limit, so this reads maxStun.
  EXPECT_FLOAT_EQ(fart->GetParam2Value(12), 2.5f);
  EXPECT_EQ(fart->param2_Units(), "UNIT_SECOND");

  const struct {
    const char* field;
    nlohmann::json value;  // null: the field is left out
    // A wrong type is refused, not converted: the text "4" is no id although 4 is one, 1.5 is not
    // rounded to a cost, and 1 does not pass for true.
    const char* logged;
  } broken[] = {{"skillID", 8, "skillID names no skill"},
                {"skillID", "4", "skillID names no skill"},
                {"cost", 1.5, "cost is not a whole number"},
                {"minStun", nullptr, "minStun is not a number"},
                {"feedbackShape", "SQUARE", "feedbackShape \"SQUARE\" is no value"},
                {"param1Units", "FEET", "param1Units \"FEET\" is no value"},
                {"specialDogSkill", 1, "specialDogSkill is not a true or false"}};
  for (const auto& b : broken) {
    SCOPED_TRACE(b.field);
    // A fresh copy for each case, so one broken field never carries over to the next.
    nlohmann::json json = good;
    if (b.value.is_null())
      json.erase(b.field);
    else
      json[b.field] = b.value;
    // A new capture for each case, so a line logged by an earlier one cannot satisfy the check.
    engine::LogCapture log;
    // One bad field refuses the whole skill, though the others are valid; the log line names the
    // asset and the field.
    EXPECT_EQ(Skill::FromJson(json, "Skills/Broken"), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, std::string("Skills/Broken: ") + b.logged));
  }
}

}  // namespace
