#pragma once
// The arena grid: a regular grid of nodes over the match floor (and over the
// home scene's play area). It is built when the scene starts from markers
// baked from the arena's shapes, painted by the peeing dogs every
// refreshTime, counted per team and zone, and answers the path requests of
// computer dogs over the bus with an A* search.
//
// Markers are records here, not scene objects: each carries the baked node
// of its cell and the look a debug view would give it.

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "engine/render/material.h"
#include "engine/math/vector.h"
#include "engine/objects/object.h"
#include "engine/physics/physics.h"
#include "game/match/glorp_counter.h"
#include "game/match/grid/a_star.h"
#include "game/match/grid/cost_table.h"
#include "game/match/grid/grid_node.h"

class PlayerGlorp;

// A marker: the baked node of one cell and how a debug view shows it.
struct AI_Node {
  explicit AI_Node(AStar::GridNode baked) : node(std::move(baked)) {}
  AStar::GridNode node;
  bool rendererEnabled = false;
  engine::MaterialPtr material;
};

class GridGenerator : public engine::Component {
 public:
  using GridNode = AStar::GridNode;
  using FloorType = GridNode::FloorType;

  enum class CostConversionType {
    NONE = 0,
    LookingForWaterNormal = 1,
    LookingForWaterRush = 2,
    GlorpNormal = 3,
    GlorpRush = 4,
  };

  struct AreaData {
    int areaID = 0;
    // Targetable nodes of the zone a computer dog must own before it moves on.
    int areaAIMaxIterations = 0;
    engine::MaterialPtr materialArea;
    engine::MaterialPtr materialAreaTargetablePoints;
  };

  // "IA_AskFontPath": a path from where the asker stands to a point.
  struct FountainPathRequestData {
    int playerID = 0;
    CostConversionType costType = CostConversionType::NONE;
    engine::Vector3 originalPosition;
    engine::Vector3 destination;
  };

  // "IA_AskPath", one payload: a path into a zone.
  struct GlorpPathRequestData {
    int playerID = 0;
    CostConversionType costType = CostConversionType::GlorpNormal;
    engine::Vector3 originalPosition;
    int areaID = 0;
    int rivalID = 0;
  };

  static constexpr CostTable CostConversionGrassIsOnlyPriority{1, 1, 1, 1, 100, 100, 100, 100};
  static constexpr CostTable CostConversion{200, 400, 100, 10, 400, 800, 200, 100};
  static constexpr CostTable CostConversionWaterNormal{10, 1000, 100, 100, 50, 5000, 500, 500};
  static constexpr CostTable CostConversionWaterRush{100, 1000, 10, 10, 500, 5000, 50, 50};
  static constexpr CostTable CostConversionSplashNormal{10, 1000, 100, 100, 50, 5000, 500, 500};
  static constexpr CostTable CostConversionSplashRush{200, 1000, 100, 10, 1000, 5000, 500, 50};

  // Grids larger than this on either side are refused as damaged data.
  static constexpr int kMaxResolution = 1024;

  // Authored.
  engine::MaterialPtr materialNavigable, materialNotNavigable;
  int resolutionHorizontal = 0;  // H, columns
  int resolutionVertical = 0;    // V, rows
  engine::Ref<engine::GameObject> referenceUpperLeft, referenceUpperRight, referenceDownLeft;
  std::vector<AreaData> areas;  // indexed by zone id
  std::vector<engine::Ref<engine::GameObject>> fontList;  // bake only
  std::vector<engine::Ref<engine::Collider>> grassList, obstaclesList;  // bake only
  float obstaclesMargin = 0;
  float fontsMargin = 0;
  float refreshTime = 0.05f;

  // Computed.
  float stepHorizontal = 0;
  float stepVertical = 0;
  // The dogs that paint and around which path requests block cells.
  std::vector<engine::Ref<PlayerGlorp>> playerList;
  std::unique_ptr<AStar::AStar> astar;
  // The markers, in node-id order.
  std::vector<AI_Node> listAreaNodes;
  float _elapsedTimeSinceLastRefresh = 0;

  GridGenerator();
  GridGenerator(const GridGenerator&) = delete;

  // ---- the grid ----
  // Builds the run-time nodes from the markers.
  void PopulateNavigationPoints();
  // The bake: new markers whose floor comes from the grass, obstacle and
  // fountain volumes; zone 0, not targetable, cost 1.
  void GenerateNavigationPoints();
  // The walkable node nearest to a position (lower id on equal distances);
  // node 0 when none is walkable; nullptr before the grid is built.
  GridNode* GetClosestGridPoint(engine::Vector3 position);
  // The n walkable nodes nearest to a position, nearest first; node 0 for
  // each place no walkable node is left for.
  std::vector<GridNode*> GetClosestGridPoints(engine::Vector3 position, int nPositions);
  // The same into a list of the caller's, emptied first.
  void GetClosestGridPoints(engine::Vector3 position, int nPositions, std::vector<GridNode*>& result);
  void SetCost(CostConversionType type);
  const CostTable& CurrentCost() const { return *currentCost_; }

  // Node (x, y), or nullptr outside the grid.
  GridNode* Node(int x, int y) {
    return x >= 0 && x < builtH_ && y >= 0 && y < builtV_ ? &_listNodes[static_cast<std::size_t>(x * builtV_ + y)]
                                                          : nullptr;
  }
  // The run-time nodes in id order (id = X * V + Y).
  std::vector<GridNode>& Nodes() { return _listNodes; }
  const std::vector<GridNode>& Nodes() const { return _listNodes; }
  int NodeCount() const { return static_cast<int>(_listNodes.size()); }
  // The grid as built: columns and rows (0 before it is built).
  int Columns() const { return builtH_; }
  int Rows() const { return builtV_; }
  // Zone ids in the order they first occur, and each zone's mean node position.
  const std::vector<int>& AreasID() const { return _areasID; }
  const std::vector<engine::Vector3>& AreasAveragePoint() const { return _areasAveragePoint; }
  const std::map<int, std::vector<engine::Vector3>>& NodeEachArea() const { return _nodeEachArea; }
  const std::vector<GridNode*>& NodesClosestToPlayers() const { return _nodesClosestToPlayers; }

  // ---- debug views of the markers ----
  void InvisibleView();
  void NavigationView();
  void AreaView();
  void OwnerView();
  // What the markers show, one character each, a row per grid row: ' '
  // hidden, '#' not navigable, '.' navigable, a zone's digit for its
  // material, its letter (A for zone 0) for its targetable material.
  std::string ViewPicture() const;

  // ---- painting and counts ----
  // One paint period: each peeing dog of playerList, in list order, marks
  // the circle of its pee mark for its colour slot. Run every refreshTime.
  void PaintPeeingPlayers();
  // Every node strictly closer than radius to position becomes the team's.
  void PaintGridPointsInside(engine::Vector3 position, float radius, int playerID);
  GlorpCounter::GlorpMapData GetGlorpMapData() const;
  // The team (0..3) that owns the most nodes; the lower one on equal counts.
  int GetWinnerOwnerID() const;
  int GetPlayerNodesInArea(int areaID, int playerID) const;
  int GetAreaMorePopulatedByWinner(const std::vector<int>& areasToCheck) const;
  // The team's owned walkable nodes of the zone over the zone's walkable
  // nodes (0 for a zone without any).
  float CheckAreaPercentagePlayer(int zoneID, int playerID) const;
  bool CheckMaxIterationsOnZone(int zoneID, int playerID) const;

  // ---- path requests ----
  void GenerateNewPath(int playerID, engine::Vector3 position);
  void GenerateNewPathArea(GlorpPathRequestData data);
  void GenerateNewPathArea(const GlorpPathRequestData& data, AStar::GridPath& path);
  void GenerateNewFontPath(FountainPathRequestData data);
  void SendAreaData();
  void SetPlayersPointsAsNonWalkables();
  int GetRivalID_MultiplePlayers(int playerID) const;
  int GetRivalID_SoloPlayer(int playerID) const;

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  using Counts = std::array<int, 4>;

  // Each node's place in the per-zone counts, and whether its own floor is
  // walkable (blocking around dogs does not change that).
  struct NodeInfo {
    int zoneSlot = 0;
    bool walkable = true;
  };

  void Subscribe(bool add);
  bool ComputeSteps();
  void SetOwner(GridNode& node, int team);
  void ClearSearchFields();
  GridNode* RandomDestination();
  // Where a search for a dog at the position starts, once the cells around
  // the dogs are blocked: the nearest walkable node; when the blocked cells
  // shut that one in (a dog by a corner), the nearest walkable node with a
  // walkable neighbour instead, so the search can leave it.
  GridNode* SearchStart(engine::Vector3 position);
  template <class Accept>
  GridNode* Nearest(engine::Vector3 position, Accept&& accept);
  void Search(GridNode* start, GridNode* goal, std::optional<int> playerID, std::optional<int> rivalID,
              AStar::GridPath& path);
  void Answer(int playerID, const AStar::GridPath& path) const;
  AStar::GridPath& AnswerSlot();
  void Deliver(int playerID, const AStar::GridPath& path);
  int ZoneSlot(int zoneID) const;
  std::vector<PlayerGlorp*> FindPainters() const;

  const CostTable* currentCost_ = &CostConversion;
  std::vector<GridNode> _listNodes;
  std::vector<NodeInfo> nodeInfo_;
  int builtH_ = 0;
  int builtV_ = 0;
  std::map<int, std::vector<engine::Vector3>> _nodeEachArea;
  std::vector<int> _areasID;
  std::vector<engine::Vector3> _areasAveragePoint;
  std::vector<GridNode*> _nodesClosestToPlayers;
  bool subscribed_ = false;

  // Counts kept up to date by painting.
  Counts teamCount_{};
  int markedTotal_ = 0;
  std::unordered_map<int, int> zoneSlotOf_;
  std::vector<Counts> zoneOwned_, zoneOwnedWalkable_, zoneOwnedTargetable_;
  std::vector<int> zoneWalkable_;
  // Targetable nodes of each zone slot whose cost lets them be drawn, in id order.
  std::vector<std::vector<GridNode*>> zoneTargets_;
  int drawableCells_ = 0;

  // Scratch space reused by the requests; one answer per nesting depth.
  std::deque<AStar::GridPath> answers_;
  int answering_ = 0;
  std::vector<GridNode*> candidates_;
  std::array<AStar::GridPath, 6> fountainPaths_;
  std::vector<GridNode*> fountainTargets_;
};
