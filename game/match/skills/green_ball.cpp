/*
 * Rolls a thrown ball over the field, settles what it hits and ends it in a burst that paints the
 * ground. A touch becomes a DataWhenTrigger record in Contact, and Apply turns it into a stop, a
 * bounce or an ending. The thrower's copy decides obstacles, while a dog is decided by that copy
 * or by the device driving the dog; the deciding copy also sends the record. DestroyBall then
 * animates the ball, waits for the agreed place and paints, and WaitPSEnd removes the object. The
 * end of the file holds the dropped bonestick and the prefab registration for both.
 */
#include "game/match/skills/green_ball.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/math/random.h"
#include "engine/objects/prefab.h"
#include "engine/time/time.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "framework/services/sound/sound_manager.h"
#include "game/foundation/color_info.h"
#include "game/foundation/control_fx.h"
#include "game/foundation/dog_model.h"
#include "game/foundation/dog_sounds.h"
#include "game/foundation/floating.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/match_events.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/skills/dog_selector.h"
#include "game/match/skills/player_skills.h"
#include "game/match/skills/player_tables.h"
#include "game/match/skills/skill_center.h"
#include "game/match/skills/skill_message.h"
#include "game/match/skills/skill_packets.h"
#include "game/online/online_events.h"

namespace {

using engine::Vector3;

// The projection of a onto b; zero when b is zero.
Vector3 Project(Vector3 a, Vector3 b) {
  const float bb = Vector3::Dot(b, b);
  return bb > 0 ? b * (Vector3::Dot(a, b) / bb) : Vector3::Zero();
}

Vector3 NormalizedOrZero(Vector3 v) {
  const float m = v.Magnitude();
  return m > 0 ? v / m : Vector3::Zero();
}

}  // namespace

// Copies the paths, sounds and tuning but none of a throw's state. The references found by path
// are left out too: they would point into the original, and Awake finds the copy's own.
GreenBall::GreenBall(const GreenBall& o)
    : Cloneable(o),
      ballRendererPath(o.ballRendererPath),
      ballGOPath(o.ballGOPath),
      peeTransformPath(o.peeTransformPath),
      explosionPSPath(o.explosionPSPath),
      liquidPSPath(o.liquidPSPath),
      bodySlamPSPath(o.bodySlamPSPath),
      onThrowAudio(o.onThrowAudio),
      onCollisionAudio(o.onCollisionAudio),
      onExplotionAudio(o.onExplotionAudio),
      _ballHeight(o._ballHeight),
      _scaleSpeed(o._scaleSpeed),
      _rotationSpeed(o._rotationSpeed),
      bonestickSpawnerOffset(o.bonestickSpawnerOffset),
      _percentageDecrease(o._percentageDecrease),
      _decreaseSpeed(o._decreaseSpeed),
      _percentageIncrease(o._percentageIncrease),
      _increaseSpeed(o._increaseSpeed),
      _particleSystemLifeOffset(o._particleSystemLifeOffset) {}

// Turns the configured paths into references below this ball. A path that leads nowhere leaves its
// reference empty, which later code checks for.
void GreenBall::Awake() {
  engine::Transform* root = transform();
  if (engine::Transform* t = FindBelow(root, ballRendererPath)) ballRenderer = t->gameObject()->GetComponent<engine::Renderer>();
  if (!ballGOPath.empty())
    if (engine::Transform* t = FindBelow(root, ballGOPath)) ballGO = t->gameObject();
  sphereCollider = gameObject()->GetComponent<engine::SphereCollider>();
  if (!peeTransformPath.empty())
    if (engine::Transform* t = FindBelow(root, peeTransformPath)) {
      peeTransform = t;
      peeRenderer = t->gameObject()->GetComponentInChildren<engine::Renderer>(true);
      // Hidden while the ball rolls; PeeActive shows it at the burst.
      if (engine::Renderer* mark = peeRenderer.Get()) mark->SetEnabled(false);
    }
  auto system = [root](const std::string& path) -> engine::ParticleSystem* {
    return path.empty() ? nullptr : FindComponentBelow<engine::ParticleSystem>(root, path);
  };
  explosionPS = system(explosionPSPath);
  liquidPS = system(liquidPSPath);
  bodySlamPS = system(bodySlamPSPath);
  // Wired on waking rather than at the first frame: a ball thrown in the
  // frame it was made must not miss a record that arrives in that frame.
  Keep(Zelvo::Notifications<DataWhenTrigger>::Connect(
      UsedEvents::GreenBallBounce, Zelvo::Callback<DataWhenTrigger>::Bind<&GreenBall::ChangeMovement>(this)));
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::EndMatch,
                                       Zelvo::Callback<>::Bind<&GreenBall::DestroyBallNotification>(this)));
}

void GreenBall::Start() {}

void GreenBall::PlayAtBall(const Zelvo::Sound::AudioClipWrapperPtr& clip) const {
  if (auto* sound = Comp::MainGame::soundManager; sound && clip) sound->PlayFX(clip, false, transform());
}

bool GreenBall::HasHit(int p) const { return std::find(_dogsHit.begin(), _dogsHit.end(), p) != _dogsHit.end(); }

// Tells whether this device drives dog p. Without a skill centre or an entry for p the answer is
// false, so the copy waits for a record instead of deciding.
bool GreenBall::ControlsDog(int p) const {
  const SkillCenter* center = _skillCenter.Get();
  const NetPlayerController* net = center ? PlayerEntry(center->playerList, p) : nullptr;
  return net && net->IsPlayer();
}

// Must follow Awake, whose references it colours and sizes. Until it has run, canDoThings keeps
// Update and the trigger idle.
void GreenBall::SetUp(bool isOwner, int ownerID, int ballID, float movementSpeed, Vector3 movementDirection,
                      int bounceNumber, float reboundRate, float stunTime, int boneStickstsSealed, float size,
                      float radius, SkillCenter* skillCenter) {
  _isOwner = isOwner;
  _ownerID = ownerID;
  _ballID = ballID;
  _movementSpeed = movementSpeed;
  // Unit length lets _movementSpeed alone set the pace; a zero direction stays zero.
  _movementDirection = NormalizedOrZero(movementDirection);
  _bounceNumber = bounceNumber;
  _reboundRate = reboundRate;
  _stunTime = stunTime;
  _boneSticksStealed = boneStickstsSealed;
  _size = size;
  _peeRadius = radius;
  _skillCenter = skillCenter;
  // Taken before any growth, since Update derives its growth step from it.
  _startScale = transform()->localScale();
  Vector3 at = transform()->position();
  // The ball rolls at a fixed height, whatever height it was created at.
  at.y = _ballHeight;
  transform()->SetPosition(at);
  canDoThings = true;
  // The match's palette: the one the match shuffled its team colours into.
  const DogSelector* selector = skillCenter ? PlayerEntry(skillCenter->playerDogSelector, ownerID) : nullptr;
  const ColorInfo* palette = skillCenter ? skillCenter->colorInfo.get() : nullptr;
  // The slot is checked against the palette's size before indexing; otherwise _ownerColor keeps
  // the value it had.
  if (palette && selector && selector->ColorID() >= 0 &&
      static_cast<std::size_t>(selector->ColorID()) < palette->matchTeamColors.size())
    _ownerColor = palette->matchTeamColors[static_cast<std::size_t>(selector->ColorID())];
  if (engine::Renderer* mark = peeRenderer.Get()) mark->material()->SetColor("_Color", _ownerColor);
  if (engine::Transform* mark = peeTransform.Get()) mark->SetLocalScale(Vector3::One() * _peeRadius);
  if (engine::ParticleSystem* liquid = liquidPS.Get())
    for (engine::ParticleSystem* ps : liquid->gameObject()->GetComponentsInChildren<engine::ParticleSystem>(true))
      ps->main.startColor = _ownerColor;
  PlayAtBall(onThrowAudio);
}

// Moves, turns and grows the ball while it is in play. A ball waiting for a record has zero
// direction, so it neither moves nor turns but can still grow.
void GreenBall::Update() {
  if (!canDoThings) return;
  engine::Transform* t = transform();
  t->SetPosition(t->position() + _movementDirection * (_movementSpeed * engine::Time::DeltaTime()));
  // The axis is horizontal and at right angles to the path, which makes the turn look like
  // rolling.
  const Vector3 axis = Vector3::Cross(Vector3::Up(), _movementDirection);
  if (axis.Magnitude() > 0)
    t->SetLocalRotation(t->localRotation() * engine::Quaternion::AngleAxis(_rotationSpeed, axis.Normalized()));
  if (_firstScale && _size > t->localScale().x) {
    // The step is the same each frame. With start scale 1, _scaleSpeed 0.5 and _size 4 it is 0.5 +
    // 2 = 2.5, so the scale goes 1, 3.5, 6 and the last is cut back to 4.
    const Vector3 grown = t->localScale() + _startScale * (1 - _scaleSpeed) + Vector3::One() * (_size * _scaleSpeed);
    t->SetLocalScale(grown);
    if (grown.x >= _size) {
      t->SetLocalScale(Vector3::One() * _size);
      _firstScale = false;
    }
  }
}

void GreenBall::OnTriggerEnter(engine::Collider* other) {
  if (!canDoThings || _ballExploding || !other) return;
  Contact(other);
}

// Builds the record of one touch. It starts as an ending with no victim, and the branches change
// that to a hit, a stop or a bounce. Anything but a dog or an obstacle is ignored.
void GreenBall::Contact(engine::Collider* other) {
  const engine::GameObject* touched = other->gameObject();
  DataWhenTrigger record;
  record.ballID = _ballID;
  record.position = transform()->position();
  record.direction = Vector3::Zero();
  record.destroyBall = true;
  record.playerID = -1;
  bool hit = false;
  int waitAt = -1;
  if (touched->CompareTag("Player")) {
    const NetPlayerController* net = touched->GetComponentInParent<NetPlayerController>();
    if (!net) return;
    const int p = net->PlayerNumber();
    // The thrower's own dog is exempt until the ball has touched an obstacle.
    if (p == _ownerID && !_canHitOwner) return;
    // A dog's second collider, or a dog already hit: one contact per dog.
    if (HasHit(p) || p == _waitingAtDog) return;
    if (_isOwner || ControlsDog(p)) {
      // The reversed path goes into the record as the axis along which Apply scatters the victim's
      // bonesticks.
      record.direction = -_movementDirection;
      record.playerID = p;
      hit = true;
    } else {
      // Another device decides this dog. The record keeps its zero direction and does not end the
      // ball, so Apply just halts it here.
      record.destroyBall = false;
      waitAt = p;
    }
    Announce(p);
  } else if (touched->CompareTag("Obstacle")) {
    _canHitOwner = true;
    // Points from the nearest spot of the obstacle to the ball's centre, so it serves as the
    // surface normal.
    const Vector3 normal = record.position - other->ClosestPoint(record.position);
    if (!_isOwner) {
      // The owner's copy decides the bounce. Moving away from the obstacle
      // already, this copy has its record; else it waits for it.
      if (Vector3::Dot(_movementDirection, normal) > 0) return;
      _movementDirection = Vector3::Zero();
      return;
    }
    if (_bounceNumber >= 1) {
      // r runs from 0 to 99, so a rate of 100 always passes. A failed draw, like having no bounces
      // left, leaves the record as an ending.
      const int r = engine::Random::Range(0, 100);
      if (_reboundRate >= static_cast<float>(r)) {
        _bounceNumber -= 1;
        const Vector3 d = _movementDirection;
        // Keeps the part along the wall and turns round the part into it. With d = (0.6, 0, 0.8)
        // and normal (-1, 0, 0), the parts are (0, 0, 0.8) and (0.6, 0, 0), giving (-0.6, 0, 0.8).
        Vector3 direction = Project(d, Vector3::Cross(normal, Vector3::Up())) - Project(d, normal);
        direction.y = 0;
        // If the closest point is the ball's own centre, the normal is zero and both projections
        // vanish; the ball then goes straight back.
        if (direction.Magnitude() < 0.00001f) direction = -d;
        record.direction = direction;
        record.destroyBall = false;
      }
    }
  } else {
    return;
  }
  record.direction = NormalizedOrZero(record.direction);
  Apply(record, true);
  // Set after Apply, which resets _waitingAtDog for a record that does not end the ball.
  if (waitAt != -1) _waitingAtDog = waitAt;
  // A copy that merely waits sends nothing. The thrower's copy sends its bounces and endings, and
  // a dog's device sends the hit on its dog.
  if (hit || _isOwner) SkillPackets::SendGreenBallBounce(record);
}

// Contact and Apply both call this for the same dog, so the list keeps the message to one per dog
// and ball.
void GreenBall::Announce(int p) {
  if (std::find(_dogsAnnounced.begin(), _dogsAnnounced.end(), p) != _dogsAnnounced.end()) return;
  _dogsAnnounced.push_back(p);
  SkillMessageData message;
  message.skillID = _skillID;
  message.userID = _ownerID;
  message.victimIDs = std::vector<int>{p};
  Zelvo::Notifications<SkillMessageData>::Invoke(UsedEvents::SendIngameSkillMessage, message);
}

// Carries out a record; own marks one this copy made itself. The notification reaches every ball
// listening, so a record with another ball's id is dropped first.
void GreenBall::Apply(const DataWhenTrigger& data, bool own) {
  if (data.ballID != _ballID) return;
  if (!data.destroyBall) {
    // An exploding ball never rolls again.
    if (_ballExploding) return;
    PlayAtBall(onCollisionAudio);
    transform()->SetPosition(data.position);
    // A zero direction halts the ball; a bounce sends it on from the recorded place, which also
    // corrects any drift of this copy.
    _movementDirection = data.direction;
    _waitingAtDog = -1;
    return;
  }
  SkillCenter* center = _skillCenter.Get();
  const int v = data.playerID;
  // A hit can arrive both from this copy's own contact and from another device, so the victim pays
  // just once.
  if (v != -1 && center && !HasHit(v)) {
    _dogsHit.push_back(v);
    const Vector3 d = data.direction;
    const Vector3 side = Vector3::Cross(d, Vector3::Up());
    const float s = bonestickSpawnerOffset;
    // Four spots around the victim: before, behind and to both sides. For d = (0, 0, 1) and s = 2
    // they are (0, 0, 2), (0, 0, -2), (-2, 0, 0) and (2, 0, 0).
    const Vector3 offsets[4] = {d * s, d * -s, side * s, side * -s};
    // Capped at 4, the size of offsets, however many the ball is set to take.
    for (int i = 0; i < std::min(_boneSticksStealed, 4); ++i) center->DropBonesticks(v, offsets[i]);
    const PlayerSkills* skills = PlayerEntry(center->playerListSkill, v);
    // Immunity spares the dog the stun but not the lost bonesticks. A dog with no skills entry is
    // stunned.
    if (!(skills && skills->Immunity())) center->StunPlayer(v, _stunTime);
    const NetPlayerController* owner = PlayerEntry(center->playerList, _ownerID);
    const NetPlayerController* victim = PlayerEntry(center->playerList, v);
    if (owner && owner->IsPlayer() && !owner->IsAI()) center->PlayerIsExecuter();
    if (victim && victim->IsPlayer() && !victim->IsAI()) center->PlayerIsVictim();
    // Also where the record came before this copy touched the dog.
    Announce(v);
  }
  // The owner's copy ends where its first ending record says, and tells the
  // others when another device's record ended it; the other copies move to
  // the owner's device's record once it comes.
  const bool places = !_placed && (_isOwner || data.fromThrowersDevice);
  // The first ending record moves the copy even if it is not the final word; once the ball is
  // exploding, just the placing record may move it.
  if (places || !_ballExploding) transform()->SetPosition(data.position);
  if (places) {
    _placed = true;
    // A record made here is sent by Contact, so only one from elsewhere is passed on.
    if (_isOwner && !own) {
      DataWhenTrigger ours = data;
      ours.fromThrowersDevice = false;
      SkillPackets::SendGreenBallBounce(ours);
    }
  }
  // May be reached twice for one ball, by a hit and then by the placing record; DestroyBall
  // returns at once the second time.
  StartRoutine(DestroyBall());
}

// Setting _placed also releases a DestroyBall that is already waiting for its record. A ball not
// yet set up, or already bursting, starts no new routine.
void GreenBall::DestroyBallNotification() {
  // Every copy ends where it is: no record comes at the match's end.
  _placed = true;
  if (canDoThings) StartRoutine(DestroyBall());
}

// Shrinks the ball, swells it while it fades, waits until its place is settled, then paints and
// plays the particles. The scaling advances once per frame, not by elapsed time.
engine::Routine GreenBall::DestroyBall() {
  if (_ballExploding) co_return;
  _ballExploding = true;
  PlayAtBall(onExplotionAudio);
  // No more touches from here on, while the ball changes size.
  if (engine::SphereCollider* c = sphereCollider.Get()) c->SetEnabled(false);
  engine::MaterialPtr material;
  if (engine::Renderer* r = ballRenderer.Get()) material = r->material();
  if (!material) engine::Log::Error("Material not found!");
  // Stops Update, which would otherwise go on moving and growing the ball against this routine.
  canDoThings = false;
  engine::Transform* t = transform();
  const float s0 = t->localScale().x;
  // With s0 = 2, _percentageDecrease 0.5 and _decreaseSpeed 0.1 the step is (2 - 1) * 0.1 = 0.1,
  // about ten frames down to 1.
  float step = (s0 - _percentageDecrease * s0) * _decreaseSpeed;
  while (t->localScale().x > _percentageDecrease * s0) {
    t->SetLocalScale(t->localScale() - Vector3::One() * step);
    co_await engine::NextFrame{};
  }
  // Measured from s0, though the swelling starts at the shrunk size. With s0 = 2,
  // _percentageIncrease 1.5 and _increaseSpeed 0.1 the step is 0.1, so going from 1 to 3 takes
  // about twenty frames.
  step = (_percentageIncrease * s0 - s0) * _increaseSpeed;
  while (t->localScale().x < _percentageIncrease * s0) {
    t->SetLocalScale(t->localScale() + Vector3::One() * step);
    if (material) {
      engine::Color c = material->GetColor("_Color");
      if (c.a > 0) {
        c.a -= _increaseSpeed;
        material->SetColor("_Color", c);
      }
    }
    co_await engine::NextFrame{};
  }
  // Painting depends on where the ball stands, so a copy holds back until the thrower's record has
  // placed it. The limit keeps a lost record from leaving the ball there for good.
  const double since = engine::Time::GameTime();
  while (!_placed && engine::Time::GameTime() - since < kPlaceWait) co_await engine::NextFrame{};
  if (!_placed) {
    engine::Log::Warning("GreenBall: ball " + std::to_string(_ballID) +
                         " had no record from its thrower's device; it paints where this copy stands");
    // Closes the place: a record arriving after this no longer moves the ball away from what it
    // painted.
    _placed = true;
  }
  PeeActive(true);
  if (engine::GameObject* visible = ballGO.Get()) visible->SetActive(false);
  for (const auto* ps : {&explosionPS, &liquidPS, &bodySlamPS})
    if (engine::ParticleSystem* p = ps->Get()) p->Play();
  StartRoutine(WaitPSEnd());
}

// Waits for the slowest of the three particle systems; missing ones count as finished. The object
// goes last, since the systems hang below it.
engine::Routine GreenBall::WaitPSEnd() {
  auto alive = [this] {
    for (const auto* ps : {&explosionPS, &liquidPS, &bodySlamPS})
      if (const engine::ParticleSystem* p = ps->Get(); p && p->IsAlive()) return true;
    return false;
  };
  while (alive()) co_await engine::NextFrame{};
  PeeActive(false);
  co_await engine::WaitForSeconds{_particleSystemLifeOffset};
  engine::World::Get().Destroy(gameObject());
}

// Shows or hides the mark and paints the grid around the ball for its owner. The painting does not
// depend on activate, so it happens on the hiding call as well.
void GreenBall::PeeActive(bool activate) {
  if (engine::Transform* mark = peeTransform.Get()) {
    Vector3 at = mark->position();
    at.y = 0;
    mark->SetPosition(at);
    // Flat on the ground (the disc lies in its object's x-z plane), and its
    // own size whatever the ball has grown to.
    mark->SetRotation(engine::Quaternion::Identity());
    const engine::Transform* parent = mark->parent();
    const float parentScale = parent ? parent->lossyScale().x : 1;
    // Divides out the parent's scale: radius 1.5 under a parent of scale 3 gives a local 0.5,
    // which is 1.5 in the world. A scale of zero is left alone to avoid the division.
    if (parentScale > 0) mark->SetLocalScale(Vector3::One() * (_peeRadius / parentScale));
  }
  if (engine::Renderer* mark = peeRenderer.Get()) mark->SetEnabled(activate);
  const SkillCenter* center = _skillCenter.Get();
  if (GridGenerator* grid = center ? center->gridGenerator.Get() : nullptr)
    grid->PaintGridPointsInside(transform()->position(), _peeRadius * BALL_SPRITE_SIZE, _ownerID);
}

// ---- the dropped bonestick ----

void Bonestick_GreenBall::Awake() {
  // The first child is taken as the visible stick, so the prefab's child order matters.
  if (transform()->childCount() > 0) _bonestick = transform()->GetChild(0)->gameObject();
  if (engine::GameObject* ring = MakeEffect(spawnerParticlesPrefab, Vector3::Zero()))
    _particles = ring->GetComponent<ControlFX_BoneStick>();
}

// Returns true to the one caller that gets the stick. Neither argument is used.
bool Bonestick_GreenBall::GetBonestick(bool /*sendToServer*/, int /*picker*/) {
  // Two dogs can reach it in one step: only the first takes it.
  if (_taken) return false;
  _taken = true;
  if (ControlFX_BoneStick* ring = _particles.Get()) ring->DisableBonestickEffect();
  engine::World::Get().Destroy(gameObject());
  return true;
}

// ---- templates ----

namespace GreenBallAssets {

namespace {

bool Path(engine::PrefabSettings& s, const char* key, std::string& out) { return s.Text(key, out); }

// A missing key is no error and leaves the clip as it was. A present one is marked as read before
// parsing, and a clip that can't be read reports its error through Fail.
bool Sound(engine::PrefabSettings& s, const char* key, Zelvo::Sound::AudioClipWrapperPtr& out) {
  auto it = s.json().find(key);
  if (it == s.json().end()) return true;
  s.MarkRead(key);
  std::string error;
  return DogSoundClips::ReadClip(*it, key, out, error) || s.Fail(error);
}

// The kinds are registered before loading, because the prefab names its components by them.
engine::GameObject* Load(const char* path) {
  RegisterKinds();
  return engine::Prefabs::Load(path);
}

}  // namespace

void RegisterKinds() {
  // The pickup effect of a dropped bonestick is one of the dogs' effects.
  DogModel::RegisterEffectKinds();
  // A function-local static runs its initialiser once, so repeated loads do not register the kinds
  // again.
  static const bool done = [] {
    using engine::GameObject;
    using engine::PrefabSettings;
    engine::Prefabs::RegisterComponent("GreenBall", [](GameObject& go, PrefabSettings& s) {
      auto* b = go.AddComponent<GreenBall>();
      // The chain stops at the first setting that fails, and that failure is the result. The
      // values land on the template's component, from which the copy constructor passes them to
      // the thrown balls.
      return Path(s, "ballRenderer", b->ballRendererPath) && Path(s, "ballGO", b->ballGOPath) &&
             Path(s, "peeTransform", b->peeTransformPath) && Path(s, "explosionPS", b->explosionPSPath) &&
             Path(s, "liquidPS", b->liquidPSPath) && Path(s, "bodySlamPS", b->bodySlamPSPath) &&
             Sound(s, "onThrowAudio", b->onThrowAudio) && Sound(s, "onCollisionAudio", b->onCollisionAudio) &&
             Sound(s, "onExplotionAudio", b->onExplotionAudio) && s.Float("ballHeight", b->_ballHeight) &&
             s.Float("particleSystemLifeOffset", b->_particleSystemLifeOffset);
    });
    engine::Prefabs::RegisterComponent("Bonestick_GreenBall", [](GameObject& go, PrefabSettings& s) {
      // Adds the component and reads its single setting straight into it.
      return s.Text("pickupEffect", go.AddComponent<Bonestick_GreenBall>()->spawnerParticlesPrefab);
    });
    // Lets prefabs give a part the bobbing movement with their own amplitude and frequency.
    engine::Prefabs::RegisterComponent("Floating", [](GameObject& go, PrefabSettings& s) {
      auto* f = go.AddComponent<Floating>();
      return s.Float("amplitudeMovement", f->amplitudeMovement) && s.Float("frequencyMovement", f->frequencyMovement);
    });
    return true;
  }();
  (void)done;
}

engine::GameObject* BallTemplate() { return Load("Effects/GreenBall"); }
engine::GameObject* DroppedBonestickTemplate() { return Load("Effects/DroppedBonestick"); }

}  // namespace GreenBallAssets
