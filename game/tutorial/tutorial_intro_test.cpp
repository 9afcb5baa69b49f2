/*
 * Plays the intro from its first prompt to the main menu through its buttons and fields, then
 * checks the dog camera by itself. IntroTest builds on IntroRig, whose helpers tap, type and pick,
 * and whose transport can be told to refuse a kind of request. The checks compare what the screens
 * show with what the player's record holds, and Settle comes after a confirmation so that the
 * answers are in before they run. CameraTest uses neither the canvas nor the backend and counts
 * frames and animator writes.
 */
#include "game/tutorial/tutorial_intro.h"

#include <gtest/gtest.h>

#include "framework/core/notifications.h"
#include "game/foundation/used_events.h"
#include "game/tutorial/testing/intro_rig.h"

namespace TutorialTesting {
namespace {

using Sex = EnumKorvane::DogSex;

// Adds a list of the amounts sent with AddSoftCoins to the rig. A list and not a sum, so that a
// test can tell one grant of 300 from several that add up to it.
class IntroTest : public IntroRig {
 protected:
  void SetUp() override {
    IntroRig::SetUp();
    addSoftCoins_ = Zelvo::Connect(UsedEvents::AddSoftCoins, Zelvo::Callback<int>([this](int n) { added_.push_back(n); }));
  }
  // The callback holds this fixture's pointer, so the connection is cut before the rig is taken
  // down, in the reverse order of SetUp.
  void TearDown() override {
    addSoftCoins_.Disconnect();
    IntroRig::TearDown();
  }
  // An id outside the record makes at() throw, which fails the test there instead of reading past
  // the end.
  const Data::PlayerDogData& Dog(int id) { return Record().DogsData.at(static_cast<std::size_t>(id)); }

  engine::Connection addSoftCoins_;
  std::vector<int> added_;
};

TEST_F(IntroTest, ANewPlayerAdoptsADogAndReachesHome) {
  Frames(3);
  EXPECT_TRUE(Shown("FirstScreen"));
  // The prompt is typed out over several frames. The wait gives up after 150 of them, so a prompt
  // that sticks fails on the next line and doesn't hang the run.
  for (int i = 0; i < 150 && TextOf("FirstScreen/Text") != English("TUTORIAL_INTRO_001"); ++i) Frame();
  EXPECT_EQ(TextOf("FirstScreen/Text"), English("TUTORIAL_INTRO_001"));

  ASSERT_TRUE(Tap("LookAroundButton"));
  Tutorial_PickableDog* picked = PickDog(2);
  ASSERT_TRUE(picked);
  EXPECT_EQ(intro_->CurrentDog(), picked);
  for (auto& dog : intro_->dogs) EXPECT_FALSE(dog->canBeSelected);
  ASSERT_TRUE(Tap("AdoptButton"));
  EXPECT_EQ(Record().SelectedDog, 2);
  ASSERT_TRUE(Tap("GirlButton"));
  EXPECT_EQ(intro_->dogSex, Sex::GIRL);
  // The girl's suggested name is in the field and in the prompt.
  const std::string suggested = English(breeds_->GetDog(2)->placeholder_Female);
  EXPECT_EQ(Field("DogNameInput")->text(), suggested);
  ASSERT_TRUE(Name("DogNameInput", "Luna", "DogNameConfirm"));
  ASSERT_TRUE(Name("PlayerNameInput", "Ann", "PlayerNameConfirm"));
  // A touch goes in on each frame until the confirm button can be clicked, again with 150 frames
  // as the limit.
  for (int i = 0; i < 150 && !engine::UiDriver::IsClickable(engine::UiDriver::FindButton("ConfirmButton")); ++i) {
    intro_->OnTouch(nullptr);
    Frame();
  }
  EXPECT_NE(TextOf("FifthScreen/Text").find("Ann and Luna"), std::string::npos) << TextOf("FifthScreen/Text");

  ASSERT_TRUE(Tap("ConfirmButton"));
  Settle();
  // The backend took the name and adopted the dog before anything was celebrated.
  EXPECT_EQ(Record().DisplayName, "Ann");
  EXPECT_EQ(Manager().DisplayName(), "Ann");
  EXPECT_TRUE(Dog(2).adopted);
  EXPECT_EQ(Dog(2).name, "Luna");
  EXPECT_EQ(Dog(2).sex, Sex::GIRL);
  EXPECT_TRUE(Shown("SixthScreen"));
  EXPECT_EQ(intro_->RegistrationBones(), Tutorial_Intro::Bones::Granted);
  // The authored amount, the backend's own (the online area's tables test holds them equal).
  const int bones = intro_->softCoinToGiveOnRegistration;
  EXPECT_EQ(bones, 300);

  ASSERT_TRUE(Tap("Screen6Button"));
  ASSERT_TRUE(Tap("Screen7Button"));
  ASSERT_TRUE(Tap("Screen8Button"));
  // One entry with the full amount: the bones were announced a single time, although three more
  // screens were passed after the grant.
  EXPECT_EQ(added_, std::vector<int>{bones});
  EXPECT_EQ(TextOf("PlayerData/Bones"), std::to_string(bones));
  EXPECT_EQ(Record().SoftCurrency, bones);
  // The expected text is put together from its parts, with the player's name between two
  // translated pieces. The second piece has the key ending in _F, as this run chose the girl.
  EXPECT_EQ(intro_->Get8thDescriptionText(),
            English("TUTORIAL_INTRO_023") + " " + "Ann!" + "\n" + English("TUTORIAL_INTRO_025_F"));

  ASSERT_TRUE(Tap("ExitButton", 120));
  for (int i = 0; i < 150 && loaded_.empty(); ++i) Frame();
  EXPECT_EQ(loaded_, std::vector<std::string>{"MainMenu"});
}

TEST_F(IntroTest, ATypedNameIsTrimmedAndARefusedOneStaysOnItsScreen) {
  ASSERT_TRUE(Tap("LookAroundButton"));
  ASSERT_TRUE(PickDog(0));
  ASSERT_TRUE(Tap("AdoptButton"));
  ASSERT_TRUE(Tap("BoyButton"));
  // One name has a forbidden character inside, the other is empty once trimmed. Both leave the
  // player on the third screen with the same message.
  for (const char* refused : {"Lu<na", "   "}) {
    ASSERT_TRUE(Name("DogNameInput", refused, "DogNameConfirm"));
    EXPECT_TRUE(Shown("ThirdScreen")) << refused;
    EXPECT_EQ(TextOf("ThirdScreen/Input/Error"), English("TUTORIAL_INTRO_NAME_REFUSED"));
  }
  // Spaces around a name are no ground for refusal: "  Rex " is accepted and stored as "Rex", and
  // the message of the earlier refusal is cleared.
  ASSERT_TRUE(Name("DogNameInput", "  Rex ", "DogNameConfirm"));
  EXPECT_EQ(TextOf("ThirdScreen/Input/Error"), "");
  ASSERT_TRUE(Name("PlayerNameInput", "Ann>", "PlayerNameConfirm"));
  EXPECT_TRUE(Shown("FourthScreen"));
  ASSERT_TRUE(Name("PlayerNameInput", " Ann", "PlayerNameConfirm"));
  ASSERT_TRUE(Tap("ConfirmButton"));
  Settle();
  EXPECT_EQ(Dog(0).name, "Rex");
  EXPECT_EQ(Dog(0).sex, Sex::BOY);
  EXPECT_EQ(Record().DisplayName, "Ann");
}

TEST_F(IntroTest, ARefusedNameChangeGoesBackToTheNameScreenAndTheRetryGoesOn) {
  // The test doesn't take this entry out again, yet expects the second try to pass, so it relies
  // on the transport using up a refusal when it gives one.
  transport_->refuse.insert("ChangeUserDetailsRequest");
  UpToConfirmation(1, "Luna", "Ann");
  ASSERT_TRUE(Tap("ConfirmButton"));
  Settle();
  EXPECT_TRUE(Shown("ErrorMessage"));
  EXPECT_EQ(TextOf("ErrorMessage/Text"), English("TUTORIAL_INTRO_ERROR_NAME"));
  EXPECT_FALSE(Shown("SixthScreen"));
  EXPECT_FALSE(Dog(1).adopted);
  // The name is sent first, and its refusal has to keep the adoption from being requested at all.
  EXPECT_EQ(std::count(transport_->kinds.begin(), transport_->kinds.end(), "UNLOCK_DOG"), 0);

  ASSERT_TRUE(Tap("RetryButton"));
  // After a refused name the player's name alone is asked for again; the dog's name stands.
  ASSERT_TRUE(Name("PlayerNameInput", "Ann", "PlayerNameConfirm"));
  ASSERT_TRUE(Tap("ConfirmButton"));
  Settle();
  EXPECT_TRUE(Shown("SixthScreen"));
  EXPECT_TRUE(Dog(1).adopted);
  EXPECT_EQ(Record().DisplayName, "Ann");
}

TEST_F(IntroTest, ARefusedAdoptionIsNotCelebratedAndTheRetryAdopts) {
  transport_->refuse.insert("UNLOCK_DOG");
  UpToConfirmation(3, "Pixie", "Ann");
  ASSERT_TRUE(Tap("ConfirmButton"));
  Settle();
  EXPECT_TRUE(Shown("ErrorMessage"));
  EXPECT_EQ(TextOf("ErrorMessage/Text"), English("TUTORIAL_INTRO_ERROR_DOG"));
  EXPECT_FALSE(Shown("SixthScreen"));
  EXPECT_FALSE(Shown("PlayerData"));
  EXPECT_FALSE(Dog(3).adopted);
  // The bones come after the adoption, so a refused dog means that no grant was requested.
  EXPECT_EQ(std::count(transport_->kinds.begin(), transport_->kinds.end(), "GRANT_SOFTCOIN"), 0);

  // Back to the dog's name, then on through the player's name again.
  ASSERT_TRUE(Tap("RetryButton"));
  ASSERT_TRUE(Name("DogNameInput", "Pixie", "DogNameConfirm"));
  ASSERT_TRUE(Name("PlayerNameInput", "Ann", "PlayerNameConfirm"));
  ASSERT_TRUE(Tap("ConfirmButton"));
  Settle();
  EXPECT_TRUE(Shown("SixthScreen"));
  EXPECT_TRUE(Dog(3).adopted);
  EXPECT_EQ(Dog(3).name, "Pixie");
}

TEST_F(IntroTest, RefusedRegistrationBonesAreNotCountedAndTheBalanceIsShown) {
  transport_->refuse.insert("GRANT_SOFTCOIN");
  UpToConfirmation(0, "Buddy", "Ann");
  ASSERT_TRUE(Tap("ConfirmButton"));
  Settle();
  EXPECT_EQ(intro_->RegistrationBones(), Tutorial_Intro::Bones::Refused);
  ASSERT_TRUE(Tap("Screen6Button"));
  ASSERT_TRUE(Tap("Screen7Button"));
  ASSERT_TRUE(Tap("Screen8Button"));
  // With the grant refused nothing is announced, and the label shows the balance in the record, 0,
  // instead of the amount that was asked for.
  EXPECT_TRUE(added_.empty());
  EXPECT_EQ(TextOf("PlayerData/Bones"), std::to_string(Record().SoftCurrency));
  EXPECT_EQ(Record().SoftCurrency, 0);
}

TEST_F(IntroTest, ChoosingAgainRejectsThePickAndCancellingKeepsTheNames) {
  ASSERT_TRUE(Tap("LookAroundButton"));
  Tutorial_PickableDog* first = PickDog(1);
  ASSERT_TRUE(first);
  // A second dog tapped while the first is offered only turns its head.
  PickDog(2);
  EXPECT_EQ(intro_->CurrentDog(), first);
  ASSERT_TRUE(Tap("ChooseAgainButton"));
  EXPECT_EQ(intro_->CurrentDog(), nullptr);
  for (auto& dog : intro_->dogs) EXPECT_TRUE(dog->canBeSelected);
  EXPECT_TRUE(Shown("FirstScreen"));

  ASSERT_TRUE(PickDog(1));
  ASSERT_TRUE(Tap("AdoptButton"));
  ASSERT_TRUE(Tap("GirlButton"));
  ASSERT_TRUE(Name("DogNameInput", "Kiko", "DogNameConfirm"));
  ASSERT_TRUE(Name("PlayerNameInput", "Ann", "PlayerNameConfirm"));
  ASSERT_TRUE(Tap("CancelButton"));
  // Cancelling the last question leads back to the first screen. The chosen dog and both typed
  // names stay, while the adoption hasn't happened, as it waits for the confirmation.
  EXPECT_TRUE(Shown("FirstScreen"));
  EXPECT_EQ(Record().SelectedDog, 1);
  EXPECT_EQ(Field("DogNameInput")->text(), "Kiko");
  EXPECT_EQ(Field("PlayerNameInput")->text(), "Ann");
  EXPECT_FALSE(Dog(1).adopted);
}

TEST_F(IntroTest, TheTipShowsWhenNoDogIsPickedInTime) {
  ASSERT_TRUE(Tap("LookAroundButton"));
  EXPECT_TRUE(intro_->shouldTipBeDisplayed);
  // The time is turned into frames at 30 a second, with 3 to spare: 8 seconds make 243 frames.
  Frames(static_cast<int>(intro_->timeForTip * 30) + 3);
  EXPECT_TRUE(Shown("TipScreen"));
  EXPECT_FALSE(intro_->shouldTipBeDisplayed);
  ASSERT_TRUE(PickDog(0));
  // The tip fades out, so it gets some frames before it has to be gone.
  Frames(12);
  EXPECT_FALSE(Shown("TipScreen"));
}

}  // namespace
}  // namespace TutorialTesting

namespace {

struct CameraTest : Zelvo::Testing::FrameTest {};

// Counts the writes of one parameter in the recorded history, which the current value alone
// couldn't tell apart: one notification and two would look the same.
int Writes(const engine::Animator& animator, std::string_view name) {
  int n = 0;
  for (const auto& write : animator.ParameterHistory()) n += write.name == name;
  return n;
}

TEST_F(CameraTest, TheCameraGlidesToThePickedDogAndNotifiesItOnceOnArrival) {
  auto* camera = engine::GameObject::Create("Camera")->AddComponent<Tutorial_DogSelection_Camera>();
  camera->transform()->SetPosition({0, 0, -3});
  // With no offset the camera's goal is the dog's own place, so the distance to (0, 0, 0) measures
  // what is left of a way of 3 units.
  camera->offset = {0, 0, 0};
  engine::GameObject* dogObject = engine::GameObject::Create("Dog");
  auto* animator = dogObject->AddComponent<engine::Animator>();
  animator->SetController(engine::AnimatorController::Load("Animation/YardDog"));
  animator->SetRecordParameters(true);
  auto* dog = dogObject->AddComponent<Tutorial_PickableDog>();
  // One frame passes with the camera still at (0, 0, -3), the place it is later expected to return
  // to.
  Frame();
  camera->SetTarget(dogObject, dogObject, dog);
  Frames(30);
  // One unit a frame at most, times the speed: still on its way.
  EXPECT_GT(engine::Vector3::Distance(camera->transform()->position(), {0, 0, 0}), 0.2f);
  EXPECT_EQ(Writes(*animator, "CameraTransitionFinished"), 0);
  Frames(90);
  EXPECT_LT(engine::Vector3::Distance(camera->transform()->position(), {0, 0, 0}), 0.2f);
  EXPECT_EQ(Writes(*animator, "CameraTransitionFinished"), 1);
  // Free again, it goes back to where it started.
  camera->ResetCameraPosition();
  Frames(200);
  EXPECT_LT(engine::Vector3::Distance(camera->transform()->position(), {0, 0, -3}), 0.05f);
  // Still 1 after the way back: reaching the starting place doesn't count as arriving at a dog.
  EXPECT_EQ(Writes(*animator, "CameraTransitionFinished"), 1);
}

}  // namespace
