#pragma once
// The skill center of a match scene with the effect of every skill that has
// one. A scene, a demonstration and a test all build it here, so each of
// them runs the same effects in the same order.

namespace engine {
class GameObject;
}
class SkillCenter;

namespace SkillEffects {

// Adds the skill center and, after it, one effect component per skill with
// an effect, in skill id order. The cat has none: its use is refused.
SkillCenter* AddTo(engine::GameObject* object);
// The effects alone, for a center of another kind the caller added first.
void AddEffects(engine::GameObject* object);

}  // namespace SkillEffects
