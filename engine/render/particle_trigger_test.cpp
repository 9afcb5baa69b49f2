// A particle system's trigger list: colliders registered by index, told
// once per physics step while the volume holds them and particles live.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/world.h"
#include "engine/physics/physics.h"
#include "engine/render/particles.h"
#include "engine/testing/log_capture.h"
#include "engine/time/time.h"

namespace engine {
namespace {

struct ParticleTrigger : ::testing::Test {
  ParticleTrigger() {
    Time::SetFixedDeltaTime(0.02f);
    GameObject* shower = GameObject::Create("shower");
    water = shower->AddComponent<ParticleSystem>();
    water->emission.rateOverTime = 200;  // a stream: particles every frame
    water->trigger.enabled = true;
    water->trigger.radius = 0.5f;
    water->trigger.length = 3;  // along +z from the origin
    for (const char* name : {"ears", "neck", "tail"}) {
      GameObject* zone = GameObject::Create(name);
      zone->AddComponent<SphereCollider>()->SetRadius(0.2f);
      zones.push_back(zone);
    }
    zones[0]->transform()->SetPosition({0, 0, 1});
    zones[1]->transform()->SetPosition({0.6f, 0, 2});
    zones[2]->transform()->SetPosition({0, 0, 5});  // beyond the water
    keep = water->TriggerStay().Connect(Delegate<Collider*>([this](Collider* c) { heard.push_back(c->gameObject()->Name()); }));
  }
  void Register() {
    for (std::size_t i = 0; i < zones.size(); ++i)
      water->SetTriggerCollider(static_cast<int>(i), zones[i]->GetComponent<SphereCollider>());
  }
  std::vector<std::string> Frame(float dt = 0.02f) {
    heard.clear();
    World::Get().Step(dt);
    return heard;
  }

  ParticleSystem* water;
  std::vector<GameObject*> zones;
  std::vector<std::string> heard;
  Connection keep;
};

TEST_F(ParticleTrigger, EachListedColliderInsideIsToldOncePerPhysicsStepInIndexOrder) {
  Register();
  EXPECT_EQ(water->TriggerColliderCount(), 3);
  EXPECT_EQ(water->GetTriggerCollider(1), zones[1]->GetComponent<SphereCollider>());
  Frame();  // the first particles
  EXPECT_EQ(Frame(), (std::vector<std::string>{"ears", "neck"}));
  EXPECT_EQ(Frame(0.04f), (std::vector<std::string>{"ears", "neck", "ears", "neck"}));
  EXPECT_EQ(Frame(0.005f), std::vector<std::string>{});  // no physics step this frame
}

TEST_F(ParticleTrigger, NothingIsToldWithoutTheListTheModuleLiveParticlesOrTheComponent) {
  Frame();
  EXPECT_EQ(Frame(), std::vector<std::string>{});  // nothing registered
  Register();
  water->trigger.enabled = false;
  EXPECT_EQ(Frame(), std::vector<std::string>{});
  water->trigger.enabled = true;
  water->Stop(true, ParticleSystem::StopBehavior::StopEmittingAndClear);
  EXPECT_EQ(Frame(), std::vector<std::string>{});
  water->Play();
  Frame();
  water->SetEnabled(false);
  EXPECT_EQ(Frame(), std::vector<std::string>{});
  water->SetEnabled(true);
  Frame();
  EXPECT_EQ(Frame(), (std::vector<std::string>{"ears", "neck"}));
  // A cleared or destroyed entry is passed over; a bad index is refused.
  water->SetTriggerCollider(0, nullptr);
  World::Get().Destroy(zones[1]);  // at the end of the next frame
  EXPECT_EQ(Frame(), std::vector<std::string>{"neck"});
  EXPECT_EQ(Frame(), std::vector<std::string>{});
  LogCapture log;
  water->SetTriggerCollider(-1, zones[2]->GetComponent<SphereCollider>());
  EXPECT_EQ(water->TriggerColliderCount(), 3);
  EXPECT_TRUE(log.Contains("index must be at least 0"));
}

}  // namespace
}  // namespace engine
