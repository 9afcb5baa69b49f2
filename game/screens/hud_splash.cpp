/*
 * Runs the in-match controls: bone counter, fill bars, splash button, three skill buttons and the
 * on-screen joystick. HUD_Splash subscribes to match notifications in Awake, and SetPlayer must
 * deliver the local dog before skills, colours or steering have anything to act on. Cooldown
 * notifications then switch the skill buttons, while button handlers pass presses back to the
 * dog's components. For the joystick, Update detects a change in steering and UpdateMovePanel
 * consumes it through _firstFrameJoystick. HUD_Bones reacts to bone changes separately, and
 * HUD_Controller keeps a single registered instance.
 */
#include "game/screens/hud_splash.h"

#include <algorithm>

#include "engine/render/camera.h"
#include "engine/objects/game_object.h"
#include "engine/time/time.h"
#include "framework/core/notifications.h"
#include "game/foundation/color_info.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/input/player_input.h"
#include "game/match/input/touch_controls.h"
#include "game/match/match_events.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/skills/player_skills.h"
#include "game/screens/disable_element_gray_scale.h"
#include "game/screens/hud_panel_fade.h"

namespace {

using engine::Vector3;

Vector3 Lerp(Vector3 a, Vector3 b, float t) {
  // Clamping makes an overshooting caller land exactly on b: Animate may pass 1.2 on its last pass
  // and still gets the end point.
  t = std::clamp(t, 0.0f, 1.0f);
  return a + (b - a) * t;
}

void SetActive(const engine::Ref<engine::Image>& image, bool active) {
  if (engine::Image* i = image.Get()) i->gameObject()->SetActive(active);
}

void Place(const engine::Ref<engine::Image>& image, Vector3 at) {
  if (engine::Image* i = image.Get()) i->transform()->SetPosition(at);
}

}  // namespace

// ---- HUD_Bones ----

void HUD_Bones::Start() {
  // The same event is connected with two argument lists. With a position it starts the flying
  // particles; with the count alone it rewrites the counter, so the animated form leaves the text
  // unchanged.
  Keep(Zelvo::Notifications<int, Vector3>::Connect(UsedEvents::RefreshBonesHUD,
                                                   Zelvo::Callback<int, Vector3>::Bind<&HUD_Bones::SetBones2>(this)));
  Keep(Zelvo::Notifications<int>::Connect(UsedEvents::RefreshBonesHUD,
                                          Zelvo::Callback<int>::Bind<&HUD_Bones::SetBones>(this)));
}

void HUD_Bones::InitializeBoneSticks(int numBones) {
  if (engine::Text* t = maxBones.Get()) t->text = std::to_string(numBones);
}

void HUD_Bones::SetBones(int numberEnabledBones) {
  if (engine::Text* t = textCounter.Get()) t->text = "x " + std::to_string(numberEnabledBones);
}

void HUD_Bones::SetBones2(int numberEnabledBones, Vector3 bonePosition) {
  StartRoutine(Animate(numberEnabledBones, bonePosition));
}

engine::Routine HUD_Bones::Animate(int /*numberEnabledBones*/, Vector3 bonePosition) {
  engine::GameObject* particles = movingParticles.Get();
  const engine::Camera* camera = engine::Camera::main();
  if (!particles || !camera) co_return;
  const engine::Transform* eye = camera->transform();
  const Vector3 forward = eye->forward();
  const Vector3 d = (bonePosition - eye->position()).Normalized();
  // Drops the part of d along the view direction, which puts the start on the plane one unit ahead
  // of the camera. From the origin looking along z, d = (0.6, 0, 0.8) gives (0.6, 0, 1).
  const Vector3 start = eye->position() + forward + (d - forward * Vector3::Dot(d, forward));
  const engine::Transform* target = movingParticlesTarget.Get();
  const Vector3 end = target ? target->localPosition() : Vector3::Zero();
  particles->SetActive(true);
  particles->transform()->SetPosition(start);
  // The start was set in world space and is read back as a local position, because the movement
  // below is written in local space, as is the end point.
  const Vector3 from = particles->transform()->localPosition();
  float elapsed = 0;
  for (;;) {
    elapsed += engine::Time::DeltaTime();
    // The reference is read again on each pass, since the object can disappear while the routine
    // waits. Doubling the elapsed time completes the path in half a second.
    if ((particles = movingParticles.Get())) particles->transform()->SetLocalPosition(Lerp(from, end, elapsed * 2));
    co_await engine::NextFrame{};
    // Tested after the wait, so the final position stays up for a frame before the particles are
    // hidden.
    if (elapsed > 0.5f) break;
  }
  if ((particles = movingParticles.Get())) particles->SetActive(false);
}

// ---- HUD_Controller ----

namespace {
engine::Ref<HUD_Controller>& TheController() {
  static engine::Ref<HUD_Controller> instance;
  return instance;
}
}  // namespace

HUD_Controller* HUD_Controller::Instance() { return TheController().Get(); }

void HUD_Controller::Awake() {
  // The first instance wins; a later one destroys its whole game object, not just this component.
  if (TheController()) {
    engine::World::Get().Destroy(gameObject());
    return;
  }
  TheController() = this;
}

void HUD_Controller::OnDestroy() {
  // A rejected duplicate also ends up here, and the comparison keeps it from clearing the
  // registered instance.
  if (TheController().Get() == this) TheController() = {};
}

void HUD_Controller::SetFillbar(int idFillbar, float amount) {
  // Ids outside the list are ignored, as is a slot with no image.
  if (idFillbar < 0 || static_cast<std::size_t>(idFillbar) >= peeFillbars.size()) return;
  if (engine::Image* bar = peeFillbars[static_cast<std::size_t>(idFillbar)].Get()) bar->SetFillAmount(amount);
}

// ---- HUD_Splash ----

void HUD_Splash::Awake() {
  Keep(Zelvo::Notifications<PlayerGlorp*>::Connect(UsedEvents::HUD_SetPlayerGlorpComponent,
                                                   Zelvo::Callback<PlayerGlorp*>::Bind<&HUD_Splash::SetPlayer>(this)));
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::HUD_DeactivateGlorp,
                                       Zelvo::Callback<>::Bind<&HUD_Splash::DeactivateHUD>(this)));
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::OnFinishedLevelCameraIntro,
                                       Zelvo::Callback<>::Bind<&HUD_Splash::ActivateGameplayButtons>(this)));
  Keep(Zelvo::Connect(UsedEvents::Tutorial_Skill_EnableHUD,
                      Zelvo::Callback<>::Bind<&HUD_Splash::ActivateGameplayButtons>(this)));
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::StartCountdown, Zelvo::Callback<>::Bind<&HUD_Splash::ActivateHUD>(this)));
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::RefreshColorSetting,
                                       Zelvo::Callback<>::Bind<&HUD_Splash::RefreshColorSetting>(this)));
  Keep(Zelvo::Notifications<int>::Connect(UsedEvents::SetBonesCapacityHUD,
                                          Zelvo::Callback<int>::Bind<&HUD_Splash::SetBonestickCapacity>(this)));
  // HUD_Bones listens to this event too; here only a count of zero has an effect.
  Keep(Zelvo::Notifications<int>::Connect(UsedEvents::RefreshBonesHUD,
                                          Zelvo::Callback<int>::Bind<&HUD_Splash::RefreshSkills>(this)));
  Keep(Zelvo::Notifications<Vector3>::Connect(
      UsedEvents::RefreshSkillInteractuable,
      Zelvo::Callback<Vector3>(this, [this](Vector3 c) { RefreshSkillsInteractable(c); })));
  Keep(Zelvo::Notifications<Vector3, Vector3>::Connect(
      UsedEvents::RefreshSkillInteractuable,
      Zelvo::Callback<Vector3, Vector3>(this, [this](Vector3 c, Vector3 m) { RefreshSkillsInteractable(c, m); })));
  Keep(Zelvo::Connect(TouchControl::UI_MovePanel_Position,
                      Zelvo::Callback<Vector3, Vector3>::Bind<&HUD_Splash::UpdateMovePanel>(this)));
  // Entries are added even for missing objects or animators, so the index stays aligned with
  // skills and AnimateSkillButton can use slot minus one.
  skillsAnimator.clear();
  skillsAnimator.reserve(skills.size());
  for (const auto& s : skills) {
    engine::GameObject* go = s.Get();
    skillsAnimator.emplace_back(go ? go->GetComponent<engine::Animator>() : nullptr);
  }
}

engine::Animator* HUD_Splash::PanelAnimator() const {
  const HUD_PanelFade* panel = gameplayButtonsPanel.Get();
  return panel ? panel->gameObject()->GetComponent<engine::Animator>() : nullptr;
}

void HUD_Splash::Start() {
  const auto* data = Comp::MainGame::dataManager;
  const bool leftHanded = data && data->GameData().LeftHanded;
  if (leftHanded) {
    // Mirrors both groups to the other side by negating x, so 120 becomes -120. Doing this a
    // second time would undo it. Without saved data the layout stays right-handed.
    for (const auto& r : {joystickRectTransform, skillsRectTransform})
      if (engine::RectTransform* rect = r.Get()) rect->anchoredPosition.x = -rect->anchoredPosition.x;
  }
  if (engine::Animator* animator = PanelAnimator()) animator->SetBool("LeftHanded", leftHanded);
}

// Looks up the dog's components once for the handlers and Update. RefreshColorSetting depends on
// the player number stored here, so it has an effect only after a valid number is known.
void HUD_Splash::SetPlayer(PlayerGlorp* player) {
  _glorpPlayer = player;
  if (!player) return;
  engine::GameObject* dog = player->gameObject();
  if (const auto* net = dog->GetComponent<NetPlayerController>()) _playerNumber = net->PlayerNumber();
  _movementPlayer = dog->GetComponent<PlayerMovement>();
  _playerInput = dog->GetComponent<PlayerInput>();
  _playerSkills = dog->GetComponent<PlayerSkills>();
}

// Slots count from 1 while skillButtons counts from 0, hence the slot minus one used by callers.
// Null means there is no player yet or the slot gave no skill.
const Skill* HUD_Splash::SlotSkill(int slot) const {
  const PlayerSkills* s = _playerSkills.Get();
  return s ? s->SlotSkill(slot) : nullptr;
}

void HUD_Splash::ActivateGameplayButtons() {
  if (engine::Animator* animator = PanelAnimator()) animator->SetTrigger("Assembly");
}

void HUD_Splash::ActivateHUD() {
  // Costs come from the player's skills, so SetPlayer has to come first for the texts to change.
  SetSkills();
  if (HUD_PanelFade* panel = splashFillbarPanel.Get()) panel->gameObject()->SetActive(true);
}

void HUD_Splash::DeactivateHUD() { gameObject()->SetActive(false); }

void HUD_Splash::SetSkills() {
  for (int slot = 1; slot <= 3; ++slot) {
    const Skill* skill = SlotSkill(slot);
    if (engine::Text* cost = skillButtons[static_cast<std::size_t>(slot - 1)].cost.Get(); cost && skill)
      cost->text = std::to_string(skill->cost);
  }
}

void HUD_Splash::RefreshColorSetting() {
  const ColorInfo* colors = colorInfo.get();
  // The number indexes the match colours and materials below, so anything outside 0 to 3 stops
  // here.
  if (!colors || _playerNumber < 0 || _playerNumber > 3) return;
  const engine::Color mine = colors->matchTeamColors[static_cast<std::size_t>(_playerNumber)];
  // The sprite follows the colour assigned for this match, not the player number: player 2 gets
  // blue if their match colour equals teamColors[1]. Any colour matching none of the first three
  // gets purple. The choice becomes visible at the next press.
  if (mine == colors->teamColors[0])
    _glorpButtonColorSelected = glorpButtonOrange;
  else if (mine == colors->teamColors[1])
    _glorpButtonColorSelected = glorpButtonBlue;
  else if (mine == colors->teamColors[2])
    _glorpButtonColorSelected = glorpButtonGreen;
  else
    _glorpButtonColorSelected = glorpButtonPurple;
  const engine::MaterialPtr material = colors->matchSpriteGradientMaterials[static_cast<std::size_t>(_playerNumber)];
  for (const auto& image : {movePanel, tipMovePanelJoystick, movePanelBackground, movePanelJoystick})
    if (engine::Image* i = image.Get()) i->SetMaterial(material);
}

void HUD_Splash::OnSplashPressed() {
  const engine::Button* button = glorpButton.Get();
  // A disabled button swallows the press, so neither the dog nor the picture reacts.
  if (!button || !button->interactable) return;
  if (PlayerGlorp* glorp = _glorpPlayer.Get()) glorp->ButtonPressed(true);
  if (engine::Image* image = glorpButtonImage.Get()) image->sprite = _glorpButtonColorSelected;
}

void HUD_Splash::OnSplashReleased() {
  // Release has no such check, so a button disabled while held still lets go and returns to its
  // resting picture.
  if (PlayerGlorp* glorp = _glorpPlayer.Get()) glorp->ButtonPressed(false);
  if (engine::Image* image = glorpButtonImage.Get()) image->sprite = glorpButtonNotPressed;
}

void HUD_Splash::UseSkill(int numSkill) {
  if (PlayerSkills* s = _playerSkills.Get()) s->UseSkill(numSkill);
}

void HUD_Splash::ShowRange(int numSkill) {
  if (PlayerSkills* s = _playerSkills.Get()) s->ShowSkillRange(numSkill);
}

void HUD_Splash::CancelSkill(int numSkill) {
  if (PlayerSkills* s = _playerSkills.Get()) s->HideSkillRange(numSkill);
}

void HUD_Splash::EnableSkillButton(engine::Button* button, engine::Image* icon, const Skill* skill) {
  if (button) {
    button->interactable = true;
    if (auto* grey = button->gameObject()->GetComponent<DisableElementGrayScale>()) grey->SetAsEnabled();
  }
  if (icon && skill) icon->sprite = skill->sprite;
}

void HUD_Splash::DisableSkillButton(engine::Button* button, engine::Image* icon, const Skill* skill) {
  if (button) {
    button->interactable = false;
    if (auto* grey = button->gameObject()->GetComponent<DisableElementGrayScale>()) grey->SetAsDisabled();
  }
  if (icon && skill) icon->sprite = skill->sprite;
}

void HUD_Splash::AnimateSkillButton(int skillNumber, const engine::Button* button, bool status) {
  // Acts only while the button is not interactable, which makes the order of calls in
  // SwitchSkillButton matter.
  if (!button || button->interactable) return;
  if (skillNumber < 0 || static_cast<std::size_t>(skillNumber) >= skillsAnimator.size()) return;
  if (engine::Animator* animator = skillsAnimator[static_cast<std::size_t>(skillNumber)].Get())
    animator->SetBool("Active", status);
}

void HUD_Splash::RefreshSkills(int numberOfBones) {
  // Any other count leaves the buttons alone; zero writes the costs again, enables all three and
  // gives each overlay its skill's picture.
  if (numberOfBones != 0) return;
  SetSkills();
  for (int slot = 1; slot <= 3; ++slot) {
    const SkillButton& b = skillButtons[static_cast<std::size_t>(slot - 1)];
    const Skill* skill = SlotSkill(slot);
    EnableSkillButton(b.button.Get(), b.icon.Get(), skill);
    if (engine::Image* overlay = b.cooldown.Get(); overlay && skill) overlay->sprite = skill->sprite;
  }
}

void HUD_Splash::SwitchSkillButton(int slot, bool enabled) {
  const SkillButton& b = skillButtons[static_cast<std::size_t>(slot - 1)];
  const Skill* skill = SlotSkill(slot);
  if (enabled) {
    // Must precede enabling, because an interactable button is skipped. A button that is already
    // enabled therefore isn't animated again on every refresh.
    AnimateSkillButton(slot - 1, b.button.Get(), true);
    EnableSkillButton(b.button.Get(), b.icon.Get(), skill);
  } else {
    // Here disabling comes first, so that the animation call finds the button non-interactable and
    // can clear "Active".
    DisableSkillButton(b.button.Get(), b.icon.Get(), skill);
    AnimateSkillButton(slot - 1, b.button.Get(), false);
  }
}

void HUD_Splash::RefreshSkillsInteractable(Vector3 cooldowns) {
  const float left[] = {cooldowns.x, cooldowns.y, cooldowns.z};
  const PlayerMovement* movement = _movementPlayer.Get();
  const bool held = movement && movement->IsMovementAffectedBySkill();
  for (int slot = 1; slot <= 3; ++slot) {
    const Skill* skill = SlotSkill(slot);
    // A remaining cooldown blocks any slot; a movement-affecting skill blocks only those whose
    // skill says so. With cooldowns (0, 2.5, 0) and no such effect, only slot 2 is blocked.
    const bool blocked = left[slot - 1] > 0 || (held && skill && skill->disabledOnPlayerStunt);
    SwitchSkillButton(slot, !blocked);
  }
}

void HUD_Splash::RefreshSkillsInteractable(Vector3 cooldowns, Vector3 maxCooldowns) {
  const float left[] = {cooldowns.x, cooldowns.y, cooldowns.z};
  const float full[] = {maxCooldowns.x, maxCooldowns.y, maxCooldowns.z};
  for (std::size_t i = 0; i < 3; ++i)
    if (engine::Image* overlay = skillButtons[i].cooldown.Get())
      overlay->SetFillAmount(left[i] > 0 && full[i] > 0 ? 1 - left[i] / full[i] : 0);
  // The overlays show progress only; the buttons themselves are switched by the shorter form.
  RefreshSkillsInteractable(cooldowns);
}

void HUD_Splash::SetBonestickCapacity(int capacity) {
  if (HUD_Bones* bones = bonestickHUD.Get()) bones->InitializeBoneSticks(capacity);
}

void HUD_Splash::Update() {
  const PlayerInput* input = _playerInput.Get();
  const bool steering = input && input->IsPlayerTryingToMove();
  // Exactly one of the idle panel and the joystick background is shown, depending on whether the
  // player is steering.
  SetActive(movePanel, !steering);
  SetActive(movePanelBackground, steering);
  // A change in either direction arms the flag, so the next panel update places the background
  // directly instead of sliding it from its old position.
  if (steering != _movePanelLastFrame) _firstFrameJoystick = true;
  _movePanelLastFrame = steering;
}

void HUD_Splash::UpdateMovePanel(Vector3 touch, Vector3 joystick) {
  if (_firstFrameJoystick) {
    _firstFrameJoystick = false;
    Place(movePanelBackground, joystick);
  } else if (engine::Image* base = movePanelBackground.Get()) {
    // Covers a share of the remaining distance each time: a 0.02 second frame at speed 10 moves it
    // 20% of the way. A product of 1 or more lands on the joystick position because Lerp clamps.
    base->transform()->SetPosition(
        Lerp(base->transform()->position(), joystick, engine::Time::DeltaTime() * joystickLerpSpeed));
  }
  // The knob follows the touch without smoothing, even while its background is still catching up.
  Place(movePanelJoystick, touch);
}
