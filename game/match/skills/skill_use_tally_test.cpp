/*
 * Drives the tally through the notification itself, so the subscription is tested along with the
 * counting. The first test mixes good uses with ones that must be dropped and reads the result as
 * text. The second ends the tally's life between two equal uses.
 */
#include "game/match/skills/skill_use_tally.h"

#include <gtest/gtest.h>

#include "framework/core/notifications.h"
#include "game/foundation/used_events.h"

namespace {

void Use(int player, int skill) { Zelvo::Notifications<int, int>::Invoke(UsedEvents::PlayerUsesSkill, player, skill); }

TEST(SkillUseTally, CountsEachPlayersUsesBySkillAndLeavesOutWhatNamesNoSkill) {
  SkillUseTally tally;
  Use(2, static_cast<int>(Skill_ID::TURBO_CHARGE));
  Use(2, static_cast<int>(Skill_ID::CAT));
  Use(2, static_cast<int>(Skill_ID::TURBO_CHARGE));
  Use(0, static_cast<int>(Skill_ID::WHISTLE));
  Use(1, 8);     // no such skill
  Use(-1, 0);    // no such player
  Use(1000, 0);  // not a player of any match
  EXPECT_EQ(SkillUseTally::Text(tally.Of(2)), "3 (TURBO_CHARGE 2, CAT 1)");
  EXPECT_EQ(SkillUseTally::Text(tally.Of(0)), "1 (WHISTLE 1)");
  // Player 2's use already made a row for player 1, and it is still empty; player 3 has no row.
  EXPECT_EQ(SkillUseTally::Text(tally.Of(1)), "0");
  EXPECT_EQ(SkillUseTally::Total(tally.Of(3)), 0);
  EXPECT_EQ(SkillUseTally::Total(tally.Of(1000)), 0);
}

TEST(SkillUseTally, ListensOnlyWhileItLives) {
  SkillUseTally::Uses kept;
  {
    SkillUseTally tally;
    Use(0, 5);
    // A copy, so it can be read once the tally is gone.
    kept = tally.Of(0);
  }
  Use(0, 5);  // nobody listens: nothing reaches a gone tally
  EXPECT_EQ(SkillUseTally::Total(kept), 1);
}

}  // namespace
