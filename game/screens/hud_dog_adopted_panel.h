#pragma once
// The adoption ceremony on the home scene, after the shelter adopted a dog:
// a congratulation, the dog's sex, its name, a confirmation, then the name
// sent to the backend; the celebration (particles, jingle, the dog's
// celebration) comes with the backend's yes, and a refusal goes back to the
// name's screen with a retry, so the farewell never greets a nameless dog.
// Meanwhile the main camera glides to a point in front of the dog, looks at
// its head, and glides back after the fifth screen.

#include <string>

#include "engine/math/rotation.h"
#include "engine/math/vector.h"
#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "engine/render/particles.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "game/foundation/enum_korvane.h"
#include "game/foundation/panel_fade.h"

class HUD_MainMenu;

// The ceremony's authored camera values ("Screens/Shelter.json" in the assets).
struct CeremonyCamera {
  engine::Vector3 offset{0, 0.6f, 1.6f};
  engine::Vector3 lookAtOffset{0, 0, 0};
  float speedMovement = 2;
  float speedRotation = 3;
};
// The shipped values; these defaults (logged) when the asset is unreadable.
CeremonyCamera ShippedCeremonyCamera();

class HUD_DogAdoptedPanel : public engine::Component {
 public:
  engine::Ref<PanelFade> screen1, genderPanel, namePanel, screen4, screen5, screen6;
  engine::Ref<engine::Text> congratsText, screen3Text, screen4Text, screen5Text, screen6Text;
  // Why the name was not taken (its rule, or the backend's refusal); empty otherwise.
  engine::Ref<engine::Text> nameRefusalText;
  engine::Ref<engine::InputField> field;
  engine::Ref<HUD_MainMenu> mainMenu;
  engine::Ref<engine::ParticleSystem> celebrationParticles;
  engine::Vector3 offset{0, 0.6f, 1.6f};
  engine::Vector3 lookAtOffset{0, 0, 0};
  float speedMovement = 2;
  float speedRotation = 3;
  engine::Ref<PanelFade> _panel;

  void SetDog(int dogID) { _currentDogID = dogID; }

  void Enable1stScreen();
  void Close1stScreen();
  void Enable2ndScreen();
  void SetDogSex(int sex);
  void Enable3rdScreen();
  void AcceptName();
  void Enable4thScreen();
  void Close4thScreen();
  void Enable5thScreen(bool result);
  void Close5thScreen();
  void Enable6thScreen();
  void Close6thScreen();
  void DataRefreshed(bool result);

  int CurrentDog() const { return _currentDogID; }
  EnumKorvane::DogSex SelectedSex() const { return _selectedSex; }
  bool WaitingForName() const { return _waitingForName; }
  bool FollowingDog() const { return _dogTarget.Get() != nullptr; }
  int Celebrations() const { return _celebrations; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;

 private:
  std::string FieldText() const;
  std::string PlayerName() const;
  void Celebrate();

  int _currentDogID = 0;
  EnumKorvane::DogSex _selectedSex = EnumKorvane::DogSex::UNDEFINED;
  engine::Ref<engine::Transform> _cameraTransform, _dogTarget, _dogLookAtTarget;
  engine::Vector3 _originalPosition;
  engine::Quaternion _originalRotation;
  bool _waitingForName = false;
  int _celebrations = 0;
};

// The ceremony's screens on the home screen's adoption panel, and the hook
// that gives it its dog: the game, the demonstration and the tests build it here.
HUD_DogAdoptedPanel* BuildAdoptionCeremony(PanelFade* adoptedPanel, HUD_MainMenu* mainMenu, const PanelMaker& panels,
                                           const CeremonyCamera& camera);
