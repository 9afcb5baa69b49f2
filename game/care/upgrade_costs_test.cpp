/*
 * Checks the upgrade numbers against tables of cases: prices around both tops and for damaged
 * levels, bar contents, count parsing, ordering and count-ups. The price cases read the real level
 * tables, so a change of balance there has to be repeated here. Failure messages carry the case's
 * input, which tells the looped rows apart.
 */
#include "game/care/upgrade_costs.h"

#include <gtest/gtest.h>

namespace {

using UpgradeCosts::BarOf;
using UpgradeCosts::CountUp;

TEST(UpgradeCosts, TheNextLevelCostsWhatTheTablesSayAndTheTopCostsNothing) {
  const struct {
    int level;
    std::optional<int> dogCards, dogBones, skillCards, skillBones;
  } cases[] = {
      {1, 2, 100, 2, 100},
      {3, 10, 400, 10, 400},
      {9, 1000, 20000, 1000, 20000},
      {10, 2000, 50000, {}, {}},  // a skill's top
      {11, 5000, 100000, {}, {}},
      {12, {}, {}, {}, {}},  // a dog's top
      {0, {}, {}, {}, {}},   // a damaged record
      {-3, {}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    const UpgradeCosts::NextLevel dog = UpgradeCosts::DogNext(c.level), skill = UpgradeCosts::SkillNext(c.level);
    EXPECT_EQ(dog.cards, c.dogCards) << c.level;
    EXPECT_EQ(dog.bones, c.dogBones) << c.level;
    // An empty card price in the row stands for the top, so one column drives both the price check
    // and the AtTop check.
    EXPECT_EQ(dog.AtTop(), !c.dogCards) << c.level;
    EXPECT_EQ(skill.cards, c.skillCards) << c.level;
    EXPECT_EQ(skill.bones, c.skillBones) << c.level;
    EXPECT_EQ(skill.AtTop(), !c.skillCards) << c.level;
  }
}

TEST(UpgradeCosts, ABarIsFilledFromTheNumbersAndFullWithADashWithoutANeed) {
  const struct {
    int owned;
    std::optional<int> needed;
    float fill;
    const char* shownNeed;
    bool enough;
  } cases[] = {
      {6, 10, 0.6f, "10", false}, {10, 10, 1, "10", true}, {25, 10, 1, "10", true},
      {0, 2, 0, "2", false},      {3, {}, 1, "-", false},   {3, 0, 1, "-", false},
  };
  // The row 25 of 10 pins the clamp at 1, while a need of 0 and no need at all must give the same
  // dash.
  for (const auto& c : cases) {
    const UpgradeCosts::CardBar bar = BarOf(c.owned, c.needed);
    EXPECT_FLOAT_EQ(bar.fill, c.fill) << c.owned;
    EXPECT_EQ(bar.needed, c.shownNeed) << c.owned;
    EXPECT_EQ(bar.owned, std::to_string(c.owned));
    EXPECT_EQ(bar.enough, c.enough) << c.owned;
  }
}

TEST(UpgradeCosts, CardCountsAreTheBackendsWholeNumbersOrNothing) {
  const auto counts = platform::BackendData::parse(R"({"DOG_0001": 7, "SKILL_0002": "9", "DOG_0003": 2.5,
                                                       "DOG_0004": -4})");
  EXPECT_EQ(UpgradeCosts::CardCount(counts, "DOG_0001"), 7);
  EXPECT_EQ(UpgradeCosts::CardCount(counts, "SKILL_0002"), 0) << "a text is no count";
  EXPECT_EQ(UpgradeCosts::CardCount(counts, "DOG_0003"), 0);
  EXPECT_EQ(UpgradeCosts::CardCount(counts, "DOG_0004"), 0);
  EXPECT_EQ(UpgradeCosts::CardCount(counts, "DOG_0009"), 0);
  // A default-built value is not an object, which takes the early exit before any lookup.
  EXPECT_EQ(UpgradeCosts::CardCount(platform::BackendData(), "DOG_0001"), 0);
}

TEST(UpgradeCosts, EqualLevelsKeepTheirOrderBelowHigherOnes) {
  // Level 5 gives ids 1 and 4, level 3 gives 0 and 2, level 1 gives 7, each pair in input order.
  EXPECT_EQ(UpgradeCosts::ByLevelHighestFirst({{0, 3}, {1, 5}, {2, 3}, {4, 5}, {7, 1}}),
            (std::vector<int>{1, 4, 0, 2, 7}));
  EXPECT_TRUE(UpgradeCosts::ByLevelHighestFirst({}).empty());
}

TEST(UpgradeCosts, EveryCountUpEndsOnItsTarget) {
  const struct {
    float from, to, step;
    int steps;  // steps that go on before the last
  } cases[] = {{0, 1, 0.25f, 3}, {40, 46, 1, 5}, {0, 0.05f, 0.01f, 4}, {3, 3, 1, 0},
               {5, 1, 1, 0},     {0, 10, 0, 0},  {0, 10, -1, 0}};
  for (const auto& c : cases) {
    CountUp count(c.from, c.to, c.step);
    // Counts the steps that returned true; the bound of 1000 turns an endless count-up into a
    // failure.
    int going = 0;
    while (count.Step()) ASSERT_LT(++going, 1000) << c.from << " " << c.to << " " << c.step;
    // One step of slack, because adding 0.01 repeatedly may reach 0.05 a step early or late in
    // float.
    EXPECT_NEAR(going, c.steps, 1) << c.from << " " << c.to << " " << c.step;
    EXPECT_FLOAT_EQ(count.Value(), c.to);
    EXPECT_TRUE(count.Done());
    EXPECT_FALSE(count.Step()) << "a finished count stays finished";
  }
}

}  // namespace
