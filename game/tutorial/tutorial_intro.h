#pragma once
// The intro: a new player looks at the dogs in the yard, picks one, adopts
// it, chooses its sex, names it, types their own name and confirms. The
// backend then takes the name, adopts the dog and grants the registration
// bones; the celebration waits for the first two, and home ("MainMenu") is
// reached only with an adopted dog.

#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/math/vector.h"
#include "engine/render/particles.h"
#include "engine/ui/input_field.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/enum_korvane.h"
#include "game/screens/hud_panel_fade.h"
#include "game/screens/hud_sound_manager.h"
#include "game/tutorial/tutorial_prompts.h"

class Tutorial_PickableDog;

// The yard camera: glides to a target (seen from its offset) and back to
// where it started when it has none.
class Tutorial_DogSelection_Camera : public engine::Component {
 public:
  engine::Ref<engine::GameObject> target, targetLookAt;
  engine::Vector3 offset, lookAtOffset;
  float speedMovement = 3;
  float speedRotation = 4;

  void SetTarget(engine::GameObject* newTarget, engine::GameObject* newTargetLookAt, Tutorial_PickableDog* dog);
  void ResetCameraPosition() { target = {}; }

 protected:
  void Start() override;
  void Update() override;

 private:
  engine::Vector3 _originalPosition;
  engine::Quaternion _originalRotation;
  engine::Ref<Tutorial_PickableDog> _dogTarget;
};

class Tutorial_Intro;

// One dog of the yard: a tap on it is a choice; it plays its reactions.
class Tutorial_PickableDog : public engine::Component {
 public:
  DogInfo dogInfo;
  engine::Ref<Tutorial_Intro> intro;
  engine::Ref<Tutorial_DogSelection_Camera> cam;
  engine::Ref<engine::GameObject> boneToLookAt;
  bool canBeSelected = true;

  void EnableSelectable(bool enable) { canBeSelected = enable; }
  void Adopted() { Trigger("Adopted"); }
  void Reject() { Trigger("Rejected"); }
  void CameraFinished() { Trigger("CameraTransitionFinished"); }
  void Picked() { Trigger("Picked"); }
  // The tap on its collider.
  void OnMouseDown(const engine::PointerEventData& pointer) override;

 protected:
  void Start() override;

 private:
  void Trigger(const char* name);
  engine::Ref<engine::Animator> _animator;
};

class Tutorial_Intro : public TutorialScripter {
 public:
  Tutorial_Intro() { typingRule.dropFirstLetterTaps = true; }

  // --- Set by the scene. ---
  engine::Ref<Tutorial_DogSelection_Camera> cam;
  engine::Ref<engine::GameObject> alternativeCameraPosition, alternativeCameraLookAtPosition;
  engine::Ref<engine::ParticleSystem> confetti;
  std::vector<engine::Ref<Tutorial_PickableDog>> dogs;
  engine::Ref<HUD_PanelFade> firstScreen, secondScreen, genderScreen, thirdScreen, fourthScreen, fifthScreen,
      sixthScreen, seventhScreen, eighthScreen, endTutorialScreen, playerData, tipScreen, errorMessage;
  // The bones of the player's data bar.
  engine::Ref<engine::Text> softcoinText;
  int softCoinToGiveOnRegistration = 0;
  float timeForTip = 8;
  engine::Ref<engine::InputField> playerName, dogName;
  engine::Ref<engine::Text> screen1Text, screen1TipText, screen2Text, screenGenderText, screen3TextDogPresentation,
      screen4PlayerName, screen5DogNameSettedText, screen6FinalText, screen7Text, screen8Text;
  // Why a typed name was refused, on its screen; what the backend refused.
  engine::Ref<engine::Text> dogNameError, playerNameError, errorMessageText;
  engine::Ref<engine::InputField> screen3DogNamePlaceholderText, screen4PlayerNamePlaceholderText;
  engine::Ref<engine::GameObject> screen2Buttons, screenGenderButtons, screen3Inputfield, screen4Inputfield,
      screen5Buttons, screen6Button, screen7Button, screen8Button;
  Zelvo::Sound::AudioClipWrapperPtr barkSound, fireworksSound;
  // The adoption jingle plays through the screen's sounds, which lower the music.
  engine::Ref<HUD_SoundManager> sounds;

  // --- What the scene's controls call. ---
  void DisableChooseDogPanel();
  void Adopt();
  void ChooseDogAgain();
  void SetDogSex(int sex);
  void SettedDogName();
  void SettedPlayerName();
  void ConfirmPlayerData();
  void CancelPlayerData();
  // The error panel's retry: back to the screen of the name that was refused.
  void RetryAfterRefusal();
  void Accept6thScreen();
  void Accept7thScreen();
  void FinishTutorial();
  void LoadScene_MainMenu();
  void PlayAdoption(bool turnOffMusicWhilePlaying);

  void SelectDog(const DogInfo& info, Tutorial_PickableDog* dog);
  void ResultFromConfirmPlayerData(bool result);
  void ConfirmData();
  std::string Get8thDescriptionText() const;

  // --- State, read by tests and the demonstration. ---
  EnumKorvane::DogSex dogSex = EnumKorvane::DogSex::BOY;
  float elapsedTime = 0;
  bool shouldTipBeDisplayed = false;
  const Tutorial_PickableDog* CurrentDog() const { return _currentDog.Get(); }
  // The registration bones: unknown until the backend answers.
  enum class Bones { Unsent, Waiting, Granted, Refused };
  Bones RegistrationBones() const { return bones_; }

 protected:
  void Start() override;
  void Update() override;

 private:
  enum class Refusal { None, PlayerName, DogName };

  void Print(engine::Ref<engine::Text> label, const std::string& message, engine::Ref<engine::GameObject> end);
  void ShowNameScreen();
  void Refuse(Refusal refusal, const char* textId);
  void OnDogUnlocked(bool ok);
  engine::Routine BarkRoutine();
  engine::Routine FinalScreenRoutine();
  std::string TypedDogName() const;
  std::string TypedPlayerName() const;

  DogInfo _currentSelectedDog;
  engine::Ref<Tutorial_PickableDog> _currentDog;
  std::string acceptedDogName_, acceptedPlayerName_;
  Refusal refusal_ = Refusal::None;
  Bones bones_ = Bones::Unsent;
  bool confirming_ = false;
};
