// The collision step of a match dog, its validity tests and the settling
// routine (PlayerMovement).

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/app/log.h"
#include "engine/math/rotation.h"
#include "engine/time/time.h"
#include "game/foundation/dog_animator.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/grid/grid_generator.h"

namespace {

constexpr const char* kObstacleTag = "Obstacle";
constexpr const char* kPlayerTag = "Player";

// Drops the height so that a slide along a contact never lifts or sinks the dog.
engine::Vector3 Flat(engine::Vector3 v) { return {v.x, 0, v.z}; }

// The object a collider sits on.
const engine::GameObject* ObjectOf(const engine::Collider* c) { return c ? c->gameObject() : nullptr; }

}  // namespace

// Uses only the z offset, along the dog's forward direction; x and y are not read. A dog at (3, 0,
// 4) facing east with an offset of 0.6 has its centre at (3.6, 0, 4).
engine::Vector3 PlayerMovement::Centre(const engine::SphereCollider& s) {
  const engine::Transform* t = s.transform();
  return t->position() + t->forward() * s.center().z;
}

bool PlayerMovement::IsFrontCollider(const engine::SphereCollider* col) const {
  return col && !thisColliders.empty() && thisColliders[0] == col;
}

// Clears all slots first, so callers can loop over the whole array and skip nulls. A negative
// nearCount_ means nothing was gathered and the physics index is asked; otherwise only the
// gathered shapes are tested. Those are fewer than kDetectedSlots, so the results always fit.
int PlayerMovement::Overlap(const engine::SphereCollider& s, float radiusFactor,
                            std::array<engine::Collider*, kDetectedSlots>& into) const {
  into.fill(nullptr);
  const engine::Vector3 centre = Centre(s);
  const float radius = s.radius() * radiusFactor;
  if (nearCount_ < 0) return engine::Physics::OverlapSphereNonAlloc(centre, radius, into, playerobstacleLayer);
  // The same exact test the index makes, over what the step gathered.
  int n = 0;
  for (int i = 0; i < nearCount_; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (engine::SphereOverlaps(nearShapes_[k], centre, radius)) into[static_cast<std::size_t>(n++)] = near_[k];
  }
  return n;
}

// Returns whether something other than this dog may be near, which is what CollisionStep takes as
// anythingNear.
bool PlayerMovement::GatherNear() {
  // One query around all the dog's spheres before it moves, wide enough for
  // every place the step can put it this frame; the step's own queries then
  // only test what it found. More than the slots hold: the step queries the
  // index as usual.
  nearCount_ = -1;
  engine::Vector3 low, high;
  float reach = 0;
  bool first = true;
  for (const engine::SphereCollider* s : thisColliders) {
    if (!engine::Object::IsAlive(s)) continue;
    const engine::Vector3 c = Centre(*s);
    low = first ? c : engine::Vector3{std::min(low.x, c.x), std::min(low.y, c.y), std::min(low.z, c.z)};
    high = first ? c : engine::Vector3{std::max(high.x, c.x), std::max(high.y, c.y), std::max(high.z, c.z)};
    reach = std::max(reach, s->radius());
    first = false;
  }
  // Without a live sphere there is nothing to collide, and nearCount_ stays -1.
  if (first) return false;
  // Allows three steps at the fastest of the three speeds: at 6 units a second and a frame of 0.02
  // seconds that is 0.36.
  const float travel = 3 * std::max({speedMovement, grassSpeedMovement, _speed}) * engine::Time::DeltaTime();
  // The sphere sits midway between the centres and reaches past the farthest one by the largest
  // radius. Centres 1.2 apart with radii 1.0 and 0.9 need 0.6 + 1.0 = 1.6, before the travel is
  // added.
  const int n = engine::Physics::OverlapSphereNonAlloc((low + high) * 0.5f,
                                                       (high - low).Magnitude() * 0.5f + reach + travel + 0.01f,
                                                       near_, nearShapes_, playerobstacleLayer);
  // The dog's own spheres are on a queried layer and turn up too, so only a collider of another
  // object counts.
  bool other = false;
  for (int i = 0; i < n && !other; ++i) other = ObjectOf(near_[static_cast<std::size_t>(i)]) != gameObject();
  // A full array may have left some colliders out, so it is not used as the complete set, and the
  // answer is true to be on the cautious side.
  if (n < kDetectedSlots) nearCount_ = n;
  return other || n == kDetectedSlots;
}

void PlayerMovement::PutBack() { transform()->SetPosition(_oldPosition); }

// Obstacles come first because they may move the dog; the contacts with other dogs are then
// collected at the corrected place. The gathered set belongs to this step alone, so nearCount_
// returns to -1 on both ways out and later validity tests ask the physics index again.
void PlayerMovement::CollisionStep(bool anythingNear) {
  const engine::SphereCollider* main = _charSphereCollider.Get();
  if (!main || !anythingNear) {
    nearCount_ = -1;
    desiredPosition = transform()->position();
    // Clearing keeps pairs from an earlier step from being read as current contacts.
    _listCollisions.clear();
    return;
  }
  // Fills the array that SolveObstaclesCollisions loops over; only the main sphere is tested
  // against obstacles.
  Overlap(*main, 1, detectedCollisions);
  if (_isCollisionWithObstaclesActive) SolveObstaclesCollisions();
  desiredPosition = transform()->position();
  CollectPlayerContacts();
  if (isCollisionWithPlayersActive) SolvePlayerCollisions();
  nearCount_ = -1;
}

void PlayerMovement::SolveObstaclesCollisions() {
  const engine::SphereCollider* main = _charSphereCollider.Get();
  if (!main) return;
  engine::Transform* t = transform();
  const float dt = engine::Time::DeltaTime();
  const engine::Vector3 forward = t->forward();
  const float cz = main->center().z;
  const float radius = main->radius();
  for (engine::Collider* obstacle : detectedCollisions) {
    if (!obstacle || !engine::Object::IsAlive(obstacle) || !obstacle->CompareTag(kObstacleTag)) continue;
    // The main sphere's centre at desiredPosition, which CollisionStep refreshes only after this
    // method.
    const engine::Vector3 p = desiredPosition + forward * cz;
    const engine::Vector3 q = obstacle->ClosestPoint(p);
    const engine::Vector3 n = (q - p).Normalized();
    // Keeps the centre a tenth of a radius clear of the surface: 1.1 away for a radius of 1.
    const engine::Vector3 contact = q - n * (1.1f * radius);
    const engine::Vector3 target = contact - forward * cz;
    engine::Vector3 slide = Flat(target - _oldPosition);
    const float angle = engine::Angle(n, (p - (_oldPosition + forward * cz)).Normalized());
    float animation = 0.6f;
    // The angle lies between the direction to the obstacle and the way travelled. With MatchDog's
    // 20 and 50, an angle of 10 stops the dog, 35 lets it slide at grass speed, and 70 lets it
    // slide at its current speed.
    if (angle < alphaAngle) {
      slide = engine::Vector3::Zero();
      animation = 0.3f;
    } else {
      slide = slide.Normalized();
      if (angle < betaAngle) {
        _speed = grassSpeedMovement;
        animation = 0.3f;
      }
    }
    Animate(animation);
    engine::Vector3 candidate = _oldPosition + slide * dt * _speed;
    // Keeps each axis from passing the target: from x 2 towards 2.3, a step to 2.5 is cut to 2.3.
    // A zero slide leaves the candidate at _oldPosition whichever side the target is on.
    candidate.x = target.x > _oldPosition.x ? std::min(candidate.x, target.x) : std::max(candidate.x, target.x);
    candidate.z = target.z > _oldPosition.z ? std::min(candidate.z, target.z) : std::max(candidate.z, target.z);
    // A step that ends farther from the contact point is accepted even when the overlap test
    // fails, so a dog already touching an obstacle can still get away.
    if (IsPositionValidObstacles(candidate) ||
        engine::Vector3::Distance(candidate, q) > engine::Vector3::Distance(_oldPosition, q))
      t->SetPosition(candidate);
    else
      PutBack();
  }
}

// Pairs each of the dog's spheres with the spheres of other dogs it overlaps. It reuses
// detectedCollisions, so it must run after the obstacles have been solved.
void PlayerMovement::CollectPlayerContacts() {
  _listCollisions.clear();
  const engine::Transform* self = transform();
  for (engine::SphereCollider* c : thisColliders) {
    if (!engine::Object::IsAlive(c)) continue;
    Overlap(*c, 1, detectedCollisions);
    for (engine::Collider* found : detectedCollisions) {
      if (!found || !isCollisionWithPlayersActive || !found->CompareTag(kPlayerTag) || found->transform() == self)
        continue;
      auto* o = engine::ComponentCast<engine::SphereCollider>(found);
      if (!o) continue;
      const float reach = engine::Vector3::Distance(Centre(*c), Centre(*o));
      // Looks for the first listed pair that shares either sphere with the new contact; without
      // one the contact is simply added.
      auto p = std::find_if(_listCollisions.begin(), _listCollisions.end(),
                            [&](const ColliderPair& pair) { return pair.second() == o || pair.first() == c; });
      if (p == _listCollisions.end()) {
        _listCollisions.emplace_back(c, o);
        continue;
      }
      float kept = 0;
      if (p->second() == o) {
        kept = engine::Vector3::Distance(Centre(*p->first()), Centre(*o));
      } else {
        // Measured from the other dog's first sphere, not from the paired one.
        const auto* first = p->second()->gameObject()->GetComponent<engine::SphereCollider>();
        kept = engine::Vector3::Distance(Centre(*c), Centre(first ? *first : *p->second()));
      }
      // The closer contact wins: a listed pair at 1.5 gives way to a new one at 1.2. At equal
      // distance the earlier pair stays.
      if (kept > reach) {
        _listCollisions.erase(p);
        _listCollisions.emplace_back(c, o);
      }
    }
  }
}

void PlayerMovement::SolvePlayerCollisions() {
  if (_listCollisions.empty()) return;
  engine::Transform* t = transform();
  const float dt = engine::Time::DeltaTime();
  for (const ColliderPair& pair : _listCollisions) {
    engine::SphereCollider* c = pair.first();
    engine::SphereCollider* o = pair.second();
    if (!engine::Object::IsAlive(o) || !o->CompareTag(kPlayerTag) || o->gameObject() == gameObject()) continue;
    PlayerMovement* other = o->gameObject()->GetComponent<PlayerMovement>();
    if (!other) continue;
    // The heavier dog pushes and the lighter one is held up; at equal weight each dog takes the
    // pushing branch in its own step.
    if (_weight >= other->_weight) {
      // A dog that is drinking, is kept in place by a skill, or is blocked by something other than
      // this dog cannot be pushed, so this dog goes back instead.
      const PlayerGlorp* otherGlorp = other->_playerGlorp.Get();
      if ((otherGlorp && otherGlorp->IsDrinking()) ||
          !other->IsPositionValid(other->transform()->position(), gameObject()->Id()) ||
          other->_skillDoesntAllowMovement) {
        PutBack();
      } else {
        engine::Transform* ot = other->transform();
        // The other dog is moved by this dog's own step: at speed 5 and a frame of 0.02 seconds,
        // 0.1 along this dog's direction.
        ot->SetPosition(ot->position() + _movementDirection * _speed * dt);
      }
      continue;
    }
    // The dog in the pair is ignored here, so a failure means that something else is in the way
    // too.
    if (!IsPositionValid(t->position(), o->gameObject()->Id())) {
      PutBack();
      continue;
    }
    const engine::Vector3 forward = t->forward();
    // Looks ahead from the place before the move; unless the first dog hit within 10 units is the
    // one in this pair, the position is left alone.
    const engine::Ray ray{_oldPosition + forward * c->center().z, forward};
    const auto hit = engine::Physics::Raycast(ray, 10, playerLayer);
    if (!hit || hit->transform() != o->transform()) continue;
    if (IsPositionValid(t->position())) {
      PutBack();
      continue;
    }
    const engine::Transform* ot = o->transform();
    const engine::Vector3 n = ((hit->point - ot->position()) + ot->forward() * o->center().z).Normalized();
    const engine::Vector3 contact = Centre(*o) + n * (c->radius() + o->radius());
    const engine::Vector3 target = contact - forward * c->center().z;
    engine::Vector3 slide = Flat(target - _oldPosition);
    // Limits the slide to a length of 1 but lets it ease off close to the target: 3 becomes 1, 0.7
    // doubles to 1.4 and is cut to 1, and 0.3 becomes 0.6.
    if (slide.Magnitude() > 1) {
      slide = slide.Normalized();
    } else {
      slide = slide * 2;
      if (slide.Magnitude() > 1) slide = slide.Normalized();
    }
    // Starts from _oldPosition, so the slide replaces this frame's move rather than adding to it.
    t->SetPosition(_oldPosition + slide * dt * speedMovement);
  }
}

// The overlap is made where the transform stands now; the argument is not read, so a caller
// testing a place has to move the dog there first.
bool PlayerMovement::IsPositionValidObstacles(engine::Vector3 /*requestedPosition*/) {
  const engine::SphereCollider* main = _charSphereCollider.Get();
  if (!main) return true;
  // Uses 0.8 of the radius, so a light touch passes, and a separate array, because
  // SolveObstaclesCollisions calls this while looping over detectedCollisions.
  Overlap(*main, 0.8f, detectedCollisionsSmallerSize);
  for (const engine::Collider* found : detectedCollisionsSmallerSize) {
    if (!found) continue;
    if (found->CompareTag(kObstacleTag)) return false;
    if (found->CompareTag(kPlayerTag) && ObjectOf(found) != gameObject()) return false;
  }
  return true;
}

// Collects what the dog's spheres overlap, each pair once, and fails on the first obstacle or
// other dog. A default ignored id spares nobody.
bool PlayerMovement::ValidAround(float radiusFactor, bool skipOwn, engine::ObjectId ignored) {
  _listCollisionsSmaller.clear();
  for (engine::SphereCollider* own : thisColliders) {
    if (!engine::Object::IsAlive(own)) continue;
    Overlap(*own, radiusFactor, detectedCollisionsSmallerSize);
    for (engine::Collider* found : detectedCollisionsSmallerSize) {
      if (!found || (skipOwn && ObjectOf(found) == gameObject())) continue;
      const ColliderPairSmaller pair(own, found);
      const bool listed = std::any_of(_listCollisionsSmaller.begin(), _listCollisionsSmaller.end(),
                                      [&](const ColliderPairSmaller& p) { return p.Equals(&pair); });
      if (!listed) _listCollisionsSmaller.push_back(pair);
    }
  }
  for (const ColliderPairSmaller& p : _listCollisionsSmaller) {
    const engine::Collider* found = p.second();
    const engine::GameObject* go = ObjectOf(found);
    if (ignored && go && go->Id() == ignored) continue;
    if (found->CompareTag(kObstacleTag)) return false;
    if (found->CompareTag(kPlayerTag) && go != gameObject()) return false;
  }
  return true;
}

// The looser test: 0.8 of each radius, with no object left out.
bool PlayerMovement::IsPositionValid(engine::Vector3 /*requestedPosition*/) {
  return ValidAround(0.8f, false, engine::ObjectId{});
}

// The stricter test: at 0.9, a sphere of radius 1.0 is tested with 0.9. The object with this id
// may overlap freely, which lets one dog of a contact be checked against everything but the other.
bool PlayerMovement::IsPositionValid(engine::Vector3 /*requestedPosition*/, engine::ObjectId id) {
  return ValidAround(0.9f, true, id);
}

// Runs over several frames and leaves at once if the dog already stands free. The main sphere
// alone decides.
engine::Routine PlayerMovement::SetOnValidPosition(engine::Ref<GridGenerator> grid) {
  if (IsPositionValidObstacles(transform()->position())) co_return;
  GridGenerator* g = grid.Get();
  if (!g) {
    // A match dog bears its player's name: lines naming it are private.
    engine::Log::PrivateWarning("PlayerMovement: " + gameObject()->Name() + " has no grid to settle on");
    co_return;
  }
  // The nearest nodes from where the dog stopped, tried in turn; a spot
  // that stays taken must not pin the dog to one node for ever.
  const std::vector<GridGenerator::GridNode*> nodes =
      g->GetClosestGridPoints(transform()->position(), kSettleCandidates);
  for (const GridGenerator::GridNode* node : nodes) {
    // The grid is checked again on every turn, since it may have been destroyed while the routine
    // waited.
    if (!node || !grid) co_return;
    // A jump, not a move: the collision step must not put the dog back.
    transform()->SetPosition(node->position);
    _oldPosition = desiredPosition = node->position;
    // The dog stands on the node for a frame before it is tested, so at most one candidate is
    // tried per frame.
    co_await engine::NextFrame{};
    if (IsPositionValidObstacles(transform()->position())) co_return;
  }
  engine::Log::PrivateWarning("PlayerMovement: " + gameObject()->Name() + " found no free grid node nearby");
}
