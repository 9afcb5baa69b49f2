/*
 * Runs the fake stickbone effect on a small match and checks the bone's flight, who takes it, how
 * long the recolouring lasts and what is reported. Each test places its dogs with Dogs, then
 * either throws a real bone and moves dogs onto it, or calls Pickup to test the recolouring
 * without a bone. Time passes through Frames, whose counts are chosen to stop just before and just
 * after the 4 seconds an unlevelled picker stays recoloured.
 */
#include "game/match/skills/skill_replication_fake_stickbone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/render/renderer.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"
#include "framework/core/notifications.h"
#include "game/foundation/color_info.h"
#include "game/foundation/floating.h"
#include "game/foundation/used_events.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/skills/dog_selector.h"
#include "game/match/skills/fake_stickbone.h"
#include "game/match/skills/skill.h"
#include "game/match/testing/grid_test_support.h"
#include "game/match/testing/skill_effect_test_support.h"

namespace {

using engine::Vector3;
using MatchDogTesting::Pos;

// The effect keeps a plain pointer to asset, so the fixture owns the skill data for the length of
// the test. Initialization looks the skill up only when that pointer is null, so the durations set
// here are the ones used.
struct FakeStickboneTest : SkillEffectTesting::EffectTest {
  Skill_FakeStickbone asset;
  SkillReplication_FakeStickbone* fake = nullptr;
  std::shared_ptr<ColorInfo> palette = std::make_shared<ColorInfo>();

  void SetUp() override {
    EffectTest::SetUp();
    asset.minDuration = 4;
    asset.maxDuration = 8;
    palette->matchTeamColors = {engine::Color{1, 0, 0, 1}, engine::Color{0, 1, 0, 1}, engine::Color{0, 0, 1, 1},
                                engine::Color{1, 1, 0, 1}};
    center->GetComponent<SkillCenter>()->colorInfo = palette;
    fake = center->AddComponent<SkillReplication_FakeStickbone>();
    fake->fakeStickbone = &asset;
  }
  // The bones lying or flying in the arena.
  static std::vector<FakeStickbone*> Bones() { return engine::World::Get().FindObjectsOfType<FakeStickbone>(); }
  // Null when there is no bone and also when there are several, so a test that gets a bone has
  // shown that it is the only one.
  static FakeStickbone* OnlyBone() {
    std::vector<FakeStickbone*> bones = Bones();
    return bones.size() == 1 ? bones[0] : nullptr;
  }
  int Slot(int i) { return dogs[static_cast<std::size_t>(i)].object->GetComponent<DogSelector>()->ColorID(); }
  void Place(int i, Vector3 at) { dogs[static_cast<std::size_t>(i)].object->transform()->SetPosition(at); }
  // Sends the event a touch would cause, so no bone, distance or flight is involved.
  void Pickup(int picker, int owner) {
    Zelvo::Notifications<int, int>::Invoke(UsedEvents::PlayerPicksUpFakeStickbone, picker, owner);
  }
  // Frames until the bone has landed; its highest point on the way.
  float Land(FakeStickbone* bone) {
    float top = bone->transform()->position().y;
    // The burst marks the landing. The limit of 200 frames, 10 seconds at 0.05, keeps a bone that
    // does not land from hanging the test; the checks after it then fail.
    for (int f = 0; f < 200 && !bone->burstInstance; ++f) {
      Frames(1, 0.05f);
      top = std::max(top, bone->transform()->position().y);
    }
    return top;
  }
};

// Dog 1 stands 3 units higher than dog 0, so the two passes start their bones at different heights
// and must still reach the same top and floor.
TEST_F(FakeStickboneTest, TheBoneRisesToItsTopAndRestsAtTheFloorInItsOwnersColourWhateverTheMouthHeight) {
  Dogs({{0, 0, 0}, {20, 3, 0}});
  dogs[1].net->SetIdentity(true, 1, true);  // a rival driven here
  for (int user : {0, 1}) {
    fake->Skill(user);
    FakeStickbone* bone = OnlyBone();
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(bone->Owner(), user);
    Frames(1, 0.05f);
    ASSERT_TRUE(bone->flashStartInstance);
    ASSERT_TRUE(bone->trailInstance);
    const float top = Land(bone);
    // The rise stops once less than 0.1 is missing from 4.5, hence a top above 4.4; the small
    // allowance is for rounding.
    EXPECT_GT(top, 4.4f);
    EXPECT_LE(top, 4.5f + 1e-4f);
    const Vector3 at = bone->transform()->position();
    EXPECT_FLOAT_EQ(at.y, 1.2f);
    EXPECT_FLOAT_EQ(at.x, Pos(dogs[static_cast<std::size_t>(user)]).x) << "straight up and down";
    EXPECT_FALSE(bone->flashStartInstance) << "the burst replaces the flight's effects";
    EXPECT_FALSE(bone->trailInstance);
    EXPECT_TRUE(bone->gameObject()->GetComponentInChildren<Floating>()->enabled());
    const engine::MaterialPtr material = bone->gameObject()->GetComponentInChildren<engine::Renderer>()->material();
    EXPECT_EQ(material->GetColor("_ColorMask"), palette->matchTeamColors[static_cast<std::size_t>(user)]);
    EXPECT_FLOAT_EQ(material->GetColor("_Color").a, user == 0 ? 0.5f : 1.0f) << "see-through for its owner only";
    // Removed before the next pass, because OnlyBone returns null while two bones are out.
    engine::Destroy(bone->gameObject());
    Frames(1, 0.05f);
  }
}

TEST_F(FakeStickboneTest, TheOwnerPassesThroughItsBoneAndTheFirstRivalToTouchItPaintsForTheOwner) {
  GridGenerator* grid = GridTesting::MakeGrid(GridTesting::Open(30, 30));
  Dogs({{5, 0, -5}, {20, 0, -20}, {25, 0, -5}});
  dogs[1].net->SetIdentity(true, 1, true);
  dogs[2].net->SetIdentity(true, 2, true);
  fake->Skill(0);
  FakeStickbone* bone = OnlyBone();
  ASSERT_NE(bone, nullptr);
  Land(bone);
  Frames(5, 0.05f);
  ASSERT_EQ(OnlyBone(), bone) << "its owner stands on it";
  EXPECT_EQ(fake->StateText(), "1 bone out");
  // Both rivals reach the bone before the same frame, so the one bone has two possible takers at
  // once.
  Place(1, Pos(dogs[0]));
  Place(2, Pos(dogs[0]));
  Frames(1, 0.05f);
  EXPECT_TRUE(Bones().empty()) << "taken";
  EXPECT_TRUE(fake->Recoloured(1)) << "dog 1 comes first in the step";
  EXPECT_FALSE(fake->Recoloured(2)) << "one bone, one picker";
  EXPECT_EQ(Slot(1), 0);
  EXPECT_EQ(fake->StateText(), "player 1 paints for 0");
  // Its pee now marks the ground for the bone's owner.
  Place(1, {15, 0, -15});
  // Shows that painting follows the lent slot: dog 1 alone is given to the grid, yet the point
  // below it must belong to player 0.
  dogs[1].glorp->IASetPeeState(true);
  Frames(1, 0.05f);
  grid->playerList = {dogs[1].glorp};
  grid->PaintPeeingPlayers();
  EXPECT_EQ(grid->GetClosestGridPoint({15, 0, -15})->owner(), 0);
  EXPECT_TRUE(messages.empty());
  // One frame has passed since the pickup was seen, so 77 more make 78, or 3.9 seconds, and the
  // slot is still lent. Two more make 80 frames, the full 4 seconds.
  Frames(77, 0.05f);
  EXPECT_EQ(Slot(1), 0);
  Frames(2, 0.05f);
  EXPECT_EQ(Slot(1), 1);
  EXPECT_FALSE(fake->Recoloured(1));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].skillID, Skill_ID::FAKE_STICKBONE);
  EXPECT_EQ(messages[0].userID, 0);
  EXPECT_EQ(*messages[0].victimIDs, (std::vector<int>{1}));
}

// Dog 1 stands half a unit from the thrower, so the bone is gone after one frame. The flight
// routine is then still waiting and has to end without touching it.
TEST_F(FakeStickboneTest, ATouchInFlightCountsToo) {
  Dogs({{0, 0, 0}, {0.5f, 0, 0}});
  fake->Skill(0);
  ASSERT_NE(OnlyBone(), nullptr);
  Frames(1, 0.05f);
  EXPECT_TRUE(Bones().empty());
  EXPECT_TRUE(fake->Recoloured(1));
  EXPECT_EQ(Slot(1), 0);
}

// The owner is at level 12, worth 8 seconds, and the picker's level is worth 4. The colour returns
// between 3.9 and 4.1 seconds, which rules out the owner's level.
TEST_F(FakeStickboneTest, TheRecolouringLastsThePickersLevelTimeNotTheOwners) {
  Dogs({{0, 0, 0}, {10, 0, 0}});
  dogs[0].net->SetPlayerLevel(12);
  EXPECT_FLOAT_EQ(fake->Duration(0), 8);
  EXPECT_FLOAT_EQ(fake->Duration(1), 4);
  Pickup(1, 0);
  Frames(39, 0.1f);
  EXPECT_EQ(Slot(1), 0);
  Frames(2, 0.1f);
  EXPECT_EQ(Slot(1), 1);
}

// The second pickup comes 1 second after the first. At 3.9 seconds into it the first recolouring
// would have ended 0.9 seconds ago, so the lent slot 2 and the empty message list show that the
// first routine was stopped.
TEST_F(FakeStickboneTest, ADogTouchedAgainRunsTheNewOwnersRecolouringAndReturnsToItsOwnColour) {
  Dogs({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
  Pickup(1, 0);
  EXPECT_EQ(Holding("skill_fake_stickbone_affected_loop"), 1);
  Frames(10, 0.1f);
  Pickup(1, 2);
  EXPECT_EQ(Slot(1), 2);
  EXPECT_EQ(fake->OriginalColor(1), 1) << "the colour of its first recolouring";
  EXPECT_EQ(Holding("skill_fake_stickbone_affected_loop"), 1);
  Frames(39, 0.1f);
  EXPECT_EQ(Slot(1), 2) << "the wait started over";
  EXPECT_TRUE(messages.empty()) << "nothing for the first owner";
  Frames(2, 0.1f);
  EXPECT_EQ(Slot(1), 1);
  EXPECT_EQ(Holding("skill_fake_stickbone_affected_loop"), 0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].userID, 2);
  EXPECT_EQ(*messages[0].victimIDs, (std::vector<int>{1}));
}

// The dog goes inactive 1 second into its 4, and 35 more frames carry the time to 4.5 seconds. The
// routine must still finish: no error logged, the dog marked free and the one message sent.
TEST_F(FakeStickboneTest, APickerThatLeavesBeforeItsRecolouringEndsIsLeftAloneAndTheOwnerStillHearsOfIt) {
  Dogs({{0, 0, 0}, {10, 0, 0}}, true);
  Pickup(1, 0);
  Frames(10, 0.1f);
  dogs[1].object->SetActive(false);  // its peer left the match
  engine::LogCapture log;
  Frames(35, 0.1f);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u) << (log.Lines().empty() ? "" : log.Lines().front().text);
  EXPECT_FALSE(fake->Recoloured(1));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].userID, 0);
}

// The bone is switched off and not destroyed, so a dog placed on it afterwards picks up nothing.
TEST_F(FakeStickboneTest, AnUntouchedBoneIsSwitchedOffAtTheMatchsEndAndAPickupOutsideTheMatchIsDropped) {
  Dogs({{0, 0, 0}, {10, 0, 0}});
  fake->Skill(0);
  FakeStickbone* bone = OnlyBone();
  ASSERT_NE(bone, nullptr);
  Land(bone);
  Zelvo::Notifications<>::Invoke(UsedEvents::EndMatch);
  EXPECT_FALSE(bone->gameObject()->activeSelf());
  Place(1, Pos(dogs[0]));
  Frames(2, 0.05f);
  EXPECT_FALSE(fake->Recoloured(1));
  // The search includes inactive objects, which is why it finds the template too.
  EXPECT_EQ(engine::World::Get().FindObjectsOfType<FakeStickbone>(true).size(), 2u) << "it stays, beside the template";
  engine::LogCapture log;
  // Two dogs make 0 and 1 the valid numbers; one call has a bad picker and the other a bad owner,
  // so each half of the check is reached.
  Pickup(7, 0);
  Pickup(1, -1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "a pickup by player 7"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "of a bone of player -1"));
  EXPECT_FALSE(fake->Recoloured(1));
}

}  // namespace
