// Painting and the per-team and per-zone counts of the arena grid. Painting
// is the only writer of node owners, so it keeps the counts as it goes and
// the counts are read without a pass over the grid.

#include <algorithm>
#include <cmath>

#include "engine/app/log.h"
#include "engine/time/time.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/skills/dog_selector.h"

using AStar::GridNode;

namespace {
// Painting accepts other numbers too, but the per-team arrays have four entries, so this guards
// the indexing into them.
bool IsTeam(int team) { return team >= 0 && team < 4; }

// The columns (or rows) whose coordinate origin + step * i can lie within
// radius of c, one more each side for rounding, clipped to 0..count-1.
std::pair<int, int> IndexRange(double origin, double step, double c, double radius, int count) {
  // With origin 0, step 1, c 2, radius 1 and count 5, the ends are 1 and 3, and the spare cells
  // widen them to 0..4. The step must not be zero.
  double a = (c - radius - origin) / step, b = (c + radius - origin) / step;
  // A negative step turns the two ends round.
  if (a > b) std::swap(a, b);
  // Clamping happens in double because casting a value outside int's range is undefined. A circle
  // wholly outside the grid ends with first > last, so the caller's loop does not run.
  a = std::clamp(std::floor(a) - 1, -1.0, static_cast<double>(count));
  b = std::clamp(std::ceil(b) + 1, -1.0, static_cast<double>(count));
  return {std::max(static_cast<int>(a), 0), std::min(static_cast<int>(b), count - 1)};
}
}  // namespace

void GridGenerator::Update() {
  _elapsedTimeSinceLastRefresh += engine::Time::DeltaTime();
  // The time must pass refreshTime, not just reach it. The reset then drops the excess, so a long
  // frame paints once rather than catching up.
  if (_elapsedTimeSinceLastRefresh <= refreshTime) return;
  _elapsedTimeSinceLastRefresh = 0;
  PaintPeeingPlayers();
}

void GridGenerator::PaintPeeingPlayers() {
  for (const engine::Ref<PlayerGlorp>& ref : playerList) {
    PlayerGlorp* glorp = ref.Get();
    // The reference gives null once its dog is destroyed, so it is tested before use.
    if (!glorp || !glorp->IsPeeing()) continue;
    const DogSelector* selector = glorp->gameObject()->GetComponent<DogSelector>();
    if (!selector) continue;
    PaintGridPointsInside(glorp->transform()->position(), glorp->PeeRadius(), selector->ColorID());
  }
}

void GridGenerator::SetOwner(GridNode& node, int team) {
  // Repainting for the same owner would take one off and add it back, so it leaves early. An
  // unmarked node equals no team and goes on.
  if (node.owner_ == team) return;
  // Indexed by id here and by list position in CheckAreaPercentagePlayer, so a node's id must
  // equal its place in _listNodes.
  const NodeInfo& info = nodeInfo_[static_cast<std::size_t>(node.id)];
  const auto slot = static_cast<std::size_t>(info.zoneSlot);
  auto count = [&](int t, int delta) {
    if (!IsTeam(t)) return;
    const auto i = static_cast<std::size_t>(t);
    teamCount_[i] += delta;
    zoneOwned_[slot][i] += delta;
    // Uses the stored flag, not the node's current floor, so blocking a cell for a while cannot
    // make the -1 and the +1 disagree.
    if (info.walkable) zoneOwnedWalkable_[slot][i] += delta;
    // This flag is read live: changing it on an owned node would leave the targetable count wrong.
    if (node.ai_TargetablePoint) zoneOwnedTargetable_[slot][i] += delta;
  };
  // The old owner must be counted off before owner_ changes. The total grows only on a first mark:
  // a cell going from owner 7 to team 2 adds nothing to it.
  if (node.owner_) count(*node.owner_, -1);
  else ++markedTotal_;
  node.owner_ = team;
  count(team, +1);
}

void GridGenerator::PaintGridPointsInside(engine::Vector3 position, float radius, int playerID) {
  // Written as a negation so that a NaN radius is refused as well.
  if (_listNodes.empty() || !(radius > 0)) return;
  auto paint = [&](GridNode& node) {
    if (engine::Vector3::Distance(node.position, position) < radius) SetOwner(node, playerID);
  };
  // The first node is cell (0, 0), the origin that the index ranges are measured from.
  const engine::Vector3 origin = _listNodes.front().position;
  const bool boxable = std::isfinite(position.x) && std::isfinite(position.z) && std::isfinite(radius) &&
                       stepHorizontal != 0 && stepVertical != 0;
  // An infinite radius, or a step of zero, would break the index arithmetic, so each node is
  // tested instead.
  if (!boxable) {
    for (GridNode& node : _listNodes) paint(node);
    return;
  }
  // Only the cells under the circle's square can be inside it.
  const auto [x0, x1] = IndexRange(origin.x, stepHorizontal, position.x, radius, builtH_);
  // Rows run towards -z, so both z values are negated: with origin z 0 and step 1, a position at z
  // -2 falls on row 2.
  const auto [y0, y1] = IndexRange(-static_cast<double>(origin.z), stepVertical, -static_cast<double>(position.z),
                                   radius, builtV_);
  // Nodes are stored column by column: with 5 rows, cell (2, 3) is at 2 * 5 + 3 = 13.
  for (int x = x0; x <= x1; ++x)
    for (int y = y0; y <= y1; ++y) paint(_listNodes[static_cast<std::size_t>(x * builtV_ + y)]);
}

GlorpCounter::GlorpMapData GridGenerator::GetGlorpMapData() const {
  GlorpCounter::GlorpMapData data;
  data.team1 = teamCount_[0];
  data.team2 = teamCount_[1];
  data.team3 = teamCount_[2];
  data.team4 = teamCount_[3];
  // Can exceed the sum of the four teams, since it includes cells of other owners.
  data.total = markedTotal_;
  return data;
}

int GridGenerator::GetWinnerOwnerID() const {
  const Counts& c = teamCount_;
  // With >= and this order, a tie goes to the lower team, and an unpainted grid gives 0.
  if (c[0] >= c[1] && c[0] >= c[2] && c[0] >= c[3]) return 0;
  if (c[1] >= c[0] && c[1] >= c[2] && c[1] >= c[3]) return 1;
  if (c[2] >= c[0] && c[2] >= c[1] && c[2] >= c[3]) return 2;
  return 3;
}

int GridGenerator::ZoneSlot(int zoneID) const {
  const auto it = zoneSlotOf_.find(zoneID);
  // Callers must test for -1 before casting the slot to an unsigned index.
  return it == zoneSlotOf_.end() ? -1 : it->second;
}

int GridGenerator::GetPlayerNodesInArea(int areaID, int playerID) const {
  const int slot = ZoneSlot(areaID);
  if (slot < 0) return 0;
  if (IsTeam(playerID)) return zoneOwned_[static_cast<std::size_t>(slot)][static_cast<std::size_t>(playerID)];
  // Painting takes any number; only the four teams are counted as they go.
  return static_cast<int>(std::count_if(_listNodes.begin(), _listNodes.end(), [&](const GridNode& n) {
    return n.zoneID == areaID && n.owner_ == playerID;
  }));
}

int GridGenerator::GetAreaMorePopulatedByWinner(const std::vector<int>& areasToCheck) const {
  const int winner = GetWinnerOwnerID();
  // The result is a position in areasToCheck, not a zone id. It is also 0 when the list is empty
  // or the winner owns nothing in it; on a tie the earlier entry stays.
  int best = 0, bestCount = 0;
  for (std::size_t i = 0; i < areasToCheck.size(); ++i) {
    const int count = GetPlayerNodesInArea(areasToCheck[i], winner);
    if (count > bestCount) {
      bestCount = count;
      best = static_cast<int>(i);
    }
  }
  return best;
}

float GridGenerator::CheckAreaPercentagePlayer(int zoneID, int playerID) const {
  const int slot = ZoneSlot(zoneID);
  if (slot < 0) return 0;
  const auto s = static_cast<std::size_t>(slot);
  // Keeps the division below from dividing by zero in a zone made only of walls.
  if (zoneWalkable_[s] == 0) return 0;
  int owned = 0;
  if (IsTeam(playerID)) {
    owned = zoneOwnedWalkable_[s][static_cast<std::size_t>(playerID)];
  } else {
    for (std::size_t i = 0; i < _listNodes.size(); ++i)
      if (_listNodes[i].zoneID == zoneID && _listNodes[i].owner_ == playerID && nodeInfo_[i].walkable) ++owned;
  }
  return static_cast<float>(owned) / static_cast<float>(zoneWalkable_[s]);
}

bool GridGenerator::CheckMaxIterationsOnZone(int zoneID, int playerID) const {
  // The zone id indexes areas directly, so it is range-checked first, the negative case before the
  // unsigned cast.
  if (zoneID < 0 || static_cast<std::size_t>(zoneID) >= areas.size()) {
    engine::Log::Error("GridGenerator::CheckMaxIterationsOnZone: no area data for zone " + std::to_string(zoneID));
    return false;
  }
  const int slot = ZoneSlot(zoneID);
  int owned = 0;
  if (slot >= 0 && IsTeam(playerID)) {
    owned = zoneOwnedTargetable_[static_cast<std::size_t>(slot)][static_cast<std::size_t>(playerID)];
  } else if (slot >= 0) {
    owned = static_cast<int>(std::count_if(_listNodes.begin(), _listNodes.end(), [&](const GridNode& n) {
      return n.zoneID == zoneID && n.owner_ == playerID && n.ai_TargetablePoint;
    }));
  }
  // A zone with area data but no slot has owned 0, so it passes only if its limit is 0 or less.
  return owned >= areas[static_cast<std::size_t>(zoneID)].areaAIMaxIterations;
}
