// The five feels minigames on the home yard's dog: each one's win, and the
// stick's end when the dog's animation never passes its celebration.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/input/input.h"
#include "engine/objects/layers.h"
#include "engine/objects/world.h"
#include "engine/render/camera.h"
#include "engine/testing/log_capture.h"
#include "engine/ui/tree.h"
#include "framework/core/notifications.h"
#include "framework/services/input/input_manager.h"
#include "game/care/dog_touchable_zones.h"
#include "game/care/feels/feels_minigames.h"
#include "game/care/feels/feels_panel.h"
#include "game/care/feels/feels_stage.h"
#include "game/care/feels/gain_feel.h"
#include "game/care/testing/care_test_support.h"
#include "game/care/testing/feels_test_support.h"
#include "game/match/arena/arena.h"
#include "game/online/testing/online_test_support.h"

namespace {

using Zelvo::In::InputManager;

// Puts the yard's dog on the feels stage and plays with one simulated finger. The tests count in
// frames of a thirtieth of a second, so 12 frames are 0.4 s.
class FeelsMinigames : public CareTesting::FeelsFixture {
 protected:
  void SetUp() override {
    FeelsFixture::SetUp();
    yard_.Build();
    // A fatal assertion inside Build leaves only Build, so the setup has to stop here by itself.
    if (HasFatalFailure()) return;
    OpenStage();
    host_->dog = yard_.animator;
  }
  void TearDown() override {
    // Some tests end with the finger still down; the reset keeps it from reaching the next test.
    engine::InputDevice::Reset();
    FeelsFixture::TearDown();
  }
  template <class T>
  T* Add() {
    return FeelsFixture::Add<T>({2, 2, 2}, 1);
  }
  // A prop template: a small sphere on a layer a touch can pick.
  engine::GameObject* Prop(const char* name) {
    engine::GameObject* p = engine::tree::Child(stage_, name);
    p->AddComponent<engine::SphereCollider>()->SetRadius(0.3f);
    // The template stays hidden; the minigames activate their copies.
    p->SetActive(false);
    return p;
  }
  // A drag surface sphere, hidden until a minigame shows it.
  engine::GameObject* Surface(const char* name, float radius) {
    engine::GameObject* s = engine::tree::Child(nullptr, name);
    // DraggableSurfaceMask finds the layer by this name, so the layer has to exist before the ray
    // is cast.
    s->SetLayer(Arena::EnsureLayer("DraggableSurface"));
    s->AddComponent<engine::SphereCollider>()->SetRadius(radius);
    s->SetActive(false);
    s->transform()->SetParent(stage_->transform(), true);
    return s;
  }
  static engine::Vector2 Screen(engine::Vector3 world) { return CareTesting::Finger::ScreenOf(world); }
  // A finger put down at a screen point: the bus hears the start and the
  // engine keeps the finger down.
  void Down(engine::Vector2 at) {
    // Both halves are needed: the minigames pick the prop on the raised event, but MinigameUpdate
    // reads the finger from the device.
    engine::InputDevice::TouchDown(0, at.x, at.y);
    Zelvo::Raise(InputManager::kTouchStartEvent, std::make_shared<Zelvo::In::TouchEx>(0, at.x, at.y));
  }
  // No event is raised, because the drag polls the finger's position each frame.
  void MoveTo(engine::Vector2 at) { engine::InputDevice::TouchMove(0, at.x, at.y); }
  void Up() {
    engine::InputDevice::TouchUp(0);
    Zelvo::Raise(InputManager::kTouchEndEvent, std::make_shared<Zelvo::In::TouchEx>(0));
  }
  bool DogBool(const char* name) { return yard_.animator->animator()->GetBool(name); }

  CareTesting::Yard yard_;
};

TEST_F(FeelsMinigames, AStickStateThatNeverComesEndsThePlayByTheAuthoredTimeout) {
  auto* stick = Add<StickMinigame>();
  // This template has no animator, which is what causes the error checked at the end.
  stick->stickPrefab = Prop("Stick");
  stick->timeoutSeconds = 2;
  engine::LogCapture log;
  ASSERT_EQ(host_->PlayFeelsMinigame(0), stick);
  Frame(12);  // 0.4 s: the stick is there
  EXPECT_TRUE(stick->Stick());
  const float t = UntilEnded(10);
  // The yard's dog never enters the celebration here, so only the timeout can end the play.
  EXPECT_TRUE(stick->TimedOut());
  EXPECT_NEAR(0.4f + t, 0.3f + 2 + 1, 0.15f);  // delay, timeout, wait
  EXPECT_EQ(host_->calls, (std::vector<std::string>{"play 0", "ended"}));
  EXPECT_FALSE(stick->Stick());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Stick animator not founded!"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "did not pass through \"StickCelebration\""));
}

TEST_F(FeelsMinigames, TheStickWinsWhenTheDogsAnimationHasEnteredAndLeftItsCelebration) {
  // The trigger leads from Idle to a one-second celebration, which returns to Idle at its end: the
  // enter and leave that the minigame polls for.
  const nlohmann::json graph = {
      {"name", "StickDog"},
      {"parameters", {{{"name", "Feels_Stick"}, {"type", "trigger"}}}},
      {"layers",
       {{{"name", "Base Layer"},
         {"defaultState", "Idle"},
         {"states",
          {{{"name", "Idle"}, {"length", 1.0}, {"loop", true},
            {"transitions", {{{"to", "StickCelebration"}, {"when", {"Feels_Stick"}}}}}},
           {{"name", "StickCelebration"}, {"length", 1.0},
            {"transitions", {{{"to", "Idle"}, {"exitTime", 1}}}}}}}}}}};
  auto controller = engine::AnimatorController::FromJson(graph, "test");
  ASSERT_TRUE(controller);
  yard_.animator->animator()->SetController(controller);
  auto* stick = Add<StickMinigame>();
  // Far beyond the 90 frames, or 3 s, of the loop below, so completion there can only come from
  // the animation. No stick template is set, as the win does not need one.
  stick->timeoutSeconds = 30;
  ASSERT_EQ(host_->PlayFeelsMinigame(0), stick);
  bool celebrated = false;
  for (int i = 0; i < 90 && !stick->Completed(); ++i) {
    Frame();
    // Sampled every frame, since the state is over again by the time the play completes.
    celebrated = celebrated || yard_.animator->animator()->CurrentStateName(0) == "StickCelebration";
  }
  EXPECT_TRUE(celebrated);
  EXPECT_TRUE(stick->Completed());
  EXPECT_FALSE(stick->TimedOut());
}

TEST_F(FeelsMinigames, OneTapOnTheWhistleWinsAfterMinTimeAndASecondTapDoesNothing) {
  auto* whistle = Add<WhistleMinigame>();
  whistle->whistlePrefab = Prop("Whistle");
  whistle->prefabInstantiatePoint = {0, 0, 3};
  whistle->minTime = 1;
  ASSERT_EQ(host_->PlayFeelsMinigame(0), whistle);
  Frame();
  const engine::Vector2 at = Screen(whistle->Whistle()->transform()->position());
  Down({at.x + 300, at.y});  // beside it: nothing
  Up();
  Frame(3);
  EXPECT_FALSE(whistle->Pressed());
  Down(at);
  // Checked without a frame in between: the raised event reaches the minigame at once.
  EXPECT_TRUE(whistle->Pressed());
  EXPECT_TRUE(DogBool("Feels_Frightened"));
  Up();
  Frame(15);
  Down(at);  // the second tap: the count goes on from the first
  Up();
  // The tap counts one frame itself, so 15 + 11 more make 27, or 0.9 s: not yet won.
  Frame(11);
  EXPECT_FALSE(whistle->Completed());
  // Now 32 frames, about 1.07 s from the first tap. Had the second tap restarted the count, only
  // some 0.5 s would have passed and the play would still be running.
  Frame(5);
  EXPECT_TRUE(whistle->Completed());
  EXPECT_FALSE(whistle->Whistle());
  EXPECT_FALSE(DogBool("Feels_Frightened"));
}

TEST_F(FeelsMinigames, PettingAddsUpOverTwoHoldsAndWins) {
  auto* pet = Add<PetMinigame>();
  pet->prefab = Prop("Hand");
  pet->prefabInstantiatePoint = {0, -1, 4};
  pet->prefabLayerMask = engine::LayerMask::kDefaultRaycastLayers;
  pet->sphereCollider = Surface("PetSurface", 0.1f);
  pet->timeMinigame = 1;
  ASSERT_EQ(host_->PlayFeelsMinigame(0), pet);
  Frame();
  DogTouchableZones* zones = yard_.dog->GetComponentInChildren<DogTouchableZones>(true);
  ASSERT_TRUE(zones);
  ASSERT_FALSE(zones->exerciseColliders.empty());
  engine::Collider* zone = zones->postMatchHead.Get() ? zones->postMatchHead.Get() : zones->exerciseColliders[0].Get();
  ASSERT_TRUE(zone);
  // The hand shows 50 pixels above the finger: the finger goes 50 below the zone.
  engine::Vector2 onZone = Screen(zone->transform()->position());
  onZone.y -= PetMinigame::kFingerOffsetPixels;
  for (int hold = 0; hold < 2; ++hold) {
    // The hand returns to its rest pose after a release, so each hold starts from where the prop
    // is now.
    Down(Screen(pet->Prop()->transform()->position()));
    ASSERT_TRUE(pet->Held());
    MoveTo(onZone);
    // 0.6 s, then about 0.47 s: neither hold reaches the one second alone, but together they do.
    Frame(hold == 0 ? 18 : 14);
    if (hold == 0) {
      EXPECT_GT(pet->PettingTime(), 0.4f);
      Up();
      EXPECT_FALSE(pet->Held());
      Frame(3);
    }
  }
  EXPECT_TRUE(pet->Completed());
  EXPECT_FALSE(pet->Prop());
}

TEST_F(FeelsMinigames, TheHeartHeldOnTheHeadWinsAndOffTheHeadDoesNotCount) {
  auto* love = Add<LoveMinigame>();
  love->prefab = Prop("Heart");
  love->prefabInstantiatePoint = {0, -1, 4};
  love->sphereCollider = Surface("Head", 0.4f);
  love->timeMinigame = 0.5f;
  ASSERT_EQ(host_->PlayFeelsMinigame(0), love);
  Frame();
  Down(Screen(love->Prop()->transform()->position()));
  ASSERT_TRUE(love->Held());
  // Three units beside a sphere of radius 0.4, so the finger's ray misses the head.
  MoveTo(Screen(love->sphereCollider->transform()->position() + engine::Vector3{3, 0, 0}));
  Frame(10);
  // Compared exactly: time is added only on the head, so the sum was never touched.
  EXPECT_EQ(love->LoveTime(), 0);
  EXPECT_FALSE(DogBool("Feels_Love_Receive"));
  MoveTo(Screen(love->sphereCollider->transform()->position()));
  // 20 frames are about 0.67 s, past the half second needed.
  Frame(20);
  EXPECT_TRUE(love->Completed());
}

TEST_F(FeelsMinigames, TheBoneLinedUpWithTheMouthWinsAndShrinksAwayFrameByFrame) {
  auto* bone = Add<BoneMinigame>();
  bone->prefab = Prop("Bone");
  // The bone rests to one side, so it is not lined up with the mouth before the drag.
  bone->prefabInstantiatePoint = {1, -1, 4};
  bone->sphereCollider = Surface("BoneSurface", 0.1f);
  bone->planeCollider = Surface("Plane", 0.1f);
  bone->lookAtPoint = engine::tree::Child(stage_, "LookAt");
  ASSERT_EQ(host_->PlayFeelsMinigame(0), bone);
  Frame();
  // Kept apart from the minigame, because DelayBoneCatch clears the field behind Prop() while the
  // bone still shrinks.
  engine::Ref<engine::GameObject> prop(bone->Prop());
  Down(Screen(prop->transform()->position()));
  ASSERT_TRUE(bone->Held());
  engine::Transform* mouth = yard_.ai->mouthSpot.Get();
  ASSERT_TRUE(mouth);
  // The bone sits a little above and before the surface under the finger:
  // the finger follows the gap between the mouth and the bone on the screen.
  engine::Vector2 finger = Screen(prop->transform()->position());
  for (int i = 0; i < 90 && !bone->Completed(); ++i) {
    // Half the remaining gap is closed each frame, so 100 pixels become 50, then 25, until the
    // angle is small enough to win.
    finger = finger + (Screen(mouth->position()) - Screen(prop->transform()->position())) * 0.5f;
    MoveTo(finger);
    Frame();
  }
  EXPECT_TRUE(bone->Completed());
  Frame(10);  // 0.2 off each frame: gone within a few frames
  EXPECT_FALSE(prop.Get());
}

}  // namespace
