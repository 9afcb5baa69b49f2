/*
 * Checks which clips a dog's sound component starts, holds and stops, with a dog model run frame
 * by frame. The fixture builds a dog on or off a match stage, and the tests reach its sounds by
 * direct call, by message name or through match notifications. Most checks compare the clips begun
 * during a call with an expected list, or ask whether a loop is still held after some frames. The
 * last test needs no dog and loads the clip assets on their own.
 */
#include "game/foundation/dog_sounds.h"

#include <gtest/gtest.h>

#include "engine/app/log.h"
#include "engine/math/random.h"
#include "engine/testing/log_capture.h"
#include "framework/core/notifications.h"
#include "game/foundation/dog_effects.h"
#include "game/foundation/testing/dog_test_support.h"
#include "game/foundation/used_events.h"

namespace {

using DogTesting::DogTest;
using Strings = std::vector<std::string>;

// Every test starts with a Labrador on a stage. A test that needs another dog calls Make again,
// which points model and sounds at the new one.
struct DogSoundsTest : DogTest {
  engine::GameObject* model = nullptr;
  DogSounds* sounds = nullptr;
  StagePlayer* player = nullptr;

  // Off the stage no player is asked for, so player keeps the value an earlier call gave it. A
  // failing ASSERT returns from this function only, and the calling test goes on.
  void Make(std::string_view asset, bool onStage) {
    model = Dog(asset, onStage ? &player : nullptr);
    ASSERT_NE(model, nullptr);
    sounds = model->GetComponent<DogSounds>();
    ASSERT_NE(sounds, nullptr);
    Frame();
  }
  void SetUp() override {
    DogTest::SetUp();
    Make("Dogs/Models/Labrador", true);
  }
  // The assertion matters to the silence tests: if the timeline did not run, a sound that plays
  // would say nothing about the guard.
  void PlayTimeline() {
    auto* t = model->GetComponent<engine::TimelinePlayer>();
    t->Play(DogModel::Timeline("Dogs/Timelines/Lazy"));
    ASSERT_TRUE(t->isPlaying());
  }
};

// The dog is moved off the origin first, because at the origin a sound placed at the dog and a
// flat one would have the same position. The bark follows to (4, 0, -2) with full spatial blend,
// while the yawn stays at zero with none.
TEST_F(DogSoundsTest, AtTheDogOrFlat) {
  player->transform()->SetPosition({4, 0, -2});
  EXPECT_EQ(Started([&] { sounds->Bark(); }), Strings({"labrador_bark"}));
  const engine::AudioSource* bark = Channel("labrador_bark");
  EXPECT_EQ(bark->transform()->position(), engine::Vector3(4, 0, -2));
  EXPECT_EQ(bark->spatialBlend, 1);
  EXPECT_EQ(Started([&] { sounds->Yawn(); }), Strings({"labrador_yawn"}));
  const engine::AudioSource* yawn = Channel("labrador_yawn");
  EXPECT_EQ(yawn->transform()->position(), engine::Vector3());
  EXPECT_EQ(yawn->spatialBlend, 0);
}

// Each row pairs a message with the one clip it must start. A null stop marks a sound that has no
// stop message. Since the names are plain strings, a renamed method would still compile and only
// fail here.
TEST_F(DogSoundsTest, EveryPlayAndStopReachesItsClip) {
  struct Row {
    const char* play;  // called by name, as the animations do
    const char* stop;
    const char* clip;
  };
  const Row rows[] = {
      {"Snore", "StopSnore", "labrador_snore_loop"},
      {"Pant", "StopPant", "labrador_pant_loop"},
      {"Sniff_Loop", "StopSniff", "labrador_sniff"},
      {"StartScaredMultiplayer", "StopScaredMultiplayer", "labrador_scared_loop"},
      {"StartAnxiousLoop", "StopAnxiousLoop", "labrador_anxious_loop"},
      {"StartRelaxedPant", "StopRelaxedPant", "labrador_relaxed_pant_loop"},
      {"StartSadLoop", "StopSadLoop", "labrador_sad_loop"},
      {"StartExcitedPant", "StopExcitedPant", "labrador_excited_pant_loop"},
      {"Ruff", nullptr, "labrador_ruff"},
      {"WaterShake", nullptr, "labrador_water_shake"},
      {"Grunt", nullptr, "labrador_grunt"},
      {"Sigh", nullptr, "labrador_sigh"},
      {"Slurp", nullptr, "labrador_slurp"},
      {"Cute", nullptr, "labrador_cute_breaker"},
      {"ScratchEar", nullptr, "labrador_scratch_ear"},
      {"KickTap", nullptr, "labrador_kick_tap"},
      {"Sad", nullptr, "labrador_sad_breaker"},
      {"Anxious", nullptr, "labrador_anxious_breaker"},
      {"Frightened", nullptr, "labrador_frightened_breaker"},
      {"Happy", nullptr, "labrador_happy_breaker"},
      {"Naughty", nullptr, "labrador_naughty_idle"},
      {"NaughtyBreaker", nullptr, "labrador_naughty_breaker"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Started([&] { model->SendMessage(r.play); }), Strings({r.clip})) << r.clip;
    // The loop has to be released at once, with no frame run between the stop message and the
    // check.
    if (r.stop) {
      model->SendMessage(r.stop);
      EXPECT_EQ(Holding(r.clip), 0) << r.clip;
    }
  }
}

// Two conditions must meet for silence: a menu dog and a running timeline. The test removes them
// one at a time, first by letting the timeline end and then by using a match dog. The _Playable
// twin plays even while both hold.
TEST_F(DogSoundsTest, AGuardedSoundIsSilentOnAMenuDogDuringATimelineAndItsTwinIsNot) {
  Make("Dogs/Models/Labrador_MainMenu", false);
  PlayTimeline();
  EXPECT_TRUE(Started([&] { sounds->Snort(); }).empty());
  EXPECT_TRUE(Started([&] { sounds->Naughty(); }).empty());  // no twin
  EXPECT_TRUE(Started([&] { sounds->Sniff(); }).empty());
  EXPECT_EQ(Started([&] { sounds->Snort_Playable(); }), Strings({"labrador_snort"}));
  Frames(80);  // the timeline is over
  EXPECT_EQ(Started([&] { sounds->Snort(); }), Strings({"labrador_snort"}));
  // A match dog is never guarded.
  Make("Dogs/Models/Labrador", true);
  PlayTimeline();
  EXPECT_EQ(Started([&] { sounds->Grunt(); }), Strings({"labrador_grunt"}));
}

// On a stage the player's list needs isPlayer set and isAI clear, so a rival with both set falls
// to the other list. Off the stage the model decides: the plain Labrador uses the common list, the
// menu one the player's.
TEST_F(DogSoundsTest, StepsComeFromTheListOfWhoDrivesTheDog) {
  struct Row {
    bool stage, isPlayer, isAI;
    const char* list;
  };
  const Row rows[] = {{true, true, false, "step_player"},  // the local human
                      {true, false, false, "step_"},       // a remote player
                      {true, true, true, "step_"},         // a rival driven by this device
                      {false, false, false, "step_"}};     // no player at all
  for (const Row& r : rows) {
    Make("Dogs/Models/Labrador", r.stage);
    // The pointer may be left over from an earlier row, so the row's own stage flag is tested as
    // well.
    if (player && r.stage) {
      player->isPlayer = r.isPlayer;
      player->isAI = r.isAI;
    }
    // Several steps are taken because a single one would not show that later picks stay in the
    // same list.
    for (int i = 0; i < 6; ++i) {
      const Strings s = Started([&] { sounds->Step(); });
      ASSERT_EQ(s.size(), 1u);
      // Both kinds of name contain "step_", so only the longer "step_player" tells them apart. The
      // two sides are booleans: for a remote player both must be false.
      EXPECT_EQ(s[0].find("step_player") != std::string::npos, std::string(r.list) == "step_player") << s[0];
      Frames(8);
    }
  }
  Make("Dogs/Models/Labrador_MainMenu", false);
  EXPECT_NE(Started([&] { sounds->Step(); })[0].find("step_player"), std::string::npos);
  PlayTimeline();
  EXPECT_TRUE(Started([&] { sounds->Step(); }).empty());
  EXPECT_NE(Started([&] { sounds->Step_Playable(); })[0].find("step_player"), std::string::npos);
}

// With probability 0.3 about 300 of 1000 calls should play. The standard deviation is about 14.5,
// so the limits 250 and 350 lie more than three deviations away and chance alone rarely crosses
// them.
TEST_F(DogSoundsTest, SadIdlePlaysByItsProbabilityAndAlwaysDraws) {
  int played = 0;
  for (int i = 0; i < 1000; ++i) {
    played += static_cast<int>(Started([&] { sounds->SadIdle(0.3f); }).size());
    sound->StopAllFX();
  }
  EXPECT_GT(played, 250);
  EXPECT_LT(played, 350);
  // Probability 1 is the edge of the range and must play on each call, whatever number is drawn.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(Started([&] { sounds->SadIdle(1); }).size(), 1u);
    sound->StopAllFX();
  }
  // Without the clip the draw is made all the same.
  sounds->sadIdle = nullptr;
  // Comparing the generator's state shows whether a number was drawn even when nothing is heard. A
  // draw made or left out shifts every later random result, so the two methods' different order of
  // tests is part of their behaviour.
  const auto before = engine::Random::GetState();
  sounds->SadIdle(0.5f);
  EXPECT_NE(engine::Random::GetState(), before);
  // SnortProbability tests the clip first.
  sounds->snort = nullptr;
  const auto kept = engine::Random::GetState();
  sounds->SnortProbability(0.5f);
  EXPECT_EQ(engine::Random::GetState(), kept);
}

// Index 1 is the long snort, while 7 and -1 fall outside the list on either side and start
// nothing. The skill list accepts 1 but not 2.
TEST_F(DogSoundsTest, NumberedSoundsOutsideTheirListDoNothing) {
  EXPECT_EQ(Started([&] { sounds->Snort(1); }), Strings({"labrador_snort_long"}));
  EXPECT_TRUE(Started([&] { sounds->Snort(7); }).empty());
  EXPECT_TRUE(Started([&] { sounds->Snort_Playable(-1); }).empty());
  EXPECT_EQ(Started([&] { sounds->PlaySkillSound(1); }), Strings({"labrador_skill_loop"}));
  // Nothing is asserted here; the call only has to return for an index outside the list.
  sounds->StopSkillSound(9);
  EXPECT_TRUE(Started([&] { sounds->PlaySkillSound(2); }).empty());
  EXPECT_EQ(Started([&] { sounds->PlayPetMinigameSound(); }).size(), 1u);
  // An emptied list leaves a random pick nothing to choose from, and the call must then stay
  // silent.
  sounds->petMinigameSounds.clear();
  EXPECT_TRUE(Started([&] { sounds->PlayPetMinigameSound(); }).empty());
}

// Loops end in three ways here: the scared loop at once, the drinking loop by a fade, and the fart
// and digging loops not at all until they are stopped by their own calls.
TEST_F(DogSoundsTest, TheMatchsEndStopsTheLoopsButNotTheFartOrTheDigging) {
  player->isPlayer = false;
  sounds->PlayDrinkingSound(true);
  sounds->StartScaredMultiplayer();
  sounds->StartFartMultiplayer();
  sounds->Dig();
  sounds->Sniff_Loop();
  Frames(2);
  Zelvo::Notifications<>::Invoke(UsedEvents::EndMatch);
  EXPECT_EQ(Holding("labrador_scared_loop"), 0);  // at once
  // Directly after the notification the drinking clip still has a channel; it is released within
  // the next 30 frames.
  const engine::AudioSource* drinking = Channel("labrador_drinking_loop_3d");
  ASSERT_NE(drinking, nullptr);  // fading out
  Frames(30);
  EXPECT_EQ(Holding("labrador_drinking_loop_3d"), 0);
  EXPECT_EQ(Holding("labrador_fart_loop"), 1);
  EXPECT_EQ(Holding("labrador_dig_loop"), 1);
  sounds->StopFartMultiplayer();
  Frames(40);
  EXPECT_EQ(Holding("labrador_fart_loop"), 0);
  // A found match stops them too.
  sounds->StartRelaxedPant();
  Zelvo::Notifications<>::Invoke(UsedEvents::OnMatchFound);
  EXPECT_EQ(Holding("labrador_relaxed_pant_loop"), 0);
}

// Loop requests are counted per audio object, found by its instance id. Two Dig calls need two
// stops: the count goes 2, 1, 0, and the loop ends only at 0.
TEST_F(DogSoundsTest, EachStopDiggingWithdrawsOneRequest) {
  sounds->Dig();
  sounds->Dig();
  const int dig = sounds->dig->audio->GetInstanceID();
  EXPECT_EQ(sound->LoopCount(dig), 2);
  sounds->StopDigging();
  EXPECT_EQ(sound->LoopCount(dig), 1);
  sounds->StopDigging();
  EXPECT_EQ(sound->LoopCount(dig), 0);
  EXPECT_EQ(Holding("labrador_dig_loop"), 0);
}

// The gift activity's message must reach both the sound and the dust.
TEST_F(DogSoundsTest, TheStopDiggingMessageReachesTheSoundAndTheDust) {
  Make("Dogs/Models/Labrador_MainMenu", false);
  auto* dust = model->GetComponent<DogDiggingParticles>();
  ASSERT_NE(dust, nullptr);
  dust->StartDigging();
  sounds->Dig();
  Frames(3);
  // One puff of dust is expected for each of the three frames run.
  ASSERT_EQ(dust->spawned().size(), 3u);
  model->SendMessage("StopDigging");
  EXPECT_EQ(Holding("labrador_dig_loop"), 0);
  // The emitters must stop at once, while puffs already spawned live on for a time. After 91
  // frames their entries are still in the list but no longer refer to a live object.
  for (const auto& ps : dust->particlesL) EXPECT_FALSE(ps->isEmitting());
  Frames(91);
  for (const auto& s : dust->spawned()) EXPECT_FALSE(s);
}

// The argument selects the overload: Snort with 0 takes the first numbered clip, and without an
// argument the plain one. PlayDrinkingSound takes a bool when called directly, yet must accept the
// integer 1 from a message.
TEST_F(DogSoundsTest, OperationsCalledByNameTakeTheirArguments) {
  EXPECT_EQ(Started([&] { model->SendMessage("Snort", std::any(0)); }), Strings({"labrador_snort_short"}));
  EXPECT_EQ(Started([&] { model->SendMessage("Snort"); }), Strings({"labrador_snort"}));
  EXPECT_EQ(Started([&] { model->SendMessage("SnortProbability_Playable", std::any(1.0f)); }).size(), 1u);
  EXPECT_EQ(Started([&] { model->SendMessage("PlayDrinkingSound", std::any(1)); }),
            Strings({"labrador_drinking_loop_3d"}));
}

// The service is removed after the dog was built, so the component must look it up at each use or
// cope with its loss. There are no expectations; the test passes if the direct calls and the
// notification return.
TEST_F(DogSoundsTest, WithoutASoundServiceNothingHappens) {
  services.Set(Comp::MainGame::soundManager, nullptr);
  sounds->Bark();
  sounds->StopFXLoops();
  Zelvo::Notifications<>::Invoke(UsedEvents::EndMatch);
}

// A second load of the same path must return the same pointer, not an equal copy. A breed without
// an asset gives null and a logged error, which the caller has to check.
TEST(DogSoundAssets, TheBreedsAssetsLoadAndMalformedOnesAreRefused) {
  for (const char* breed : {"Labrador", "SanBernardo", "ShibaInu", "Yorkshire"}) {
    auto clips = DogSoundClips::Load(std::string("Sounds/Dogs/") + breed);
    ASSERT_NE(clips, nullptr) << breed;
    EXPECT_TRUE(clips->barkSounds && clips->drinkingLoopSound3D && !clips->stepSounds.empty()) << breed;
    EXPECT_GT(clips->drinkingLoopSound3D->factor3D, 0) << breed;
    EXPECT_EQ(clips->drinkingLoopSound->factor3D, 0) << breed;
    EXPECT_EQ(DogSoundClips::Load(std::string("Sounds/Dogs/") + breed), clips) << "shared per breed";
  }
  engine::LogCapture log;
  EXPECT_EQ(DogSoundClips::Load("Sounds/Dogs/NoSuchBreed"), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no sound asset"));
}

}  // namespace
