/*
 * Steps the world in frames of 0.1 s and checks the live count, the emitted count and the playing
 * flags after each stretch, so the expected numbers follow from rate, lifetime and number of
 * frames. The fixture makes a fresh object for each of its tests; Add puts a silent system on an
 * object, and the test then starts it with Play. The last test leaves particles aside and checks
 * when renderers share a material and when they hold their own.
 */
#include "engine/render/particles.h"

#include <gtest/gtest.h>

#include "engine/objects/game_object.h"
#include "engine/render/renderer.h"
#include "engine/objects/world.h"

namespace engine {
namespace {

// As a float this is a hair above 0.1, so 10 a second comes to just over one particle a frame and
// rounding down still gives 1.
constexpr float kFrame = 0.1f;

struct Particles : ::testing::Test {
  GameObject* object = GameObject::Create("fx");
  ParticleSystem* ps = nullptr;

  // A system that does not start on its own: 10 a second, 1 s lifetime.
  ParticleSystem* Add(GameObject* on, float rate = 10, float lifetime = 1, bool loop = true) {
    auto* p = on->AddComponent<ParticleSystem>();
    // AddComponent has already started the system, as playOnAwake is on by default; this brings it
    // back to rest before the settings change.
    p->Stop(false, ParticleSystem::StopBehavior::StopEmittingAndClear);
    p->main.playOnAwake = false;
    p->main.startLifetime = lifetime;
    p->main.loop = loop;
    p->main.duration = 2;
    p->emission.rateOverTime = rate;
    return p;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) World::Get().Step(kFrame);
  }
};

// No frame is stepped here, so the states come from OnEnable and OnDisable alone.
TEST_F(Particles, PlayOnAwakeStartsWhenTheObjectIsSwitchedOn) {
  ps = object->AddComponent<ParticleSystem>();
  EXPECT_TRUE(ps->isPlaying());
  object->SetActive(false);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 0);
  object->SetActive(true);
  EXPECT_TRUE(ps->isEmitting());
}

TEST_F(Particles, RateFillsUpToTheLifetimeThenHoldsSteady) {
  ps = Add(object);
  EXPECT_FALSE(ps->IsAlive());
  ps->Play();
  EXPECT_TRUE(ps->IsAlive());  // nothing live yet, but more to come
  Frames(5);
  EXPECT_EQ(ps->particleCount(), 5);
  Frames(20);
  // Steady state: one second's worth (give or take the frame that dies).
  EXPECT_GE(ps->particleCount(), 9);
  // A batch dies in the tenth frame after its own, just before that frame emits, which keeps about
  // ten batches of one alive.
  EXPECT_LE(ps->particleCount(), 10);
}

TEST_F(Particles, StopEmittingLetsTheLiveParticlesFinish) {
  ps = Add(object);
  ps->Play();
  Frames(10);
  ps->Stop();
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_TRUE(ps->IsAlive());
  // Ten batches of one are alive here, and the oldest is due in the very next frame.
  const int before = ps->particleCount();
  Frames(1);
  EXPECT_LT(ps->particleCount(), before);
  Frames(10);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->IsAlive());
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_TRUE(ps->isStopped());
}

TEST_F(Particles, StopAndClearEndsAtOnceAndClearKeepsPlaying) {
  ps = Add(object);
  ps->Play();
  Frames(5);
  ps->Clear();
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isEmitting());
  // Clear left the cycle running, so the next two frames add one particle each to an empty count.
  Frames(2);
  EXPECT_EQ(ps->particleCount(), 2);
  ps->Stop(true, ParticleSystem::StopBehavior::StopEmittingAndClear);
  EXPECT_FALSE(ps->IsAlive());
  EXPECT_FALSE(ps->isPlaying());
}

TEST_F(Particles, AOnceOnlySystemStopsEmittingAfterItsDurationAndDiesOut) {
  ps = Add(object, 10, 1, false);
  ps->main.startDelay = 0.5f;
  ps->Play();
  Frames(5);
  EXPECT_EQ(ps->particleCount(), 0);  // still in its start delay
  EXPECT_TRUE(ps->isEmitting());
  Frames(20);  // 2.5 s: delay and duration are over
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->IsAlive());
  Frames(11);
  EXPECT_FALSE(ps->IsAlive());
  EXPECT_FALSE(ps->isPlaying());
  // 2 s of duration at 10 a second; the half second of delay adds nothing.
  EXPECT_EQ(ps->emittedCount(), 20);
}

TEST_F(Particles, BurstsFireOncePerCycle) {
  // The rate of 0 leaves only the bursts. A lifetime of 0.15 s ends a burst by the second frame
  // after it, so the later checks read the emitted count, not the live one.
  ps = Add(object, 0, 0.15f);
  ps->emission.bursts = {{0, 5}, {1.0f, 3}};
  ps->Play();
  Frames(1);
  EXPECT_EQ(ps->particleCount(), 5);
  Frames(10);  // past 1.0 s
  EXPECT_EQ(ps->emittedCount(), 8);
  Frames(10);  // the second cycle starts at 2.0 s
  // 5 + 3 from the first cycle and 5 again from the burst at time 0 of the second.
  EXPECT_EQ(ps->emittedCount(), 13);
}

TEST_F(Particles, TheEmissionSwitchEmitsNothingWhilePlaying) {
  ps = Add(object);
  ps->emission.enabled = false;
  ps->Play();
  Frames(10);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isPlaying());
  // The second spent switched off is not owed: carry_ did not grow, so three frames give 3
  // particles and not 13.
  ps->emission.enabled = true;
  Frames(3);
  EXPECT_EQ(ps->particleCount(), 3);
}

TEST_F(Particles, MaxParticlesCapsTheCount) {
  ps = Add(object, 100, 5);
  // The first frame alone would give 10. None die within the half second tested, so the count
  // stays at the limit.
  ps->main.maxParticles = 7;
  ps->Play();
  Frames(5);
  EXPECT_EQ(ps->particleCount(), 7);
}

TEST_F(Particles, PlayStopAndAliveReachTheChildren) {
  ps = Add(object);
  GameObject* child = GameObject::Create("child");
  // The middle object has no system, so the calls must pass through it to reach the grandchild.
  child->transform()->SetParent(object->transform());
  GameObject* grandChild = GameObject::Create("grandchild");
  grandChild->transform()->SetParent(child->transform());
  ParticleSystem* deep = Add(grandChild, 10, 3);
  ps->Play();
  EXPECT_TRUE(deep->isPlaying());
  Frames(3);
  ps->Stop();
  EXPECT_FALSE(deep->isEmitting());
  // At 1.5 s the parent's last particle, due at about 1.3 s, is gone; the grandchild's last from
  // 0.3 s.. 3.3 s on is due later.
  Frames(12);  // the parent's particles are gone, the grandchild's not
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->IsAlive(false));
  EXPECT_TRUE(ps->IsAlive(true));
  Frames(20);
  EXPECT_FALSE(ps->IsAlive(true));
  ps->Play(false);
  EXPECT_FALSE(deep->isPlaying());
}

TEST_F(Particles, NonPositiveFrameTimesChangeNothing) {
  ps = Add(object);
  ps->Play();
  Frames(3);
  ps->Simulate(0);
  ps->Simulate(-1);
  EXPECT_EQ(ps->particleCount(), 3);
  EXPECT_NEAR(ps->time(), 0.3, 1e-6);
}

TEST_F(Particles, ACopyStartsFromItsTemplatesSettings) {
  ps = Add(object, 4, 2);
  ps->main.startColor = Color(1, 0, 0, 1);
  // Set after Add has stopped the template, which stays at rest; the copy can only be playing
  // because it was started on its own.
  ps->main.playOnAwake = true;
  GameObject* copy = GameObject::Instantiate(*object);
  auto* c = copy->GetComponent<ParticleSystem>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->main.startColor, Color(1, 0, 0, 1));
  EXPECT_EQ(c->emission.rateOverTime, 4);
  EXPECT_TRUE(c->isPlaying());
}

TEST(Renderers, EachRendererGetsItsOwnMaterialCopiedFromTheSharedOne) {
  auto shared = std::make_shared<Material>("Dog");
  shared->SetFloat("_RimAmount", 0.5f);
  auto* a = GameObject::Create("a")->AddComponent<SkinnedMeshRenderer>();
  auto* b = GameObject::Create("b")->AddComponent<SkinnedMeshRenderer>();
  a->sharedMaterial = b->sharedMaterial = shared;
  EXPECT_FALSE(a->HasMaterialInstance());
  EXPECT_EQ(a->CurrentMaterial(), shared);
  // The first call to material() makes the instance; later calls return the same one, and
  // CurrentMaterial then gives it instead of the shared material.
  a->material()->SetFloat("_RimAmount", 2);
  EXPECT_EQ(a->material(), a->material());
  EXPECT_EQ(a->material()->name(), "Dog (Instance)");
  // This call makes b's own instance from the shared material, which the change made through a did
  // not touch.
  EXPECT_EQ(b->material()->GetFloat("_RimAmount"), 0.5f);
  EXPECT_EQ(shared->GetFloat("_RimAmount"), 0.5f);
  EXPECT_EQ(a->CurrentMaterial()->GetFloat("_RimAmount"), 2);
  // A copy of the object shares the material asset, not the instance.
  auto* copy = GameObject::Instantiate(*a->gameObject())->GetComponent<SkinnedMeshRenderer>();
  EXPECT_EQ(copy->sharedMaterial, shared);
  EXPECT_FALSE(copy->HasMaterialInstance());
  // Without a shared material the instance starts empty.
  auto* bare = GameObject::Create("c")->AddComponent<MeshRenderer>();
  // A float that was not set reads as 0.
  EXPECT_EQ(bare->material()->GetFloat("_X"), 0);
}

}  // namespace
}  // namespace engine
