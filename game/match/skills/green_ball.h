#pragma once
// The green ball: thrown from a dog's mouth, it rolls across the arena,
// bounces off obstacles a few times and explodes on its last obstacle or on
// the first dog it hits. A hit dog is stunned and loses up to four
// bonesticks, thrown out to its four sides; the explosion paints a disc of
// the thrower's colour.
//
// Every device moves its own copy of a ball. The copy of the device that
// drives the thrower owns the ball: it decides each bounce and reports
// every contact (op 701). The other copies stop where they meet an
// obstacle or a dog they cannot decide about and wait for the record that
// decides it; the device that drives a hit dog reports that hit. A hit is
// applied, and the dog named in the in-match message, once per ball and
// dog, however many records report it.
//
// The explosion paints where the owner's copy ended: the first ending
// record that copy applies (its own contact, or a hit another device
// reported first, which it then reports as its own). Another copy that
// explodes on a hit of its own waits, swollen, for that record before it
// paints, since two devices that each see the hit see it where their own
// copy of the dog stood.

#include <memory>
#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/objects/object.h"
#include "engine/render/particles.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "engine/time/routine.h"
#include "framework/services/sound/audio_clip_wrapper.h"
#include "game/foundation/skill_id.h"
#include "game/match/spawner_bonestick.h"
#include "game/online/match_records.h"

class ColorInfo;
class SkillCenter;

class GreenBall : public engine::Cloneable<GreenBall> {
 public:
  using DataWhenTrigger = Net::DataWhenTrigger;
  // The painted radius is the mark's radius unit times this.
  static constexpr float BALL_SPRITE_SIZE = 7;
  // How long an exploding copy waits for the owner's device's record before
  // it paints where it stands (that device has gone).
  static constexpr float kPlaceWait = 3;

  GreenBall() = default;
  // A copy keeps the template's settings and finds its own parts when it wakes.
  GreenBall(const GreenBall& o);

  // Authored (paths below the ball's object; "" is the object itself).
  std::string ballRendererPath, ballGOPath, peeTransformPath, explosionPSPath, liquidPSPath, bodySlamPSPath;
  Zelvo::Sound::AudioClipWrapperPtr onThrowAudio, onCollisionAudio, onExplotionAudio;
  float _ballHeight = 0.5f;
  float _scaleSpeed = 0.25f;
  float _rotationSpeed = 20;  // degrees per frame
  float bonestickSpawnerOffset = 4;
  float _percentageDecrease = 0.8f;
  float _decreaseSpeed = 0.3f;
  float _percentageIncrease = 2;
  float _increaseSpeed = 0.5f;
  float _particleSystemLifeOffset = 0.5f;

  // The parts found when the copy wakes.
  engine::Ref<engine::Renderer> ballRenderer;
  engine::Ref<engine::GameObject> ballGO;
  engine::Ref<engine::SphereCollider> sphereCollider;
  engine::Ref<engine::Transform> peeTransform;
  engine::Ref<engine::Renderer> peeRenderer;  // the mark's renderer, off until the explosion
  engine::Ref<engine::ParticleSystem> explosionPS, liquidPS, bodySlamPS;

  // Launches the ball.
  void SetUp(bool isOwner, int ownerID, int ballID, float movementSpeed, engine::Vector3 movementDirection,
             int bounceNumber, float reboundRate, float stunTime, int boneStickstsSealed, float size, float radius,
             SkillCenter* skillCenter);
  // Applies a contact's result that arrived ("GreenBallBounce"). A record
  // for another ball is ignored.
  void ChangeMovement(const DataWhenTrigger& data) { Apply(data, false); }
  // "EndMatch": the ball explodes where it is.
  void DestroyBallNotification();
  // Shows or hides the mark, and paints the disc either way.
  void PeeActive(bool activate);

  int BallID() const { return _ballID; }
  int OwnerID() const { return _ownerID; }
  bool IsOwner() const { return _isOwner; }
  bool CanDoThings() const { return canDoThings; }
  bool Exploding() const { return _ballExploding; }
  // Whether the place the explosion paints at is settled.
  bool Placed() const { return _placed; }
  bool CanHitOwner() const { return _canHitOwner; }
  int BouncesLeft() const { return _bounceNumber; }
  engine::Vector3 MovementDirection() const { return _movementDirection; }
  // Whether this copy has applied a hit on dog p.
  bool HasHit(int p) const;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider* other) override;

 private:
  engine::Routine DestroyBall();
  engine::Routine WaitPSEnd();
  void Contact(engine::Collider* other);
  // A contact's result, this copy's own or one that arrived.
  void Apply(const DataWhenTrigger& data, bool own);
  void PlayAtBall(const Zelvo::Sound::AudioClipWrapperPtr& clip) const;
  bool ControlsDog(int p) const;
  // The in-match message of dog p caught, once per ball and dog.
  void Announce(int p);

  engine::Ref<SkillCenter> _skillCenter;
  bool _isOwner = false;
  int _ownerID = 0;
  int _ballID = 0;
  Skill_ID _skillID = Skill_ID::GREEN_BALL;
  bool canDoThings = false;
  bool _canHitOwner = false;
  bool _firstScale = true;
  engine::Vector3 _movementDirection;
  float _movementSpeed = 0;
  int _bounceNumber = 0;
  float _reboundRate = 0;
  float _stunTime = 0;
  int _boneSticksStealed = 0;
  float _size = 1;
  engine::Vector3 _startScale{1, 1, 1};
  bool _ballExploding = false;
  bool _placed = false;
  engine::Color _ownerColor = engine::Color::White();
  float _peeRadius = 1;
  std::vector<int> _dogsHit;        // the dogs this copy's hits have been applied to
  std::vector<int> _dogsAnnounced;  // the dogs the in-match message has named
  int _waitingAtDog = -1;     // the dog this copy stopped at, waiting for a record
};

// The pickup of a bonestick knocked out of a dog: a stick that anyone can
// take once it has landed, gone for good when taken. Nothing is sent for
// it; the picker's count goes out as usual.
class Bonestick_GreenBall : public engine::Cloneable<Bonestick_GreenBall, Spawner_Bonestick> {
 public:
  bool GetBonestick(bool sendToServer, int picker) override;
  bool ReportsPickup() const override { return false; }

 protected:
  void Awake() override;

 private:
  bool _taken = false;
};

namespace GreenBallAssets {

// The shipped templates (built once); none, logged, when the asset is unusable.
engine::GameObject* BallTemplate();
engine::GameObject* DroppedBonestickTemplate();
// The template component kinds of the ball and the dropped bonestick.
void RegisterKinds();

}  // namespace GreenBallAssets
