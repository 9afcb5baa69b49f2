#pragma once
// The feelings popup of a won minigame: it draws the change of each
// feeling, applies it to the selected dog at once (stored, clamped and sent
// to the backend by the record), and shows it on three rows, "+15", "+0",
// "-7". Rows whose change is not zero come in one after another, drift up
// and fade out; the popup goes 10 s after SetValue whatever its rows do.
// It writes feelings only and grants nothing.
//
// Its rows are the children "Love", "Joy" and "Discipline" of its object,
// each with a CanvasGroup and a Text below it, found when it wakes.

#include <array>

#include "engine/animation/animation_curve.h"
#include "engine/math/vector.h"
#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/time/routine.h"

namespace engine {
class CanvasGroup;
class Text;
class Transform;
}  // namespace engine

class Gain_Feel final : public engine::Cloneable<Gain_Feel> {
 public:
  float timeEntry = 0.3f;
  float timeExit = 0.4f;
  float lifeTime = 1.5f;
  bool fadeEntry = true;
  bool bounceEntry = true;
  engine::AnimationCurve bounceAnimation = engine::AnimationCurve::Linear(0, 0, 1, 1);
  float delayFeels = 0.25f;
  float movementSpeed = 0.5f;
  static constexpr float kLifeSeconds = 10;

  // The change of (love, joy, discipline) for this base change: each axis
  // r * base * feelActionsScaler, r drawn from 1 to feelRandomMaxMultiplier,
  // to the nearest whole number, halves to the even one.
  static engine::Vector3 DrawChange(engine::Vector3 base);
  static int RoundHalfEven(float value);
  // "+15", "+0", "-7".
  static std::string Label(int value);

  // Draws, applies and shows the change.
  void SetValue(engine::Vector3 feelsModificationValues);
  engine::Vector3 Change() const { return _change; }

  // A template (inactive) of the popup under parent, with its three rows.
  static engine::GameObject* MakeTemplate(engine::Transform* parent);

 protected:
  void Awake() override;

 private:
  struct Row {
    engine::Ref<engine::Transform> transform;
    engine::Ref<engine::CanvasGroup> canvas;
    engine::Ref<engine::Text> text;
  };
  engine::Routine Animate(int row, float delay);

  std::array<Row, 3> _rows;  // love, joy, discipline
  engine::Vector3 _change;
};
