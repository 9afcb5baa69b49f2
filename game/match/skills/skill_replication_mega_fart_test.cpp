/*
 * Plays the fart on an open grid in frames of 0.1 s and checks who is rooted, painted, stunned and
 * reported after each stretch. RingRadii() is first tested alone against a table; the other tests
 * count frames against the 1.1 s wind-up and the rings of 2 to 3 that follow it. The frame on
 * which WindUp() returns has already tested the first ring, so later frame counts start from the
 * second.
 */
#include "game/match/skills/skill_replication_mega_fart.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "framework/core/notifications.h"
#include "game/foundation/used_events.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/skills/player_skills.h"
#include "game/match/skills/skill.h"
#include "game/match/testing/grid_test_support.h"
#include "game/match/testing/skill_effect_test_support.h"

namespace {

using engine::Vector3;

// Dogs stand on a 21 x 21 grid of unit steps; node (x, y) is at (x, 0, -y).
constexpr Vector3 kUser{10, 0, -10};

// Equal minimum and maximum values take the player's level out of the sums: the final radius is 3
// and the stun 1 s unless a test changes the asset.
struct MegaFartTest : SkillEffectTesting::EffectTest {
  Skill_MegaFart asset;
  SkillReplication_MegaFart* fart = nullptr;
  GridGenerator* grid = nullptr;

  void SetUp() override {
    EffectTest::SetUp();
    asset.minRadius = asset.maxRadius = 3;
    asset.minStun = asset.maxStun = 1;
    fart = center->AddComponent<SkillReplication_MegaFart>();
    // Initialization() looks in the catalogue only when this is null, so the test's own asset
    // stays in use.
    fart->megaFartSkill = &asset;
    grid = GridTesting::MakeGrid(GridTesting::Open(21, 21));
  }
  // Node (10, 10) lies right under kUser, so it is part of any disc painted around the user.
  bool Painted() const { return grid->Node(10, 10)->owner().has_value(); }
  // Frames of 0.1 s until the wind-up is over and the disc painted.
  void WindUp() {
    // The limit of 20 frames, 2 s, is well above the wind-up, so a disc that never comes fails the
    // check below and does not hang the test. The ASSERT leaves only this helper, not the test
    // that called it.
    for (int i = 0; i < 20 && !Painted(); ++i) Frame(0.1f);
    ASSERT_TRUE(Painted());
  }
  int Owned(int team) const { return GridTesting::OwnedBy(*grid, team); }
};

// For 2 to 6 at 0.3, 1 / 0.3 rounds down to 3 steps of 1.2, which makes 4 radii ending at 5.6. At
// 1.5 not even one step fits, so only the first radius is left.
TEST_F(MegaFartTest, TheRingGrowsPerFrameToTheFinalRadiusAndAlwaysEnds) {
  struct Case {
    float radiusMax;
    float grow;
    bool expandible;
    std::vector<float> radii;
  } cases[] = {
      {3, 0.2f, true, {2, 2.2f, 2.4f, 2.6f, 2.8f, 3}},
      {6, 0.3f, true, {2, 3.2f, 4.4f, 5.6f}},  // the next step would pass the final radius
      {6, 1.5f, true, {2}},
      {1.5f, 0.2f, true, {}},  // below the first radius: no test at all
      {3, 0.2f, false, {3}},
      {1.5f, 0.2f, false, {1.5f}},
      {2, 0.2f, true, {2}},  // it cannot grow: tested once
      {3, 0, true, {3}},
      {3, -0.5f, true, {3}},
  };
  for (const Case& c : cases) {
    fart->_megaFartRadiusGrowUpSpeed = c.grow;
    fart->_isExpandible = c.expandible;
    const std::vector<float> radii = fart->RingRadii(c.radiusMax);
    // The sizes must match before the loop indexes both lists with one counter.
    ASSERT_EQ(radii.size(), c.radii.size()) << c.radiusMax << " " << c.grow;
    for (std::size_t i = 0; i < radii.size(); ++i) EXPECT_NEAR(radii[i], c.radii[i], 1e-5f) << i;
  }
  // A ring that grows very slowly is still tested on a bounded number of
  // frames and reaches its final radius.
  fart->_isExpandible = true;
  // This would take a million steps, far over the cap, so the growth is spread over 60 frames.
  fart->_megaFartRadiusGrowUpSpeed = 1e-6f;
  const std::vector<float> slow = fart->RingRadii(5);
  ASSERT_EQ(slow.size(), static_cast<std::size_t>(SkillReplication_MegaFart::kMaxRingFrames));
  EXPECT_FLOAT_EQ(slow.back(), 5);
}

TEST_F(MegaFartTest, TheUserWindsUpPaintsASmallDiscAndTheRingCatchesADogTheFrameItPassesIt) {
  Dogs({kUser, kUser + Vector3{2.5f, 0, 0}, kUser + Vector3{0, 0, 8}}, true);
  fart->Skill(0);
  EXPECT_EQ(fart->StateText(), "player 0 winding up");
  EXPECT_TRUE(Skills(0)->Immunity()) << "the shipped fart makes its user immune";
  EXPECT_FALSE(Movement(0)->CanMove());
  EXPECT_FALSE(dogs[0].glorp->_canPee);
  WindUp();
  // One node at the centre, four at distance 1 and four at about 1.41 make 9. Nodes at exactly 2,
  // such as (12, 10) below, are outside.
  EXPECT_EQ(Owned(0), 9) << "the nodes strictly within 2 of the user";
  EXPECT_FALSE(grid->Node(12, 10)->owner().has_value());
  EXPECT_TRUE(Movement(0)->CanMove());
  EXPECT_TRUE(dogs[0].glorp->_canPee);
  // Rings of 2, 2.2 and 2.4 miss the dog 2.5 away; 2.6 catches it.
  Frames(2, 0.1f);
  // WindUp() ended on ring 2, and these two frames tested 2.2 and 2.4. The next one tests 2.6, the
  // first ring larger than 2.5.
  EXPECT_TRUE(Movement(1)->CanMove());
  Frame(0.1f);
  EXPECT_FALSE(Movement(1)->CanMove());
  EXPECT_FALSE(dogs[1].glorp->_canPee);
  EXPECT_FALSE(dogs[1].glorp->_canDrink);
  EXPECT_FLOAT_EQ(fart->StunTimeLeft(1), 1);
  EXPECT_EQ(fart->StateText(), "player 0 ring 2.60 of 3.00; player 1 stinking 1.00 s");
  EXPECT_TRUE(messages.empty()) << "the ring is still growing";
  // Two more test frames (2.8, 3), then the end.
  Frames(3, 0.1f);
  // The third frame finds no radius left and sends the one message for the whole ring.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].skillID, Skill_ID::MEGA_FART);
  EXPECT_EQ(messages[0].userID, 0);
  EXPECT_EQ(*messages[0].victimIDs, (std::vector<int>{1}));
  EXPECT_FALSE(Skills(0)->Immunity());
  EXPECT_TRUE(Movement(2)->CanMove()) << "8 away is out of reach";
  // The stun of 1 s runs out.
  Frames(10, 0.1f);
  // The rings of 2.8 and 3 renewed the stun, so its 1 s counts from the last of them and not from
  // the first catch.
  EXPECT_TRUE(Movement(1)->CanMove());
  EXPECT_TRUE(dogs[1].glorp->_canPee);
  EXPECT_TRUE(dogs[1].glorp->_canDrink);
  EXPECT_EQ(fart->StunTimeLeft(1), 0);
}

// The dog stands 1 away, inside even the first ring, so only its immunity keeps it free. It misses
// the rings of 2 and 2.2 and is caught by 2.4, because each frame tests the whole disc.
TEST_F(MegaFartTest, ADogWhoseImmunityEndsDuringTheGrowthIsCaughtOnTheNextFrame) {
  Dogs({kUser, kUser + Vector3{1, 0, 0}}, true);
  Skills(1)->HoldImmunity();
  fart->Skill(0);
  WindUp();
  Frame(0.1f);
  EXPECT_TRUE(Movement(1)->CanMove()) << "immune on the first two test frames";
  Skills(1)->ReleaseImmunity();
  Frame(0.1f);
  EXPECT_FALSE(Movement(1)->CanMove());
}

TEST_F(MegaFartTest, TwoRingsOnOneDogKeepOneStunOfTheLargerTimeAndOnlyTheFirstNamesIt) {
  // The two users are 3 apart, out of each other's rings; dog 1 is in both.
  Dogs({kUser, kUser + Vector3{1.5f, 0, 0}, kUser + Vector3{3, 0, 0}}, true);
  // This fart reads its stun of 1 s here, so the asset change five frames later affects only the
  // second one.
  fart->Skill(0);
  Frames(5, 0.1f);
  asset.minStun = asset.maxStun = 3;
  fart->Skill(2);
  Frames(15, 0.1f);
  // Two overlapping stuns must not root the dog twice, or the end of one would leave it stuck.
  EXPECT_EQ(Movement(1)->_roots, 1) << "one stun routine";
  EXPECT_GT(fart->StunTimeLeft(1), 2) << "the larger stun";
  ASSERT_EQ(messages.size(), 1u) << "the second ring found dog 1 already stunned";
  EXPECT_EQ(messages[0].userID, 0);
  EXPECT_EQ(*messages[0].victimIDs, (std::vector<int>{1}));
  // Each test frame of the second ring set the stun to 3 s again; its last was at 2.1 s.
  Frames(30, 0.1f);
  // 50 frames have passed, 5.0 s, and the stun set at 2.1 s lasts until 5.1 s. Two more frames
  // take the clock to 5.2 s.
  EXPECT_FALSE(Movement(1)->CanMove());
  Frames(2, 0.1f);
  EXPECT_TRUE(Movement(1)->CanMove());
  EXPECT_EQ(Movement(1)->_roots, 0);
}

TEST_F(MegaFartTest, AWindUpEndingAfterTheMatchsEndNeitherFreesTheUserNorPaints) {
  Dogs({kUser, kUser + Vector3{1, 0, 0}}, true);
  fart->Skill(0);
  Frame(0.1f);
  // The match ends at 0.1 s, deep inside the wind-up. The routine still runs on, and the 30 frames
  // below carry it past every later step.
  Zelvo::Notifications<>::Invoke(UsedEvents::EndMatch);
  Frames(30, 0.1f);
  EXPECT_EQ(Owned(0), 0) << "the floor was counted at the end";
  EXPECT_FALSE(Movement(0)->CanMove());
  EXPECT_FALSE(dogs[0].glorp->_canPee);
  EXPECT_EQ(Movement(1)->_roots, 0) << "every dog is immune once the match is over";
  EXPECT_TRUE(messages.empty());
}

TEST_F(MegaFartTest, AVictimStunnedAcrossTheEndIsReleasedWithoutItsPee) {
  Dogs({kUser, kUser + Vector3{1, 0, 0}}, true);
  fart->Skill(0);
  WindUp();
  // At 1 away the dog is caught by the very first ring, on the frame that ends the wind-up.
  ASSERT_FALSE(Movement(1)->CanMove());
  Zelvo::Notifications<>::Invoke(UsedEvents::EndMatch);
  Frames(20, 0.1f);
  EXPECT_EQ(Movement(1)->_roots, 0) << "the stun ran out";
  EXPECT_FALSE(dogs[1].glorp->_canPee);
  EXPECT_TRUE(dogs[1].glorp->_canDrink);
  EXPECT_FALSE(Movement(1)->CanMove()) << "the match is over";
  // The user had its movement back when the wind-up ended, so here it is the end of the match that
  // stops it.
  EXPECT_FALSE(Movement(0)->CanMove());
  EXPECT_FALSE(dogs[0].glorp->_canPee);
}

// With final and first radius both 2 there is no span to grow over, so RingRadii() gives one
// radius. WindUp() already tests it, and one more frame closes the fart.
TEST_F(MegaFartTest, ARingThatCannotGrowIsTestedOnceAndTheFartEnds) {
  asset.minRadius = asset.maxRadius = 2;
  Dogs({kUser, kUser + Vector3{1.5f, 0, 0}}, true);
  fart->Skill(0);
  WindUp();
  Frame(0.1f);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(*messages[0].victimIDs, (std::vector<int>{1}));
  EXPECT_FALSE(Skills(0)->Immunity());
}

}  // namespace
