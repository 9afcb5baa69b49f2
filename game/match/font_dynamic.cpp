/*
 * Runs a fountain's water, sound and drinking area on the client. Incoming state goes through
 * RefreshState, which sets the animator flag and the sound flag; Update then fades the volume
 * frame by frame. The drinking area takes another path: the water animation's events reach
 * FountainAnimation, which calls SwitchCollider on the parent.
 */
#include "game/match/font_dynamic.h"

#include <algorithm>

#include "engine/objects/game_object.h"
#include "engine/time/time.h"
#include "framework/core/notifications.h"
#include "game/foundation/used_events.h"

Net::FontData FontDynamic::Table() const {
  Net::FontData data;
  data.fontId = fontId;
  data.stateTransitionTimeOffOn = stateTransitionTimeOffOn;
  data.stateTransitionTimeOnOff = stateTransitionTimeOnOff;
  data.minTimeOn = minTimeOn;
  data.minTimeOff = minTimeOff;
  data.turnOnProbability = turnOnProbability;
  data.turnOffProbability = turnOffProbability;
  return data;
}

void FontDynamic::Start() {
  TurnWaterFeedBack(false);
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::EndMatch, Zelvo::Callback<>::Bind<&FontDynamic::StopSound>(this)));
  // Closed until the server opens it, unless someone opened it already.
  TakeTrigger();
  // The flag is already set if SwitchCollider(true) ran before Start; shrinking the area then
  // would shut an open fountain.
  if (engine::GameObject* trigger = _trigger.Get(); trigger && !_fontActive)
    trigger->transform()->SetLocalScale(engine::Vector3::Zero());
  if (engine::AudioSource* source = gameObject()->GetComponent<engine::AudioSource>()) {
    waterSound = source;
    _maxWaterSound = source->volume;
  }
}

void FontDynamic::Update() {
  engine::AudioSource* source = waterSound.Get();
  if (!source) return;
  const float dt = engine::Time::DeltaTime();
  // From a ceiling of 1, fading in at 2 per second takes 0.5 s and fading out at 2.5 takes 0.4 s.
  // The clamp absorbs the overshoot of the last frame.
  const float v = source->volume + (_waterSoundEnabled ? dt * fadeInSpeed : -dt * fadeOutSpeed);
  source->volume = std::clamp(v, 0.0f, _maxWaterSound);
}

void FontDynamic::RefreshState(const Net::FontData& data) {
  stateTransitionTimeOffOn = data.stateTransitionTimeOffOn;
  stateTransitionTimeOnOff = data.stateTransitionTimeOnOff;
  minTimeOn = data.minTimeOn;
  minTimeOff = data.minTimeOff;
  turnOnProbability = data.turnOnProbability;
  turnOffProbability = data.turnOffProbability;
  SetVisualFeedback(data.isOn);
  SetFountainSound(data.isOn);
}

void FontDynamic::TurnWaterFeedBack(bool isActive) {
  if (engine::Animator* animator = fountainAnimator.Get()) animator->SetBool("IsEnabled", isActive);
}

void FontDynamic::SetFountainSound(bool enabled) {
  // Stored before the early return: switching off does not stop the source, it only lets Update
  // fade it out.
  _waterSoundEnabled = enabled;
  if (!enabled) return;
  if (engine::AudioSource* source = waterSound.Get()) source->Play();
}

void FontDynamic::StopSound() {
  if (engine::AudioSource* source = waterSound.Get()) source->Stop();
}

void FontDynamic::TakeTrigger() {
  // Runs before any scaling, and only until a child is found: a second reading after closing would
  // record zero as the authored scale, and the area could not reopen.
  if (_trigger || transform()->childCount() == 0) return;
  engine::Transform* trigger = transform()->GetChild(0);
  _trigger = trigger->gameObject();
  _originalTriggerLocalScale = trigger->localScale();
}

void FontDynamic::SwitchCollider(bool enabled) {
  _fontActive = enabled;
  TakeTrigger();
  if (engine::GameObject* trigger = _trigger.Get())
    trigger->transform()->SetLocalScale(enabled ? _originalTriggerLocalScale : engine::Vector3::Zero());
}

void FountainAnimation::Awake() {
  RegisterMethod("EnableCollider", [this] { EnableCollider(); });
  RegisterMethod("DisableCollider", [this] { DisableCollider(); });
}

void FountainAnimation::Start() {
  if (engine::Transform* parent = transform()->parent()) _fountain = parent->gameObject()->GetComponent<FontDynamic>();
}

void FountainAnimation::EnableCollider() {
  if (FontDynamic* f = _fountain.Get()) f->SwitchCollider(true);
}

void FountainAnimation::DisableCollider() {
  if (FontDynamic* f = _fountain.Get()) f->SwitchCollider(false);
}
