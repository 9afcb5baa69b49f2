/*
 * Moves a feels bubble across the scene until one of three ends destroys it: a tap, the disappear
 * event or old age. Start picks the direction and begins listening, and Update drifts, rolls and
 * ages the bubble. A tap and the event both go through _bubbleIsEnabled, so whichever comes first
 * shuts out the other. InstantiateBall supplies the host and minigame index that the tap uses.
 */
#include "game/care/feels/feel_minigame_ball.h"

#include "engine/app/log.h"
#include "engine/math/rotation.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "engine/ui/tree.h"
#include "framework/core/notifications.h"
#include "game/care/feels/feel_minigame.h"
#include "game/foundation/used_events.h"

// Copies are inactive like the template, so the caller activates each one. The 0.5 radius at scale
// 1 matches the half scale used as radius in Update and Shrink.
engine::GameObject* FeelMinigameBall::MakeTemplate(engine::GameObject* parent) {
  engine::GameObject* root = engine::tree::Child(parent, "FeelsBubble");
  root->SetActive(false);
  root->AddComponent<engine::SphereCollider>()->SetRadius(0.5f);
  root->AddComponent<FeelMinigameBall>();
  return root;
}

void FeelMinigameBall::InstantiateBall(FeelsMinigameHost* menu, int minigameType) {
  _mainMenu = menu;
  _minigameType = minigameType;
  if (minigameType >= 0 && static_cast<std::size_t>(minigameType) < minigamePrefab.size()) {
    // Parented to the bubble, the picture drifts, rolls and shrinks with it. An index without a
    // picture is still kept and passed to the host on a tap.
    if (engine::GameObject* picture = minigamePrefab[static_cast<std::size_t>(minigameType)].Get())
      engine::GameObject::Instantiate(*picture, transform())->SetActive(true);
  }
}

void FeelMinigameBall::Start() {
  _bubbleIsEnabled = true;
  transform()->SetLocalScale(engine::Vector3::One() * ballScale);
  const engine::Camera* camera = engine::Camera::main();
  const engine::Vector3 right = camera ? camera->transform()->right() : engine::Vector3::Right();
  // A bubble on the camera's right half heads left, any other heads right: with right = (1, 0, 0),
  // position (2, 1, 5) gives 2, so it moves along -x.
  if (engine::Vector3::Dot(transform()->position(), right) > 0) {
    _direction = engine::Vector3{-1, 0, 0};
    _rotationSign = 1;
  } else {
    _direction = engine::Vector3::Right();
    _rotationSign = -1;
  }
  // The callback goes through a checked reference, so an event that finds the bubble gone does
  // nothing.
  engine::Ref<FeelMinigameBall> self(this);
  _disappear = Zelvo::Connect(UsedEvents::FeelsMinigamesBubbleDisappear, [self] {
    if (FeelMinigameBall* me = self.Get()) me->Disappear();
  });
}

void FeelMinigameBall::Update() {
  const float dt = engine::Time::DeltaTime();
  transform()->SetPosition(transform()->position() + _direction * (movementSpeed * dt));
  const float scale = transform()->localScale().x;
  // Shrink takes the scale to 0, and the roll divides by it.
  if (scale > 0.01f) {
    const float degrees = movementSpeed * static_cast<float>(_rotationSign) / (scale * 0.5f);
    transform()->SetLocalRotation(transform()->localRotation() *
                                  engine::Quaternion::AngleAxis(degrees, engine::Vector3::Forward()));
  }
  _timeAlive += dt;
  if (_timeAlive > kLifeSeconds) engine::World::Get().Destroy(gameObject());
}

void FeelMinigameBall::OnMouseDown(const engine::PointerEventData& /*pointer*/) {
  if (!_bubbleIsEnabled) return;
  _bubbleIsEnabled = false;
  if (FeelsMinigameHost* menu = _mainMenu.Get()) {
    FeelMinigame* started = menu->PlayFeelsMinigame(_minigameType);
    if (tutorialBubble) {
      // The minigame has to be running already, or RunForTutorial refuses the mark.
      if (started) started->RunForTutorial();
      else engine::Log::Warning("FeelMinigameBall: the tutorial's bubble started no minigame");
    }
  } else {
    engine::Log::Warning("FeelMinigameBall: tapped without a home screen; no minigame starts");
  }
  Zelvo::Raise(UsedEvents::OnSoundsLoopUpdate, false);
  engine::World::Get().Destroy(gameObject());
}

void FeelMinigameBall::Disappear() {
  if (!_bubbleIsEnabled) return;
  _bubbleIsEnabled = false;
  StartRoutine(Shrink());
}

engine::Routine FeelMinigameBall::Shrink() {
  const engine::Vector3 start = transform()->position();
  // The centre sinks as fast as the radius shrinks, so the bottom edge stays in place: with
  // ballScale 1 and scaleTime 2, after 1 s the scale is 0.5 and the centre 0.25 lower. Only y is
  // set from the start, as Update goes on drifting x. A scaleTime of 0 skips the loop, and with it
  // the division.
  for (float t = 0; t < scaleTime;) {
    t += engine::Time::DeltaTime();
    const float f = engine::Clamp01(t / scaleTime);
    transform()->SetLocalScale(engine::Vector3::One() * engine::Lerp(ballScale, 0, f));
    engine::Vector3 p = transform()->position();
    p.y = start.y - 0.5f * ballScale * f;
    transform()->SetPosition(p);
    co_await engine::NextFrame{};
  }
  engine::World::Get().Destroy(gameObject());
}
