#include "game/match/match_picture.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "engine/render/camera.h"
#include "engine/testing/log_capture.h"
#include "game/foundation/color_info.h"
#include "game/match/dog/match_dog.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/match_scene.h"
#include "game/match/roster/net_player_controller.h"

namespace {

using engine::Color32;

// The authored arena's match scene with two dogs of its own, a frame in.
struct MatchPictureTest : ::testing::Test {
  engine::World world;
  engine::World::Current current = world.MakeCurrent();
  engine::LogCapture log;
  std::optional<MatchScene::Scene> scene = MatchScene::Build([] {
    MatchScene::Options o;
    o.roster = false;
    o.dogs = 2;
    o.dog = [](int i, const MatchScene::Scene& s) {
      MatchScene::Dog dog;
      dog.options.playerNumber = i + 1;  // teams 1 and 2
      dog.options.control = MatchDog::Control::None;
      dog.options.position = s.arena.startSpots[static_cast<std::size_t>(i)]->transform()->position();
      return dog;
    };
    return o;
  }());
  const std::vector<MatchPicture::KeyLine> key{{2, "1. 40.00% team 2 Rex computer"},
                                               {0, "2. 30.00% team 0 (no name) you"},
                                               {1, "3. 20.00% team 1 Fido computer"},
                                               {3, "4. 10.00% team 3 Bo computer"}};

  void SetUp() override {
    ASSERT_TRUE(scene);
    world.Step(1 / 30.0f);
  }
  const engine::Camera& Camera() const { return *scene->glorpCamera->GetComponent<engine::Camera>(); }
  Color32 Team(int team) const {
    return Color32::From(scene->colours->matchTeamColors[static_cast<std::size_t>(team)]);
  }
  // The picture's pixel where the glorp camera sees a world point.
  static Color32 At(const MatchRunner::Picture& p, const engine::Camera& camera, engine::Vector3 world) {
    const engine::Vector2 px = *camera.TargetPixel(world);
    const int x = static_cast<int>(px.x), y = static_cast<int>(px.y) + MatchPicture::KeyHeight(4);
    if (px.x < 0 || x >= p.width || px.y < 0 || y >= p.height) {
      ADD_FAILURE() << "(" << world.x << ", " << world.z << ") is off the picture at (" << px.x << ", " << px.y << ")";
      return {};
    }
    return Color32::FromWord(p.words[static_cast<std::size_t>(y) * p.width + static_cast<std::size_t>(x)]);
  }
};

TEST_F(MatchPictureTest, TheArenaLiesUnderThePaintWithEachDogsPlaceAndAKeyOfTheTeams) {
  // Team 3 painted a spot of walkable floor, far from the dogs.
  const GridGenerator& grid = *scene->arena.grid;
  const AStar::GridNode* painted = nullptr;
  const AStar::GridNode* bare = nullptr;
  for (const AStar::GridNode& node : grid.Nodes()) {
    bool nearADog = false;
    for (const MatchDog::Parts& dog : scene->dogs)
      nearADog = nearADog || engine::Vector3::Distance(node.position, dog.object->transform()->position()) < 3;
    if (node.floor == AStar::GridNode::FloorType::NON_WALKABLE || nearADog) continue;
    if (!painted) painted = &node;
    else if (engine::Vector3::Distance(node.position, painted->position) > 4) bare = &node;
    if (bare) break;
  }
  ASSERT_TRUE(painted && bare);
  scene->glorpTexture->StampDisc(*Camera().TargetPixel(painted->position), 6, Team(3));

  const MatchRunner::Picture p = MatchPicture::MainJob(*scene, key);
  ASSERT_EQ(p.width, scene->glorpTexture->width());
  ASSERT_EQ(p.height, scene->glorpTexture->height() + MatchPicture::KeyHeight(key.size()));

  EXPECT_EQ(At(p, Camera(), painted->position), Team(3)) << "the paint";
  EXPECT_EQ(At(p, Camera(), bare->position), MatchPicture::kFloor) << "floor nobody painted";
  // The obstacles inside the arena; the walls at its edge (the south wall along the bottom).
  int inside = 0;
  for (const engine::GameObject* o : scene->arena.obstacles) {
    const engine::Vector3 at = o->transform()->position();
    const engine::Vector2 px = *Camera().TargetPixel(at);
    if (px.x < 10 || px.y < 10 || px.x > p.width - 10 || px.y > scene->glorpTexture->height() - 10) continue;
    ++inside;
    EXPECT_EQ(At(p, Camera(), at), MatchPicture::kObstacle) << o->Name();
  }
  EXPECT_GT(inside, 0);
  const int keyHeight = MatchPicture::KeyHeight(key.size());
  EXPECT_EQ(Color32::FromWord(p.words[static_cast<std::size_t>(keyHeight * p.width + p.width / 2)]),
            MatchPicture::kWall);
  ASSERT_FALSE(scene->arena.fountains.empty());
  for (const engine::GameObject* f : scene->arena.fountains)
    EXPECT_EQ(At(p, Camera(), f->transform()->position()), MatchPicture::kFountain) << f->Name();
  // Each dog where it stands, in its team's colour inside a white ring.
  for (const MatchDog::Parts& dog : scene->dogs) {
    const engine::Vector3 at = dog.object->transform()->position();
    EXPECT_EQ(At(p, Camera(), at), Team(dog.net->PlayerNumber()));
    const float pixelsPerUnit = static_cast<float>(scene->glorpTexture->height()) / (2 * Camera().orthographicSize);
    EXPECT_EQ(At(p, Camera(), at + engine::Vector3{4.75f / pixelsPerUnit, 0, 0}), MatchPicture::kText);
  }
  // The key below the arena: a swatch of every team's colour and white text.
  std::set<std::uint32_t> inKey;
  for (int y = 0; y < MatchPicture::KeyHeight(key.size()); ++y)
    for (int x = 0; x < p.width; ++x) inKey.insert(p.words[static_cast<std::size_t>(y * p.width + x)]);
  for (int team = 0; team < 4; ++team) EXPECT_TRUE(inKey.count(Team(team).Word())) << "no swatch of team " << team;
  EXPECT_TRUE(inKey.count(MatchPicture::kText.Word()));
  EXPECT_TRUE(inKey.count(MatchPicture::kKeyBackground.Word()));

  // The same scene draws the same picture.
  EXPECT_EQ(MatchPicture::MainJob(*scene, key).words, p.words);
}

TEST(MatchPictureText, GlyphsAreDrawnFromTheTopLeftAndUnknownCharactersAsAQuestionMark) {
  std::vector<std::uint32_t> words(40 * 10, 0);
  MatchPicture::Canvas canvas{40, 10, words};
  const Color32 ink{255, 255, 255, 255};
  EXPECT_EQ(canvas.Text(1, 9, "l1", ink, 1), 1 + 2 * MatchPicture::kGlyphAdvance);
  auto lit = [&](int x, int y) { return words[static_cast<std::size_t>(y * 40 + x)] == ink.Word(); };
  // 'L' (small letters are capitals): its stem down the left, its foot along the bottom row (y 2).
  for (int y = 2; y <= 8; ++y) EXPECT_TRUE(lit(1, y)) << y;
  for (int x = 1; x <= 5; ++x) EXPECT_TRUE(lit(x, 2)) << x;
  EXPECT_FALSE(lit(2, 8));
  // Nothing above the top or below the glyphs.
  for (int x = 0; x < 40; ++x) EXPECT_FALSE(lit(x, 9) || lit(x, 1) || lit(x, 0)) << x;

  std::vector<std::uint32_t> a(20 * 10, 0), b(20 * 10, 0);
  MatchPicture::Canvas ca{20, 10, a}, cb{20, 10, b};
  ca.Text(0, 9, "\x01", ink, 1);
  cb.Text(0, 9, "?", ink, 1);
  EXPECT_EQ(a, b);
  // Text past the canvas's edges is cut, never written outside it.
  std::vector<std::uint32_t> small(4 * 4, 0);
  MatchPicture::Canvas tiny{4, 4, small};
  tiny.Text(-3, 20, "WWW", ink, 3);
}

}  // namespace
