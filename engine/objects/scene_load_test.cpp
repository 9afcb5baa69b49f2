/*
 * Drives scene loads through World::Step and checks what they leave behind: the progress of a
 * background load, which objects survive, and the errors logged for unknown names and refused
 * destroys. The tests add to the build list of the world that World::Get() returns, so they depend
 * on what that list holds at the start.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"

namespace engine {
namespace {

TEST(SceneLoadAsync, HoldsAtNinetyPercentUntilAllowed) {
  World& world = World::Get();
  world.AddSceneToBuild("Boot", nullptr);
  int built = 0;
  world.AddSceneToBuild("MainMenu", [&](Scene& scene) {
    ++built;
    EXPECT_EQ(scene.name(), "MainMenu");
    GameObject::Create("Home");
  });
  std::vector<std::string> loaded;
  Connection connection = world.SceneLoaded().Connect([&](const Scene& s) { loaded.push_back(s.name()); });

  auto* old = GameObject::Create("OldSceneObject");
  Ref<GameObject> oldRef(old);
  auto op = world.LoadSceneAsync("MainMenu");
  ASSERT_TRUE(op);
  op->allowSceneActivation = false;
  float last = -1;
  // At the default of 3 load frames, three steps reach 0.9 and the other seven show progress held
  // there.
  for (int i = 0; i < 10; ++i) {
    world.Step(0.1f);
    EXPECT_GE(op->Progress(), last);
    last = op->Progress();
  }
  EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
  EXPECT_FALSE(op->IsDone());
  EXPECT_EQ(built, 0);
  EXPECT_TRUE(oldRef);

  op->allowSceneActivation = true;
  world.Step(0.1f);
  EXPECT_TRUE(op->IsDone());
  EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
  EXPECT_EQ(built, 1);
  EXPECT_EQ(loaded, (std::vector<std::string>{"MainMenu"}));
  EXPECT_FALSE(oldRef);
  EXPECT_NE(GameObject::Find("Home"), nullptr);
  // Boot took index 0, so MainMenu is at 1 only if the build list was empty when the test began.
  EXPECT_EQ(world.ActiveScene().buildIndex(), 1);
}

TEST(SceneLoadAsync, UnknownNameFailsWithALoggedError) {
  LogCapture log;
  EXPECT_EQ(World::Get().LoadSceneAsync("Nowhere"), nullptr);
  EXPECT_FALSE(World::Get().LoadScene("Nowhere"));
  // One error from each of the two calls.
  EXPECT_EQ(log.Count(LogLevel::Error), 2u);
}

TEST(SceneLoad, PersistentObjectsSurviveAndOthersDie) {
  World& world = World::Get();
  world.AddSceneToBuild("A", nullptr);
  auto* kept = GameObject::Create("Kept");
  auto* child = GameObject::Create("Child");
  child->transform()->SetParent(kept->transform());
  DontDestroyOnLoad(child);  // marks the whole root tree
  Ref<GameObject> gone(GameObject::Create("Gone"));
  world.LoadScene("A");
  // Step carries out a pending load before it advances the clocks, so a single step is enough.
  world.Step(0.02f);
  EXPECT_TRUE(Object::IsAlive(kept));
  EXPECT_TRUE(Object::IsAlive(child));
  EXPECT_FALSE(gone);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

struct ThrowsInAwake : Component {
  void Awake() override { throw std::runtime_error("no"); }
};

TEST(ComponentFailures, AThrowingAwakeIsLoggedAndATransformIsNotDestroyed) {
  LogCapture log;
  auto* go = GameObject::Create("Fragile");
  EXPECT_NE(go->AddComponent<ThrowsInAwake>(), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Awake"));
  World::Get().Destroy(go->transform());
  World::Get().DestroyImmediate(go->transform());
  World::Get().Step(0.02f);
  EXPECT_TRUE(Object::IsAlive(go));
  // One for the Awake that threw and one for each refused destroy. Destroy returns before queuing
  // the transform, so Step adds none.
  EXPECT_EQ(log.Count(LogLevel::Error), 3u);
}

}  // namespace
}  // namespace engine
