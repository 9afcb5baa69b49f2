#pragma once
// A currency counter of the home scene: bones or coins. Whoever changes a
// balance announces it on the bus ("AddSoftCoins", "AddHardCoins"); the
// counter queues the amounts and, while allowed to, floats a label with the
// change and counts its number to the balance in the player record.
//
// Balances are 64-bit in the record; the counter works on them as 32-bit
// numbers, saturated at the ends, so a huge balance shows as the largest
// 32-bit number instead of wrapping round.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/time/routine.h"
#include "engine/ui/graphic.h"
#include "framework/services/sound/audio_clip_wrapper.h"

class CoinIndicator : public engine::Component {
 public:
  enum class CoinType { NONE = 0, SOFTCOIN = 1, HARDCOIN = 2 };

  CoinType coinType = CoinType::NONE;
  // Parent of the floating labels; its own label and outline are their style.
  engine::Ref<engine::GameObject> coinIncrementSpawner;
  engine::Ref<engine::Text> coinText;
  float updateTextTime = 0.1f;
  float countMaxTime = 3;

  // Queues an amount (the bus handler of the counter's event).
  void AddCoins(int coins);
  void SetAutoTrigger(bool enabled) { auto_ = enabled; }
  bool AutoTrigger() const { return auto_; }
  int GetCoinsInQueue() const { return _queueCoins; }
  // The count: a label with the change, then the number runs to the balance.
  engine::Routine TriggerCoinsIncrement();

  // The number on show.
  int Shown() const { return shown_; }
  // The balance the counter counts to: the record's, as a saturated 32-bit number.
  int Balance() const;
  static int Saturate(std::int64_t value);

 protected:
  void Start() override;
  void OnEnable() override;
  void Update() override;

 private:
  void Show(int value);

  int _queueCoins = 0;
  bool auto_ = false;
  bool _animateSoftCoins = false;
  int shown_ = 0;
};

// The bone images that fly to the bone counter after a gain, and after a
// won first place a crown that flies to the gift button.
class BonesToCounterAnimation : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> bones;
  engine::Ref<engine::GameObject> boneCounter;  // carries the counter's panel fade
  engine::Ref<engine::GameObject> crown;
  engine::Ref<engine::GameObject> present;
  // The flights' state machine; none: the flights only show and hide their images.
  engine::Ref<engine::Animator> animator;
  Zelvo::Sound::AudioClipWrapperPtr bonesSound, crownSound;
  // What the crown does to the gift button when it lands; the gift button
  // fills it in (until then it is logged).
  std::function<void()> enableGiftButton;

  void StartAnimation();
  engine::Routine Animate();
  engine::Routine AnimateCrown(float minScale, float maxScale);
  // Flights played so far, and of them crowns.
  int Flights() const { return flights_; }
  int Crowns() const { return crowns_; }

 protected:
  void Awake() override;

 private:
  int flights_ = 0;
  int crowns_ = 0;
};
