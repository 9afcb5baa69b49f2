#pragma once
// The before-and-after panel of a feels minigame: three nine-step
// indicators (love, joy, discipline) and the name of the dog's feeling
// state in its colour. At the start it shows the feelings before; at the
// win it moves each indicator to the new value in turn, and when the win
// made the dog happy it celebrates (the label bounces, particles, the
// jingle and the crowd, "FeelsCelebration" for the dog). At the exit it
// flies to its target and hides. Also the small feeling icon of the
// post-match screen.

#include <array>
#include <string>

#include "engine/animation/animation_curve.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/time/routine.h"
#include "engine/ui/sprite.h"
#include "framework/core/callback.h"
#include "framework/services/sound/audio_clip_wrapper.h"
#include "game/foundation/dog_feelings.h"
#include "game/foundation/panel_fade.h"

class FeelsMinigameHost;
namespace engine {
class GameObject;
class Image;
class Text;
class Transform;
}  // namespace engine

// One feeling on nine level objects: index 0 for -100 up to 8 for +100.
class FeelingIndicator final : public engine::Cloneable<FeelingIndicator> {
 public:
  std::array<engine::Ref<engine::GameObject>, 9> allLevels;
  static constexpr float kFadeOutSeconds = 0.2f;
  static constexpr float kFadeInSeconds = 0.5f;

  // The level shown for a feeling value: value / 25 to the nearest whole
  // number, plus 4 (-100 -> 0, -13 -> 3, -12..12 -> 4, 13 -> 5, 100 -> 8).
  static int LevelOf(int value);
  // The first level object shown, in index order; -1 when none is.
  int ShownLevel() const;

  void SetFeelingLevel(int value);
  // The shown level shrinks out, the new one grows in, then the callback.
  void ChangeLevelTo(int value, Zelvo::Callback<> callback);
  void SetFadeCurves(engine::AnimationCurve fadeIn, engine::AnimationCurve fadeOut);

  // Nine inactive level objects "Level0".."Level8" under parent, wired.
  static FeelingIndicator* Make(engine::GameObject* parent, std::string_view name);

 private:
  engine::Routine ChangeLevel(int previous, int next, Zelvo::Callback<> callback);
  engine::AnimationCurve _fadeInCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
  engine::AnimationCurve _fadeOutCurve = engine::AnimationCurve::Linear(0, 1, 1, 0);
};

class FeelsPanelMinigameFeedback final : public engine::Cloneable<FeelsPanelMinigameFeedback> {
 public:
  engine::Ref<FeelingIndicator> loveIndicator, joyIndicator, disciplineIndicator;
  engine::Ref<engine::Text> feelState;
  engine::AnimationCurve fadeOutCurve = engine::AnimationCurve::Linear(0, 1, 1, 0);
  engine::AnimationCurve fadeInCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
  engine::Ref<engine::Transform> targetFadeOutTransform;
  Zelvo::Sound::AudioClipWrapperPtr publicScreaming;
  engine::Ref<engine::GameObject> celebrationParticles;
  // Who plays the jingle; the minigame sets it at its start.
  engine::Ref<FeelsMinigameHost> host;
  static constexpr float kFlySeconds = 0.3f;

  struct StateLine {
    const char* textId;
    engine::Color color;
  };
  // The state's text id and colour; red when a feeling truncated lies
  // outside -75..75.
  static StateLine StateLineOf(engine::Vector3 values);

  void SetInitValues(engine::Vector3 values);
  void SetNewValues();
  void PrintState(engine::Vector3 values);
  void FeelingBarSequenceEnded();
  void DisableFeedback();

  // Its show-and-hide component (found again while the panel has not woken).
  PanelFade* Panel();
  bool Celebrated() const { return _celebrated; }

  // The panel under parent: its fade (from makePanel), the three
  // indicators, the state label, the particles and the target it flies to.
  static FeelsPanelMinigameFeedback* Make(engine::GameObject* parent, const PanelMaker& makePanel);

 protected:
  void Awake() override;

 private:
  void OnPanelShown();
  engine::Routine DisableFeedbackR();
  engine::Routine BounceLabel();

  engine::Ref<PanelFade> _panel;
  engine::Vector3 _originalPosition, _originalScale;
  bool _wasHappy = false;
  bool _isHappy = false;
  bool _celebrated = false;
};

// A feeling's icon with an arrow that points down for a loss.
class HUD_PostMiniGame_ButtonFeels final : public engine::Cloneable<HUD_PostMiniGame_ButtonFeels> {
 public:
  engine::Ref<engine::Image> feelImage;
  engine::Ref<engine::Transform> arrow;
  engine::Sprite loveSprite, joySprite, disciplineSprite;

  // feelType 0 love, 1 joy, 2 discipline (others leave the image).
  void SetFeels(int feelType, float value);
};
