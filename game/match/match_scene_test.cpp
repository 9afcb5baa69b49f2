/*
 * Checks the match scene builder in three parts: the settings parser on its own, a full scene
 * built from the default arena, and the stage with two dogs made by the test. Each scene lives in
 * a world made current before the build, and frames advance only when a test steps that world by a
 * thirtieth of a second. The fountain test raises the relay's notification itself, so it needs no
 * connection. The stage test also destroys its scene and looks its objects up by id afterwards.
 */
#include "game/match/match_scene.h"

#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"
#include "framework/core/notifications.h"
#include "game/foundation/used_events.h"
#include "game/match/ai/ai_controller.h"
#include "game/match/font_dynamic.h"
#include "game/match/glorp_counter.h"
#include "game/match/spawner_bonestick.h"
#include "game/match/roster/net_players_controller.h"
#include "game/match/skills/skill_center.h"
#include "game/match/skills/skill_replication.h"
#include "game/online/online_events.h"

namespace {

// A length of 120 is also the compiled default, so it can't show that the asset was read. The two
// lists can: a default Settings leaves both empty.
TEST(MatchSceneSettings, TheShippedValuesAreRead) {
  const MatchScene::Settings s = MatchScene::LoadSettings();
  EXPECT_EQ(s.matchLength, 120);
  EXPECT_GT(s.glorpTextureWidth, 0);
  EXPECT_FALSE(s.fontChanges.empty());
  EXPECT_FALSE(s.bonestickSpawnerChanges.empty());
}

TEST(MatchSceneSettings, DamagedOrOutOfRangeSettingsAreRefused) {
  // Each row pairs a text with whether it must be accepted. The large integers are chosen for what
  // narrowing would hide: 4294967301 is 2^32 + 5 and would become 5 in 32 bits, -4294967296 would
  // become 0, and 9223372036854775808 is one past the largest signed 64-bit value. 1e39 is finite
  // as a double but beyond a float. 256.0 passes because it is whole, 256.5 does not.
  const struct {
    const char* json;
    bool ok;
  } cases[] = {
      {R"({"matchLength": 90})", true},
      {R"({})", true},
      {R"(not json)", false},
      {R"([1, 2])", false},
      {R"({"matchLength": 0})", false},
      {R"({"matchLength": -5})", false},
      {R"({"matchLength": "long"})", false},
      {R"({"glorpTextureWidth": 0})", false},
      {R"({"glorpTextureWidth": 100000})", false},
      {R"({"fontChanges": [{"timer": 1, "fontId": 0, "parameter": 9, "value": 1}]})", false},
      {R"({"fontChanges": [{"timer": 1}]})", false},
      {R"({"bonestickSpawnerChanges": [{"timer": 1, "minValue": 2, "maxValue": 3}]})", true},
      // Numbers past their type's range are refused before any conversion.
      {R"({"glorpTextureWidth": 1e20})", false},
      {R"({"glorpTextureWidth": 9223372036854775808})", false},
      {R"({"glorpTextureHeight": -4294967296})", false},
      {R"({"glorpTextureWidth": 256.5})", false},
      {R"({"glorpTextureWidth": 256.0})", true},
      {R"({"matchLength": 1e300})", false},
      {R"({"radarScaleSpeed": -1e39})", false},
      {R"({"fontChanges": [{"timer": 1, "fontId": 1e12, "parameter": 5, "value": 1}]})", false},
      {R"({"fontChanges": [{"timer": 1, "fontId": 0, "parameter": 4294967301, "value": 1}]})", false},
      {R"({"fontChanges": [{"timer": 1e39, "fontId": 0, "parameter": 5, "value": 1}]})", false},
      {R"({"bonestickSpawnerChanges": [{"timer": 1, "minValue": 2, "maxValue": 1e40}]})", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchScene::SettingsFromJson(c.json).has_value(), c.ok) << c.json;
  // 90 differs from the default of 120, so this shows the value came from the text, which the
  // table's yes or no can't.
  EXPECT_EQ(MatchScene::SettingsFromJson(R"({"matchLength": 90})")->matchLength, 90);
}

TEST(MatchSceneSettings, ANumberPastItsRangeIsLoggedByName) {
  engine::LogCapture capture;
  EXPECT_FALSE(MatchScene::SettingsFromJson(R"({"glorpTextureWidth": 1e20})"));
  // The message holds the parsed number as printed, 1e+20, not the 1e20 written in the text.
  EXPECT_TRUE(capture.Contains(engine::LogLevel::Error, "glorpTextureWidth 1e+20 is not a whole number"));
}

// The authored arena's scene in a world of its own, one frame in.
struct MatchSceneTest : ::testing::Test {
  // Members are initialised in the order declared, and the order matters: Build needs a current
  // world and the finished options, and the log must already be capturing when it runs. Keep scene
  // last.
  engine::World world;
  engine::World::Current current = world.MakeCurrent();
  MatchScene::Options options = [] {
    MatchScene::Options o;
    o.settings.glorpTextureWidth = 64;
    o.settings.glorpTextureHeight = 48;
    return o;
  }();
  engine::LogCapture log;
  std::optional<MatchScene::Scene> scene = MatchScene::Build(options);

  void SetUp() override {
    // Build has already run while the fixture was constructed. A fatal failure here makes gtest
    // skip the test body, so the tests can use scene without checking it again.
    ASSERT_TRUE(scene);
    world.Step(1 / 30.0f);
  }
};

TEST_F(MatchSceneTest, TheSceneIsBuiltFromTheAuthoredArena) {
  // Covers what was logged by the build and the first frame. It has to come before the refused
  // build at the end of this test, which logs too.
  for (const auto& line : log.Lines()) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
  ASSERT_NE(scene->match, nullptr);
  EXPECT_EQ(scene->match->transform()->childCount(), 4);  // the start spots
  EXPECT_EQ(scene->match->fonts.size(), scene->arena.fountains.size());
  EXPECT_EQ(scene->match->bonestickSpawners.size(), scene->arena.bonestickPoints.size());
  EXPECT_FALSE(scene->match->listBonestickGroupChanges.empty());
  // Each point woke with its sound and its ring already set.
  for (const auto& point : scene->match->bonestickSpawners) {
    ASSERT_NE(point.Get(), nullptr);
    EXPECT_NE(point->boneSpawnSound, nullptr);
    EXPECT_NE(point->Ring(), nullptr);
  }
  EXPECT_EQ(scene->counter->glorpTexture, scene->glorpTexture);
  EXPECT_EQ(scene->glorpTexture->width(), 64);
  EXPECT_EQ(NetPlayersController::Instance(), scene->roster);
  const auto* camera = scene->glorpCamera->GetComponent<engine::Camera>();
  ASSERT_NE(camera, nullptr);
  EXPECT_TRUE(camera->orthographic);
  // The camera draws into the same texture object the counter holds, so the two must never be
  // given separate ones.
  EXPECT_EQ(camera->targetTexture, scene->glorpTexture);
  // The skill center with the team palette and the effects built so far.
  ASSERT_NE(scene->skills, nullptr);
  EXPECT_EQ(scene->skills->colorInfo, scene->colours);
  EXPECT_NE(scene->skills->audienceCheerSound, nullptr);
  EXPECT_NE(scene->skills->GetSkillReplication(static_cast<int>(Skill_ID::TURBO_CHARGE)), nullptr);
  // Fountains start closed until the relay opens them.
  for (const auto& f : scene->match->fonts) EXPECT_FALSE(f->IsFontActive());
  options.arena = "NoSuchArena";
  EXPECT_FALSE(MatchScene::Build(options));
}

// The relay's command moves the water; the drinking area opens with the
// rising water and stays open until the water has nearly gone.
TEST_F(MatchSceneTest, AFountainOpensWithItsWaterAndClosesAfterIt) {
  FontDynamic* font = scene->match->fonts.front().Get();
  ASSERT_NE(font, nullptr);
  engine::Transform* area = font->transform()->GetChild(0);
  const auto seconds = [&](float s) {
    // Whole frames only: 0.3 s is 9 steps, 0.5 s is 15 and 1 s is 30.
    for (int i = 0; i < static_cast<int>(s * 30); ++i) world.Step(1 / 30.0f);
  };
  const auto command = [&](bool on) {
    // Starts from a copy of the fountain's own table, so only the on/off state changes and the
    // other fields still match this fountain.
    Net::FontData data = font->Table();
    data.isOn = on;
    Zelvo::Notifications<Net::FontData>::Invoke(UsedEvents::OnNetRefreshFontState, data);
  };
  EXPECT_EQ(area->localScale().x, 0) << "dry and closed before the relay speaks";
  command(true);
  seconds(0.3f);
  EXPECT_FALSE(font->IsFontActive()) << "the water is still rising";
  // Now 0.8 s after the command, so the opening must fall between 0.3 and 0.8 s.
  seconds(0.5f);
  EXPECT_TRUE(font->IsFontActive());
  EXPECT_GT(area->localScale().x, 0);
  command(false);
  seconds(0.5f);
  EXPECT_TRUE(font->IsFontActive()) << "open until the falling water's event";
  // Now 1.5 s after the off command; the closing must fall between 0.5 and 1.5 s.
  seconds(1.0f);
  EXPECT_FALSE(font->IsFontActive());
  EXPECT_EQ(area->localScale().x, 0);
}

// The demonstrations' stage: the fountains open for good, a floor and a
// camera looking down, no controller, roster or points; the dogs made one
// after the other, each asked for with the scene so far, each with its
// driver. Destroy takes every part it made away.
TEST(MatchSceneStage, DogsAreMadeInTurnWithTheirDriversAndDestroyTakesEverythingAway) {
  engine::World world;
  engine::World::Current current = world.MakeCurrent();
  MatchScene::Options o = MatchScene::Stage();
  o.dogs = 2;
  std::vector<std::size_t> madeBefore;
  o.dog = [&madeBefore](int i, const MatchScene::Scene& scene) {
    // Notes how many dogs the scene holds at each request. Asking for both before making either
    // would give {0, 0} instead of {0, 1}.
    madeBefore.push_back(scene.dogs.size());
    MatchScene::Dog dog;
    dog.breed = i;
    dog.options.playerNumber = i;
    dog.options.control = MatchDog::Control::None;
    dog.options.position = scene.arena.startSpots[static_cast<std::size_t>(i)]->transform()->position();
    if (i == 1) dog.driver = MatchScene::Driver::Computer;
    return dog;
  };
  std::optional<MatchScene::Scene> scene = MatchScene::Build(o);
  ASSERT_TRUE(scene);
  world.Step(1 / 30.0f);
  EXPECT_EQ(madeBefore, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(scene->match, nullptr);
  EXPECT_EQ(scene->roster, nullptr);
  EXPECT_TRUE(world.FindObjectsOfType<Spawner_Bonestick>().empty());
  const std::vector<FontDynamic*> fountains = world.FindObjectsOfType<FontDynamic>();
  EXPECT_EQ(fountains.size(), scene->arena.fountains.size());
  for (const FontDynamic* f : fountains) EXPECT_TRUE(f->IsFontActive());
  ASSERT_NE(scene->stageCamera, nullptr);
  EXPECT_EQ(engine::Camera::main(), scene->stageCamera);
  EXPECT_NE(scene->arena.root->transform()->Find("Floor"), nullptr);
  ASSERT_NE(scene->skills, nullptr);
  EXPECT_EQ(scene->skills->transform()->parent(), scene->arena.root->transform());
  ASSERT_EQ(scene->dogs.size(), 2u);
  EXPECT_EQ(scene->dogs[0].object->GetComponent<AI_Controller>(), nullptr);
  EXPECT_NE(scene->dogs[1].object->GetComponent<AI_Controller>(), nullptr);
  // Its driver has had just one frame, and the dog must still be exactly on its start spot.
  EXPECT_EQ(scene->dogs[1].object->transform()->position(), scene->arena.startSpots[1]->transform()->position());

  // Ids are taken before Destroy because the pointers in scene can't be followed afterwards. The
  // skill center is added by hand: it sits under the arena's root, so it is not a root itself.
  std::vector<engine::ObjectId> made;
  for (const MatchDog::Parts& dog : scene->dogs) made.push_back(dog.object->Id());
  for (const auto& root : scene->roots) made.push_back(root.Get()->Id());
  made.push_back(scene->skills->Id());
  MatchScene::Destroy(*scene);
  // No frame is stepped in between, so the objects must be gone as soon as Destroy returns.
  for (const engine::ObjectId id : made) EXPECT_FALSE(engine::Object::IsAlive(id));
  EXPECT_EQ(engine::Camera::main(), nullptr);
}

}  // namespace
