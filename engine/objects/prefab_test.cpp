/*
 * Checks templates from JSON text to finished copy: what the readers store, that templates stay
 * asleep while copies wake, that a scene load spares them, and that bad descriptions leave only a
 * log entry. Most tests build a small tree with Build and then look at the template or at an
 * instance of it. The holder and the registered readers are shared by the whole process, so the
 * failure test compares child counts before and after instead of expecting none.
 */
#include "engine/objects/prefab.h"

#include <gtest/gtest.h>

#include "engine/render/disc_renderer.h"
#include "engine/app/log.h"
#include "engine/render/particles.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "engine/testing/log_capture.h"
#include "engine/ui/graphic.h"
#include "engine/objects/world.h"

namespace engine {
namespace {

// A component with one setting and a flag raised by Awake. The flag is false on the template, so a
// copy can only show true by waking itself.
class Marker : public Cloneable<Marker> {
 public:
  std::string label;
  bool awoke = false;

 protected:
  void Awake() override { awoke = true; }
};

// Covers nesting, an inactive child, a three-number colour, a per-axis size and a material with
// both kinds of value.
const char* kCloud = R"({
  "name": "Cloud", "position": [0, 1, 0], "euler": [0, 90, 0],
  "components": [{"type": "Marker", "label": "root"}],
  "children": [
    {"name": "Big", "scale": [2, 2, 1],
     "components": [
       {"type": "ParticleSystem", "duration": 2, "loop": false, "startLifetime": 1.5, "startDelay": 0.25,
        "rate": 20, "bursts": [[0, 4]], "startColor": [0.5, 1, 0], "startSizeMultiplier": [1, 2, 3]},
       {"type": "ParticleSystemRenderer", "velocityScale": 0.2,
        "material": {"name": "Smoke", "floats": {"_Displacement": 0.5}, "colors": {"_TintColor": [1, 0, 0, 0.5]}}}]},
    {"name": "Hidden", "active": false}
  ]
})";

TEST(Prefabs, BuildsATemplateThatNeverWakesAndCopiesThatDo) {
  // Registered before Build, which refuses a type without a reader. The registration stays in
  // place after this test.
  Prefabs::RegisterComponent("Marker", [](GameObject& go, PrefabSettings& s) {
    return s.Text("label", go.AddComponent<Marker>()->label);
  });
  GameObject* cloud = Prefabs::Build(nlohmann::json::parse(kCloud), "cloud");
  ASSERT_NE(cloud, nullptr);
  EXPECT_FALSE(cloud->activeInHierarchy());
  EXPECT_FALSE(cloud->GetComponent<Marker>()->awoke);
  auto* ps = cloud->transform()->Find("Big")->gameObject()->GetComponent<ParticleSystem>();
  ASSERT_NE(ps, nullptr);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->main.duration, 2);
  EXPECT_FALSE(ps->main.loop);
  // The description gives three numbers, so the alpha of 1 comes from the reader.
  EXPECT_EQ(ps->main.startColor, Color(0.5f, 1, 0, 1));
  EXPECT_TRUE(ps->main.startSize3D);
  // The third number of [1, 2, 3]; the flag above is set merely because the key is present.
  EXPECT_EQ(ps->main.startSizeZMultiplier, 3);
  ASSERT_EQ(ps->emission.bursts.size(), 1u);

  GameObject* parent = GameObject::Create("dog");
  parent->transform()->SetPosition({10, 0, 0});
  GameObject* copy = GameObject::Instantiate(*cloud, parent->transform());
  EXPECT_TRUE(copy->activeInHierarchy());
  EXPECT_TRUE(copy->GetComponent<Marker>()->awoke);
  EXPECT_EQ(copy->GetComponent<Marker>()->label, "root");
  // The parent stands at (10, 0, 0) and the template's local position is (0, 1, 0), which add up
  // to (10, 1, 0).
  EXPECT_EQ(copy->transform()->position(), Vector3(10, 1, 0));
  auto* copyPs = copy->transform()->Find("Big")->gameObject()->GetComponent<ParticleSystem>();
  // The template was stopped after reading and nothing here calls Play, so the copy must have
  // started by waking.
  EXPECT_TRUE(copyPs->isPlaying());
  auto* r = copy->transform()->Find("Big")->gameObject()->GetComponent<ParticleSystemRenderer>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->velocityScale, 0.2f);
  EXPECT_EQ(r->material()->GetFloat("_Displacement"), 0.5f);
  EXPECT_EQ(r->material()->GetColor("_TintColor"), Color(1, 0, 0, 0.5f));
  // The child's own flag is tested, since the rest of the copy is active and "Hidden" must still
  // be off.
  EXPECT_FALSE(copy->transform()->Find("Hidden")->gameObject()->activeSelf());
  EXPECT_EQ(copy->transform()->Find("Big")->localScale(), Vector3(2, 2, 1));
}

TEST(Prefabs, TemplatesSurviveSceneLoads) {
  World::Get().AddSceneToBuild("PrefabNext", nullptr);
  GameObject* cloud = Prefabs::Build(nlohmann::json::parse(R"({"name": "Keep"})"), "keep");
  ASSERT_NE(cloud, nullptr);
  // A plain pointer could not be asked after the load whether its object still lives; the Ref can.
  Ref<GameObject> kept(cloud);
  World::Get().LoadScene("PrefabNext");
  World::Get().Step(0.1f);
  EXPECT_TRUE(kept);
}

TEST(Prefabs, MalformedDescriptionsBuildNothing) {
  struct Case {
    const char* json;
    // A part of the expected log message, not all of it; "A/B MeshRenderer" checks that the path
    // to a nested component is named.
    const char* problem;
  };
  const Case cases[] = {
      {R"({"position": [0, 0, 0]})", "needs a \"name\""},
      {R"({"name": "A", "colour": 1})", "unknown key \"colour\""},
      {R"({"name": "A", "position": [0, 0]})", "three numbers"},
      {R"({"name": "A", "components": [{"type": "Nope"}]})", "unknown component type \"Nope\""},
      {R"({"name": "A", "components": [{"type": "ParticleSystem", "rate": "high"}]})", "\"rate\" must be a number"},
      {R"({"name": "A", "components": [{"type": "ParticleSystem", "speed": 2}]})", "unknown setting \"speed\""},
      {R"({"name": "A", "components": [{"type": "ParticleSystem", "bursts": [1]}]})", "[time, count]"},
      {R"({"name": "A", "children": [{"name": "B", "components": [{"type": "MeshRenderer", "material": 3}]}]})", "A/B MeshRenderer"},
      {R"({"name": "A", "components": [{"type": "Canvas", "renderMode": "sideways"}]})", "overlay, camera or world"},
      {R"({"name": "A", "tag": 3})", "\"tag\" must be a name"},
      {R"({"name": "A", "components": [{"type": "SphereCollider", "radius": -1}]})", "must not be negative"},
      {R"({"name": "A", "components": [{"type": "Rigidbody", "mass": 0}]})", "must be above 0"},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so that a message from an earlier one cannot satisfy the check.
    LogCapture log;
    const std::size_t before = Prefabs::Holder()->transform()->childCount();
    EXPECT_EQ(Prefabs::Build(nlohmann::json::parse(c.json), "case"), nullptr) << c.json;
    EXPECT_TRUE(log.Contains(LogLevel::Error, c.problem)) << c.json;
    // Some cases fail before an object exists, such as the missing name, and others after, such as
    // the numeric tag; neither may leave a child under the holder.
    EXPECT_EQ(Prefabs::Holder()->transform()->childCount(), static_cast<int>(before)) << c.json;
  }
  LogCapture log;
  EXPECT_EQ(Prefabs::Load("Effects/NoSuchEffect"), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "not found"));
}

TEST(Prefabs, TagsCollidersBodiesAndMarksAreRead) {
  GameObject* ball = Prefabs::Build(nlohmann::json::parse(R"({"name": "Ball", "tag": "Ball",
      "components": [{"type": "SphereCollider", "radius": 0.4, "center": [0, 0.1, 0], "isTrigger": true,
                      "enabled": false},
                     {"type": "Rigidbody", "isKinematic": true, "mass": 2}],
      "children": [{"name": "Mark", "components": [{"type": "DiscRenderer", "enabled": false,
                    "material": {"name": "Mark", "colors": {"_Color": [1, 0, 0, 1]}}}]}]})"),
                                    "ball");
  ASSERT_NE(ball, nullptr);
  // Checking a copy tests two things at once: that the values were read and that copying carries
  // them over.
  GameObject* copy = GameObject::Instantiate(*ball);
  EXPECT_TRUE(copy->CompareTag("Ball"));
  auto* collider = copy->GetComponent<SphereCollider>();
  ASSERT_NE(collider, nullptr);
  EXPECT_FLOAT_EQ(collider->radius(), 0.4f);
  EXPECT_EQ(collider->center(), Vector3(0, 0.1f, 0));
  EXPECT_TRUE(collider->isTrigger());
  // false here and true for the trigger are the opposites of the reader's starting values, so a
  // skipped key would show.
  EXPECT_FALSE(collider->enabled());
  auto* body = copy->GetComponent<Rigidbody>();
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->isKinematic);
  EXPECT_FLOAT_EQ(body->mass(), 2);
  auto* mark = copy->transform()->GetChild(0)->gameObject()->GetComponent<DiscRenderer>();
  ASSERT_NE(mark, nullptr);
  EXPECT_FALSE(mark->enabled());
  EXPECT_EQ(mark->material()->GetColor("_Color"), Color(1, 0, 0, 1));
}

TEST(Prefabs, ImagesAndCanvasesAreRead) {
  GameObject* ui = Prefabs::Build(nlohmann::json::parse(R"({"name": "Whistle",
      "components": [{"type": "Canvas", "renderMode": "camera"}],
      "children": [{"name": "Picture", "components": [{"type": "Image", "sprite": "whistle", "color": [1, 1, 1, 0.5]}]}]})"),
                                  "ui");
  ASSERT_NE(ui, nullptr);
  // "camera" differs from the reader's "overlay" default, so this cannot pass unless the key was
  // read.
  EXPECT_EQ(ui->GetComponent<Canvas>()->renderMode, Canvas::RenderMode::ScreenSpaceCamera);
  auto* image = ui->transform()->GetChild(0)->gameObject()->GetComponent<Image>();
  EXPECT_EQ(image->sprite, "whistle");
  // The four-number form, where alpha comes from the list.
  EXPECT_EQ(image->color.a, 0.5f);
}

}  // namespace
}  // namespace engine
