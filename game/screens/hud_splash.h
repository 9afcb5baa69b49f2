#pragma once
// The in-match controls the local player touches: the glorp button, three
// skill buttons with cost, cooldown fill and disabled look, the floating
// joystick under the steering finger, the bonestick counter with its
// capacity, the controls' team colour and the left-handed layout. Nothing
// here moves the dog or decides anything: presses go to the local dog's
// components, and the layer redraws itself from the match's bus events.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/objects/component.h"
#include "engine/math/vector.h"
#include "engine/objects/object.h"
#include "engine/time/routine.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

class ColorInfo;
class HUD_PanelFade;
class PlayerGlorp;
class PlayerInput;
class PlayerMovement;
class PlayerSkills;
class Skill;

// The bonestick counter: "x " and the count, the capacity, and a short
// flight of a particle effect from a picked-up bonestick to the counter.
class HUD_Bones : public engine::Component {
 public:
  engine::Ref<engine::Text> textCounter;
  engine::Ref<engine::Text> maxBones;
  engine::Ref<engine::GameObject> movingParticles;
  engine::Ref<engine::Transform> movingParticlesTarget;

  void InitializeBoneSticks(int numBones);
  void SetBones(int numberEnabledBones);
  void SetBones2(int numberEnabledBones, engine::Vector3 bonePosition);

 protected:
  void Start() override;

 private:
  engine::Routine Animate(int numberEnabledBones, engine::Vector3 bonePosition);
};

// One holder of per-player fill bars.
class HUD_Controller : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Image>> peeFillbars;

  static HUD_Controller* Instance();
  void SetFillbar(int idFillbar, float amount);

 protected:
  void Awake() override;
  void OnDestroy() override;
};

class HUD_Splash : public engine::Component {
 public:
  // One skill button's parts, slot order.
  struct SkillButton {
    engine::Ref<engine::Button> button;
    engine::Ref<engine::Image> icon;
    engine::Ref<engine::Text> cost;
    engine::Ref<engine::Image> cooldown;
  };

  // Scene values.
  engine::Ref<HUD_PanelFade> gameplayButtonsPanel;
  engine::Ref<HUD_PanelFade> splashFillbarPanel;
  std::shared_ptr<ColorInfo> colorInfo;
  engine::Ref<engine::RectTransform> joystickRectTransform, skillsRectTransform;
  engine::Ref<engine::Image> movePanel, tipMovePanelJoystick, movePanelBackground, movePanelJoystick;
  float joystickLerpSpeed = 10;
  engine::Ref<engine::Button> glorpButton;
  engine::Ref<engine::Image> glorpButtonImage;
  std::string glorpButtonNotPressed, glorpButtonBlue, glorpButtonGreen, glorpButtonOrange, glorpButtonPurple;
  std::array<SkillButton, 3> skillButtons;
  std::vector<engine::Ref<engine::GameObject>> skills;  // the three button objects, slot order
  engine::Ref<HUD_Bones> bonestickHUD;

  void SetPlayer(PlayerGlorp* player);
  void SetSkills();
  void RefreshSkills(int numberOfBones);
  void RefreshSkillsInteractable(engine::Vector3 cooldowns);
  void RefreshSkillsInteractable(engine::Vector3 cooldowns, engine::Vector3 maxCooldowns);
  void EnableSkillButton(engine::Button* button, engine::Image* icon, const Skill* skill);
  void DisableSkillButton(engine::Button* button, engine::Image* icon, const Skill* skill);
  void AnimateSkillButton(int skillNumber, const engine::Button* button, bool status);
  void SetBonestickCapacity(int capacity);
  void UpdateMovePanel(engine::Vector3 touch, engine::Vector3 joystick);
  void RefreshColorSetting();
  void ActivateHUD();
  void ActivateGameplayButtons();
  void DeactivateHUD();

  // Bound to the buttons.
  void OnSplashPressed();
  void OnSplashReleased();
  void UseSkill(int numSkill);
  void ShowRange(int numSkill);
  void CancelSkill(int numSkill);

  int PlayerNumber() const { return _playerNumber; }
  const std::string& GlorpButtonColorSelected() const { return _glorpButtonColorSelected; }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  const Skill* SlotSkill(int slot) const;
  engine::Animator* PanelAnimator() const;
  void SwitchSkillButton(int slot, bool enabled);

  engine::Ref<PlayerGlorp> _glorpPlayer;
  engine::Ref<PlayerMovement> _movementPlayer;
  engine::Ref<PlayerInput> _playerInput;
  engine::Ref<PlayerSkills> _playerSkills;
  std::vector<engine::Ref<engine::Animator>> skillsAnimator;
  std::string _glorpButtonColorSelected;
  int _playerNumber = 0;
  bool _firstFrameJoystick = false;
  bool _movePanelLastFrame = false;
};
