#pragma once
// Lets an object with a navigation agent wander: every wanderTimer seconds
// it heads for a random walkable point within wanderRadius.

#include "engine/math/vector.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/objects/component.h"
#include "engine/objects/object.h"

class WanderNavMeshAgent final : public engine::Cloneable<WanderNavMeshAgent> {
 public:
  float wanderRadius = 5;
  float wanderTimer = 4;

  // A uniformly random point of the sphere of radius dist around origin,
  // moved to the nearest walkable point within dist; origin when none is.
  static engine::Vector3 RandomNavSphere(engine::Vector3 origin, float dist, int layermask);

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  engine::Ref<engine::NavMeshAgent> agent;
  float timer = 0;
};
