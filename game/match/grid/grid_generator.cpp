/*
 * Builds the arena's cell grid, prices it and answers nearest-cell questions on it.
 * GenerateNavigationPoints bakes one marker per cell from the colliders, and
 * PopulateNavigationPoints copies the markers into the nodes the search runs on, then derives the
 * zone lists and counters. Both walk column by column, so one index, x * v + y, serves markers,
 * nodes and nodeInfo_ alike. Start must run before path requests are heard, since it subscribes
 * the handlers. The view methods restyle the markers, and ViewPicture turns that look into text.
 */
#include "game/match/grid/grid_generator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "game/foundation/used_events.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/grid/grid_geometry.h"
#include "game/match/grid/grid_nearest.h"
#include "game/match/match_events.h"
#include "game/match/skills/dog_selector.h"

using AStar::GridNode;

GridGenerator::GridGenerator() = default;

// ---- lifecycle ----

void GridGenerator::Start() {
  Subscribe(true);
  currentCost_ = &CostConversion;
  PopulateNavigationPoints();
  // Baked markers start with the renderer on; hiding them here matches view 0, which
  // GridEditorHelper takes as already shown.
  InvisibleView();
  playerList.clear();
  for (PlayerGlorp* glorp : FindPainters()) playerList.emplace_back(glorp);
}

void GridGenerator::OnDestroy() { Subscribe(false); }

void GridGenerator::Subscribe(bool add) {
  // With the flag a repeated call does nothing, so no handler is added twice in a row and
  // OnDestroy before any Start removes none.
  if (add == subscribed_) return;
  subscribed_ = add;
  using Zelvo::Callback;
  using Zelvo::Notifications;
  // The bindings are made ahead of the branch so that removal names the same methods and object as
  // adding did.
  const auto path = Callback<int, engine::Vector3>::Bind<&GridGenerator::GenerateNewPath>(this);
  const auto area = Callback<GlorpPathRequestData>::Bind<static_cast<void (GridGenerator::*)(GlorpPathRequestData)>(
      &GridGenerator::GenerateNewPathArea)>(this);
  const auto font = Callback<FountainPathRequestData>::Bind<&GridGenerator::GenerateNewFontPath>(this);
  const auto areaData = Callback<>::Bind<&GridGenerator::SendAreaData>(this);
  if (add) {
    Notifications<int, engine::Vector3>::AddListener(UsedEvents::IA_AskPath, path);
    // This is the same event as the line above but another payload type, so the two handlers are
    // registered apart.
    Notifications<GlorpPathRequestData>::AddListener(UsedEvents::IA_AskPath, area);
    Notifications<FountainPathRequestData>::AddListener(UsedEvents::IA_AskFontPath, font);
    Notifications<>::AddListener(UsedEvents::AIAskAreaData, areaData);
  } else {
    Notifications<int, engine::Vector3>::RemoveListener(UsedEvents::IA_AskPath, path);
    Notifications<GlorpPathRequestData>::RemoveListener(UsedEvents::IA_AskPath, area);
    Notifications<FountainPathRequestData>::RemoveListener(UsedEvents::IA_AskFontPath, font);
    Notifications<>::RemoveListener(UsedEvents::AIAskAreaData, areaData);
  }
}

// The warning does not filter: a glorp without a DogSelector stays in the returned list.
std::vector<PlayerGlorp*> GridGenerator::FindPainters() const {
  std::vector<PlayerGlorp*> found = engine::World::Get().FindObjectsOfType<PlayerGlorp>();
  for (PlayerGlorp* glorp : found)
    if (!glorp->gameObject()->GetComponent<DogSelector>())
      // A dog bears its player's name, so the line is private.
      engine::Log::PrivateWarning("GridGenerator: " + glorp->gameObject()->Name() +
                                  " has no DogSelector and does not paint");
  return found;
}

// ---- building ----

bool GridGenerator::ComputeSteps() {
  // The counts are checked first because the steps are divided by them. On false the callers stop
  // before they build a cell.
  const int h = resolutionHorizontal, v = resolutionVertical;
  if (h < 1 || v < 1 || h > kMaxResolution || v > kMaxResolution) {
    engine::Log::Error("GridGenerator: a grid of " + std::to_string(h) + " x " + std::to_string(v) +
                       " cells is out of range (1 to " + std::to_string(kMaxResolution) + " each way)");
    return false;
  }
  if (!referenceUpperLeft || !referenceUpperRight || !referenceDownLeft) {
    engine::Log::Error("GridGenerator: reference points not found!");
    return false;
  }
  const engine::Vector3 ul = referenceUpperLeft->transform()->position();
  const engine::Vector3 ur = referenceUpperRight->transform()->position();
  const engine::Vector3 dl = referenceDownLeft->transform()->position();
  // Corners at x = -10 and x = 10 with 40 columns give a step of 0.5. The vertical step is
  // positive when the upper corner has the larger z.
  stepHorizontal = (ur.x - ul.x) / static_cast<float>(h);
  stepVertical = (ul.z - dl.z) / static_cast<float>(v);
  // A NaN or infinite corner would spread to the cell positions. The other two corners need no
  // test of their own, as their coordinates in use show up in the steps.
  if (!std::isfinite(stepHorizontal) || !std::isfinite(stepVertical) || !std::isfinite(ul.x) ||
      !std::isfinite(ul.y) || !std::isfinite(ul.z)) {
    engine::Log::Error("GridGenerator: the reference points do not span a grid");
    return false;
  }
  return true;
}

// The old bake is dropped before the checks, so a failed ComputeSteps leaves an empty list and not
// stale markers.
void GridGenerator::GenerateNavigationPoints() {
  listAreaNodes.clear();
  if (!ComputeSteps()) return;
  const int h = resolutionHorizontal, v = resolutionVertical;
  listAreaNodes.reserve(static_cast<std::size_t>(h) * static_cast<std::size_t>(v));
  const engine::Vector3 ul = referenceUpperLeft->transform()->position();

  // World bounds are taken once up front, since BakeFloor gets all three lists for every cell.
  // Null references are passed over.
  std::vector<GridGeometry::Bounds> grass, obstacles, fonts;
  for (const auto& c : grassList)
    if (c) grass.push_back(GridGeometry::WorldBounds(*c));
  for (const auto& c : obstaclesList)
    if (c) obstacles.push_back(GridGeometry::WorldBounds(*c));
  for (const auto& f : fontList) {
    const engine::Collider* collider = f ? f->GetComponent<engine::Collider>() : nullptr;
    if (collider) fonts.push_back(GridGeometry::WorldBounds(*collider));
    else if (f) engine::Log::Warning("GridGenerator: fountain " + f->Name() + " has no collider; the bake skips it");
  }

  for (int x = 0; x < h; ++x) {
    for (int y = 0; y < v; ++y) {
      GridNode node(this, x, y, false);
      // Ids run down the columns: with v = 20, cell (3, 5) has id 65, which is also its index in
      // the list.
      node.id = x * v + y;
      node.position = GridGeometry::CellPosition(ul, stepHorizontal, stepVertical, x, y);
      node.cost = 1;
      node.floor = GridGeometry::BakeFloor(node.position, grass, obstacles, fonts, obstaclesMargin, fontsMargin);
      node.SetIsWall(node.floor == FloorType::NON_WALKABLE);
      AI_Node marker(std::move(node));
      marker.rendererEnabled = true;
      listAreaNodes.push_back(std::move(marker));
    }
  }
}

// Rebuilds the runtime state from the markers. Everything is reset before ComputeSteps, so a
// failure leaves no nodes, no search object and built sizes of 0. Cells come first and counters
// second, because the number of zones is known only after the cell loops. Node pointers taken
// before the call are no longer valid after it.
void GridGenerator::PopulateNavigationPoints() {
  _listNodes.clear();
  nodeInfo_.clear();
  _nodeEachArea.clear();
  _areasID.clear();
  _areasAveragePoint.clear();
  _nodesClosestToPlayers.clear();
  zoneSlotOf_.clear();
  zoneOwned_.clear();
  zoneOwnedWalkable_.clear();
  zoneOwnedTargetable_.clear();
  zoneWalkable_.clear();
  zoneTargets_.clear();
  teamCount_ = {};
  markedTotal_ = 0;
  drawableCells_ = 0;
  builtH_ = builtV_ = 0;
  // The search keeps pointers to the nodes just cleared, so it goes with them.
  astar.reset();
  if (!ComputeSteps()) return;

  const int h = resolutionHorizontal, v = resolutionVertical;
  const std::size_t count = static_cast<std::size_t>(h) * static_cast<std::size_t>(v);
  if (listAreaNodes.size() != count)
    engine::Log::Error("GridGenerator::PopulateNavigationPoints: " + std::to_string(listAreaNodes.size()) +
                       " markers for " + std::to_string(count) + " cells; cells without one are open floor");
  const engine::Vector3 ul = referenceUpperLeft->transform()->position();
  _listNodes.reserve(count);
  nodeInfo_.reserve(count);
  bool badZone = false;
  for (int x = 0; x < h; ++x) {
    for (int y = 0; y < v; ++y) {
      GridNode& node = _listNodes.emplace_back(this, x, y, false);
      node.id = x * v + y;
      node.position = GridGeometry::CellPosition(ul, stepHorizontal, stepVertical, x, y);
      if (static_cast<std::size_t>(node.id) < listAreaNodes.size()) {
        // The wall flag is not copied; the search refuses a NON_WALKABLE floor by itself.
        const GridNode& baked = listAreaNodes[static_cast<std::size_t>(node.id)].node;
        node.cost = baked.cost;
        node.floor = baked.floor;
        node.zoneID = baked.zoneID;
        node.ai_TargetablePoint = baked.ai_TargetablePoint;
      }
      if (node.zoneID < 0) {
        // Only noted here, so that a grid with many such cells logs one error.
        badZone = true;
        node.zoneID = 0;
      }
      // Zone ids may have gaps, so each gets a dense slot in order of first appearance: ids 7, 7,
      // 2 give slots 0, 0, 1. _areasID leads from slot back to id, and the per-zone vectors below
      // are indexed by slot, not by id.
      auto [it, fresh] = _nodeEachArea.try_emplace(node.zoneID);
      if (fresh) {
        zoneSlotOf_[node.zoneID] = static_cast<int>(_areasID.size());
        _areasID.push_back(node.zoneID);
      }
      it->second.push_back(node.position);
      NodeInfo info;
      info.zoneSlot = zoneSlotOf_[node.zoneID];
      info.walkable = node.floor != FloorType::NON_WALKABLE;
      nodeInfo_.push_back(info);
    }
  }
  if (badZone) engine::Log::Error("GridGenerator::PopulateNavigationPoints: negative zone ids read as zone 0");
  builtH_ = h;
  builtV_ = v;

  // Following _areasID keeps the averages in slot order. A zone is created together with its first
  // cell, so the division is never by zero. Cells that cannot be walked count in the average too.
  for (int zone : _areasID) {
    const std::vector<engine::Vector3>& points = _nodeEachArea[zone];
    engine::Vector3 sum;
    for (const engine::Vector3& p : points) sum += p;
    _areasAveragePoint.push_back(sum / static_cast<float>(points.size()));
  }
  const std::size_t zones = _areasID.size();
  zoneOwned_.assign(zones, Counts{});
  zoneOwnedWalkable_.assign(zones, Counts{});
  zoneOwnedTargetable_.assign(zones, Counts{});
  zoneWalkable_.assign(zones, 0);
  zoneTargets_.assign(zones, {});
  for (std::size_t i = 0; i < _listNodes.size(); ++i) {
    GridNode& node = _listNodes[i];
    const NodeInfo& info = nodeInfo_[i];
    // Walkable goes by the floor and drawable by the cost, independently: a walkable cell of cost
    // kNeverDestination is counted here but left out of drawableCells_ and the targets.
    if (info.walkable) ++zoneWalkable_[static_cast<std::size_t>(info.zoneSlot)];
    if (node.cost != GridNode::kNeverDestination) {
      ++drawableCells_;
      // Pointers are taken now that _listNodes is full; adding a node later could reallocate it
      // and leave them dangling.
      if (node.ai_TargetablePoint) zoneTargets_[static_cast<std::size_t>(info.zoneSlot)].push_back(&node);
    }
  }
  // The search object starts on the first cell; every request resets it.
  astar = std::make_unique<AStar::AStar>(Node(0, 0), Node(0, 0));
}

// Call this before a search runs: Expand looks the table up once per grid and Frame, and nodes
// already priced keep their MovementCost.
void GridGenerator::SetCost(CostConversionType type) {
  switch (type) {
    // NONE has a table of its own and does not bring back CostConversion, which Start puts in
    // force.
    case CostConversionType::NONE: currentCost_ = &CostConversionGrassIsOnlyPriority; break;
    case CostConversionType::LookingForWaterNormal: currentCost_ = &CostConversionWaterNormal; break;
    case CostConversionType::LookingForWaterRush: currentCost_ = &CostConversionWaterRush; break;
    case CostConversionType::GlorpNormal: currentCost_ = &CostConversionSplashNormal; break;
    case CostConversionType::GlorpRush: currentCost_ = &CostConversionSplashRush; break;
  }
}

// ---- nearest nodes ----

GridNode* GridGenerator::GetClosestGridPoint(engine::Vector3 position) {
  GridNode* node = Nearest(position, [](const GridNode& n) { return n.floor != FloorType::NON_WALKABLE; });
  // With no walkable cell the first cell stands in, so nullptr comes back only from an empty grid.
  return node || _listNodes.empty() ? node : &_listNodes.front();
}

std::vector<GridNode*> GridGenerator::GetClosestGridPoints(engine::Vector3 position, int nPositions) {
  std::vector<GridNode*> result;
  GetClosestGridPoints(position, nPositions, result);
  return result;
}

// Runs one Nearest search per place, each barring the nodes already taken, so the result is
// ordered nearest first. An empty grid or a count of 0 or less gives an empty list.
void GridGenerator::GetClosestGridPoints(engine::Vector3 position, int nPositions, std::vector<GridNode*>& result) {
  result.clear();
  if (_listNodes.empty() || nPositions <= 0) return;
  if (nPositions > NodeCount()) {
    engine::Log::Warning("GridGenerator::GetClosestGridPoints: " + std::to_string(nPositions) +
                         " nodes asked of a grid of " + std::to_string(NodeCount()));
    nPositions = NodeCount();
  }
  result.reserve(static_cast<std::size_t>(nPositions));
  for (int pass = 0; pass < nPositions; ++pass) {
    GridNode* node = Nearest(position, [&](const GridNode& n) {
      // Comparing addresses relies on Nearest passing the grid's own nodes and not copies.
      return n.floor != FloorType::NON_WALKABLE && std::find(result.begin(), result.end(), &n) == result.end();
    });
    // Once the walkable cells run out, the first node fills the remaining places: 4 asked of a
    // larger grid with 2 walkable cells gives those two, then the first node twice.
    result.push_back(node ? node : &_listNodes.front());
  }
}

// ---- debug views ----

void GridGenerator::InvisibleView() {
  // The material stays in place; ViewPicture tests the renderer first and so prints blanks.
  for (AI_Node& marker : listAreaNodes) marker.rendererEnabled = false;
}

void GridGenerator::NavigationView() {
  for (AI_Node& marker : listAreaNodes) {
    marker.rendererEnabled = true;
    marker.material = marker.node.floor == FloorType::NON_WALKABLE ? materialNotNavigable : materialNavigable;
  }
}

void GridGenerator::AreaView() {
  bool missing = false;
  for (AI_Node& marker : listAreaNodes) {
    marker.rendererEnabled = true;
    const GridNode& baked = marker.node;
    if (baked.floor == FloorType::NON_WALKABLE) {
      marker.material = materialNotNavigable;
    } else if (baked.zoneID >= 0 && static_cast<std::size_t>(baked.zoneID) < areas.size()) {
      // The zone id itself is the index here, not the dense slot.
      const AreaData& area = areas[static_cast<std::size_t>(baked.zoneID)];
      marker.material = baked.ai_TargetablePoint ? area.materialAreaTargetablePoints : area.materialArea;
    } else {
      missing = true;
      // Clears what an earlier view left, so that ViewPicture prints '?' for the cell.
      marker.material = nullptr;
    }
  }
  if (missing) engine::Log::Error("GridGenerator::AreaView: markers of zones without area data");
}

void GridGenerator::OwnerView() {
  // Area 0 stands for no owner and area k for owner k - 1, so five areas cover owners 0 to 3.
  if (areas.size() < 5) {
    engine::Log::Error("GridGenerator::OwnerView: the palette needs five areas, there are " +
                       std::to_string(areas.size()));
    return;
  }
  for (std::size_t i = 0; i < listAreaNodes.size(); ++i) {
    AI_Node& marker = listAreaNodes[i];
    marker.rendererEnabled = true;
    if (marker.node.floor == FloorType::NON_WALKABLE) continue;
    // Ownership lives in the runtime nodes, not in the markers. A marker without a node counts as
    // unowned.
    const std::optional<int> owner = i < _listNodes.size() ? _listNodes[i].owner() : std::nullopt;
    const int k = owner ? *owner + 1 : 0;
    if (k >= 0 && static_cast<std::size_t>(k) < areas.size()) marker.material = areas[static_cast<std::size_t>(k)].materialArea;
  }
}

std::string GridGenerator::ViewPicture() const {
  const int h = resolutionHorizontal, v = resolutionVertical;
  // The index x * v + y below holds only with one marker per cell of the current resolution.
  if (h < 1 || v < 1 || listAreaNodes.size() != static_cast<std::size_t>(h) * static_cast<std::size_t>(v)) return {};
  auto glyph = [&](const AI_Node& marker) -> char {
    if (!marker.rendererEnabled) return ' ';
    if (!marker.material) return '?';
    if (marker.material == materialNotNavigable) return '#';
    if (marker.material == materialNavigable) return '.';
    // Materials are told apart by identity, so when areas share one the lowest index wins. Area 3
    // prints '3' and its targetable points 'D'; area 12 prints 'c' and 'M'. The limit of 26 ends
    // the capitals at 'Z'.
    for (std::size_t k = 0; k < areas.size() && k < 26; ++k) {
      if (marker.material == areas[k].materialArea) return k < 10 ? static_cast<char>('0' + k) : static_cast<char>('a' + k - 10);
      if (marker.material == areas[k].materialAreaTargetablePoints) return static_cast<char>('A' + k);
    }
    return '?';
  };
  std::string picture;
  picture.reserve(static_cast<std::size_t>((h + 1) * v));
  // Rows are the outer loop, against the storage order, so that each line of text is one y,
  // starting from the upper edge.
  for (int y = 0; y < v; ++y) {
    for (int x = 0; x < h; ++x) picture += glyph(listAreaNodes[static_cast<std::size_t>(x * v + y)]);
    picture += '\n';
  }
  return picture;
}
