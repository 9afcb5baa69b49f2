#pragma once
// The skill center of a playable scene, with the values the scene sets on
// it: the team palette the effects paint with, the audience cheer and the
// catalogue (the shipped one). The arena scenes, the match scene and the
// skill demonstration all take it from here.

#include <memory>

namespace engine {
class Transform;
}
class ColorInfo;
class SkillCenter;

namespace SkillScene {

// A "SkillCenter" object under parent (the scene's root when null) with the
// center and every effect built so far.
SkillCenter* Add(engine::Transform* parent, std::shared_ptr<ColorInfo> colours);

}  // namespace SkillScene
