#pragma once
// The authored arena of a match: the grid's placement and size, the areas
// (zones), the walls and obstacles, grass patches, fountains, bonestick
// points in groups and the four start spots, read from
// "Arenas/<name>.json" under the assets; and the grid's per-cell data baked
// from those shapes, read from "Arenas/<name>.cells.json".
//
// Building an arena makes its scene objects: the grid object with its
// GridGenerator and reference points, the shapes as box colliders, the
// fountains with their drinking triggers, the bonestick points and the
// start spots. Baking rebuilds the per-cell data from the shapes: the
// grid's floor rules, then the authoring rules below for zones,
// targetable points and costs.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/objects/game_object.h"
#include "engine/math/vector.h"
#include "game/match/grid/grid_generator.h"

namespace Arena {

struct Box {
  std::string name;
  engine::Vector3 center;
  engine::Vector3 size;
};

struct Area {
  int areaID = 0;
  int areaAIMaxIterations = 0;
  std::string materialArea;
  std::string materialAreaTargetablePoints;
};

// Cells whose centre lies in [min, max) on world x and z belong to the zone.
struct Zone {
  int zoneID = 0;
  float minX = 0, minZ = 0, maxX = 0, maxZ = 0;
};

enum class FountainType { HIGH = 0, MEDIUM = 1, LOW = 2 };

struct Fountain {
  std::string name;
  int fontId = 0;
  FountainType fountainType = FountainType::HIGH;
  engine::Vector3 position;
  engine::Vector3 size{1, 1, 1};  // the body, an obstacle
  float drinkRadius = 1;          // the drinking trigger around it
  float stateTransitionTimeOffOn = 0, stateTransitionTimeOnOff = 0, minTimeOn = 0, minTimeOff = 0,
        turnOnProbability = 0, turnOffProbability = 0;
};

struct BonestickGroup {
  int groupId = 0;
  float t_activation = 0, t_activation_maxDelay = 0, t_deactivation = 0, t_deactivation_maxDelay = 0;
  int biscuits_max = 0;
};

struct BonestickPoint {
  int spawnerID = 0;
  int spawnerGroupID = 0;
  engine::Vector3 position;
};

// The baked data of one cell.
struct Cell {
  AStar::GridNode::FloorType floor = AStar::GridNode::FloorType::NONE;
  int zoneID = 0;
  bool targetable = false;
  int cost = 1;
  bool operator==(const Cell&) const = default;
};

struct ArenaData {
  std::string name;
  int resolutionHorizontal = 0;
  int resolutionVertical = 0;
  engine::Vector3 referenceUpperLeft, referenceUpperRight, referenceDownLeft;
  float obstaclesMargin = 0;
  float fontsMargin = 0;
  float refreshTime = 0.05f;
  std::string materialNavigable = "Navigable";
  std::string materialNotNavigable = "NotNavigable";
  std::vector<Area> areas;
  std::vector<Zone> zones;
  // Every walkable cell whose column and row are both spacing / 2 modulo
  // spacing is a targetable point of its zone.
  int targetableSpacing = 3;
  std::vector<Box> obstacles;  // walls and obstacles
  std::vector<Box> grass;
  std::vector<Fountain> fountains;
  std::vector<BonestickGroup> bonestickGroups;
  std::vector<BonestickPoint> bonestickPoints;
  std::vector<engine::Vector3> startSpots;
  // Baked, in node-id order (id = column * rows + row); empty when the
  // arena has not been baked.
  std::vector<Cell> cells;
};

// The objects of a built arena.
struct ArenaObjects {
  engine::GameObject* root = nullptr;
  GridGenerator* grid = nullptr;
  std::vector<engine::GameObject*> obstacles, grass, fountains, bonestickPoints, startSpots;
};

// The shapes and the baked cells of an arena in the asset folder. Nothing
// when the shapes cannot be read (logged). Cells that are missing or do not
// fit the grid are logged and left empty, so building bakes them.
std::optional<ArenaData> Load(std::string_view name);
// The shapes from their JSON; nothing (logged) when they are damaged.
std::optional<ArenaData> ParseShapes(const nlohmann::json& json, std::string_view name);
// The cells from their JSON for a grid of h x v; nothing (logged) when they
// are damaged or of another size.
std::optional<std::vector<Cell>> ParseCells(const nlohmann::json& json, int h, int v, std::string_view name);
nlohmann::json CellsToJson(const std::vector<Cell>& cells, int h, int v);

// Makes the arena's scene objects in the active scene. The grid gets its
// markers from the baked cells, or bakes them when there are none.
ArenaObjects Build(const ArenaData& arena);

// The authoring rules on the grid's fresh bake: each marker's zone from the
// zone boxes (zone 0 outside them), targetable points on the spacing
// lattice, and cells that are not walkable never drawn as destinations.
void ApplyAuthoring(GridGenerator& grid, const ArenaData& arena);
// The baked data of the grid's markers.
std::vector<Cell> CellsOf(const GridGenerator& grid);

// The layer of the given name, naming the first free user layer so when
// no layer has it yet.
int EnsureLayer(std::string_view name);

// Arena names are plain: letters, digits, '_' and '-'.
bool IsValidName(std::string_view name);

}  // namespace Arena
