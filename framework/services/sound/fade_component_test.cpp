/*
 * Steps fades and the dialogue queue through simulated frames and checks the source's volume, clip
 * and play state. The fixture puts an AudioSource and a FadeComponent on one object, and the tests
 * either start a sound directly or go through the component. A default frame counts as a thirtieth
 * of a second, so 30 frames run a one-second curve; checks of a finished fade often allow an extra
 * frame or more for rounding.
 */
#include "framework/services/sound/fade_component.h"

#include <gtest/gtest.h>

#include "engine/objects/game_object.h"
#include "framework/services/testing/sound_test_support.h"

namespace Zelvo::Sound {
namespace {

using Testing::SoundAsset;

struct FadeTest : Testing::FrameTest {
  engine::AudioSource* source = nullptr;
  FadeComponent* fade = nullptr;

  // The source is added first because FadeComponent looks it up once, in Awake.
  void SetUp() override {
    FrameTest::SetUp();
    engine::GameObject* go = engine::GameObject::Create("channel");
    source = go->AddComponent<engine::AudioSource>();
    fade = go->AddComponent<FadeComponent>();
  }
  void Start(const AudioClipWrapper& a, float volume) {
    ApplyAudioSettings(*source, fade, a);
    // Set after the settings, which write the asset's own volume.
    source->volume = volume;
    source->Play();
  }
};

TEST_F(FadeTest, ADefaultFadeOutFallsLinearlyOverOneSecond) {
  Start(*SoundAsset("music", 60, true), 0.8f);
  fade->FadeOut();
  EXPECT_TRUE(fade->fadingOut());
  Frames(15);
  // Half of the second has passed: 0.8 * 0.5 = 0.4.
  EXPECT_NEAR(source->volume, 0.4f, 0.03f);
  Frames(15);
  EXPECT_FALSE(fade->fadingOut());
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->clip, nullptr);
  EXPECT_EQ(source->volume, 0.0f);
}

TEST_F(FadeTest, ADefaultFadeInRisesToTheAssetVolume) {
  auto a = SoundAsset("music", 60, true);
  a->volume = 0.5f;
  fade->FadeIn(a);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->volume, 0.0f);
  Frames(15);
  EXPECT_NEAR(source->volume, 0.25f, 0.02f);
  EXPECT_TRUE(fade->fadingIn());
  Frames(16);
  EXPECT_EQ(source->volume, 0.5f);
  EXPECT_FALSE(fade->fadingIn());
}

TEST_F(FadeTest, AFadeOutDuringAFadeInStartsFromTheReachedVolume) {
  fade->FadeIn(SoundAsset("music", 60, true));
  Frames(15);
  const float reached = source->volume;
  fade->FadeOut();
  Frames(2);
  EXPECT_LT(source->volume, reached);
  // Two frames bring the curve to about 0.93, so the level sits just below the reached one; a
  // start from full volume would lie above it.
  EXPECT_GT(source->volume, reached * 0.85f);
  Frames(30);
  EXPECT_EQ(source->clip, nullptr);
}

TEST_F(FadeTest, AFadeInLastsAsLongAsItsOwnCurve) {
  auto a = SoundAsset("music", 60, true);
  a->fadeInCurve = engine::AnimationCurve({{0, 0}, {1, 0.5f}, {2, 1}});
  fade->FadeIn(a);
  EXPECT_FLOAT_EQ(fade->timeFade(), 2.0f);
  // 45 frames are 1.5 of the 2 seconds; 16 more pass the end.
  Frames(45);
  EXPECT_TRUE(fade->fadingIn());
  Frames(16);
  EXPECT_FALSE(fade->fadingIn());
  EXPECT_EQ(source->volume, 1.0f);
}

TEST_F(FadeTest, ACrossFadeFadesOutAlongTheOldCurveThenInAlongTheNew) {
  auto a = SoundAsset("a", 60, true);
  a->fadeOutCurve = engine::AnimationCurve::Linear(0, 1, 0.5f, 0);
  auto b = SoundAsset("b", 60, true);
  b->fadeInCurve = engine::AnimationCurve::Linear(0, 0, 3, 1);
  fade->FadeIn(a);
  Frames(31);
  fade->CrossFade(b, true);
  // The old curve lasts 0.5 seconds, or 15 frames, so frame 14 still has the old clip.
  Frames(14);
  EXPECT_EQ(source->clip, a->audio);
  Frames(3);
  EXPECT_EQ(source->clip, b->audio);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_LT(source->volume, 0.05f);
  Frames(45);
  // Some 47 of the new curve's 90 frames are done by now, which gives about 0.52.
  EXPECT_NEAR(source->volume, 0.5f, 0.03f);
  Frames(47);
  EXPECT_EQ(source->volume, 1.0f);
}

TEST_F(FadeTest, AFadeOutOfAPausedSourceEndsAtOnce) {
  Start(*SoundAsset("music", 60, true), 1);
  source->Pause();
  fade->FadeOut();
  // The fade loop is never entered, so flag and clip are settled before FadeOut returns.
  EXPECT_FALSE(fade->fadingOut());
  EXPECT_EQ(source->clip, nullptr);
  // A fade-in behind it is not held up.
  auto next = SoundAsset("next", 60, true);
  fade->FadeIn(next);
  Frames(31);
  EXPECT_EQ(source->volume, 1.0f);
}

TEST_F(FadeTest, APauseDuringAFadeOutEndsIt) {
  Start(*SoundAsset("music", 60, true), 1);
  fade->FadeOut();
  Frames(5);
  source->Pause();
  Frame();
  EXPECT_FALSE(fade->fadingOut());
  // Ending the fade stops the source, which also ends the pause.
  EXPECT_FALSE(source->isPaused());
}

TEST_F(FadeTest, AFadeInOfAShortSoundEndsWithIt) {
  auto shortSound = SoundAsset("blip", 0.2f);
  fade->FadeIn(shortSound);
  // The sound lasts 6 frames, so by 10 the fade-in has seen it end.
  Frames(10);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_FALSE(fade->fadingIn());
  // The next sound on the channel keeps its own volume.
  Start(*SoundAsset("bark", 5), 0.9f);
  Frames(5);
  EXPECT_EQ(source->volume, 0.9f);
}

TEST_F(FadeTest, AFadeInPausesWithItsSource) {
  fade->FadeIn(SoundAsset("music", 60, true));
  Frames(10);
  source->Pause();
  const float held = source->volume;
  Frames(30);
  EXPECT_EQ(source->volume, held);
  EXPECT_TRUE(fade->fadingIn());
  source->UnPause();
  // 10 frames counted before the pause and 22 after it pass the 30 needed; the 30 paused ones
  // count for nothing.
  Frames(22);
  EXPECT_EQ(source->volume, 1.0f);
}

TEST_F(FadeTest, CurvesWithoutKeysEndAtOnce) {
  auto a = SoundAsset("music", 60, true);
  a->fadeInCurve = engine::AnimationCurve();
  a->fadeOutCurve = engine::AnimationCurve();
  a->volume = 0.6f;
  fade->FadeIn(a);
  // An empty curve has no span, so no frame is needed.
  EXPECT_EQ(source->volume, 0.6f);
  fade->FadeOut();
  EXPECT_EQ(source->clip, nullptr);
}

TEST_F(FadeTest, TheQueuePlayerWaitsEachClipPlusATenth) {
  auto queue = std::make_shared<DialogQueue>();
  auto a = SoundAsset("a", 1.0f), b = SoundAsset("b", 2.0f), c = SoundAsset("c", 0.5f);
  *queue = {a, b, c};
  std::vector<std::pair<std::string, int>> starts;
  fade->PlayDialog(queue);
  fade->PlayDialog(queue);  // started once only
  int frame = 0;
  engine::AudioClipPtr last;
  auto note = [&] {
    if (source->clip != last) starts.emplace_back(source->clip->name(), frame);
    last = source->clip;
  };
  note();
  for (frame = 1; frame <= 120; ++frame) {
    Frame(0.05f);
    note();
  }
  // 0 s; 1.1 s plus one frame; 3.2 s plus two frames (frames of 0.05 s).
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[0], std::make_pair(std::string("a"), 0));
  // 1.1 seconds are 22 frames, plus one: 23. Then 2.1 seconds are 42 frames, plus one: 66.
  EXPECT_EQ(starts[1], std::make_pair(std::string("b"), 23));
  EXPECT_EQ(starts[2], std::make_pair(std::string("c"), 66));
}

TEST_F(FadeTest, TwoForcedSwitchesLeaveOneQueuePlayer) {
  auto queue = std::make_shared<DialogQueue>();
  auto a = SoundAsset("a", 5), b = SoundAsset("b", 5), c = SoundAsset("c", 5);
  queue->push_back(a);
  fade->PlayDialog(queue);
  // The last push to the front comes first, so the order is b, then c.
  queue->push_front(c);
  queue->push_front(b);
  fade->ForceDialog(queue);
  fade->ForceDialog(queue);
  Frames(32);
  EXPECT_EQ(source->clip, b->audio);
  // A second player would have taken this clip from the queue too.
  EXPECT_EQ(queue->size(), 1u);  // c still waits
}

TEST_F(FadeTest, PlayWithCurveFadesOutThenFollowsTheCurve) {
  Start(*SoundAsset("old", 60, true), 1);
  auto clip = engine::AudioClip::Create("new", 60);
  fade->PlayWithCurve(clip, engine::AnimationCurve::Linear(0, 0.2f, 1, 0.6f));
  Frames(31);
  EXPECT_EQ(source->clip, clip);
  Frames(15);
  // Halfway between 0.2 and 0.6.
  EXPECT_NEAR(source->volume, 0.4f, 0.03f);
  Frames(20);
  EXPECT_FLOAT_EQ(source->volume, 0.6f);
}

}  // namespace
}  // namespace Zelvo::Sound
