/*
 * Checks how long jingles hold the music down and which level returns afterwards, by stepping the
 * world in tenths of a second and reading the mixer. No sound service is needed, because lowering
 * runs apart from playback. JingleRig supplies a screen and a mixer with a chosen starting level.
 */
#include "game/screens/hud_sound_manager.h"

#include <gtest/gtest.h>

#include "engine/objects/game_object.h"
#include "engine/objects/world.h"

namespace {

TEST(HudSoundManagerTest, AJingleLowersTheMusicForItsLengthAndRestoresIt) {
  auto* hud = engine::GameObject::Create("HUD")->AddComponent<HUD_SoundManager>();
  hud->audioMixer = engine::AudioMixer::Create("Master");
  hud->audioMixer->ExposeParameter("MusicVolume", 0);
  auto clip = std::make_shared<Zelvo::Sound::AudioClipWrapper>();
  clip->audio = engine::AudioClip::Create("adoption", 0.5f);
  hud->adoption = clip;

  hud->PlayAdoption(true);  // no sound service: the sound is dropped, the music still lowered
  // Starts at a value the mixer doesn't hold here, so a read that wrote nothing would fail the
  // comparison.
  float db = 1;
  ASSERT_TRUE(hud->audioMixer->GetFloat("MusicVolume", db));
  EXPECT_FLOAT_EQ(db, -10);
  // Four steps reach 0.4 of the clip's 0.5 seconds, so the music must still be low; the fifth step
  // ends it.
  for (int i = 0; i < 4; ++i) engine::World::Get().Step(0.1f);
  hud->audioMixer->GetFloat("MusicVolume", db);
  EXPECT_FLOAT_EQ(db, -10);
  engine::World::Get().Step(0.1f);
  hud->audioMixer->GetFloat("MusicVolume", db);
  EXPECT_FLOAT_EQ(db, 0);

  hud->PlayAdoption(false);
  hud->audioMixer->GetFloat("MusicVolume", db);
  EXPECT_FLOAT_EQ(db, 0);
}

struct JingleRig {
  // The member initializer runs before the constructor body, which therefore already has a screen
  // to attach the mixer to.
  HUD_SoundManager* hud = engine::GameObject::Create("HUD")->AddComponent<HUD_SoundManager>();
  explicit JingleRig(float musicDb) {
    hud->audioMixer = engine::AudioMixer::Create("Master");
    hud->audioMixer->ExposeParameter("MusicVolume", musicDb);
  }
  HUD_SoundManager::Clip Clip(const char* name, float seconds) const {
    auto clip = std::make_shared<Zelvo::Sound::AudioClipWrapper>();
    clip->audio = engine::AudioClip::Create(name, seconds);
    return clip;
  }
  float Music() const {
    float db = 1;
    EXPECT_TRUE(hud->audioMixer->GetFloat("MusicVolume", db));
    return db;
  }
};

TEST(HudSoundManagerTest, LoweringNeverRaisesTheMusic) {
  // Levels at or below -10 must stay put: -25 is lowered to -25 and comes back as -25, while -4
  // drops to -10.
  const struct {
    float before, lowered;
  } cases[] = {{0, -10}, {-4, -10}, {-10, -10}, {-25, -25}, {-80, -80}};
  for (const auto& c : cases) {
    JingleRig rig(c.before);
    rig.hud->adoption = rig.Clip("adoption", 0.3f);
    rig.hud->PlayAdoption(true);
    EXPECT_FLOAT_EQ(rig.Music(), c.lowered) << c.before;
    for (int i = 0; i < 4; ++i) engine::World::Get().Step(0.1f);
    EXPECT_FLOAT_EQ(rig.Music(), c.before) << c.before;
  }
}

TEST(HudSoundManagerTest, OverlappingJinglesRestoreTheLevelFromBeforeTheFirst) {
  JingleRig rig(-3);
  rig.hud->adoption = rig.Clip("adoption", 0.5f);
  rig.hud->buyBones = rig.Clip("bones", 0.5f);
  rig.hud->PlayAdoption(true);
  engine::World::Get().Step(0.1f);
  engine::World::Get().Step(0.1f);
  rig.hud->PlayBuyBones(true);  // reads -10, but -3 is what comes back
  EXPECT_EQ(rig.hud->LoweringJingles(), 2);
  // The first jingle is now 0.6 seconds old and over; the second, started at 0.2, has run for only
  // 0.4.
  for (int i = 0; i < 4; ++i) engine::World::Get().Step(0.1f);
  // The first has ended; the second still plays.
  EXPECT_EQ(rig.hud->LoweringJingles(), 1);
  EXPECT_FLOAT_EQ(rig.Music(), -10);
  for (int i = 0; i < 3; ++i) engine::World::Get().Step(0.1f);
  EXPECT_EQ(rig.hud->LoweringJingles(), 0);
  EXPECT_FLOAT_EQ(rig.Music(), -3);
}

TEST(HudSoundManagerTest, AScreenHiddenMidJinglePutsTheMusicBack) {
  JingleRig rig(-2);
  // Five seconds, and no step is taken, so only hiding the screen can end the two lowerings.
  rig.hud->adoption = rig.Clip("adoption", 5);
  rig.hud->PlayAdoption(true);
  rig.hud->PlayAdoption(true);
  EXPECT_FLOAT_EQ(rig.Music(), -10);
  rig.hud->gameObject()->SetActive(false);
  EXPECT_FLOAT_EQ(rig.Music(), -2);
  EXPECT_EQ(rig.hud->LoweringJingles(), 0);
}

TEST(HudSoundManagerTest, AnUnreadableMusicLevelCountsAsZero) {
  auto* hud = engine::GameObject::Create("HUD")->AddComponent<HUD_SoundManager>();
  hud->audioMixer = engine::AudioMixer::Create("Master");  // "MusicVolume" not exposed
  // Both an unexposed parameter and a missing mixer must return 0.
  EXPECT_FLOAT_EQ(hud->MusicVolumeToZero(), 0);
  hud->audioMixer = nullptr;
  EXPECT_FLOAT_EQ(hud->MusicVolumeToZero(), 0);
}

}  // namespace
