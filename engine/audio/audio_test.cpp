/*
 * Drives sources through whole world steps of 0.1 s and reads back their state, since nothing can
 * be heard. The source tests share a fixture that makes a fresh speaker object for each test.
 * Mixer and clip tests need no world and use the objects directly.
 */
#include "engine/audio/audio.h"

#include <gtest/gtest.h>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"

namespace engine {
namespace {

struct AudioTest : ::testing::Test {
  // Play called between steps records the frame already finished, so the very next step moves the
  // head.
  AudioSource* source = GameObject::Create("speaker")->AddComponent<AudioSource>();
  void Frames(int n) {
    for (int i = 0; i < n; ++i) World::Get().Step(0.1f);
  }
};

TEST_F(AudioTest, AOneShotStopsAfterItsLengthAndKeepsItsClip) {
  source->clip = AudioClip::Create("bark", 0.25f);
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  // Two steps bring the head to 0.2, still short of 0.25; the third reaches 0.3 and ends the clip.
  Frames(2);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 0.2f, 1e-5f);
  Frames(1);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_NE(source->clip, nullptr);
}

TEST_F(AudioTest, ALoopWrapsAndPitchScalesTheHead) {
  source->clip = AudioClip::Create("pant", 0.5f);
  source->loop = true;
  // A negative pitch still moves the head forward, because Update takes its absolute value.
  source->pitch = -2;
  source->Play();
  Frames(4);  // 0.2 s of clip per frame
  EXPECT_TRUE(source->isPlaying());
  // The head goes 0.2, 0.4, then 0.6 wrapped to 0.1, then 0.3.
  EXPECT_NEAR(source->time(), 0.3f, 1e-5f);
}

TEST_F(AudioTest, PauseKeepsTheHeadAndResumes) {
  source->clip = AudioClip::Create("music", 10);
  source->Play();
  Frames(3);
  source->Pause();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(source->isPaused());
  // Update returns early while paused, so these steps leave the head at 0.3.
  Frames(5);
  EXPECT_NEAR(source->time(), 0.3f, 1e-5f);
  source->UnPause();
  EXPECT_TRUE(source->isPlaying());
  source->Stop();
  EXPECT_FALSE(source->isPaused());
  EXPECT_EQ(source->time(), 0.0f);
}

// A source started inside a frame, by a component that updates before it,
// begins to advance in the next frame.
struct Starter : Component {
  AudioSource* target = nullptr;
  void Update() override {
    if (target && !target->isPlaying()) target->Play();
    // Cleared after the first update, so the source is started once at most.
    target = nullptr;
  }
};

TEST_F(AudioTest, TheFrameAPlayHappensInDoesNotAdvanceIt) {
  GameObject* go = GameObject::Create("starter");
  // Added before the source so that its Update runs first and Play falls inside the same frame.
  go->AddComponent<Starter>();
  auto* late = go->AddComponent<AudioSource>();
  late->clip = AudioClip::Create("bark", 1);
  go->GetComponent<Starter>()->target = late;
  Frames(1);
  EXPECT_TRUE(late->isPlaying());
  EXPECT_EQ(late->time(), 0.0f);
  Frames(1);
  EXPECT_NEAR(late->time(), 0.1f, 1e-5f);
}

TEST_F(AudioTest, NothingPlaysWithoutClipOrWhenDisabled) {
  // Enabled but without a clip: Play returns without counting a start or logging a warning.
  source->Play();
  EXPECT_FALSE(source->isPlaying());
  source->clip = AudioClip::Create("x", 1);
  source->SetEnabled(false);
  // Captures only the second case, where the disabled source is what stops Play.
  LogCapture log;
  source->Play();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "disabled audio source"));
}

TEST_F(AudioTest, EffectiveVolumeHonoursMuteAndListener) {
  source->volume = 0.5f;
  AudioListener::SetVolume(0.5f);
  // 0.5 of the source times 0.5 of the listener.
  EXPECT_FLOAT_EQ(source->EffectiveVolume(), 0.25f);
  source->ignoreListenerVolume = true;
  EXPECT_FLOAT_EQ(source->EffectiveVolume(), 0.5f);
  source->mute = true;
  EXPECT_EQ(source->EffectiveVolume(), 0.0f);
}

TEST(AudioMixer, ExposedParametersOnly) {
  auto mixer = AudioMixer::Create("Main");
  mixer->ExposeParameter("MasterVolume", 0);
  auto sfx = mixer->AddGroup("SFX");
  EXPECT_EQ(mixer->FindGroup("SFX"), sfx);
  EXPECT_EQ(mixer->FindGroup("Voice"), nullptr);
  EXPECT_EQ(sfx->audioMixer(), mixer);
  float db = 1;
  EXPECT_TRUE(mixer->SetFloat("MasterVolume", -12.5f));
  EXPECT_TRUE(mixer->GetFloat("MasterVolume", db));
  EXPECT_EQ(db, -12.5f);
  // Setting an unknown name does not create it, so the read below fails too.
  EXPECT_FALSE(mixer->SetFloat("MusicVolume", 0));
  EXPECT_FALSE(mixer->GetFloat("MusicVolume", db));
  // A failed read leaves the caller's variable as it was.
  EXPECT_EQ(db, -12.5f);
}

TEST(AudioClip, IdsAreUniqueAndLengthsSane) {
  auto a = AudioClip::Create("a", 1), b = AudioClip::Create("b", -3);
  EXPECT_NE(a->GetInstanceID(), b->GetInstanceID());
  // The negative length was replaced by 0 when the clip was created.
  EXPECT_EQ(b->length(), 0.0f);
}

}  // namespace
}  // namespace engine
