#pragma once
// A fountain of the arena. Its schedule runs on the relay: the match
// uploads the authored timings and each op 121 it receives refreshes the
// fountain (water animation, sound). The drinking area (the first child)
// opens and closes with the visible water, through the water animation's
// events, not with the command itself. A fountain starts dry and closed.

#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/objects/component.h"
#include "engine/math/vector.h"
#include "engine/objects/object.h"
#include "game/foundation/fountain_type.h"
#include "game/online/match_records.h"

class FontDynamic : public engine::Component {
 public:
  // Authored.
  FountainType fountainType = FountainType::HIGH;
  int fontId = 0;
  float stateTransitionTimeOffOn = 0, stateTransitionTimeOnOff = 0, minTimeOn = 0, minTimeOff = 0,
        turnOnProbability = 0, turnOffProbability = 0;
  engine::Ref<engine::Animator> fountainAnimator;  // "IsEnabled" turns the water on
  float fadeInSpeed = 2;                           // volume per second
  float fadeOutSpeed = 2.5f;

  // The fountain's table as op 120 carries it (isOn is not sent).
  Net::FontData Table() const;
  // Op 121: the six values, then the water and its sound.
  void RefreshState(const Net::FontData& data);
  void SetVisualFeedback(bool isOn) { TurnWaterFeedBack(isOn); }
  void TurnWaterFeedBack(bool isActive);
  // True restarts the audio source; the volume then fades toward its ceiling.
  void SetFountainSound(bool enabled);
  void StopSound();
  // Opens the drinking area at its authored scale, or shrinks it to nothing
  // so no dog can enter it.
  void SwitchCollider(bool enabled);
  bool IsFontActive() const { return _fontActive; }
  bool WaterSoundEnabled() const { return _waterSoundEnabled; }

 protected:
  void Start() override;
  void Update() override;

 private:
  // The first child and its authored scale, taken once (at start, or by
  // an earlier switch).
  void TakeTrigger();
  engine::Ref<engine::GameObject> _trigger;
  engine::Vector3 _originalTriggerLocalScale{1, 1, 1};
  engine::Ref<engine::AudioSource> waterSound;
  float _maxWaterSound = 1;
  bool _waterSoundEnabled = false;
  bool _fontActive = false;
};

// On the child carrying the water animation: the animation's events open
// and close the parent fountain's drinking area.
class FountainAnimation : public engine::Component {
 public:
  void EnableCollider();
  void DisableCollider();

 protected:
  void Awake() override;
  void Start() override;

 private:
  engine::Ref<FontDynamic> _fountain;
};
