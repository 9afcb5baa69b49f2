#pragma once
// Developer previews placed in the test scenes: an animation browser on a
// dog's idle clip, click-to-play previews of the dogs' effects, a copier
// of colliders and effects between two model hierarchies, and small
// diagnostics. Release builds have none of them.

#include "engine/app/application.h"

#if GLORP_DEBUG_TOOLS

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "engine/objects/object.h"
#include "engine/physics/physics.h"
#include "engine/render/particles.h"
#include "engine/time/routine.h"
#include "game/foundation/color_info.h"

// Shows the dog's idle in another clip at each press of the first mouse
// button, going round the list.
class HackMenuAnimations : public engine::Component {
 public:
  // The clip replaced in the dog's graph.
  static constexpr const char* kIdleClip = "ShibaInu_Idle";

  std::shared_ptr<const engine::AnimationClip> idleAnimation;
  std::vector<std::shared_ptr<const engine::AnimationClip>> dogAnimationClips;
  engine::Ref<engine::Animator> animator;
  int animationIndex = 0;

  // The next clip of the list in place of the idle one.
  void NextClip();

 protected:
  void Start() override;
  void Update() override;
};

// Gives the parts of a second model the first one's colliders, effects and
// bodies, part by part; run by hand on the component.
class CopyComponentsInChildren : public engine::Component {
 public:
  engine::Ref<engine::Transform> origin;
  engine::Ref<engine::Transform> destiny;
  std::vector<std::pair<engine::Ref<engine::Transform>, engine::Ref<engine::Transform>>> _equivalenceTableTransform;
  std::vector<std::pair<engine::Ref<engine::Collider>, engine::Ref<engine::Collider>>> _equivalenceTableCollider;

  void CopyComponents();

 private:
  void Copy(engine::Transform* source, engine::Transform* destination);
};

// Plays three effects and the preview's "Play" trigger.
class PlayOnClick : public engine::Component {
 public:
  engine::Ref<engine::Animator> animTry;
  engine::Ref<engine::ParticleSystem> particleTry, particleTry2, particleTry3;

  virtual void OnClick();
};

// As PlayOnClick, then shows the glorp splash from its start.
class PlayOnClickPee : public PlayOnClick {
 public:
  engine::Ref<engine::GameObject> peeMesh;  // carries the splash (animationPee)
  void OnClick() override;
};

// As PlayOnClick, then shows the bone.
class playOnClickBone : public PlayOnClick {
 public:
  engine::Ref<engine::GameObject> bone;
  void OnClick() override;
};

// The whistle's effect from its start; its image and extra effect show
// exactly while the first effect has live particles. The engine has no
// legacy animation, so the preview plays the animator's trigger only.
class PlayOnClickWhistle : public engine::Component {
 public:
  engine::Ref<engine::Animator> animTry;
  engine::Ref<engine::ParticleSystem> particleTry, particleTry2, particleTry3;
  engine::Ref<engine::GameObject> image;
  engine::Ref<engine::GameObject> PSGO;

  void OnClick();

 protected:
  void Update() override;
};

// Logs a dog graph's clips and speed; flips "IsDrinking" over two frames.
class TestPemo : public engine::Component {
 public:
  engine::Ref<engine::Animator> _yorkshire;

  void SetIdle();
  void SetDrinking();

 protected:
  void Start() override;

 private:
  engine::Routine Flip(bool first);
};

// Keys 1 to 4 each drop a copy of their template at the spawn point.
class TestXPFootPrint : public engine::Component {
 public:
  engine::Ref<engine::Transform> spawn;
  engine::Ref<engine::GameObject> opt1, opt2, opt3, opt4;

 protected:
  void Update() override;
};

// Bounces its object 10 units along -X for ever, for judging the ease.
class TestingStuff : public engine::Component {
 public:
  static constexpr float kDuration = 5;
  float speed = 1;
  engine::Vector3 startPosition;
  engine::Vector3 finalPosition;

 protected:
  void Awake() override;

 private:
  engine::Routine Move();
};

// Puts the match camera on the hack player at once and hides an interface.
class LevelHack : public engine::Component {
 public:
  engine::Ref<engine::GameObject> hackPlayer;
  engine::Ref<engine::GameObject> deactivateCanvas;

 protected:
  void Start() override;
};

// A placeholder of the time scale scene: no behaviour.
class TestTimeScale : public engine::Component {};

// Tints its effect with a team colour every frame.
class peeColorPrueba : public engine::Component {
 public:
  std::shared_ptr<ColorInfo> colorInfo;
  int colorID = 0;
  engine::Ref<engine::ParticleSystem> ps;
  engine::Color peeColor = engine::Color::White();

 protected:
  void Update() override;
};

// Takes its own animator when it starts; nothing else.
class TestStickboneAnimation : public engine::Component {
 public:
  engine::Ref<engine::Animator> anim;

 protected:
  void Start() override;
};

// On states of a Labrador preview graph, registered by their names: leaving
// the state swaps the idle skill effect for the running one
// ("LabradorSkillTestIdle") or back ("LabradorSkillTestIdle2").
class LabradorSkillTestIdle final : public engine::StateMachineBehaviour {
 public:
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo&, int) override;
};
class LabradorSkillTestIdle2 final : public engine::StateMachineBehaviour {
 public:
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo&, int) override;
};
void RegisterLabradorSkillTests();

#endif  // GLORP_DEBUG_TOOLS
