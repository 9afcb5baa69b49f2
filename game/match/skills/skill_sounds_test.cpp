/*
 * Checks the skill sounds against the shipped asset: each default name gives a playable clip, and
 * an unknown one gives none and an error line.
 */
#include "game/match/skills/skill_sounds.h"

#include <gtest/gtest.h>

#include "engine/app/log.h"
#include "engine/testing/log_capture.h"
#include "framework/services/testing/frame_test_support.h"

namespace {

struct SkillSoundsTest : Zelvo::Testing::FrameTest {};

TEST_F(SkillSoundsTest, TheShippedAssetHoldsEverySoundTheEffectsTakeByDefault) {
  for (const char* name :
       {"whistleSound", "dogRuffSound", "fakeStickBonePickUpSound", "fakeStickBoneAffectedSound", "fakeStickBoneThrow"}) {
    // A missing clip stops the test here, before it is dereferenced; the trace names which one.
    const auto clip = SkillSounds::Get(name);
    ASSERT_NE(clip, nullptr) << name;
    EXPECT_NE(clip->audio, nullptr) << name;
  }
  // A looping clip does not end by itself, so the effect has to stop it.
  EXPECT_TRUE(SkillSounds::Get("fakeStickBoneAffectedSound")->loop) << "stopped when the recolouring ends";
}

TEST_F(SkillSoundsTest, AnUnknownNameIsNoneWithALogLine) {
  engine::LogCapture log;
  EXPECT_EQ(SkillSounds::Get("noSuchSound"), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no sound \"noSuchSound\""));
}

}  // namespace
