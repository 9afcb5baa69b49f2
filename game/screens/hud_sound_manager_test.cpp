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
  float db = 1;
  ASSERT_TRUE(hud->audioMixer->GetFloat("MusicVolume", db));
  EXPECT_FLOAT_EQ(db, -10);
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

TEST(HudSoundManagerTest, AnUnreadableMusicLevelCountsAsZero) {
  auto* hud = engine::GameObject::Create("HUD")->AddComponent<HUD_SoundManager>();
  hud->audioMixer = engine::AudioMixer::Create("Master");  // "MusicVolume" not exposed
  EXPECT_FLOAT_EQ(hud->MusicVolumeToZero(), 0);
  hud->audioMixer = nullptr;
  EXPECT_FLOAT_EQ(hud->MusicVolumeToZero(), 0);
}

}  // namespace
