/*
 * Exercises Blackboard through its public calls: keys and tables, typed reads, number text,
 * expressions, announcements and the per-frame clear. Each test builds its own Blackboard, so no
 * variable carries over from one to the next.
 */
#include "framework/core/blackboard.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/core/notifications.h"

namespace Zelvo {
namespace {

TEST(Blackboard, KeysIgnoreCaseAndTablesAreSeparate) {
  Blackboard b;
  b.SetVariable("Count", 5, true);
  EXPECT_EQ(b.GetVariable<int>("COUNT", true), 5);
  // Only the persistent table holds the key yet, so the volatile read gives int's default, 0.
  EXPECT_EQ(b.GetVariable<int>("count", false), 0);
  b.SetVariable("count", 9, false);
  EXPECT_EQ(b.GetVariable<int>("Count", true), 5);
  EXPECT_EQ(b.GetVariable<int>("Count", false), 9);
}

TEST(Blackboard, ValuesAreTextAndReadBackByType) {
  Blackboard b;
  b.SetVariable("flag", true, true);
  std::string listing;
  b.Print(listing);
  // Booleans are stored as "True"; the empty volatile table prints no heading.
  EXPECT_EQ(listing, "Persistent:\n  flag = True\n");
  EXPECT_TRUE(b.GetVariable<bool>("flag", true));
  EXPECT_FALSE(b.GetVariable<bool>("missing", true));
  EXPECT_EQ(b.GetVariable<std::string>("missing", true), "");
  b.SetVariable("n", std::string(" -12 "), true);
  EXPECT_EQ(b.GetVariable<int>("n", true), -12);
  b.SetVariable("word", "abc", true);
  // Failed conversions leave the stored text as it was, so it still reads as a string below.
  EXPECT_THROW(b.GetVariable<int>("word", true), std::invalid_argument);
  EXPECT_THROW(b.GetVariable<bool>("word", true), std::invalid_argument);
  EXPECT_EQ(b.GetVariable<std::string>("word", true), "abc");
}

TEST(Blackboard, NumbersWithAFractionAreStoredInTheirShortestForm) {
  Blackboard b;
  const struct {
    // The type has to be float: as a double, 0.1f would print as 0.10000000149011612 instead of
    // "0.1".
    float value;
    const char* text;
  } floats[] = {{0.5f, "0.5"}, {0.1f, "0.1"}, {-2.0f, "-2"}, {1e-7f, "1e-07"}, {3.4028235e38f, "3.4028235e+38"}};
  for (const auto& c : floats) {
    b.SetVariable("f", c.value, false);
    EXPECT_EQ(b.GetVariable<std::string>("f", false), c.text);
    EXPECT_EQ(b.GetVariable<float>("f", false), c.value) << c.text;
  }
  b.SetVariable("d", 0.1, false);
  EXPECT_EQ(b.GetVariable<std::string>("d", false), "0.1");
  EXPECT_EQ(b.GetVariable<double>("d", false), 0.1);
}

TEST(Blackboard, EvaluateSetsAndComparesAsText) {
  Blackboard b;
  EXPECT_TRUE(b.Evaluate("lives = 5"));
  EXPECT_EQ(b.GetVariable<std::string>("lives", false), "5");
  EXPECT_TRUE(b.Evaluate("lives > 10"));  // the text 5 orders after the text 10
  EXPECT_FALSE(b.Evaluate("lives < 10"));
  EXPECT_TRUE(b.Evaluate("  LIVES   ==   5 "));
  EXPECT_TRUE(b.Evaluate("lives != 6"));
  EXPECT_TRUE(b.Evaluate("lives >= 5"));
  EXPECT_TRUE(b.Evaluate("lives <= 5"));
  // "lives=5" is one word and "lives = 5 6" is four, and anything but three words gives false.
  // "lives ~ 5" has three words but no known operator.
  EXPECT_FALSE(b.Evaluate("lives=5"));
  EXPECT_FALSE(b.Evaluate("lives ~ 5"));
  EXPECT_FALSE(b.Evaluate("lives = 5 6"));
  EXPECT_FALSE(b.Evaluate("lives\t==\t5"));  // a tab is not a separator

  // The operand is stored as "true" because Evaluate lowers the expression, and the boolean parser
  // accepts it.
  EXPECT_TRUE(b.Evaluate("flag = TRUE"));
  EXPECT_TRUE(b.GetVariable<bool>("flag", false));

  EXPECT_TRUE(b.Evaluate("level := 3"));
  EXPECT_EQ(b.GetVariable<int>("level", true), 3);
  EXPECT_FALSE(b.Evaluate("level == 3"));  // comparisons read only the volatile table
}

TEST(Blackboard, ChangesAreAnnounced) {
  Blackboard b;
  std::vector<std::string> set, removed;
  const engine::Connection setHeard = Notifications<std::string, std::any>::Connect(
      "blackboard_setvariable", Callback<std::string, std::any>([&](const std::string& k, const std::any& v) {
        // The any holds the int given to SetVariable, not its text; any_cast throws if the type
        // differs.
        set.push_back(k + "=" + std::to_string(std::any_cast<int>(v)));
      }));
  const engine::Connection removeHeard = Notifications<std::string>::Connect(
      "blackboard_removevariable", Callback<std::string>([&](const std::string& k) { removed.push_back(k); }));
  b.SetVariable("Score", 1, true);
  b.SetVariable("Score", 1, true);
  // Setting the same value again is announced again, with the key in lower case.
  EXPECT_EQ(set, (std::vector<std::string>{"score=1", "score=1"}));
  EXPECT_FALSE(b.RemoveVariable("nothing", true));
  EXPECT_TRUE(b.RemoveVariable("SCORE", true));
  EXPECT_EQ(removed, (std::vector<std::string>{"score"}));
}

TEST(Blackboard, LateUpdateEmptiesOnlyTheVolatileTable) {
  Blackboard b;
  b.SetVariable("a", 1, false);
  b.SetVariable("b", 2, true);
  b.BlackboardLateUpdate();
  // The cleared key reads as a missing one, hence 0.
  EXPECT_EQ(b.GetVariable<int>("a", false), 0);
  EXPECT_EQ(b.GetVariable<int>("b", true), 2);
  std::string empty;
  Blackboard().Print(empty);
  EXPECT_EQ(empty, "");
}

}  // namespace
}  // namespace Zelvo
