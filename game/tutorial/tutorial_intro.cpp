/*
 * Runs the yard scene from the first look at the dogs to the loading of home. A tap on a dog goes
 * to the scripter, which stores the choice, and to the yard camera, which reports its arrival back
 * to the dog. The screens follow one another through button calls, each hiding its own and typing
 * the text of the next. The accepted names, the sex and the chosen dog are kept until the
 * confirmation, when the backend gets the player's name first, then the adoption, then the bones.
 * A refusal of the name or the adoption leads back to an earlier screen.
 */
#include "game/tutorial/tutorial_intro.h"

#include <algorithm>
#include <utility>

#include "engine/app/log.h"
#include "engine/input/pointer_event.h"
#include "engine/math/rotation.h"
#include "engine/time/time.h"
#include "framework/core/notifications.h"
#include "framework/core/rich_text.h"
#include "framework/services/i18n/localization_manager.h"
#include "framework/services/sound/sound_manager.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"
#include "game/foundation/scene_loader.h"
#include "game/foundation/scenes_names.h"
#include "game/foundation/used_events.h"
#include "game/online/game_sparks_manager.h"
#include "wire/player_name.h"

namespace {

using TutorialPrompts::Activate;
using TutorialPrompts::Hide;
using TutorialPrompts::Message;
using TutorialPrompts::Show;

// Distance from the goal that counts as arrival. It has to stay below 1, because SetTarget's dog
// is told only in the branch for distances of 1 or less.
constexpr float kCameraArrival = 0.2f;
constexpr float kFinalScreenDelay = 0.8f;
constexpr float kMainMenuLoadingSeconds = 2;

// Null when there is no manager or it is of another type, so callers check the result each time
// they ask.
Net::GameSparksManager* Online() { return dynamic_cast<Net::GameSparksManager*>(Comp::MainGame::gamesparksManager); }

Zelvo::Sound::SoundManager* Sound() { return Comp::MainGame::soundManager; }

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (auto* o = object.Get()) o->SetActive(active);
}
void SetText(const engine::Ref<engine::Text>& label, std::string text) {
  if (auto* l = label.Get()) l->text = std::move(text);
}
std::string FieldText(const engine::Ref<engine::InputField>& field) { return field ? field->text() : std::string(); }

bool Girl(EnumKorvane::DogSex sex) { return sex == EnumKorvane::DogSex::GIRL; }

}  // namespace

// --- The camera ---

void Tutorial_DogSelection_Camera::Start() {
  // The pose the camera glides back to whenever it has no target.
  _originalPosition = transform()->position();
  _originalRotation = transform()->rotation();
}

// A null dog means nobody is told of the arrival, as when DisableChooseDogPanel sends the camera
// to its overview point. A new call replaces a dog still waiting for its arrival.
void Tutorial_DogSelection_Camera::SetTarget(engine::GameObject* newTarget, engine::GameObject* newTargetLookAt,
                                             Tutorial_PickableDog* dog) {
  target = engine::Ref<engine::GameObject>(newTarget);
  targetLookAt = engine::Ref<engine::GameObject>(newTargetLookAt);
  _dogTarget = engine::Ref<Tutorial_PickableDog>(dog);
}

void Tutorial_DogSelection_Camera::Update() {
  auto* t = transform();
  const float dt = engine::Time::DeltaTime();
  const engine::GameObject* goal = target.Get();
  if (!goal) {
    // Farther than 1 the direction is cut to length 1, so the speed is constant; nearer, the
    // remaining distance itself slows the glide. With speedMovement 3, the camera moves 3 units a
    // second from 5 away and 1.5 from 0.5 away.
    engine::Vector3 d = _originalPosition - t->position();
    if (d.Magnitude() > 1) d = d.Normalized();
    t->SetPosition(t->position() + d * dt * speedMovement);
    t->SetRotation(engine::Slerp(t->rotation(), _originalRotation, dt * speedRotation));
    return;
  }
  const auto* g = goal->transform();
  // The offset follows the target's own forward and right, but its height is along the world's up,
  // so a tilted target does not tilt the camera's place.
  const engine::Vector3 where =
      g->position() + g->forward() * offset.z + engine::Vector3::Up() * offset.y + g->right() * offset.x;
  engine::Vector3 d = where - t->position();
  if (d.Magnitude() > 1) {
    d = d.Normalized();
  } else if (d.Magnitude() < kCameraArrival) {
    // Once per arrival.
    if (auto* dog = _dogTarget.Get()) {
      // Cleared before the call, or every later frame spent within the arrival distance would
      // trigger the dog's animation again.
      _dogTarget = {};
      dog->CameraFinished();
    }
  }
  // The turn starts from the rotation of before the move, while the direction to look in is taken
  // from the new position.
  const engine::Quaternion before = t->rotation();
  t->SetPosition(t->position() + d * dt * speedMovement);
  const engine::GameObject* look = targetLookAt.Get();
  const engine::Vector3 lookAt = (look ? look->transform()->position() : g->position()) + lookAtOffset;
  const engine::Vector3 forward = lookAt - t->position();
  // With the camera exactly on the point it looks at there is no direction to turn to, so the
  // rotation is left alone for that frame.
  if (forward.SqrMagnitude() > 0)
    t->SetRotation(engine::Slerp(before, engine::LookRotation(forward, engine::Vector3::Up()), dt * speedRotation));
}

// --- A dog of the yard ---

void Tutorial_PickableDog::Start() { _animator = engine::Ref<engine::Animator>(gameObject()->GetComponent<engine::Animator>()); }

// Does nothing until Start has found the animator, or when the object has none.
void Tutorial_PickableDog::Trigger(const char* name) {
  if (auto* animator = _animator.Get()) animator->SetTrigger(name);
}

// A dog that cannot be chosen only replays its reaction. Otherwise the scripter is told first, and
// SelectDog locks the dogs in its list before the camera sets off.
void Tutorial_PickableDog::OnMouseDown(const engine::PointerEventData&) {
  if (!canBeSelected) {
    CameraFinished();
    return;
  }
  if (auto* scripter = intro.Get()) scripter->SelectDog(dogInfo, this);
  if (auto* camera = cam.Get()) camera->SetTarget(gameObject(), boneToLookAt.Get(), this);
  Picked();
}

// --- The scripter ---

void Tutorial_Intro::Start() {
  engine::Log::Info("Triggers DisableLoadingScreen");
  Zelvo::Raise(UsedEvents::DisableLoadingScreen);
  Print(screen1Text, Message("TUTORIAL_INTRO_001"), {});
  Show(firstScreen);
  ListenForTouches();
  Zelvo::Raise(UsedEvents::PlayMenuMusic);
}

void Tutorial_Intro::Update() {
  // The flag is raised by DisableChooseDogPanel, which also zeroes the clock, and lowered here
  // when the tip appears or by SelectDog. The tip therefore comes at most once per look at the
  // yard, after timeForTip seconds (8 unless the scene sets another).
  if (!shouldTipBeDisplayed) return;
  elapsedTime += engine::Time::DeltaTime();
  if (elapsedTime < timeForTip) return;
  shouldTipBeDisplayed = false;
  Print(screen1TipText, Message("TUTORIAL_INTRO_002"), {});
  Show(tipScreen);
}

void Tutorial_Intro::Print(engine::Ref<engine::Text> label, const std::string& message,
                           engine::Ref<engine::GameObject> end) {
  // The screens are printed again after a retry or a new choice, so the controls left active by
  // the earlier pass are hidden before the typing starts. An empty end is allowed, for texts
  // without controls.
  SetActive(end, false);
  StartRoutine(PrintMessageLetterByLetter(label, message, end));
}

std::string Tutorial_Intro::TypedDogName() const { return FieldText(dogName); }
std::string Tutorial_Intro::TypedPlayerName() const { return FieldText(playerName); }

void Tutorial_Intro::DisableChooseDogPanel() {
  Hide(firstScreen);
  if (auto* camera = cam.Get()) camera->SetTarget(alternativeCameraPosition.Get(), alternativeCameraLookAtPosition.Get(), nullptr);
  elapsedTime = 0;
  shouldTipBeDisplayed = true;
}

// Keeps a copy of the dog's data for the later steps and a reference to the dog for its reactions.
void Tutorial_Intro::SelectDog(const DogInfo& info, Tutorial_PickableDog* dog) {
  _currentSelectedDog = info;
  _currentDog = engine::Ref<Tutorial_PickableDog>(dog);
  Hide(firstScreen);
  Print(screen2Text,
        Message("TUTORIAL_INTRO_003") + "\n" + Message("TUTORIAL_INTRO_004") + "\n\n" + Message("TUTORIAL_INTRO_005"),
        screen2Buttons);
  Show(secondScreen);
  // Stops a tip that is still counting down; one already on screen is hidden by the next line.
  shouldTipBeDisplayed = false;
  if (tipScreen && tipScreen->gameObject()->activeSelf()) Hide(tipScreen);
  // While the question about this dog is open, a tap on another must not replace the choice.
  // ChooseDogAgain unlocks them.
  for (auto& d : dogs)
    if (auto* each = d.Get()) each->EnableSelectable(false);
}

// Reached from the second screen and also from CancelPlayerData on the fifth. The dog must be
// rejected before the reference to it is dropped.
void Tutorial_Intro::ChooseDogAgain() {
  if (auto* dog = _currentDog.Get()) dog->Reject();
  _currentDog = {};
  Hide(secondScreen);
  Print(screen1Text, Message("TUTORIAL_INTRO_001"), {});
  Show(firstScreen);
  for (auto& d : dogs)
    if (auto* each = d.Get()) each->EnableSelectable(true);
}

void Tutorial_Intro::Adopt() {
  Hide(secondScreen);
  Print(screenGenderText, Message("TUTORIAL_INTRO_008"), screenGenderButtons);
  Show(genderScreen);
  // Changes the record without saving it; the save comes in ResultFromConfirmPlayerData, once the
  // backend has accepted the player's name.
  if (auto* data = Comp::MainGame::dataManager) data->GameData().SelectedDog = _currentSelectedDog.id;
}

// Zero is a boy and any other value a girl. RetryAfterRefusal calls this again with the same sex
// to reopen the naming screen.
void Tutorial_Intro::SetDogSex(int sex) {
  Hide(genderScreen);
  dogSex = sex != 0 ? EnumKorvane::DogSex::GIRL : EnumKorvane::DogSex::BOY;
  // The dog's data holds message ids, one per sex, so the suggested name is looked up in the
  // player's language. It is escaped before it enters the prompt, so its characters are not taken
  // as rich text.
  const std::string suggested =
      Message(Girl(dogSex) ? _currentSelectedDog.placeholder_Female : _currentSelectedDog.placeHolder_Male);
  if (auto* field = screen3DogNamePlaceholderText.Get()) field->SetText(suggested);
  const std::string prompt = Message(Girl(dogSex) ? "TUTORIAL_INTRO_008B_F" : "TUTORIAL_INTRO_008B_M") + "\n" +
                             Message("TUTORIAL_INTRO_009") + "\n\n" + Message("TUTORIAL_INTRO_010");
  Print(screen3TextDogPresentation,
        Zelvo::FillPlaceholders(prompt, {{"<dogname>", Zelvo::EscapeRichText(suggested)}}), screen3Inputfield);
  Show(thirdScreen);
}

void Tutorial_Intro::SettedDogName() {
  const wire::CheckedName name = wire::CheckName(TypedDogName());
  // Written on success too, with an empty text, so the message of an earlier refusal goes away.
  SetText(dogNameError, name.ok() ? std::string() : Message("TUTORIAL_INTRO_NAME_REFUSED"));
  if (name.ok()) {
    // The checked form of the name is kept, not the typed one; the later prompts and the adoption
    // use this copy.
    acceptedDogName_ = name.name;
    Hide(thirdScreen);
    ShowNameScreen();
  }
  if (auto* dog = _currentDog.Get()) dog->CameraFinished();
}

void Tutorial_Intro::ShowNameScreen() {
  auto* online = Online();
  std::string suggested;
  // The suggestion is the account's name if the player is authenticated and has one, else the
  // translated prompt, else the English words.
  if (online && online->IsPlayerAuthenticated() && !online->DisplayName().empty())
    suggested = online->DisplayName();
  else if (const auto* i18n = Comp::MainGame::i18nManager)
    suggested = i18n->GetMessage("TUTORIAL_INTRO_014", "Write your name");
  else
    suggested = "Write your name";
  if (auto* field = screen4PlayerNamePlaceholderText.Get()) field->SetText(suggested);
  const std::string prompt =
      Message("TUTORIAL_INTRO_011") + "\n" + Message("TUTORIAL_INTRO_012") + "\n" + Message("TUTORIAL_INTRO_013");
  Print(screen4PlayerName, Zelvo::FillPlaceholders(prompt, {{"<dogname>", Zelvo::EscapeRichText(acceptedDogName_)}}),
        screen4Inputfield);
  Activate(fourthScreen);
}

void Tutorial_Intro::SettedPlayerName() {
  const wire::CheckedName name = wire::CheckName(TypedPlayerName());
  SetText(playerNameError, name.ok() ? std::string() : Message("TUTORIAL_INTRO_NAME_REFUSED"));
  if (!name.ok()) return;
  acceptedPlayerName_ = name.name;
  Hide(fourthScreen);
  const std::string prompt =
      Message("TUTORIAL_INTRO_015") + "\n" + Message("TUTORIAL_INTRO_016") + "\n" + Message("TUTORIAL_INTRO_017");
  // Both names are filled in by one call, so a dog named like the player's placeholder is not
  // replaced by the player's name.
  Print(screen5DogNameSettedText,
        Zelvo::FillPlaceholders(prompt, {{"<dogname>", Zelvo::EscapeRichText(acceptedDogName_)},
                                         {"<playername>", Zelvo::EscapeRichText(acceptedPlayerName_)}}),
        screen5Buttons);
  Activate(fifthScreen);
}

void Tutorial_Intro::ConfirmPlayerData() {
  // One confirmation at a time: a second press while the backend is answering would send the name
  // and the adoption twice. The flag is lowered by Refuse or when the dog is unlocked, so every
  // way out of this chain must pass through one of them.
  if (confirming_) return;
  Hide(fifthScreen);
  confirming_ = true;
  auto* online = Online();
  if (!online) {
    engine::Log::Warning("Tutorial_Intro::ConfirmPlayerData: no backend client; the name is refused");
    ResultFromConfirmPlayerData(false);
    return;
  }
  online->PlayerChangeData(acceptedPlayerName_, Zelvo::Callback<bool>(this, [this](bool ok) {
                             ResultFromConfirmPlayerData(ok);
                           }));
}

void Tutorial_Intro::CancelPlayerData() {
  Hide(fifthScreen);
  ChooseDogAgain();
}

// Lowers the confirmation flag, so the player can confirm again, and remembers which name to go
// back to.
void Tutorial_Intro::Refuse(Refusal refusal, const char* textId) {
  confirming_ = false;
  refusal_ = refusal;
  SetText(errorMessageText, Message(textId));
  Activate(errorMessage);
}

void Tutorial_Intro::RetryAfterRefusal() {
  Hide(errorMessage);
  // Taking the refusal and resetting it together means a second press finds None and opens no
  // screen. After a refused dog the player walks from the third screen on again, so the player's
  // name is also sent again.
  const Refusal refusal = std::exchange(refusal_, Refusal::None);
  if (refusal == Refusal::PlayerName) {
    ShowNameScreen();
  } else if (refusal == Refusal::DogName) {
    SetDogSex(Girl(dogSex) ? 1 : 0);
  }
}

void Tutorial_Intro::ResultFromConfirmPlayerData(bool result) {
  if (!result) {
    Refuse(Refusal::PlayerName, "TUTORIAL_INTRO_ERROR_NAME");
    return;
  }
  // The device's record takes the name only after the backend did; the adoption is asked for next.
  if (auto* data = Comp::MainGame::dataManager) {
    data->GameData().DisplayName = acceptedPlayerName_;
    data->SaveGameData();
  }
  ConfirmData();
}

void Tutorial_Intro::ConfirmData() {
  auto* online = Online();
  if (!online) {
    OnDogUnlocked(false);
    return;
  }
  online->UnlockDog(_currentSelectedDog.id, acceptedDogName_, dogSex, "Tutorial",
                    Zelvo::Callback<bool>(this, [this](bool ok) { OnDogUnlocked(ok); }));
}

void Tutorial_Intro::OnDogUnlocked(bool ok) {
  if (!ok) {
    Refuse(Refusal::DogName, "TUTORIAL_INTRO_ERROR_DOG");
    return;
  }
  confirming_ = false;
  if (auto* dog = _currentDog.Get()) dog->Adopted();
  if (auto* particles = confetti.Get()) particles->Play();
  if (auto* sound = Sound()) sound->PlayFX(fireworksSound, false);
  PlayAdoption(true);
  Print(screen6FinalText,
        Message("TUTORIAL_INTRO_020") + "\n\n" + Message("TUTORIAL_INTRO_020B") + " " +
            std::to_string(GlobalVariables::tutorialAdoptionCost),
        screen6Button);
  Show(sixthScreen);
  Activate(playerData);
  if (auto* data = Comp::MainGame::dataManager) SetText(softcoinText, std::to_string(data->GameData().SoftCurrency));
  // Set before the request goes out, since FinalScreenRoutine waits for as long as this says
  // Waiting. Each answer must move it on to Granted or Refused, or the seventh screen would never
  // give way to the eighth.
  bones_ = Bones::Waiting;
  if (auto* online = Online())
    online->Grant_SoftCoins(softCoinToGiveOnRegistration, Zelvo::Callback<bool>(this, [this](bool granted) {
                              if (!granted) {
                                bones_ = Bones::Refused;
                                return;
                              }
                              // The record learns the new balance from the account.
                              if (auto* again = Online())
                                again->RefreshPlayerData(
                                    Zelvo::Callback<bool>(this, [this](bool) { bones_ = Bones::Granted; }));
                              else
                                bones_ = Bones::Granted;
                            }));
  else
    bones_ = Bones::Refused;
  StartRoutine(BarkRoutine());
}

engine::Routine Tutorial_Intro::BarkRoutine() {
  co_await engine::WaitForSeconds{0.4f};
  // The barks come 0.4 and 1.2 seconds after the start. The sound manager is asked for again after
  // each wait, as it may have changed meanwhile.
  if (auto* sound = Sound()) sound->PlayFX(barkSound, false);
  co_await engine::WaitForSeconds{0.8f};
  if (auto* sound = Sound()) sound->PlayFX(barkSound, false);
}

void Tutorial_Intro::Accept6thScreen() {
  Hide(sixthScreen);
  const std::string prompt = Message("TUTORIAL_INTRO_021") + "\n" +
                             Message(Girl(dogSex) ? "TUTORIAL_INTRO_022_F" : "TUTORIAL_INTRO_022_M");
  Print(screen7Text, Zelvo::FillPlaceholders(prompt, {{"<dogname>", Zelvo::EscapeRichText(acceptedDogName_)}}),
        screen7Button);
  Show(seventhScreen);
}

void Tutorial_Intro::Accept7thScreen() {
  StartRoutine(FinalScreenRoutine());
  // The seventh screen stays up while the routine waits for the bones, so its button goes at once;
  // another press would start a second routine.
  SetActive(screen7Button, false);
  if (auto* online = Online()) {
    online->ListVirtualGoodsDogs();
    online->Get_ServerTime();
  }
}

engine::Routine Tutorial_Intro::FinalScreenRoutine() {
  // The bones are counted only once the backend has granted them; a refused
  // grant (an account that had them already) shows the balance as it is.
  co_await engine::WaitWhile{[this] { return bones_ == Bones::Waiting; }};
  if (bones_ == Bones::Granted) {
    Zelvo::Raise(UsedEvents::AddSoftCoins, softCoinToGiveOnRegistration);
    Zelvo::Raise(UsedEvents::AnimateSoftCoins);
  }
  // Read again after the wait, because the balance put there by OnDogUnlocked dates from before
  // the grant.
  if (auto* data = Comp::MainGame::dataManager) SetText(softcoinText, std::to_string(data->GameData().SoftCurrency));
  co_await engine::WaitForSeconds{kFinalScreenDelay};
  Hide(seventhScreen);
  Print(screen8Text, Get8thDescriptionText(), screen8Button);
  Show(eighthScreen);
}

std::string Tutorial_Intro::Get8thDescriptionText() const {
  // One pass over the joined prompt: a name is never read as a placeholder.
  const std::string prompt = Message("TUTORIAL_INTRO_023") + " " + Message("TUTORIAL_INTRO_024") + "\n" +
                             Message(Girl(dogSex) ? "TUTORIAL_INTRO_025_F" : "TUTORIAL_INTRO_025_M");
  return Zelvo::FillPlaceholders(prompt, {{"<playername>", Zelvo::EscapeRichText(acceptedPlayerName_)}});
}

void Tutorial_Intro::FinishTutorial() {
  Hide(eighthScreen);
  Show(endTutorialScreen);
  StartRoutine(EndScreenAnimation(0, 1, {}));
}

void Tutorial_Intro::LoadScene_MainMenu() {
  // The exit goes first, so that it cannot be pressed again while home is loading.
  if (auto* exit = exitButton.Get()) exit->gameObject()->SetActive(false);
  if (auto* sound = Sound()) sound->StopFX(fireworksSound, true);
  Zelvo::Raise(UsedEvents::EnableLoadingScreen);
  if (auto* loader = Comp::MainGame::sceneLoader)
    loader->LoadScene(ScenesNames::MainMenu, kMainMenuLoadingSeconds);
  else
    engine::Log::Warning("Tutorial_Intro::LoadScene_MainMenu: no scene loader");
}

void Tutorial_Intro::PlayAdoption(bool turnOffMusicWhilePlaying) {
  if (auto* hud = sounds.Get()) hud->PlayAdoption(turnOffMusicWhilePlaying);
}
