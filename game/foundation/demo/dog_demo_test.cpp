/*
 * Checks the recorded minute against its script by asking whether something happens within a
 * window of seconds. One run is shared by all the cases and only read, so their order does not
 * matter, and only the last case plays the minute again. Windows often open a little after the
 * scripted moment to leave room for transitions. Dogs are addressed by index in the order of the
 * stage: Labrador, SanBernardo, ShibaInu, Yorkshire.
 */
#include "game/foundation/demo/dog_demo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

namespace {

using Dogs::DogDemoFrame;

struct DogDemo : ::testing::Test {
  static const std::vector<DogDemoFrame>& Frames() {
    // The first call runs the whole minute and later calls return the same list.
    static const std::vector<DogDemoFrame> frames = Dogs::RunDogDemo();
    return frames;
  }
  // Frames whose end time lies in [from, to).
  template <class F>
  static bool Any(double from, double to, F&& f) {
    // Goes by the end time of a frame, with the lower limit left out and the upper one included:
    // from 1 to 3 means frames 31 to 90.
    for (const DogDemoFrame& fr : Frames())
      if (fr.time > from && fr.time <= to && f(fr)) return true;
    return false;
  }
  static bool Has(const std::vector<std::string>& v, std::string_view s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  }
};

TEST_F(DogDemo, AMinuteOfFourDogsOfEachBreed) {
  ASSERT_EQ(Frames().size(), 1800u);
  EXPECT_NEAR(Frames().back().time, 60, 1e-6);
  for (const DogDemoFrame& f : Frames()) ASSERT_EQ(f.dogs.size(), 4u);
  EXPECT_EQ(Frames()[0].dogs[0].breed, "Labrador");
  EXPECT_EQ(Frames()[0].dogs[3].breed, "Yorkshire");
}

TEST_F(DogDemo, TheDogsWalkThenRunThenStandWithTheirSteps) {
  // The speed changes at 3 and 6 seconds, so the windows for running and standing open later, once
  // the animator has had time to follow.
  for (int d = 0; d < 4; ++d) {
    EXPECT_TRUE(Any(1, 3, [d](const DogDemoFrame& f) { return f.dogs[d].state == "Walk"; })) << d;
    EXPECT_TRUE(Any(3.5, 6, [d](const DogDemoFrame& f) { return f.dogs[d].state == "Run"; })) << d;
    EXPECT_TRUE(Any(1, 6, [d](const DogDemoFrame& f) { return Has(f.dogs[d].events, "Step"); })) << d;
    EXPECT_TRUE(Any(7.5, 8, [d](const DogDemoFrame& f) { return f.dogs[d].state == "Idle"; })) << d;
  }
  // Steps sound at the dog that steps.
  EXPECT_TRUE(Any(1, 6, [](const DogDemoFrame& f) {
    return std::any_of(f.sounds.begin(), f.sounds.end(), [](const Dogs::DemoSound& s) {
      // All dogs start at z = 0 and move forward, so a position beyond it shows that the sound
      // came from a dog on its way.
      return s.clip.find("step") != std::string::npos && s.positional && s.position.z > 0;
    });
  }));
}

TEST_F(DogDemo, IdleBreakersFollowTheFeelingAndTheZone) {
  // HAPPY and HEAD: the head scratch; SAD: the sad breaker; ANXIOUS and
  // NAUGHTY touched on the head: their feelings' defaults.
  const char* head[] = {"ScratchEar_Playable", "Sad_Playable", "Anxious_Playable", "NaughtyBreaker_Playable"};
  for (int d = 0; d < 4; ++d)
    EXPECT_TRUE(Any(9, 12, [&](const DogDemoFrame& f) { return Has(f.dogs[d].events, head[d]); })) << d;
  // The Labrador is the HAPPY one, and the touch at 12 seconds is on the BUTT.
  EXPECT_TRUE(Any(12, 15, [](const DogDemoFrame& f) { return Has(f.dogs[0].events, "KickTap_Playable"); }));
  EXPECT_TRUE(Any(9, 12, [](const DogDemoFrame& f) {
    return std::any_of(f.sounds.begin(), f.sounds.end(),
                       [](const Dogs::DemoSound& s) { return s.clip == "labrador_scratch_ear" && !s.positional; });
  }));
}

TEST_F(DogDemo, DrinkingAtThreeHeightsWithTheLocalDogsLoopFlat) {
  // Same order as the heights in the script: HIGH, MEDIUM, LOW, HIGH.
  const char* states[] = {"Drink High", "Drink Intermediate", "Drink Low", "Drink High"};
  for (int d = 0; d < 4; ++d)
    EXPECT_TRUE(Any(18.5, 22, [&](const DogDemoFrame& f) { return f.dogs[d].state == states[d]; })) << d;
  // Collected over the whole minute and compared as complete sets, so a remote dog heard flat or
  // the local one heard from a place would fail too.
  std::set<std::string> flat, positional;
  for (const DogDemoFrame& f : Frames())
    for (const auto& s : f.sounds)
      if (s.clip.find("drinking_loop") != std::string::npos) (s.positional ? positional : flat).insert(s.clip);
  EXPECT_EQ(flat, std::set<std::string>({"labrador_drinking_loop"}));
  EXPECT_EQ(positional, std::set<std::string>({"sanbernardo_drinking_loop_3d", "shibainu_drinking_loop_3d",
                                               "yorkshire_drinking_loop_3d"}));
}

TEST_F(DogDemo, TheBathGoesThroughItsStates) {
  for (int d = 0; d < 4; ++d) {
    // Asks only that each state turns up somewhere in the bath, not in which order.
    for (const char* state : {"Bath Ear", "Shower Head", "Bath Head Shake", "Brush Stretch", "Bath Shake"})
      EXPECT_TRUE(Any(25, 35.5, [&](const DogDemoFrame& f) { return f.dogs[d].state == state; })) << d << state;
    // The window is the brushing entry up to the shake, so the event has to come before the dog
    // moves on.
    EXPECT_TRUE(Any(30.5, 33, [&](const DogDemoFrame& f) { return Has(f.dogs[d].events, "BrushCompleted"); })) << d;
    EXPECT_TRUE(Any(33, 35, [&](const DogDemoFrame& f) { return Has(f.dogs[d].events, "WaterShake"); })) << d;
  }
}

TEST_F(DogDemo, CallingTheOwnerBreaksInAtRandomPausesUntilItStops) {
  for (int d = 0; d < 4; ++d) {
    EXPECT_TRUE(Any(36, 37, [&](const DogDemoFrame& f) { return f.dogs[d].state == "Ask Owner"; })) << d;
    // Calling starts at 36 seconds, so the first pause has to last close to five seconds.
    EXPECT_FALSE(Any(36, 40.95, [&](const DogDemoFrame& f) { return f.dogs[d].state == "Asking Breaker"; })) << d;
    EXPECT_TRUE(Any(40.95, 46, [&](const DogDemoFrame& f) { return f.dogs[d].state == "Asking Breaker"; })) << d;
    // Calling stops at 46 seconds. The two seconds left out give a breaker already under way time
    // to finish.
    EXPECT_FALSE(Any(48, 60, [&](const DogDemoFrame& f) { return f.dogs[d].state == "Asking Breaker"; })) << d;
  }
}

TEST_F(DogDemo, TheHeadsFollowTheMovingPointAndComeBack) {
  for (int d = 0; d < 4; ++d) {
    EXPECT_TRUE(Any(47.5, 56, [&](const DogDemoFrame& f) { return f.dogs[d].tracking && f.dogs[d].headTurn > 30; }))
        << d;
    // The look is dropped at 56 seconds, and tracking stays true while the head blends back, so
    // the check waits until 57.5.
    EXPECT_FALSE(Any(57.5, 60, [&](const DogDemoFrame& f) { return f.dogs[d].tracking; })) << d;
  }
}

TEST_F(DogDemo, EachBreedShowsItsEffectAndTheyEnd) {
  const char* effects[] = {"Labrador_ChargeIdle", "SanBernardo_Fart", "ShibaInu_HowlArea", "Yorkshire_SuperGlorp"};
  for (int d = 0; d < 4; ++d)
    EXPECT_TRUE(Any(50, 53, [&](const DogDemoFrame& f) {
      // Live particles are required as well as the name, since an instance can exist without
      // showing anything.
      return std::any_of(f.dogs[d].effects.begin(), f.dogs[d].effects.end(),
                         [&](const Dogs::DemoEffect& e) { return e.name == effects[d] && e.particles > 0; });
    })) << d;
  EXPECT_TRUE(Any(53, 54, [](const DogDemoFrame& f) { return !f.dogs[1].effects.empty(); }));
  EXPECT_TRUE(Any(55, 58, [](const DogDemoFrame& f) { return f.dogs[3].effects.size() == 3; }));  // the dust
  const DogDemoFrame& last = Frames().back();
  // Covers the first three dogs. The fourth digs until 58 seconds and is not checked here.
  for (int d = 0; d < 3; ++d) EXPECT_TRUE(last.dogs[d].effects.empty()) << d;
}

TEST_F(DogDemo, TwoRunsPrintTheSame) {
  std::ostringstream a, b;
  Dogs::PrintDogDemo(Frames(), a);
  // Plays the minute afresh, while the first text comes from the shared run. They match only if
  // the random numbers repeat and the earlier run left nothing behind that changes this one.
  Dogs::PrintDogDemo(Dogs::RunDogDemo(), b);
  EXPECT_EQ(a.str(), b.str());
  // What changed, frame by frame: the first frame names everything, an unchanged frame nothing.
  EXPECT_EQ(a.str().find("frame    1 t= 0.033 | Labrador Idle/Mouth Closed | SanBernardo Idle/Mouth Closed"), 0u);
  // Nothing changes in the second frame, so it must not get a line at all.
  EXPECT_EQ(a.str().find("frame    2 "), std::string::npos);
  EXPECT_NE(a.str().find("summary: 1800 frames, "), std::string::npos);
  EXPECT_NE(a.str().find("  Yorkshire: "), std::string::npos);
}

}  // namespace
