/*
 * Drives the in-match controls and the bonestick counter as a match does, by raising bus
 * notifications and reading back the widgets. The fixture builds the layer switched off, fills in
 * its references, switches it on, then creates a dog and announces it on the bus, so its tests
 * begin with controls bound to player 2. The joystick and particle tests also advance frames,
 * because what they check changes with time. The last test uses no fixture and makes a world of
 * its own.
 */
#include "game/match/match_events.h"
#include "game/screens/hud_splash.h"

#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/render/camera.h"
#include "engine/objects/game_object.h"
#include "framework/core/notifications.h"
#include "game/foundation/color_info.h"
#include "game/foundation/used_events.h"
#include "game/match/dog/match_dog_test_support.h"
#include "game/match/skills/dog_selector.h"
#include "game/match/skills/player_skills.h"

namespace {

using engine::Vector3;

// One looping state and the bool "Active", which the fixture's Active helper queries by that name.
// The static is parsed once and shared by the animators of the three skill buttons.
std::shared_ptr<const engine::AnimatorController> ActiveGraph() {
  static const auto graph = engine::AnimatorController::FromJson(
      nlohmann::json::parse(R"({"name": "SkillButton", "parameters": [{"name": "Active", "type": "bool"}],
                                "layers": [{"name": "Base", "states": [{"name": "Idle", "length": 1, "loop": true}]}]})"),
      "test");
  return graph;
}

struct HudSplashTest : MatchDogTesting::MatchDogTest {
  std::shared_ptr<DogList> dogs = DogList::Load("Dogs/DogList");
  HUD_Splash* hud = nullptr;
  HUD_Bones* bones = nullptr;
  PlayerSkills* skills = nullptr;
  MatchDog::Parts dog;

  void SetUp() override {
    MatchDogTest::SetUp();
    engine::GameObject* layer = engine::GameObject::Create("Controls");
    // Switched off while it is being wired, so the component does not start with empty references.
    // It goes on again once the buttons, counter, images and colours are set.
    layer->SetActive(false);
    hud = layer->AddComponent<HUD_Splash>();
    for (auto& b : hud->skillButtons) {
      engine::GameObject* go = engine::GameObject::Create("Skill");
      go->transform()->SetParent(layer->transform(), false);
      b.button = go->AddComponent<engine::Button>();
      b.icon = engine::GameObject::Create("Icon")->AddComponent<engine::Image>();
      b.cost = engine::GameObject::Create("Cost")->AddComponent<engine::Text>();
      b.cooldown = engine::GameObject::Create("Cooldown")->AddComponent<engine::Image>();
      go->AddComponent<engine::Animator>()->SetController(ActiveGraph());
      hud->skills.emplace_back(go);
    }
    engine::GameObject* counter = engine::GameObject::Create("Bones");
    bones = counter->AddComponent<HUD_Bones>();
    bones->textCounter = engine::GameObject::Create("Count")->AddComponent<engine::Text>();
    bones->maxBones = engine::GameObject::Create("Max")->AddComponent<engine::Text>();
    hud->bonestickHUD = bones;
    hud->movePanel = engine::GameObject::Create("Rest")->AddComponent<engine::Image>();
    hud->movePanelBackground = engine::GameObject::Create("Base")->AddComponent<engine::Image>();
    hud->movePanelJoystick = engine::GameObject::Create("Knob")->AddComponent<engine::Image>();
    hud->colorInfo = ColorInfo::Load("Colors/ColorInfo");
    hud->glorpButtonOrange = "orange";
    hud->glorpButtonBlue = "blue";
    hud->glorpButtonGreen = "green";
    hud->glorpButtonPurple = "purple";
    layer->SetActive(true);

    MatchDog::Options o;
    o.control = MatchDog::Control::None;
    o.model = false;
    o.level = 1;
    o.playerNumber = 2;
    dog = MatchDog::Create(dogs->list[1], o);  // mega fart, fake stickbone, green ball
    dog.input = dog.object->AddComponent<MatchDogTesting::SteeredInput>();
    skills = dog.object->GetComponent<PlayerSkills>();
    auto* selector = dog.object->GetComponent<DogSelector>();
    selector->dogsInfo = dogs;
    selector->SetDog(2, 1);
    // The layer learns of its dog from this notification, so it comes after the layer is switched
    // on and the selector has set the dog. The step of zero seconds lets the world do its pending
    // work without using up game time.
    Zelvo::Notifications<PlayerGlorp*>::Invoke(UsedEvents::HUD_SetPlayerGlorpComponent, dog.glorp);
    engine::World::Get().Step(0);
  }
  // Slots count from 1, as in UseSkill, while the arrays start at 0: Button(1) reads
  // skillButtons[0]. A slot of 0 would index far out of range.
  engine::Button* Button(int slot) { return hud->skillButtons[static_cast<std::size_t>(slot - 1)].button.Get(); }
  bool Active(int slot) {
    return hud->skills[static_cast<std::size_t>(slot - 1)]->GetComponent<engine::Animator>()->GetBool("Active");
  }
};

TEST_F(HudSplashTest, TheCapacityAndCountReachTheCounterAndACountOfZeroSetsUpTheButtons) {
  EXPECT_EQ(bones->maxBones->text, std::to_string(dogs->list[1].maxBonesticks)) << "the local dog's capacity";
  EXPECT_EQ(bones->textCounter->text, "x 0");
  EXPECT_EQ(hud->skillButtons[0].cost->text, "2");
  EXPECT_EQ(hud->skillButtons[0].icon->sprite, skills->skill1->sprite);
  // Switched off by hand as a marker: the count of 3 must leave it off, and the count of 0 must
  // run the set-up that turns it on again.
  Button(2)->interactable = false;
  Zelvo::Notifications<int>::Invoke(UsedEvents::RefreshBonesHUD, 3);
  EXPECT_EQ(bones->textCounter->text, "x 3");
  EXPECT_FALSE(Button(2)->interactable) << "a count above 0 leaves the buttons";
  Zelvo::Notifications<int>::Invoke(UsedEvents::RefreshBonesHUD, 0);
  EXPECT_TRUE(Button(2)->interactable);
}

TEST_F(HudSplashTest, CooldownsDisableAndReenableTheButtonsAndAnimateOnlyTheReturn) {
  // Slot 1 has 5 of 20 left, so its fill is 1 - 5/20 = 0.75. Slot 2 has nothing left, and a ready
  // slot is expected to show 0, not the 1 that the same sum would give.
  Zelvo::Notifications<Vector3, Vector3>::Invoke(UsedEvents::RefreshSkillInteractuable, Vector3(5, 0, 0),
                                                 Vector3(20, 15, 16));
  EXPECT_FALSE(Button(1)->interactable);
  EXPECT_TRUE(Button(2)->interactable) << "exactly 0 left is ready";
  EXPECT_FLOAT_EQ(hud->skillButtons[0].cooldown->fillAmount(), 0.75f);
  EXPECT_FLOAT_EQ(hud->skillButtons[1].cooldown->fillAmount(), 0);
  EXPECT_FALSE(Active(1));
  // This notification carries no maximum cooldowns. Slot 1 goes from disabled to enabled here, and
  // that change sets its Active flag; slot 2 was enabled already, so its flag stays down.
  Zelvo::Notifications<Vector3>::Invoke(UsedEvents::RefreshSkillInteractuable, Vector3(0, 0, 0));
  EXPECT_TRUE(Button(1)->interactable);
  EXPECT_TRUE(Active(1)) << "the refresh that re-enables animates";
  EXPECT_FALSE(Active(2)) << "an enabled button is not animated again";

  // Held by a skill: the skills that cannot be used so are off, the others stay.
  dog.movement->MovementAffectedBySkill(true);
  Zelvo::Notifications<Vector3>::Invoke(UsedEvents::RefreshSkillInteractuable, Vector3(0, 0, 0));
  EXPECT_EQ(Button(1)->interactable, !skills->skill1->disabledOnPlayerStunt);
  EXPECT_EQ(Button(2)->interactable, !skills->skill2->disabledOnPlayerStunt);
}

TEST_F(HudSplashTest, TheButtonsGoToTheBoundDog) {
  skills->SetCurrentBonesticks(3);
  hud->UseSkill(2);
  EXPECT_EQ(skills->CurrentBonesticks(), 2);
  EXPECT_GT(skills->GetSkillCooldown(2), 0);
  hud->glorpButton = engine::GameObject::Create("Glorp")->AddComponent<engine::Button>();
  hud->glorpButtonImage = hud->glorpButton->gameObject()->AddComponent<engine::Image>();
  hud->glorpButtonNotPressed = "released";
  hud->glorpButton->interactable = false;
  hud->OnSplashPressed();
  EXPECT_EQ(hud->glorpButtonImage->sprite, "");
  hud->OnSplashReleased();
  EXPECT_EQ(hud->glorpButtonImage->sprite, "released");
}

TEST_F(HudSplashTest, TheGlorpButtonTakesThePictureOfTheTeamColour) {
  ColorInfo& colors = *hud->colorInfo;
  // The dog is player number 2, and entry 2 of each permutation picks the picture: 2 gives green,
  // 0 orange, 3 purple and 1 blue.
  const struct {
    std::array<int, 4> perm;
    const char* picture;
  } cases[] = {{{0, 1, 2, 3}, "green"}, {{3, 2, 0, 1}, "orange"}, {{0, 1, 3, 2}, "purple"}, {{2, 3, 1, 0}, "blue"}};
  for (const auto& c : cases) {
    colors.SetMatchColors(c.perm);
    Zelvo::Notifications<>::Invoke(UsedEvents::RefreshColorSetting);
    EXPECT_EQ(hud->GlorpButtonColorSelected(), c.picture);
  }
  EXPECT_EQ(hud->movePanel->material(), colors.matchSpriteGradientMaterials[2]);
}

TEST_F(HudSplashTest, TheJoystickSnapsWhenSteeringStartsAndGlidesAfter) {
  auto* steer = static_cast<MatchDogTesting::SteeredInput*>(dog.input);
  Frame();
  EXPECT_TRUE(hud->movePanel->gameObject()->activeSelf());
  steer->Steer({1, 0, 0});
  Frame();
  EXPECT_FALSE(hud->movePanel->gameObject()->activeSelf());
  EXPECT_TRUE(hud->movePanelBackground->gameObject()->activeSelf());
  hud->UpdateMovePanel({100, 100, 0}, {80, 80, 0});
  EXPECT_EQ(hud->movePanelBackground->transform()->position(), Vector3(80, 80, 0));
  EXPECT_EQ(hud->movePanelJoystick->transform()->position(), Vector3(100, 100, 0));
  // The base glides by frame time times joystickLerpSpeed: 0.05 * 10 = 0.5, so from 80 towards 180
  // it covers half of the 100 and stands at 130.
  Frame(0.05f);
  hud->UpdateMovePanel({200, 80, 0}, {180, 80, 0});
  EXPECT_NEAR(hud->movePanelBackground->transform()->position().x, 80 + 100 * 0.5f, 1e-3f);
  // One frame without steering ends the touch. Without it the next update would glide from the old
  // place instead of snapping.
  steer->Steer({});
  Frame();
  steer->Steer({0, 0, 1});
  Frame();
  hud->UpdateMovePanel({10, 10, 0}, {5, 5, 0});
  EXPECT_EQ(hud->movePanelBackground->transform()->position(), Vector3(5, 5, 0)) << "a new touch snaps again";
}

TEST_F(HudSplashTest, TheEndHidesTheWholeLayer) {
  Zelvo::Notifications<>::Invoke(UsedEvents::HUD_DeactivateGlorp);
  EXPECT_FALSE(hud->gameObject()->activeSelf());
  Zelvo::Notifications<int>::Invoke(UsedEvents::SetBonesCapacityHUD, 9);
  EXPECT_EQ(bones->maxBones->text, "9") << "its listeners outlive the hiding";
}

TEST_F(HudSplashTest, APickupFliesTheParticlesToTheCounterForHalfASecond) {
  engine::GameObject* cam = engine::GameObject::Create("Camera");
  cam->AddComponent<engine::Camera>();
  cam->SetTag("MainCamera");
  bones->movingParticles = engine::GameObject::Create("Flight");
  bones->movingParticles->SetActive(false);
  bones->movingParticlesTarget = engine::GameObject::Create("Target")->transform();
  Zelvo::Notifications<int, Vector3>::Invoke(UsedEvents::RefreshBonesHUD, 1, Vector3(0, 0, 10));
  EXPECT_TRUE(bones->movingParticles->activeSelf());
  // Five frames of 0.1 reach the half second with the effect still shown. Two more, 0.7 in total,
  // are past its end, so the test does not depend on the exact frame of the switch-off.
  Frames(5, 0.1f);
  EXPECT_TRUE(bones->movingParticles->activeSelf());
  Frames(2, 0.1f);
  EXPECT_FALSE(bones->movingParticles->activeSelf());
}

TEST(HudControllerTest, ASecondHolderRemovesItself) {
  engine::World world;
  auto current = world.MakeCurrent();
  auto* first = engine::GameObject::Create("A")->AddComponent<HUD_Controller>();
  // Held through a Ref because it reads as false once the object is gone, where a raw pointer
  // would dangle. The step lets the world carry out the removal before the check.
  engine::Ref<engine::GameObject> second = engine::GameObject::Create("B");
  second->AddComponent<HUD_Controller>();
  world.Step(0);
  EXPECT_EQ(HUD_Controller::Instance(), first);
  EXPECT_FALSE(second) << "the second holder's object is gone";
}

}  // namespace
