/*
 * Counts frame time up to wanderTimer, then sends the agent to a freshly drawn walkable point and
 * starts counting again.
 */
#include "game/care/wander_nav_mesh_agent.h"

#include "engine/math/random.h"
#include "engine/objects/game_object.h"
#include "engine/time/time.h"

engine::Vector3 WanderNavMeshAgent::RandomNavSphere(engine::Vector3 origin, float dist, int layermask) {
  // The draw can lie dist away and the sampling can shift it by dist again, so a radius of 2 may
  // give a point 4 away.
  const engine::Vector3 random = origin + engine::Random::InsideUnitSphere() * dist;
  const std::optional<engine::NavMeshHit> hit = engine::NavMesh::SamplePosition(random, dist, layermask);
  return hit ? hit->position : origin;
}

void WanderNavMeshAgent::OnEnable() {
  agent = gameObject()->GetComponent<engine::NavMeshAgent>();
  timer = wanderTimer;  // a destination on the next frame
}

void WanderNavMeshAgent::Update() {
  timer += engine::Time::DeltaTime();
  if (timer < wanderTimer) return;
  if (engine::NavMeshAgent* a = agent.Get()) a->SetDestination(RandomNavSphere(transform()->position(), wanderRadius, -1));
  timer = 0;
}
