#pragma once
// The skill center of a playable scene, with the values the scene sets on
// it: the team palette the effects paint with, the audience cheer and the
// catalogue (the shipped one). The arena scenes, the match scene and the
// skill demonstration all take it from here.

#include <memory>

namespace engine {
class GameObject;
class Transform;
}
class ColorInfo;
class SkillCenter;

namespace SkillScene {

// Adds a scene's center and its effects to the object (SkillEffects::AddTo).
using CenterMaker = SkillCenter* (*)(engine::GameObject* object);

// A "SkillCenter" object under parent (the scene's root when null) with the
// center and every effect built so far; a scene with a center of its own
// kind gives its maker.
SkillCenter* Add(engine::Transform* parent, std::shared_ptr<ColorInfo> colours, CenterMaker make = nullptr);

}  // namespace SkillScene
