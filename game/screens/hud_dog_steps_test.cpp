/*
 * Checks the trail of paw prints and the image fade by stepping the world in fixed frames of
 * kFrame and reading the images' alpha after each one. Build sets up a trail of five prints and
 * starts it; Watch turns the frames into times per print, which the tests compare with the trail's
 * timings within about one frame. The last test drives a fade on its own, without a trail.
 */
#include "game/screens/hud_dog_steps.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/objects/world.h"
#include "engine/ui/tree.h"

namespace {

constexpr float kFrame = 0.05f;

// Five prints with the timings of the trail on the home view.
struct DogStepsTest : ::testing::Test {
  HUD_MM_DogSteps* trail = nullptr;
  std::vector<engine::Image*> prints;

  void Build() {
    engine::GameObject* go = engine::tree::Child(nullptr, "DogSteps");
    // Inactive until the prints and timings are in place, since enabling the trail hides the
    // prints it knows and starts walking.
    go->SetActive(false);
    trail = go->AddComponent<HUD_MM_DogSteps>();
    for (int i = 0; i < 5; ++i) {
      engine::Image* image = engine::tree::Node<engine::Image>(go, "Print");
      trail->dogSteps.emplace_back(image->gameObject()->AddComponent<HUD_ImageFade>());
      prints.push_back(image);
    }
    trail->timeBetweenSteps = 0.3f;
    trail->timeToFadeIn = 0.2f;
    trail->timeEnabled = 0.5f;
    trail->timeToFadeOut = 0.4f;
    trail->timeWaitLoop = 1;
    go->SetActive(true);
  }
  static void Frame() { engine::World::Get().Step(kFrame); }

  // For each print, the game time (from now) its alpha first rose above 0,
  // first reached 1, and first fell from 1, within the given time.
  struct Marks {
    std::optional<float> rose, full, fell;
  };
  std::vector<Marks> Watch(float seconds) {
    std::vector<Marks> marks(prints.size());
    std::vector<float> last(prints.size(), 0);
    // The small margin keeps the last frame when the float product lands just above the limit;
    // Watch(2.4f) runs 48 frames.
    for (int f = 1; f * kFrame <= seconds + 1e-4f; ++f) {
      Frame();
      const float t = f * kFrame;
      for (std::size_t i = 0; i < prints.size(); ++i) {
        const float a = prints[i]->color.a;
        if (a > 0 && !marks[i].rose) marks[i].rose = t;
        if (a >= 1 && !marks[i].full) marks[i].full = t;
        if (a < last[i] && last[i] >= 1 && !marks[i].fell) marks[i].fell = t;
        last[i] = a;
      }
    }
    return marks;
  }
};

TEST_F(DogStepsTest, PrintsWalkOneAfterAnotherAndTheTrailLoops) {
  Build();
  for (engine::Image* print : prints) EXPECT_FLOAT_EQ(print->color.a, 0) << "hidden at once";
  const std::vector<Marks> marks = Watch(2.4f);
  ASSERT_TRUE(marks[0].rose);
  const float start = *marks[0].rose;
  for (std::size_t i = 0; i < prints.size(); ++i) {
    ASSERT_TRUE(marks[i].rose && marks[i].full && marks[i].fell) << i;
    EXPECT_NEAR(*marks[i].rose - start, 0.3f * i, kFrame * 1.01f) << i;
    // Alpha is first seen above 0 one frame into the fade, so full follows the rise by 0.15 s
    // rather than 0.2 s.
    EXPECT_NEAR(*marks[i].full - *marks[i].rose, 0.2f - kFrame, kFrame * 1.01f) << i << ": fully visible 0.2 s after its start";
    EXPECT_NEAR(*marks[i].fell - *marks[i].rose, 0.7f, kFrame * 1.01f) << i << ": fades 0.7 s after its start";
  }
  // Every print gone before the first walks again, 1.5 + 1 s after its start.
  const std::vector<Marks> again = Watch(0.4f);
  ASSERT_TRUE(again[0].rose);
  // Watch counts from 0 again on each call, so the 2.4 s already watched are added back.
  EXPECT_NEAR(2.4f + *again[0].rose - start, 2.5f, kFrame * 1.01f);
  EXPECT_FALSE(again[1].rose);
}

TEST_F(DogStepsTest, DisablingTheComponentStopsTheTrailAndEnablingStartsItOver) {
  Build();
  // At 0.5 s print 0 is full and would start to fade at 0.7 s; print 1 started at 0.3 s.
  Watch(0.5f);  // prints 0 and 1 on their way in
  EXPECT_TRUE(trail->Walking());
  trail->SetEnabled(false);
  EXPECT_FALSE(trail->Walking());
  const float shownPrint1 = prints[1]->color.a;
  // The fades already started on the prints run to their end; no print starts after.
  const std::vector<Marks> stopped = Watch(3);
  EXPECT_GE(prints[1]->color.a, shownPrint1) << "print 1's fade in ran on";
  for (std::size_t i = 2; i < prints.size(); ++i) EXPECT_FALSE(stopped[i].rose) << i;
  EXPECT_FLOAT_EQ(prints[0]->color.a, 1) << "its fade out had not started: it stays";

  trail->SetEnabled(true);
  for (engine::Image* print : prints) EXPECT_FLOAT_EQ(print->color.a, 0) << "hidden at once";
  const std::vector<Marks> restarted = Watch(0.4f);
  ASSERT_TRUE(restarted[0].rose);
  // Print 2 is due 0.6 s after the restart, beyond the 0.4 s watched.
  EXPECT_FALSE(restarted[2].rose);
}

TEST_F(DogStepsTest, AFadeWithoutTimeSetsItsEndColourAndOneWithoutAnImageEnds) {
  engine::Image* image = engine::tree::Node<engine::Image>(nullptr, "Picture");
  auto* fade = image->gameObject()->AddComponent<HUD_ImageFade>();
  fade->visible = {1, 0.5f, 0.5f, 1};
  fade->FadeIn(0);
  // No frame is stepped in between: a fade with time 0 must have its end colour when the call
  // returns.
  EXPECT_FLOAT_EQ(image->color.g, 0.5f);
  EXPECT_FLOAT_EQ(image->color.a, 1);
  fade->FadeOut(0);
  EXPECT_FLOAT_EQ(image->color.a, 0);
  auto* bare = engine::tree::Child(nullptr, "Bare")->AddComponent<HUD_ImageFade>();
  bare->FadeIn(1);
  Frame();
  EXPECT_EQ(bare->FadedImage(), nullptr);
}

}  // namespace
