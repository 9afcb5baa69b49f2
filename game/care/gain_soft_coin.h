#pragma once
// The reward popup of the care activities: "+" and a number of bones that
// fades or bounces in, drifts up, lives lifeTime seconds, fades out growing
// slightly and then pays: it asks the backend to grant the bones and to
// read the account again, and once the grant is acknowledged raises
// "AddSoftCoins" so the counter counts only bones the backend confirmed.
// It pays exactly once: at the end of its exit, or when it is disabled or
// destroyed before that (the home scene left, its parent deactivated), so
// every bone an activity reports as earned was asked of the backend.
//
// Its parts are found on its own tree when it wakes: the CanvasGroup on
// its object, the child "Footprint" (what moves and scales) and the Text
// under it.

#include <string>
#include <vector>

#include "engine/animation/animation_curve.h"
#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/time/routine.h"
#include "framework/services/sound/audio_clip_wrapper.h"

namespace engine {
class CanvasGroup;
class Text;
class Transform;
}

class Gain_SoftCoin final : public engine::Cloneable<Gain_SoftCoin> {
 public:
  float timeEntry = 0.3f;
  float timeExit = 0.4f;
  float lifeTime = 1;
  bool fadeEntry = true;
  bool bounceEntry = true;
  engine::AnimationCurve bounceAnimation = engine::AnimationCurve::Linear(0, 0, 1, 1);
  float movementSpeed = 0.5f;
  Zelvo::Sound::AudioClipWrapperPtr sound;

  // The bones to pay, shown as "+<value>".
  void SetValue(int value);
  // A demonstration's forged grant, whose refusal is its point: the refusal
  // is said as info instead of a warning.
  bool refusalExpected = false;
  int Value() const { return _coinsValue; }
  bool IsAlive() const { return _isAlive; }
  bool Paid() const { return _paid; }

  // The popups started and not yet destroyed, oldest first.
  static const std::vector<Gain_SoftCoin*>& Shown() { return shown_; }

  // Makes a template (inactive) of the popup under parent, with its
  // canvas, footprint and label; the label reads "+1".
  static engine::GameObject* MakeTemplate(engine::Transform* parent);

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::Routine EntryFade();
  engine::Routine EntryBounce();
  engine::Routine Exit();
  // Grant, account read, and "AddSoftCoins" once acknowledged; once only.
  void Pay(const char* when);

  engine::Ref<engine::CanvasGroup> canvas;
  engine::Ref<engine::Text> valueText;
  engine::Ref<engine::Transform> footprintTransform;
  bool _isAlive = false;
  int _coinsValue = 1;
  bool _paid = false;
  bool _started = false;
  static inline std::vector<Gain_SoftCoin*> shown_;
};
