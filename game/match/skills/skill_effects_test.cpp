/*
 * Checks the set of effects that SkillEffects adds to a scene object: their order by skill id,
 * that none is doubled, and that the cat's id finds no effect.
 */
#include "game/match/skills/skill_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"
#include "framework/services/testing/frame_test_support.h"
#include "game/match/skills/skill_center.h"
#include "game/match/skills/skill_replication.h"

namespace {

struct SkillEffectsTest : Zelvo::Testing::FrameTest {};

TEST_F(SkillEffectsTest, EachEffectIsAddedOnceInSkillIdOrderAndTheCatHasNone) {
  engine::GameObject* object = engine::GameObject::Create("SkillCenter");
  SkillCenter* center = SkillEffects::AddTo(object);
  ASSERT_EQ(object->GetComponent<SkillCenter>(), center);
  std::vector<int> ids;
  for (const SkillReplication* effect : object->GetComponents<SkillReplication>())
    ids.push_back(static_cast<int>(effect->skillID));
  // The strict comparison of neighbours covers both claims: ids 0, 2, 1 would fail on order and 0,
  // 1, 1 on the repeat.
  for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_LT(ids[i - 1], ids[i]) << "in id order, each once";
  for (Skill_ID id : {Skill_ID::WHISTLE, Skill_ID::FAKE_STICKBONE, Skill_ID::SPOOKY_HOWL, Skill_ID::TURBO_CHARGE,
                      Skill_ID::GREEN_BALL})
    EXPECT_NE(std::find(ids.begin(), ids.end(), static_cast<int>(id)), ids.end()) << static_cast<int>(id);
  // The center collects its effects when it starts; without this step any id would come back as
  // not found.
  engine::World::Get().Step(0);
  engine::LogCapture log;
  EXPECT_EQ(center->GetSkillReplication(static_cast<int>(Skill_ID::CAT)), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Skill with ID 6 not found."));
}

}  // namespace
