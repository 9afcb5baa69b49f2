#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/app/log.h"
#include "engine/math/random.h"
#include "framework/core/notifications.h"
#include "framework/core/random_helper.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/grid/grid_test_support.h"
#include "game/match/match_events.h"

namespace {

using AStar::GridNode;
using GridTesting::MakeDog;
using GridTesting::MakeGrid;
using GridTesting::Open;
using GridTesting::Picture;
using Request = GridGenerator::GlorpPathRequestData;
using FontRequest = GridGenerator::FountainPathRequestData;
using Cost = GridGenerator::CostConversionType;

// Keeps every answer raised on "IA_ReceivePath".
struct Answers {
  struct Answer {
    int player;
    std::vector<GridNode*> nodes;
    bool found;
  };
  std::vector<Answer> all;
  Zelvo::Callback<int, AStar::GridPath> listener{[this](const int& player, const AStar::GridPath& path) {
    all.push_back({player, path.nodes, path.found});
  }};
  Answers() { Zelvo::Notifications<int, AStar::GridPath>::AddListener(UsedEvents::IA_ReceivePath, listener); }
  ~Answers() { Zelvo::Notifications<int, AStar::GridPath>::RemoveListener(UsedEvents::IA_ReceivePath, listener); }
  const Answer& last() const { return all.back(); }
};

void AskRandom(int player, engine::Vector3 position) {
  Zelvo::Notifications<int, engine::Vector3>::Invoke(UsedEvents::IA_AskPath, player, position);
}
void AskZone(const Request& r) { Zelvo::Notifications<Request>::Invoke(UsedEvents::IA_AskPath, r); }
void AskFont(const FontRequest& r) { Zelvo::Notifications<FontRequest>::Invoke(UsedEvents::IA_AskFontPath, r); }

bool Adjacent(const GridNode* a, const GridNode* b) { return std::abs(a->X() - b->X()) + std::abs(a->Y() - b->Y()) == 1; }

void ExpectConnected(const std::vector<GridNode*>& path) {
  for (std::size_t i = 1; i < path.size(); ++i) EXPECT_TRUE(Adjacent(path[i - 1], path[i])) << "step " << i;
}

TEST(GridPathsTest, ARequestStartsOutsideTheCellsAroundTheDogsEvenAtTheEndOfAPath) {
  GridGenerator* grid = MakeGrid(Open(12, 12));
  PlayerGlorp* dog = MakeDog({5, 0, -5}, 0);
  grid->playerList = {dog};
  Answers answers;
  engine::Random::InitState(3);
  for (int i = 0; i < 40; ++i) {
    AskRandom(0, dog->transform()->position());
    const auto& a = answers.last();
    ASSERT_EQ(a.player, 0);
    ASSERT_FALSE(a.nodes.empty());
    // The ring around the dog's cell is blocked; the start lies just outside it.
    const engine::Vector3 at = dog->transform()->position();
    const GridNode* under = grid->Node(static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(-at.z)));
    EXPECT_EQ(std::abs(a.nodes.front()->X() - under->X()) + std::abs(a.nodes.front()->Y() - under->Y()), 2);
    ExpectConnected(a.nodes);
    // Walk to the end and ask again from there, as a computer dog does.
    if (a.found) dog->transform()->SetPosition(a.nodes.back()->position);
  }
  // The table in use is not changed by this request.
  EXPECT_EQ(grid->CurrentCost()[CostEntry::NO_OWNER], GridGenerator::CostConversion[CostEntry::NO_OWNER]);
}

// A dog by a corner: its own cells blocked, the free cell nearest to it,
// (1, 2), has walls, blocked cells and the grid's edge all round. A search
// from there could only fail at once; every request starts from the nearest
// free cell with a free neighbour, (3, 2), instead.
TEST(GridPathsTest, ADogByACornerStartsFromACellWithAWayOut) {
  Picture p{{"#####....", "#........", "#........"}};
  p.cost = {"XXXXXXXXX", "XXXXXXXX.", "XXXXXXXXX"};  // the random goal: (8, 1)
  p.targetable = {".........", "........x", "........."};
  GridGenerator* grid = MakeGrid(p);
  PlayerGlorp* dog = MakeDog({2, 0, -1}, 0);
  grid->playerList = {dog};
  Answers answers;
  AskRandom(0, {2, 0, -1});
  AskZone({0, Cost::GlorpNormal, {2, 0, -1}, 0, 1});
  AskFont({0, Cost::NONE, {2, 0, -1}, {8, 0, -1}});
  ASSERT_EQ(answers.all.size(), 3u);
  for (const auto& a : answers.all) {
    EXPECT_TRUE(a.found);
    ASSERT_FALSE(a.nodes.empty());
    EXPECT_EQ(a.nodes.front(), grid->Node(3, 2));
    // At the goal; the fountain request at one of the six cells nearest it.
    EXPECT_LE(engine::Vector3::Distance(a.nodes.back()->position, grid->Node(8, 1)->position), 1.5f);
    ExpectConnected(a.nodes);
  }
  EXPECT_EQ(answers.all[0].nodes.back(), grid->Node(8, 1));
  EXPECT_EQ(answers.all[1].nodes.back(), grid->Node(8, 1));
}

TEST(GridPathsTest, TwoDogsOnOneCellEachGiveTheirCellsBackWithTheirOwnFloor) {
  GridGenerator* grid = MakeGrid(Picture{{".....", ".ggg.", ".ggg.", ".ggg.", "....."}});
  grid->playerList = {MakeDog({2, 0, -2}, 0), MakeDog({2, 0, -2}, 1)};
  grid->SetPlayersPointsAsNonWalkables();
  // The first dog blocks (2, 2) and its ring; the second the nearest free
  // cell, (1, 1), and its ring.
  for (GridNode* n : grid->NodesClosestToPlayers()) EXPECT_EQ(n->floor, GridNode::FloorType::NON_WALKABLE);
  const std::size_t blocked = grid->NodesClosestToPlayers().size();
  EXPECT_GT(blocked, 5u);
  std::set<GridNode*> unique(grid->NodesClosestToPlayers().begin(), grid->NodesClosestToPlayers().end());
  EXPECT_EQ(unique.size(), blocked);  // each node blocked once
  grid->playerList.clear();
  grid->SetPlayersPointsAsNonWalkables();
  EXPECT_TRUE(grid->NodesClosestToPlayers().empty());
  EXPECT_EQ(grid->Node(2, 2)->floor, GridNode::FloorType::GRASS);
  EXPECT_EQ(grid->Node(2, 1)->floor, GridNode::FloorType::GRASS);
  EXPECT_EQ(grid->Node(1, 0)->floor, GridNode::FloorType::NONE);
  EXPECT_EQ(grid->Node(1, 1)->floor, GridNode::FloorType::GRASS);
}

TEST(GridPathsTest, RandomDestinationsSkipCellsThatMustNeverBeDrawn) {
  Picture p = Open(10, 10);
  p.cost = std::vector<std::string>(10, std::string(10, 'X'));
  p.cost[7][2] = '1';
  p.cost[1][8] = '1';
  GridGenerator* grid = MakeGrid(p);
  Answers answers;
  std::set<GridNode*> goals;
  engine::Random::InitState(1);
  for (int i = 0; i < 60; ++i) {
    AskRandom(2, {0, 0, 0});
    ASSERT_TRUE(answers.last().found);
    goals.insert(answers.last().nodes.back());
  }
  EXPECT_EQ(goals, (std::set<GridNode*>{grid->Node(2, 7), grid->Node(8, 1)}));
}

TEST(GridPathsTest, NothingHangsWhenNoCellMayBeDrawnOrEveryCellIsBlocked) {
  Picture p = Open(6, 5);
  p.cost = std::vector<std::string>(5, std::string(6, 'X'));
  GridGenerator* grid = MakeGrid(p);
  Answers answers;
  engine::LogCapture log;
  AskRandom(0, {1, 0, -1});
  ASSERT_EQ(answers.all.size(), 1u);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "no cell may be drawn"));

  Picture walls{std::vector<std::string>(5, std::string(6, '#'))};
  engine::DestroyImmediate(grid->gameObject()->transform()->root()->gameObject());
  GridGenerator* closed = MakeGrid(walls);
  closed->playerList = {MakeDog({2, 0, -2}, 0)};
  AskRandom(0, {2, 0, -2});
  AskZone({0, Cost::GlorpNormal, {2, 0, -2}, 0, 1});
  AskFont({0, Cost::NONE, {2, 0, -2}, {4, 0, -4}});
  ASSERT_EQ(answers.all.size(), 4u);
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_FALSE(answers.all[i].found);
    EXPECT_EQ(answers.all[i].nodes, std::vector<GridNode*>{closed->Node(0, 0)});
  }
}

TEST(GridPathsTest, AnUnreachableGoalIsAnsweredAsNotFoundWithThePathSoFar) {
  // The only targetable point of zone 0, (5, 2), is walled in.
  Picture p{{"......", "....##", "....#.", "....##"}};
  p.targetable = {"......", "......", ".....x", "......"};
  GridGenerator* grid = MakeGrid(p);
  Answers answers;
  AskZone({1, Cost::GlorpRush, {0, 0, 0}, 0, 2});
  ASSERT_EQ(answers.all.size(), 1u);
  const auto& a = answers.last();
  EXPECT_EQ(a.player, 1);
  EXPECT_FALSE(a.found);
  ASSERT_FALSE(a.nodes.empty());
  EXPECT_EQ(a.nodes.front(), grid->Node(0, 0));
  EXPECT_NE(a.nodes.back(), grid->Node(5, 2));
  ExpectConnected(a.nodes);
  EXPECT_EQ(grid->CurrentCost()[CostEntry::NO_OWNER], 200);  // rush prices
}

Picture ZoneArena() {
  Picture p = Open(8, 6);
  p.zone = {"00001111", "00001111", "00001111", "22223333", "22223333", "22223333"};
  p.targetable = {"........", ".x.x.x.x", "........", "........", ".x.x.x.x", "........"};
  return p;
}

TEST(GridPathsTest, AZoneRequestAimsAtATargetablePointOfTheZoneTheAskerDoesNotOwn) {
  GridGenerator* grid = MakeGrid(ZoneArena());
  Answers answers;
  grid->PaintGridPointsInside(grid->Node(5, 1)->position, 0.1f, 1);  // the asker's own
  grid->PaintGridPointsInside(grid->Node(7, 1)->position, 0.1f, 2);  // a rival's: still a target
  std::set<GridNode*> goals;
  engine::Random::InitState(9);
  for (int i = 0; i < 60; ++i) {
    AskZone({1, i % 2 ? Cost::GlorpNormal : Cost::GlorpRush, {0, 0, -5}, 1, 2});
    ASSERT_TRUE(answers.last().found);
    EXPECT_EQ(answers.last().player, 1);
    goals.insert(answers.last().nodes.back());
  }
  EXPECT_EQ(goals, (std::set<GridNode*>{grid->Node(7, 1)}));
  EXPECT_EQ(grid->CurrentCost()[CostEntry::NO_OWNER], 10);  // the last was GlorpNormal
  // Any cost type but GlorpNormal prices as rush.
  AskZone({1, Cost::LookingForWaterNormal, {0, 0, -5}, 1, 2});
  EXPECT_EQ(grid->CurrentCost()[CostEntry::NO_OWNER], 200);

  // The list form fills the caller's path and raises nothing.
  const std::size_t raised = answers.all.size();
  AStar::GridPath path;
  grid->GenerateNewPathArea(Request{3, Cost::GlorpNormal, {0, 0, -5}, 0, 1}, path);
  EXPECT_EQ(answers.all.size(), raised);
  ASSERT_TRUE(path.found);
  EXPECT_EQ(path.back()->zoneID, 0);
  EXPECT_TRUE(path.back()->ai_TargetablePoint);
}

TEST(GridPathsTest, AZoneWithoutCandidatesFallsBackToARandomDestination) {
  GridGenerator* grid = MakeGrid(ZoneArena());
  for (int x : {1, 3}) grid->PaintGridPointsInside(grid->Node(x, 1)->position, 0.1f, 0);
  Answers answers;
  std::set<int> zones;
  engine::Random::InitState(5);
  for (int i = 0; i < 40; ++i) {
    AskZone({0, Cost::GlorpNormal, {0, 0, -5}, 0, 1});
    zones.insert(answers.last().nodes.back()->zoneID);
  }
  EXPECT_GT(zones.size(), 1u);
}

TEST(GridPathsTest, AFountainRequestTakesTheCheapestOfTheSixPathsThatArrive) {
  // The destination lies in a walled pocket. The search towards it floods
  // the rest and ends in the stub below the start: a two-cell partial path
  // cheaper than any real one over the grass.
  Picture p{{"#########", "..ggggg#.", "#.#######"}};
  GridGenerator* grid = MakeGrid(p);
  Answers answers;
  AskFont({2, Cost::NONE, {1, 0, -1}, {8, 0, -1}});
  ASSERT_EQ(answers.all.size(), 1u);
  const auto& a = answers.last();
  EXPECT_EQ(a.player, 2);
  EXPECT_TRUE(a.found);
  // Targets: (8,1) out of reach, then (6,1) (5,1) (4,1) (3,1) (2,1); the
  // cheapest that arrives is (2,1), one grass step.
  EXPECT_EQ(a.nodes, (std::vector<GridNode*>{grid->Node(1, 1), grid->Node(2, 1)}));
  EXPECT_EQ(grid->CurrentCost()[CostEntry::GRASS_NO_OWNER], 100);
}

TEST(GridPathsTest, AFountainRequestByADogBesideTheFountainPricesItsSixPaths) {
  // Grass to the right of the fountain point makes the paths that way dear.
  Picture p{{".......", ".......", "....ggg", "....ggg", "......."}};
  GridGenerator* grid = MakeGrid(p);
  PlayerGlorp* dog = MakeDog({1, 0, -2}, 0);
  grid->playerList = {dog};
  Answers answers;
  AskFont({0, Cost::LookingForWaterNormal, {1, 0, -2}, {4, 0, -2}});
  const auto& a = answers.last();
  ASSERT_TRUE(a.found);
  // Blocked: (1,2) and its ring. The start is the nearest free cell, (0,1)
  // (the lowest id of the four diagonal ones), so every path first goes up
  // and round. The six targets nearest (4,2) are (4,2) (3,2) (4,1) (4,3)
  // (5,2) (3,1); the cheapest path is the one to (3,1), six open cells.
  EXPECT_EQ(a.nodes.front(), grid->Node(0, 1));
  EXPECT_EQ(a.nodes.back(), grid->Node(3, 1));
  EXPECT_EQ(a.nodes.size(), 6u);
  ExpectConnected(a.nodes);
  EXPECT_EQ(grid->CurrentCost()[CostEntry::NO_OWNER], 10);
  // A cost type this request does not list leaves the table in use.
  AskFont({0, Cost::GlorpRush, {1, 0, -2}, {4, 0, -2}});
  EXPECT_EQ(grid->CurrentCost()[CostEntry::NO_OWNER], 10);
}

TEST(GridPathsTest, WhenNoFountainPathArrivesTheCheapestPartialOneIsAnsweredAsNotFound) {
  Picture p{{"........", ".###....", ".#.#....", ".###...."}};
  GridGenerator* grid = MakeGrid(p);
  Answers answers;
  // Starting inside the pocket, none of the six cells near (7, 0) can be reached.
  AskFont({1, Cost::NONE, {2, 0, -2}, {7, 0, 0}});
  const auto& a = answers.last();
  EXPECT_FALSE(a.found);
  EXPECT_EQ(a.nodes, std::vector<GridNode*>{grid->Node(2, 2)});
}

TEST(GridPathsTest, TheZoneSummaryIsSentWithTheGridAndTheDogsAreCountedAgain) {
  GridGenerator* grid = MakeGrid(ZoneArena());
  EXPECT_TRUE(grid->playerList.empty());
  MakeDog({1, 0, -1}, 0);
  MakeDog({6, 0, -4}, 1);
  std::vector<int> ids;
  std::vector<engine::Vector3> points;
  GridGenerator* sender = nullptr;
  Zelvo::Callback<std::vector<int>, std::vector<engine::Vector3>, GridGenerator*> listener(
      [&](const std::vector<int>& a, const std::vector<engine::Vector3>& b, GridGenerator* const& g) {
        ids = a;
        points = b;
        sender = g;
      });
  using Channel = Zelvo::Notifications<std::vector<int>, std::vector<engine::Vector3>, GridGenerator*>;
  Channel::AddListener(UsedEvents::GridGeneratorSendAreaData, listener);
  Zelvo::Notifications<>::Invoke(UsedEvents::AIAskAreaData);
  Channel::RemoveListener(UsedEvents::GridGeneratorSendAreaData, listener);
  EXPECT_EQ(ids, (std::vector<int>{0, 2, 1, 3}));
  ASSERT_EQ(points.size(), 4u);
  EXPECT_EQ(points[0], engine::Vector3(1.5f, 0, -1));
  EXPECT_EQ(sender, grid);
  EXPECT_EQ(grid->playerList.size(), 2u);
}

TEST(GridPathsTest, ARequestLeavesNothingOfItsSearchesForTheNextOne) {
  // The same zone request after a run of others (fountain paths, failed
  // searches that reach far) is answered as it is on a grid that has
  // searched nothing yet.
  const Picture picture{{"..........", ".####.....", ".#..#.ggg.", ".#..#.ggg.", "....#.....", "##.##....."}};
  auto ask = [](GridGenerator* grid, bool warmUp) {
    Answers answers;
    if (warmUp) {
      for (int i = 0; i < 3; ++i) {
        FontRequest font;
        font.playerID = 1;
        font.originalPosition = grid->Node(9, 5)->position;
        font.destination = grid->Node(1 + i, 0)->position;
        AskFont(font);
        AskRandom(2, grid->Node(0, 0)->position);
      }
    }
    Request r;
    r.playerID = 1;
    r.rivalID = 2;
    r.originalPosition = grid->Node(2, 2)->position;
    engine::Random::InitState(11);
    AskZone(r);
    return answers.last().nodes;
  };
  GridGenerator* fresh = MakeGrid(picture);
  std::vector<std::pair<int, int>> expected;
  for (const GridNode* n : ask(fresh, false)) expected.emplace_back(n->X(), n->Y());
  engine::World::Get().DestroyImmediate(fresh->gameObject());
  GridGenerator* used = MakeGrid(picture);
  std::vector<std::pair<int, int>> got;
  for (const GridNode* n : ask(used, true)) got.emplace_back(n->X(), n->Y());
  EXPECT_GT(expected.size(), 1u);
  EXPECT_EQ(got, expected);
}

TEST(GridPathsTest, AListenerThatAsksAgainDoesNotSpoilTheAnswerBeingDelivered) {
  GridGenerator* grid = MakeGrid(Open(10, 10));
  std::vector<GridNode*> outer, seenLater;
  bool nested = false;
  Zelvo::Callback<int, AStar::GridPath> asksAgain([&](const int& player, const AStar::GridPath& path) {
    if (player != 0) return;
    outer = path.nodes;
    if (!nested) {
      nested = true;
      AskFont({5, Cost::NONE, {9, 0, -9}, {8, 0, -9}});
    }
  });
  Zelvo::Callback<int, AStar::GridPath> readsLater([&](const int& player, const AStar::GridPath& path) {
    if (player == 0) seenLater = path.nodes;
  });
  Zelvo::Notifications<int, AStar::GridPath>::AddListener(UsedEvents::IA_ReceivePath, asksAgain);
  Zelvo::Notifications<int, AStar::GridPath>::AddListener(UsedEvents::IA_ReceivePath, readsLater);
  AskFont({0, Cost::NONE, {0, 0, 0}, {3, 0, 0}});
  Zelvo::Notifications<int, AStar::GridPath>::RemoveListener(UsedEvents::IA_ReceivePath, asksAgain);
  Zelvo::Notifications<int, AStar::GridPath>::RemoveListener(UsedEvents::IA_ReceivePath, readsLater);
  EXPECT_TRUE(nested);
  EXPECT_EQ(seenLater, outer);
  EXPECT_EQ(outer.front(), grid->Node(0, 0));
}

TEST(GridPathsTest, ARequestToAGridThatIsNotBuiltGetsAnEmptyAnswer) {
  Arena::ArenaData a = GridTesting::ArenaFrom(Open(4, 4));
  a.resolutionHorizontal = 5000;
  engine::LogCapture log;
  Arena::Build(a);
  engine::World::Get().Step(0);
  Answers answers;
  AskRandom(0, {});
  AskFont({0, Cost::NONE, {}, {}});
  ASSERT_EQ(answers.all.size(), 2u);
  EXPECT_TRUE(answers.all[0].nodes.empty());
  EXPECT_FALSE(answers.all[1].found);
}

// ---- the rival choice ----

GridGenerator* Counted(int c0, int c1, int c2, int c3) {
  GridGenerator* grid = MakeGrid(Open(c0 + c1 + c2 + c3 + 1, 1));
  int x = 0;
  for (auto [team, count] : {std::pair{0, c0}, {1, c1}, {2, c2}, {3, c3}})
    for (int i = 0; i < count; ++i) grid->PaintGridPointsInside({static_cast<float>(x++), 0, 0}, 0.1f, team);
  return grid;
}

TEST(GridPathsTest, TheRivalIsTheTeamRankedJustAbove) {
  GridGenerator* grid = Counted(40, 10, 30, 20);  // ranking 0, 2, 3, 1
  EXPECT_EQ(grid->GetRivalID_MultiplePlayers(3), 2);
  EXPECT_EQ(grid->GetRivalID_MultiplePlayers(1), 3);
  EXPECT_EQ(grid->GetRivalID_MultiplePlayers(2), 0);
  engine::LogCapture log;
  EXPECT_EQ(grid->GetRivalID_MultiplePlayers(7), 0);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "7 is not a team"));
}

TEST(GridPathsTest, TheLeadersRivalIsDrawnByTheOthersCounts) {
  GridGenerator* grid = Counted(40, 10, 30, 20);
  for (std::uint32_t seed = 1; seed < 30; ++seed) {
    Zelvo::RandomHelper::Seed(seed);
    const std::array<float, 3> weights{10.0f / 60, 30.0f / 60, 20.0f / 60};
    const int expected = 1 + Zelvo::RandomHelper::DiceWithWeights(weights);
    Zelvo::RandomHelper::Seed(seed);
    EXPECT_EQ(grid->GetRivalID_MultiplePlayers(0), expected);
  }
  // Only one other team owns nodes: it is always the rival.
  GridGenerator* lone = Counted(5, 0, 3, 0);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(lone->GetRivalID_MultiplePlayers(0), 2);
}

TEST(GridPathsTest, WithNothingMarkedTeamZeroLeadsAndItsRivalIsTeamOne) {
  GridGenerator* grid = MakeGrid(Open(3, 3));
  EXPECT_EQ(grid->GetRivalID_MultiplePlayers(0), 1);
  EXPECT_EQ(grid->GetRivalID_MultiplePlayers(2), 1);
}

TEST(GridPathsTest, AGoodRecordMakesTheSoloRivalTheHuman) {
  GridGenerator* grid = Counted(0, 5, 9, 2);
  auto* data = engine::GameObject::Create("Data")->AddComponent<Data::DataManager>();
  Comp::MainGame::dataManager = data;
  // Seven first places: s = 1.05, so every draw answers team 0.
  data->GameData().LastMatchesPositions = {1, 1, 1, 1, 1, 1, 1};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(grid->GetRivalID_SoloPlayer(2), 0);
  // Only fourth places: s < 0, so the ranking answers.
  data->GameData().LastMatchesPositions = {4, 4, 9};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(grid->GetRivalID_SoloPlayer(1), 2);
  Comp::MainGame::dataManager = nullptr;
  EXPECT_EQ(grid->GetRivalID_SoloPlayer(3), 1);
}

}  // namespace
