/*
 * Drives the sound service through its public calls and steps simulated frames to see what its
 * channels hold and play. The fixture supplies a service with four effect channels; a case starts
 * or stops sounds on it, advances the manual clock, and reads back clips, volumes, loop counts and
 * the dialogue queue. A frame is 1/30 s, so frame counts stand for times: 15 frames are half a
 * second and 32 are just over one second. An assertion placed before a step therefore sees the
 * state right after the call, while one placed after it sees the result of fades and sweeps.
 */
#include "framework/services/sound/sound_manager.h"

#include <gtest/gtest.h>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/testing/log_capture.h"
#include "framework/services/testing/sound_test_support.h"

namespace Zelvo::Sound {
namespace {

using Testing::SoundAsset;
using SoundManagerTest = Testing::SoundTest;

// The fixture asks for four channels and their names count from 0, so index 3 is the last one.
TEST_F(SoundManagerTest, InitializeBuildsTheChannels) {
  EXPECT_EQ(sound->EffectChannels().size(), 4u);
  EXPECT_EQ(sound->EffectChannels()[3].first()->Name(), "AudioSourcePool3");
  ASSERT_NE(engine::GameObject::Find("AudioSourceDialog"), nullptr);
  EXPECT_TRUE(sound->MusicSource()->loop);
  EXPECT_TRUE(sound->MusicSource()->ignoreListenerVolume);
  EXPECT_EQ(sound->MusicSource()->gameObject(), Game::Instance()->gameObject());
  EXPECT_NE(sound->MusicSource()->gameObject()->GetComponent<FadeComponent>(), nullptr);
}

TEST_F(SoundManagerTest, APoolSizeNeedsExactlyOneWholeNumber) {
  // The fixture's service has to go first so that AddManager builds a new one from the case's
  // parameters. From here on the sound pointer must not be used.
  Game::RemoveManager<SoundManager>();
  const struct {
    Parameters parameters;
    std::size_t channels;
    const char* line;
  } cases[] = {{{std::any(32)}, 32, "SoundManager::Poolsize set to 32"},
               {{}, 8, "SoundManager::Poolsize set to 8"},
               {{std::any(3), std::any(4)}, 8, "set to 8"},
               {{std::any(2.5f)}, 8, "set to 8"},
               {{std::any(-1)}, 0, "set to -1"}};
  // Two ints or a float leave the default of 8. A single negative int is accepted and logged as
  // given, but yields no channels.
  for (const auto& c : cases) {
    engine::LogCapture log;
    auto* s = Game::AddManager<SoundManager>(c.parameters);
    EXPECT_EQ(s->EffectChannels().size(), c.channels);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, c.line)) << c.line;
    Game::RemoveManager<SoundManager>();
  }
}

// With a limit of 3, four requests give three channels and a count of 4. The first stop lowers the
// count to 3, which still matches the three channels, so nothing goes silent; the second lowers it
// to 2, so one channel must stop.
TEST_F(SoundManagerTest, ALoopPastItsLimitCountsEveryRequest) {
  auto pant = SoundAsset("pant", 1, true, 3);
  for (int i = 0; i < 4; ++i) sound->PlayFX(pant, false);
  EXPECT_EQ(Playing(*pant), 3);
  EXPECT_EQ(LoopCount(*pant), 4);
  sound->StopFX(pant, false);
  EXPECT_EQ(LoopCount(*pant), 3);
  EXPECT_EQ(Playing(*pant), 3);
  sound->StopFX(pant, false);
  EXPECT_EQ(LoopCount(*pant), 2);
  EXPECT_EQ(Playing(*pant), 2);
  EXPECT_EQ(Channel(0)->clip, nullptr);  // the first in pool order stopped
  sound->StopFX(pant, false);
  sound->StopFX(pant, false);
  EXPECT_EQ(LoopCount(*pant), 0);
  EXPECT_EQ(Playing(*pant), 0);
}

// StopAllFX silences the channels but leaves the counts, so one new request moves the count from 2
// to 3 with a single channel playing. StopAllFXClip is the call that also drops the count.
TEST_F(SoundManagerTest, StopAllKeepsLoopCounts) {
  auto pant = SoundAsset("pant", 1, true);
  sound->PlayFX(pant, false);
  sound->PlayFX(pant, false);
  sound->StopAllFX();
  EXPECT_EQ(Playing(*pant), 0);
  EXPECT_EQ(LoopCount(*pant), 2);
  sound->PlayFX(pant, false);  // starts from the old count
  EXPECT_EQ(LoopCount(*pant), 3);
  sound->StopAllFXClip(pant, false);
  EXPECT_EQ(LoopCount(*pant), 0);
  EXPECT_EQ(Playing(*pant), 0);
}

TEST_F(SoundManagerTest, StoppingALoopWithoutCountStopsEveryChannel) {
  auto pant = SoundAsset("pant", 1, true);
  sound->PlayFX(pant, false);
  sound->PlayFX(pant, false);
  sound->StopAllFXClip(pant, false);
  sound->PlayFX(pant, false);
  sound->PlayFX(pant, false);
  sound->StopAllFXClip(pant, true);  // drops the count; channels fade
  EXPECT_EQ(LoopCount(*pant), 0);
  sound->StopFX(pant, false);  // remaining −1: every channel of the clip stops
  // LoopsPlaying counts channels that hold the clip, playing or not, so 0 shows that they were
  // cleared and not merely silenced.
  EXPECT_EQ(sound->LoopsPlaying(pant->audio->GetInstanceID()), 0);
}

TEST_F(SoundManagerTest, StoppingALoopWithFadeFadesEveryChannelAboveTheCount) {
  auto pant = SoundAsset("pant", 10, true);
  for (int i = 0; i < 3; ++i) sound->PlayFX(pant, false);
  sound->StopFX(pant, true);  // count 2, three channels: the clip stays while fading, so all fade
  // Half a second into a one-second fade the volume is near 0.5; the bound of 0.6 leaves room for
  // a frame or two.
  Frames(15);
  for (int i = 0; i < 3; ++i) EXPECT_LT(Channel(i)->volume, 0.6f) << i;
  // Now 32 frames in all, about 1.07 s, which takes the fade past its end.
  Frames(17);
  EXPECT_EQ(Playing(*pant), 0);
  EXPECT_EQ(LoopCount(*pant), 2);
}

// A one-shot has no request count to compare with, so a stop takes one channel, the first in pool
// order, and LoopCount stays 0.
TEST_F(SoundManagerTest, AOneShotStopStopsOnlyTheFirstChannel) {
  auto bark = SoundAsset("bark", 1);
  for (int i = 0; i < 3; ++i) sound->PlayFX(bark, false);
  sound->StopFX(bark, false);
  EXPECT_EQ(Channel(0)->clip, nullptr);
  EXPECT_TRUE(Channel(1)->isPlaying());
  EXPECT_TRUE(Channel(2)->isPlaying());
  EXPECT_EQ(LoopCount(*bark), 0);
}

// The limit is read from the asset but the tally is kept per clip. The copy shares the clip, so
// with three channels playing, the asset limited to 3 is refused while the one limited to 5 still
// gets the fourth channel.
TEST_F(SoundManagerTest, AssetsSharingAClipShareTheLimit) {
  auto three = SoundAsset("step", 1, false, 3);
  auto five = std::make_shared<AudioClipWrapper>(*three);
  five->maxSoundsAtOnce = 5;
  for (int i = 0; i < 3; ++i) sound->PlayFX(three, false);
  sound->PlayFX(three, false);
  EXPECT_EQ(Playing(*three), 3);
  sound->PlayFX(five, false);
  EXPECT_EQ(Playing(*three), 4);
}

TEST_F(SoundManagerTest, RefusedRequestsAreSilent) {
  auto bark = SoundAsset("bark", 1);
  auto muted = SoundAsset("muted", 1);
  muted->mute = true;
  engine::LogCapture log;
  sound->PlayFX(nullptr, false);
  sound->PlayFX(muted, false);
  // The cast selects the overload that takes an emitter, so this checks a missing emitter and not
  // a missing position.
  sound->PlayFX(bark, false, static_cast<const engine::Transform*>(nullptr));
  sound->EnableSounds(false);
  sound->PlayFX(bark, false);
  sound->PlayDialog(bark, true, true);
  sound->EnableSounds(true);
  // A new asset is built on each turn, so the limit of 3 does not come into play; the last two
  // requests fail because the pool is full.
  for (int i = 0; i < 6; ++i) sound->PlayFX(SoundAsset("other", 1), false);  // pool of 4
  EXPECT_EQ(Playing(*bark), 0);
  EXPECT_TRUE(log.Lines().empty());
}

// The sound lasts 0.05 s, which falls between one frame (0.033 s) and two (0.067 s). One more
// frame is stepped because the end of a sound and the freeing of its channel may fall in different
// frames.
TEST_F(SoundManagerTest, AFinishedChannelIsFreeAfterTheSweep) {
  auto bark = SoundAsset("bark", 0.05f);
  auto emitter = engine::GameObject::Create("dog")->transform();
  emitter->SetPosition({1, 2, 3});
  sound->PlayFX(bark, false, emitter);
  EXPECT_EQ(sound->EffectChannels()[0].first()->transform()->position(), engine::Vector3(1, 2, 3));
  Frames(2);  // the sound ends; the next sweep frees its channel
  EXPECT_FALSE(Channel(0)->isPlaying());
  Frame();
  EXPECT_EQ(Channel(0)->clip, nullptr);
  EXPECT_EQ(sound->LoopsPlaying(bark->audio->GetInstanceID()), 0);
}

// A paused source is not playing, just like a finished one. Both the sweep and the search for a
// free channel must tell the two apart, or the loop would lose its clip or its channel.
TEST_F(SoundManagerTest, APausedChannelKeepsItsSoundAndResumes) {
  auto pant = SoundAsset("pant", 1, true);
  auto bark = SoundAsset("bark", 1);
  sound->PlayFX(pant, false);
  sound->PauseFX("pant", true);
  Frames(3);
  EXPECT_EQ(Channel(0)->clip, pant->audio);  // not swept
  sound->PlayFX(bark, false);
  EXPECT_EQ(Channel(1)->clip, bark->audio);  // not handed out either
  sound->PauseAllFX(false);
  EXPECT_TRUE(Channel(0)->isPlaying());
  EXPECT_EQ(Channel(0)->clip, pant->audio);
}

// Channel 2 is idle here, so the volume reaches the whole pool at once and does not wait for the
// next sound.
TEST_F(SoundManagerTest, FxVolumeIsClamped) {
  sound->SetFXVolume(3);
  EXPECT_EQ(Channel(2)->volume, 1.0f);
  sound->SetFXVolume(-1);
  EXPECT_EQ(Channel(2)->volume, 0.0f);
  sound->SetMusicVolume(0.25f);
  EXPECT_EQ(sound->MusicSource()->volume, 0.25f);
}

TEST_F(SoundManagerTest, MusicStartsAtOnceWhenSilentAndCrossFadesWhilePlaying) {
  auto a = SoundAsset("menu", 60, true);
  a->volume = 0.7f;
  auto b = SoundAsset("match", 60, true);
  sound->PlayMusic(a, false);
  EXPECT_TRUE(sound->MusicSource()->isPlaying());
  EXPECT_EQ(sound->MusicSource()->volume, 0.7f);
  sound->PlayMusic(b, false);  // cross-fades whatever fadeIn says
  EXPECT_EQ(sound->MusicSource()->clip, a->audio);
  // 35 frames are about 1.17 s: one second to fade the old clip out, then the start of the new
  // clip's fade-in, which is why its volume is still below 0.5.
  Frames(35);
  EXPECT_EQ(sound->MusicSource()->clip, b->audio);
  EXPECT_LT(sound->MusicSource()->volume, 0.5f);
}

// A plain stop leaves the clip on the source; a stop with fade clears it once the fade has ended.
TEST_F(SoundManagerTest, StopMusicKeepsTheClipWithoutFade) {
  auto a = SoundAsset("menu", 60, true);
  sound->StopMusic(false);  // no clip: nothing
  sound->PlayMusic(a, false);
  sound->StopMusic(false);
  EXPECT_FALSE(sound->MusicSource()->isPlaying());
  EXPECT_EQ(sound->MusicSource()->clip, a->audio);
  sound->PlayMusic(a, false);
  sound->StopMusic(true);
  Frames(32);
  EXPECT_EQ(sound->MusicSource()->clip, nullptr);
}

// Finding the second clip at full volume after 32 frames shows that the fade-out requested on the
// paused source left nothing behind to hold the new fade-in back.
TEST_F(SoundManagerTest, MusicStoppedWithFadeWhilePausedDoesNotBlockTheNextFadeIn) {
  auto a = SoundAsset("menu", 60, true);
  auto b = SoundAsset("match", 60, true);
  sound->PlayMusic(a, false);
  sound->PauseMusic(true);
  sound->StopMusic(true);
  Frame();
  sound->PlayMusic(b, true);
  Frames(32);
  EXPECT_TRUE(sound->MusicSource()->isPlaying());
  EXPECT_EQ(sound->MusicSource()->clip, b->audio);
  EXPECT_FLOAT_EQ(sound->MusicSource()->volume, 1.0f);
}

TEST_F(SoundManagerTest, TheFirstDialogPlaysAtOnceAndLaterOnesQueue) {
  auto one = SoundAsset("one", 1), two = SoundAsset("two", 1), three = SoundAsset("three", 1);
  sound->PlayDialog(one, false, false);
  EXPECT_TRUE(sound->DialogSource()->isPlaying());
  sound->PlayDialog(two, false, true);
  sound->PlayDialog(three, false, false);  // neither forced nor queued: dropped
  EXPECT_EQ(sound->DialogQueued().size(), 1u);
  // The wait needs 1.133 s, or 34 frames; 36 leave two to spare.
  Frames(36);  // 1 s + 0.1 s + one frame
  EXPECT_EQ(sound->DialogSource()->clip, two->audio);
  EXPECT_TRUE(sound->DialogQueued().empty());
}

// The first sound lasts 5 s, so the change after 32 frames can come only from the forced request
// and not from the sound's natural end. The sound queued earlier keeps its place behind the forced
// one.
TEST_F(SoundManagerTest, AForcedDialogJumpsTheQueueAfterAFade) {
  auto one = SoundAsset("one", 5), two = SoundAsset("two", 1), forced = SoundAsset("forced", 1);
  sound->PlayDialog(one, false, false);
  sound->PlayDialog(two, false, true);
  Frame();
  sound->PlayDialog(forced, true, false);
  EXPECT_EQ(sound->DialogQueued().front(), forced);
  Frames(15);
  EXPECT_EQ(sound->DialogSource()->clip, one->audio);
  EXPECT_LT(sound->DialogSource()->volume, 0.6f);
  Frames(17);
  EXPECT_EQ(sound->DialogSource()->clip, forced->audio);
  EXPECT_EQ(sound->DialogQueued().size(), 1u);
}

TEST_F(SoundManagerTest, StopDialogWithoutFadeLeavesTheQueue) {
  auto one = SoundAsset("one", 1), two = SoundAsset("two", 1), three = SoundAsset("three", 1);
  sound->PlayDialog(one, false, false);
  sound->PlayDialog(two, false, true);
  sound->StopDialog(false);
  EXPECT_EQ(sound->DialogSource()->clip, nullptr);
  ASSERT_EQ(sound->DialogQueued().size(), 1u);
  Frames(36);  // the queued sound still follows
  EXPECT_EQ(sound->DialogSource()->clip, two->audio);
  sound->PlayDialog(three, false, true);
  // With a fade the queue is already empty right after the call, while the clip is checked only
  // once the fade has had its second.
  sound->StopDialog(true);
  EXPECT_TRUE(sound->DialogQueued().empty());
  Frames(32);
  EXPECT_EQ(sound->DialogSource()->clip, nullptr);
}

TEST_F(SoundManagerTest, ShutDownDestroysTheChannelObjectsOnly) {
  // The id is taken before the removal because the service and its channels cannot be read
  // afterwards. The root object survives and loses its audio source.
  const engine::ObjectId pool0 = sound->EffectChannels()[0].first()->Id();
  Game::RemoveManager<SoundManager>();
  EXPECT_FALSE(engine::Object::IsAlive(pool0));
  EXPECT_EQ(engine::GameObject::Find("AudioSourceDialog"), nullptr);
  EXPECT_EQ(Game::Instance()->gameObject()->GetComponent<engine::AudioSource>(), nullptr);
  EXPECT_NE(Game::Instance(), nullptr);
}

}  // namespace
}  // namespace Zelvo::Sound
