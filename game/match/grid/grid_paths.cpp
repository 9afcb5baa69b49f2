// The path requests of the computer dogs and the home dog, answered at once
// on the bus, and the zone summary and rival choice that go with them.
//
// Every request blocks the cells around every dog before it picks the cell
// it starts from, so a dog never starts a search on the cell it stands on,
// nor in a pocket it cannot leave (a corner walled in by the blocked cells).
// An answer says whether the search reached its goal; a failed search hands
// over the path to the last node it expanded with `found` false.

#include <algorithm>
#include <climits>

#include "engine/app/log.h"
#include "engine/math/random.h"
#include "framework/core/notifications.h"
#include "framework/core/random_helper.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/grid/grid_nearest.h"
#include "game/match/match_events.h"

using AStar::GridNode;

namespace {
// Draws of a random destination before the nearest drawable cell is taken.
constexpr int kDestinationDraws = 64;
}  // namespace

void GridGenerator::ClearSearchFields() {
  auto clear = [](GridNode& node) {
    node.isClosedList = false;
    node.isOpenList = false;
    node.parent_ = nullptr;
  };
  // Only the grid's own search sets these fields, so the nodes it reached
  // are all there is to clear; the whole grid when it reached a lot.
  if (astar && astar->Touched().size() < _listNodes.size()) {
    for (GridNode* node : astar->Touched()) clear(*node);
  } else {
    for (GridNode& node : _listNodes) clear(node);
  }
  if (astar) astar->ForgetTouched();
}

GridNode* GridGenerator::RandomDestination() {
  GridNode* drawn = nullptr;
  const int draws = drawableCells_ > 0 ? kDestinationDraws : 1;
  for (int i = 0; i < draws; ++i) {
    const int x = engine::Random::Range(0, builtH_);
    const int y = engine::Random::Range(0, builtV_);
    drawn = Node(x, y);
    if (drawn->cost != GridNode::kNeverDestination) return drawn;
  }
  if (drawableCells_ == 0) {
    engine::Log::Warning("GridGenerator: no cell may be drawn as a destination; the draw stands");
    return drawn;
  }
  GridNode* nearest =
      Nearest(drawn->position, [](const GridNode& n) { return n.cost != GridNode::kNeverDestination; });
  return nearest ? nearest : drawn;
}

GridNode* GridGenerator::SearchStart(engine::Vector3 position) {
  const auto walkable = [](const GridNode* n) { return n && !n->IsWall() && n->floor != FloorType::NON_WALKABLE; };
  const auto neighbour = [&](const GridNode& n, auto&& test) {
    for (const GridNode::Cell& cell : n.children())
      if (test(Node(cell.first(), cell.second()))) return true;
    return false;
  };
  const auto blockedAroundADog = [&](const GridNode* n) {
    return std::find(_nodesClosestToPlayers.begin(), _nodesClosestToPlayers.end(), n) != _nodesClosestToPlayers.end() &&
           n->_previousFloorType != FloorType::NON_WALKABLE;
  };
  GridNode* nearest = GetClosestGridPoint(position);
  // A cell walled in for good stays the start: the search fails at once, as
  // it must. Only one shut in by the cells blocked around the dogs gives way.
  if (!nearest || !walkable(nearest) || neighbour(*nearest, walkable) || !neighbour(*nearest, blockedAroundADog))
    return nearest;
  GridNode* start = Nearest(position, [&](const GridNode& n) { return walkable(&n) && neighbour(n, walkable); });
  return start ? start : nearest;
}

void GridGenerator::SetPlayersPointsAsNonWalkables() {
  for (GridNode* node : _nodesClosestToPlayers) node->SetAsNonWalkable(false);
  _nodesClosestToPlayers.clear();
  auto block = [&](GridNode* node) {
    if (!node || std::find(_nodesClosestToPlayers.begin(), _nodesClosestToPlayers.end(), node) !=
                     _nodesClosestToPlayers.end())
      return;
    _nodesClosestToPlayers.push_back(node);
    node->SetAsNonWalkable(true);
  };
  for (const engine::Ref<PlayerGlorp>& ref : playerList) {
    const PlayerGlorp* dog = ref.Get();
    if (!dog) continue;
    GridNode* closest = GetClosestGridPoint(dog->transform()->position());
    if (!closest) continue;
    for (const GridNode::Cell& cell : closest->children()) block(Node(cell.first(), cell.second()));
    block(closest);
  }
}

void GridGenerator::Search(GridNode* start, GridNode* goal, std::optional<int> playerID, std::optional<int> rivalID,
                           AStar::GridPath& path) {
  if (!astar) astar = std::make_unique<AStar::AStar>(start, goal);
  astar->Reset(start, goal);
  const AStar::State state = astar->Run(playerID, rivalID);
  astar->GetPath(path.nodes);
  path.found = state == AStar::State::GoalFound;
}

void GridGenerator::Answer(int playerID, const AStar::GridPath& path) const {
  Zelvo::Notifications<int, AStar::GridPath>::Invoke(UsedEvents::IA_ReceivePath, playerID, path);
}

AStar::GridPath& GridGenerator::AnswerSlot() {
  // A listener may ask again while an answer is being delivered; it gets a
  // slot of its own so the answer being read stays as it is.
  while (answers_.size() <= static_cast<std::size_t>(answering_)) answers_.emplace_back();
  AStar::GridPath& path = answers_[static_cast<std::size_t>(answering_)];
  path.nodes.clear();
  path.found = false;
  return path;
}

void GridGenerator::Deliver(int playerID, const AStar::GridPath& path) {
  ++answering_;
  Answer(playerID, path);
  --answering_;
}

void GridGenerator::GenerateNewPath(int playerID, engine::Vector3 position) {
  AStar::GridPath& path = AnswerSlot();
  if (!_listNodes.empty()) {
    ClearSearchFields();
    GridNode* goal = RandomDestination();
    SetPlayersPointsAsNonWalkables();
    GridNode* start = SearchStart(position);
    Search(start, goal, playerID, GetWinnerOwnerID(), path);
  }
  Deliver(playerID, path);
}

void GridGenerator::GenerateNewPathArea(GlorpPathRequestData data) {
  AStar::GridPath& path = AnswerSlot();
  GenerateNewPathArea(data, path);
  Deliver(data.playerID, path);
}

void GridGenerator::GenerateNewPathArea(const GlorpPathRequestData& data, AStar::GridPath& path) {
  path.nodes.clear();
  path.found = false;
  if (_listNodes.empty()) return;
  ClearSearchFields();
  currentCost_ =
      data.costType == CostConversionType::GlorpNormal ? &CostConversionSplashNormal : &CostConversionSplashRush;
  candidates_.clear();
  if (const int slot = ZoneSlot(data.areaID); slot >= 0) {
    for (GridNode* node : zoneTargets_[static_cast<std::size_t>(slot)]) {
      if (node->owner_ == data.playerID || node->cost == GridNode::kNeverDestination || !node->ai_TargetablePoint)
        continue;
      candidates_.push_back(node);
    }
  }
  GridNode* goal = candidates_.empty()
                       ? RandomDestination()
                       : candidates_[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(candidates_.size())))];
  SetPlayersPointsAsNonWalkables();
  GridNode* start = SearchStart(data.originalPosition);
  Search(start, goal, data.playerID, data.rivalID, path);
}

void GridGenerator::GenerateNewFontPath(FountainPathRequestData data) {
  AStar::GridPath& path = AnswerSlot();
  if (!_listNodes.empty()) {
    SetPlayersPointsAsNonWalkables();
    switch (data.costType) {
      case CostConversionType::LookingForWaterRush: currentCost_ = &CostConversionWaterRush; break;
      case CostConversionType::LookingForWaterNormal: currentCost_ = &CostConversionWaterNormal; break;
      case CostConversionType::NONE: currentCost_ = &CostConversionGrassIsOnlyPriority; break;
      default: break;
    }
    std::vector<GridNode*>& targets = fountainTargets_;
    GetClosestGridPoints(data.destination, static_cast<int>(fountainPaths_.size()), targets);
    GridNode* start = SearchStart(data.originalPosition);
    std::array<long long, std::tuple_size_v<decltype(fountainPaths_)>> prices{};
    for (std::size_t i = 0; i < targets.size(); ++i) {
      ClearSearchFields();
      Search(start, targets[i], std::nullopt, std::nullopt, fountainPaths_[i]);
      long long price = 0;
      for (const GridNode* node : fountainPaths_[i]) price += node->EvaluateCost(data.playerID, 0);
      prices[i] = price;
    }
    // The cheapest path that reaches its target; the first of equal ones.
    // Only when none does, the cheapest of the partial ones, marked so.
    auto cheapest = [&](bool foundOnly) -> int {
      int best = -1;
      long long minimum = INT_MAX;
      for (std::size_t i = 0; i < targets.size(); ++i) {
        if (foundOnly && !fountainPaths_[i].found) continue;
        if (best < 0) best = static_cast<int>(i);
        if (prices[i] < minimum) {
          minimum = prices[i];
          best = static_cast<int>(i);
        }
      }
      return best;
    };
    int best = cheapest(true);
    if (best < 0) best = cheapest(false);
    if (best >= 0) {
      path.nodes = fountainPaths_[static_cast<std::size_t>(best)].nodes;
      path.found = fountainPaths_[static_cast<std::size_t>(best)].found;
    }
  }
  Deliver(data.playerID, path);
}

void GridGenerator::SendAreaData() {
  Zelvo::Notifications<std::vector<int>, std::vector<engine::Vector3>, GridGenerator*>::Invoke(
      UsedEvents::GridGeneratorSendAreaData, _areasID, _areasAveragePoint, this);
  playerList.clear();
  for (PlayerGlorp* glorp : FindPainters()) playerList.emplace_back(glorp);
}

int GridGenerator::GetRivalID_MultiplePlayers(int playerID) const {
  const Counts c = teamCount_;
  std::array<int, 4> ranking{};
  std::array<bool, 4> picked{};
  for (int pick = 0; pick < 4; ++pick) {
    int best = -1;
    for (int t = 0; t < 4; ++t)
      if (!picked[static_cast<std::size_t>(t)] && (best < 0 || c[static_cast<std::size_t>(t)] > c[static_cast<std::size_t>(best)]))
        best = t;
    picked[static_cast<std::size_t>(best)] = true;
    ranking[static_cast<std::size_t>(pick)] = best;
  }
  const auto rank = std::find(ranking.begin(), ranking.end(), playerID);
  if (rank == ranking.end()) {
    engine::Log::Error("GridGenerator::GetRivalID_MultiplePlayers: " + std::to_string(playerID) +
                       " is not a team; the leader is the rival");
    return ranking[0];
  }
  if (rank != ranking.begin()) return *(rank - 1);

  std::array<int, 3> others{};
  std::size_t n = 0;
  long long sum = 0;
  for (int t = 0; t < 4; ++t) {
    if (t == playerID) continue;
    others[n++] = t;
    sum += c[static_cast<std::size_t>(t)];
  }
  if (sum == 0) return others[0];
  std::array<float, 3> weights{};
  for (std::size_t i = 0; i < others.size(); ++i)
    weights[i] = static_cast<float>(c[static_cast<std::size_t>(others[i])]) / static_cast<float>(sum);
  const int index = Zelvo::RandomHelper::DiceWithWeights(weights);
  return others[static_cast<std::size_t>(std::clamp(index, 0, 2))];
}

int GridGenerator::GetRivalID_SoloPlayer(int playerID) const {
  float s = 0;
  if (const Data::DataManager* data = Comp::MainGame::dataManager) {
    for (int position : data->GameData().LastMatchesPositions) {
      switch (position) {
        case 1: s += GlobalVariables::ai_SoloRival_Position1; break;
        case 2: s += GlobalVariables::ai_SoloRival_Position2; break;
        case 3: s += GlobalVariables::ai_SoloRival_Position3; break;
        case 4: s += GlobalVariables::ai_SoloRival_Position4; break;
        default: break;
      }
    }
  }
  const float u = Zelvo::RandomHelper::FloatInterval(0, 1);
  if (u <= s) return 0;
  return GetRivalID_MultiplePlayers(playerID);
}
