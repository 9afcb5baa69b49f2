/*
 * Turns the JSON description of an arena into game objects and a filled navigation grid, and turns
 * a grid back into JSON. Load reads two assets, the shapes through ParseShapes and the baked cells
 * through ParseCells; Build then creates the objects and takes the grid nodes from the cells.
 * Where the cells do not fit the grid, Build generates the nodes and lets ApplyAuthoring set
 * zones, target points and costs. CellsOf and CellsToJson go the other way and write the form
 * ParseCells reads. Cells lie column by column in a flat list, the cell at column x and row y at x
 * * rows + y, and Build, ParseCells and CellsToJson must agree on that order.
 */
#include "game/match/arena/arena.h"

#include <memory>

#include "engine/files/assets.h"
#include "engine/objects/layers.h"
#include "engine/app/log.h"
#include "engine/physics/physics.h"
#include "engine/ui/tree.h"
#include "game/foundation/json_fields.h"
#include "game/match/grid/grid_editor_helper.h"
#include "game/match/grid/grid_geometry.h"

namespace Arena {

namespace {

using Json = nlohmann::json;
using Floor = AStar::GridNode::FloorType;

// Reads typed values and keeps the first problem it meets.
class Reader {
 public:
  explicit Reader(std::string_view arena) : arena_(arena) {}

  // The error text doubles as the flag, so Fail must be given a text that is not empty.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  void Fail(const std::string& what) {
    if (error_.empty()) error_ = what;
  }

  // The pointer leads into the given object and is valid only as long as that lives. A missing
  // optional member gives null without a failure, but a value that is not an object fails even
  // when the member is optional.
  const Json* Member(const Json& object, const char* key, bool required = true) {
    if (!object.is_object()) {
      Fail(std::string("expected an object holding '") + key + "'");
      return nullptr;
    }
    auto it = object.find(key);
    if (it == object.end()) {
      if (required) Fail(std::string("'") + key + "' is missing");
      return nullptr;
    }
    return &*it;
  }
  // The fallback stands in for a missing value. A value that is present but unreadable is a
  // failure even when it is optional: without refreshTime the arena gets 0.05, with a list in its
  // place it is refused.
  float Float(const Json& object, const char* key, float fallback = 0, bool required = true) {
    const Json* v = Member(object, key, required);
    if (!v) return fallback;
    const JsonFields::Read<float> f = JsonFields::Float(*v);
    if (!f) {
      Fail(std::string("'") + key + "' is not a finite number");
      return fallback;
    }
    return *f.value;
  }
  int Int(const Json& object, const char* key, int fallback = 0, bool required = true) {
    const Json* v = Member(object, key, required);
    if (!v) return fallback;
    const JsonFields::Read<int> i = JsonFields::Int(*v);
    // The extra test refuses numbers written with a fraction part, such as 3.0, which the JSON
    // library stores as floating point.
    if (!v->is_number_integer() || !i) {
      Fail(std::string("'") + key + "' is not a whole number");
      return fallback;
    }
    return *i.value;
  }
  std::string String(const Json& object, const char* key, std::string fallback = {}, bool required = true) {
    const Json* v = Member(object, key, required);
    if (!v) return fallback;
    if (!v->is_string()) {
      Fail(std::string("'") + key + "' is not a text");
      return fallback;
    }
    return v->get<std::string>();
  }
  engine::Vector3 Vec3(const Json& value, const std::string& what) {
    if (!value.is_array() || value.size() != 3) {
      Fail(what + " is not three numbers");
      return {};
    }
    float c[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
      const JsonFields::Read<float> f = JsonFields::Float(value[i]);
      if (!f) {
        Fail(what + " is not three finite numbers");
        return {};
      }
      c[i] = *f.value;
    }
    return {c[0], c[1], c[2]};
  }
  // Looks up a member and hands it to the other overload, which reads the value itself. After a
  // failure both give a zero vector, so reading can go on.
  engine::Vector3 Vec3(const Json& object, const char* key) {
    const Json* v = Member(object, key);
    return v ? Vec3(*v, std::string("'") + key + "'") : engine::Vector3{};
  }
  // Null means there is nothing to loop over: the list is missing or is no list. Callers test the
  // pointer first.
  const Json* Array(const Json& object, const char* key, bool required = true) {
    const Json* v = Member(object, key, required);
    if (v && !v->is_array()) {
      Fail(std::string("'") + key + "' is not a list");
      return nullptr;
    }
    return v;
  }

 private:
  std::string arena_;
  std::string error_;
};

Box ReadBox(Reader& r, const Json& j) {
  Box box;
  box.name = r.String(j, "name");
  box.center = r.Vec3(j, "center");
  box.size = r.Vec3(j, "size");
  // A size of 0 is accepted. The name is read first so that the message can say which box is
  // meant.
  if (box.size.x < 0 || box.size.y < 0 || box.size.z < 0) r.Fail("box '" + box.name + "' has a negative size");
  return box;
}

std::vector<Box> ReadBoxes(Reader& r, const Json& root, const char* key) {
  std::vector<Box> boxes;
  // The list is optional, and without it the result is empty.
  if (const Json* list = r.Array(root, key, false))
    for (const Json& j : *list) boxes.push_back(ReadBox(r, j));
  return boxes;
}

// The order must match the values of FountainType, since ParseShapes casts the place in this list
// to the type.
constexpr std::string_view kFountainTypes[] = {"HIGH", "MEDIUM", "LOW"};

// The counterpart of ZoneOfChar: 9 becomes '9', 10 becomes 'a' and 35 becomes 'z'. Any other zone
// becomes '?', which ParseCells refuses when the cells are read again.
char ZoneChar(int zone) {
  if (zone >= 0 && zone < 10) return static_cast<char>('0' + zone);
  if (zone >= 10 && zone < 36) return static_cast<char>('a' + zone - 10);
  return '?';
}
// Answers -1 for any other character, capital letters included, which the caller has to treat as a
// failure.
int ZoneOfChar(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return -1;
}
// One character per cell leaves room only for costs 0 to 9 and the mark for cells that are never a
// destination. Other costs become '?', which ParseCells refuses.
char CostChar(int cost) {
  if (cost == AStar::GridNode::kNeverDestination) return 'X';
  if (cost >= 0 && cost <= 9) return static_cast<char>('0' + cost);
  return '?';
}
char FloorChar(Floor floor) {
  switch (floor) {
    case Floor::NONE: return '.';
    case Floor::GRASS: return 'g';
    case Floor::NON_WALKABLE: return '#';
  }
  return '?';
}

std::string LogPrefix(std::string_view name) { return "Arena " + std::string(name) + ": "; }

}  // namespace

// Load puts the name into an asset path, so a slash or a dot is not accepted. That rules out names
// leading to another folder, and names ending in .cells as well.
bool IsValidName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  return true;
}

// Reading does not stop at the first problem: later values are still read, with fallbacks where
// needed, and the check at the end decides whether there is an arena. The checks in between run
// only while nothing has failed, because fallback values could trip them.
std::optional<ArenaData> ParseShapes(const Json& json, std::string_view name) {
  Reader r(name);
  ArenaData arena;
  arena.name = std::string(name);
  if (const Json* grid = r.Member(json, "grid")) {
    arena.resolutionHorizontal = r.Int(*grid, "resolutionHorizontal");
    arena.resolutionVertical = r.Int(*grid, "resolutionVertical");
    arena.referenceUpperLeft = r.Vec3(*grid, "referenceUpperLeft");
    arena.referenceUpperRight = r.Vec3(*grid, "referenceUpperRight");
    arena.referenceDownLeft = r.Vec3(*grid, "referenceDownLeft");
    arena.obstaclesMargin = r.Float(*grid, "obstaclesMargin");
    arena.fontsMargin = r.Float(*grid, "fontsMargin");
    arena.refreshTime = r.Float(*grid, "refreshTime", 0.05f, false);
    arena.materialNavigable = r.String(*grid, "materialNavigable", arena.materialNavigable, false);
    arena.materialNotNavigable = r.String(*grid, "materialNotNavigable", arena.materialNotNavigable, false);
    arena.targetableSpacing = r.Int(*grid, "targetableSpacing", 3, false);
  }
  const int h = arena.resolutionHorizontal, v = arena.resolutionVertical;
  // Checked before any cells are read, because ParseCells allocates a list of h times v entries.
  if (r.ok() && (h < 1 || v < 1 || h > GridGenerator::kMaxResolution || v > GridGenerator::kMaxResolution))
    r.Fail("a grid of " + std::to_string(h) + " x " + std::to_string(v) + " cells is out of range");
  // ApplyAuthoring takes remainders by this number, so 0 would divide by zero.
  if (r.ok() && arena.targetableSpacing < 1) r.Fail("'targetableSpacing' must be at least 1");

  if (const Json* list = r.Array(json, "areas")) {
    for (const Json& j : *list) {
      Area area;
      area.areaID = r.Int(j, "areaID");
      area.areaAIMaxIterations = r.Int(j, "areaAIMaxIterations");
      area.materialArea = r.String(j, "materialArea");
      area.materialAreaTargetablePoints = r.String(j, "materialAreaTargetablePoints");
      // Each area must stand at the place of its id. That lets a zone's id be checked against the
      // number of areas alone.
      if (r.ok() && area.areaID != static_cast<int>(arena.areas.size()))
        r.Fail("areas must be listed by id from 0; area " + std::to_string(area.areaID) + " is at place " +
               std::to_string(arena.areas.size()));
      arena.areas.push_back(area);
    }
  }
  // The areas have to be read before the zones, as each zone must name one of them. With three
  // areas, the ids 0 to 2 are accepted.
  if (const Json* list = r.Array(json, "zones")) {
    for (const Json& j : *list) {
      Zone zone;
      zone.zoneID = r.Int(j, "zoneID");
      zone.minX = r.Float(j, "minX");
      zone.minZ = r.Float(j, "minZ");
      zone.maxX = r.Float(j, "maxX");
      zone.maxZ = r.Float(j, "maxZ");
      if (r.ok() && (zone.zoneID < 0 || static_cast<std::size_t>(zone.zoneID) >= arena.areas.size()))
        r.Fail("zone " + std::to_string(zone.zoneID) + " has no area data");
      arena.zones.push_back(zone);
    }
  }
  // Obstacles and grass may be left out of the file. Areas, zones, fountains and bonestick groups
  // and points must have their lists, though these may be empty.
  arena.obstacles = ReadBoxes(r, json, "obstacles");
  arena.grass = ReadBoxes(r, json, "grass");
  if (const Json* list = r.Array(json, "fountains")) {
    for (const Json& j : *list) {
      Fountain f;
      f.name = r.String(j, "name");
      f.fontId = r.Int(j, "fontId");
      const std::string type = r.String(j, "fountainType");
      bool known = false;
      // The place of the text in the list becomes the type: "LOW" stands at place 2 and gives the
      // value 2.
      for (std::size_t i = 0; i < std::size(kFountainTypes); ++i) {
        if (kFountainTypes[i] == type) {
          f.fountainType = static_cast<FountainType>(i);
          known = true;
        }
      }
      if (r.ok() && !known) r.Fail("fountain '" + f.name + "' has the unknown type '" + type + "'");
      f.position = r.Vec3(j, "position");
      f.size = r.Vec3(j, "size");
      f.drinkRadius = r.Float(j, "drinkRadius");
      f.stateTransitionTimeOffOn = r.Float(j, "stateTransitionTimeOffOn");
      f.stateTransitionTimeOnOff = r.Float(j, "stateTransitionTimeOnOff");
      f.minTimeOn = r.Float(j, "minTimeOn");
      f.minTimeOff = r.Float(j, "minTimeOff");
      f.turnOnProbability = r.Float(j, "turnOnProbability");
      f.turnOffProbability = r.Float(j, "turnOffProbability");
      arena.fountains.push_back(f);
    }
  }
  if (const Json* list = r.Array(json, "bonestickGroups")) {
    for (const Json& j : *list) {
      BonestickGroup g;
      g.groupId = r.Int(j, "groupId");
      g.t_activation = r.Float(j, "t_activation");
      g.t_activation_maxDelay = r.Float(j, "t_activation_maxDelay");
      g.t_deactivation = r.Float(j, "t_deactivation");
      g.t_deactivation_maxDelay = r.Float(j, "t_deactivation_maxDelay");
      g.biscuits_max = r.Int(j, "biscuits_max");
      arena.bonestickGroups.push_back(g);
    }
  }
  if (const Json* list = r.Array(json, "bonestickPoints")) {
    for (const Json& j : *list) {
      BonestickPoint p;
      p.spawnerID = r.Int(j, "spawnerID");
      p.spawnerGroupID = r.Int(j, "spawnerGroupID");
      p.position = r.Vec3(j, "position");
      bool grouped = false;
      // The groups were read above, so that each point can be checked against them. A point whose
      // group does not exist fails the whole arena.
      for (const BonestickGroup& g : arena.bonestickGroups) grouped = grouped || g.groupId == p.spawnerGroupID;
      if (r.ok() && !grouped)
        r.Fail("bonestick point " + std::to_string(p.spawnerID) + " names the unknown group " +
               std::to_string(p.spawnerGroupID));
      arena.bonestickPoints.push_back(p);
    }
  }
  if (const Json* list = r.Array(json, "startSpots")) {
    // The explicit std::string matters: a bare literal would pick the overload that looks for a
    // member of that name inside the value.
    for (const Json& j : *list) arena.startSpots.push_back(r.Vec3(j, std::string("a start spot")));
    if (r.ok() && arena.startSpots.size() != 4)
      r.Fail("there must be four start spots, there are " + std::to_string(arena.startSpots.size()));
  }
  if (!r.ok()) {
    engine::Log::Error(LogPrefix(name) + r.error());
    return std::nullopt;
  }
  return arena;
}

// Reads four tables of text, one string per grid row, into one list ordered by column. The size
// must match the grid from the shapes, so cells baked for another resolution are refused as a
// whole.
std::optional<std::vector<Cell>> ParseCells(const Json& json, int h, int v, std::string_view name) {
  Reader r(name);
  const int ch = r.Int(json, "resolutionHorizontal"), cv = r.Int(json, "resolutionVertical");
  if (r.ok() && (ch != h || cv != v))
    r.Fail("the cells are baked for " + std::to_string(ch) + " x " + std::to_string(cv) + ", the grid is " +
           std::to_string(h) + " x " + std::to_string(v));
  // After a failure the result may be empty or too short, so it must not be indexed before the
  // reader was asked whether all is well.
  auto rows = [&](const char* key) {
    std::vector<std::string> out;
    const Json* list = r.Array(json, key);
    if (!list) return out;
    if (list->size() != static_cast<std::size_t>(v)) r.Fail(std::string("'") + key + "' does not have a row per grid row");
    for (const Json& row : *list) {
      if (!row.is_string() || row.get<std::string>().size() != static_cast<std::size_t>(h)) {
        r.Fail(std::string("a row of '") + key + "' does not have a character per column");
        break;
      }
      out.push_back(row.get<std::string>());
    }
    return out;
  };
  const auto floor = rows("floor"), zone = rows("zone"), targetable = rows("targetable"), cost = rows("cost");
  // From here on each table is known to have v rows of h characters, and the loops below index
  // them without further checks.
  if (!r.ok()) {
    engine::Log::Error(LogPrefix(name) + r.error());
    return std::nullopt;
  }
  std::vector<Cell> cells(static_cast<std::size_t>(h) * static_cast<std::size_t>(v));
  for (int x = 0; x < h && r.ok(); ++x) {
    for (int y = 0; y < v; ++y) {
      // In a grid of 3 rows, the cell at column 2 and row 1 goes to place 2 * 3 + 1 = 7. The
      // tables are indexed the other way round, row first.
      Cell& cell = cells[static_cast<std::size_t>(x * v + y)];
      const auto xs = static_cast<std::size_t>(x), ys = static_cast<std::size_t>(y);
      switch (floor[ys][xs]) {
        case '.': cell.floor = Floor::NONE; break;
        case 'g': cell.floor = Floor::GRASS; break;
        case '#': cell.floor = Floor::NON_WALKABLE; break;
        // A failure ends the outer loop only after the current column. The cells read until then
        // are dropped, and the first problem is the one reported.
        default: r.Fail(std::string("unknown floor '") + floor[ys][xs] + "'");
      }
      cell.zoneID = ZoneOfChar(zone[ys][xs]);
      if (cell.zoneID < 0) r.Fail(std::string("unknown zone '") + zone[ys][xs] + "'");
      const char t = targetable[ys][xs];
      if (t != 'x' && t != '.') r.Fail(std::string("unknown targetable mark '") + t + "'");
      cell.targetable = t == 'x';
      const char c = cost[ys][xs];
      if (c == 'X') cell.cost = AStar::GridNode::kNeverDestination;
      else if (c >= '0' && c <= '9') cell.cost = c - '0';
      else r.Fail(std::string("unknown cost '") + c + "'");
    }
  }
  if (!r.ok()) {
    engine::Log::Error(LogPrefix(name) + r.error());
    return std::nullopt;
  }
  return cells;
}

// Writes the form ParseCells reads, with the same row strings and characters. The cells must be in
// column order, as CellsOf returns them for a grid that Build filled from baked cells.
Json CellsToJson(const std::vector<Cell>& cells, int h, int v) {
  Json rows = {{"resolutionHorizontal", h}, {"resolutionVertical", v}};
  std::vector<std::string> floor, zone, targetable, cost;
  for (int y = 0; y < v; ++y) {
    std::string f, z, t, c;
    for (int x = 0; x < h; ++x) {
      const std::size_t i = static_cast<std::size_t>(x * v + y);
      // A list that is too short is filled up with default cells, so each row keeps its full
      // length.
      const Cell cell = i < cells.size() ? cells[i] : Cell{};
      f += FloorChar(cell.floor);
      z += ZoneChar(cell.zoneID);
      t += cell.targetable ? 'x' : '.';
      c += CostChar(cell.cost);
    }
    floor.push_back(f);
    zone.push_back(z);
    targetable.push_back(t);
    cost.push_back(c);
  }
  rows["floor"] = floor;
  rows["zone"] = zone;
  rows["targetable"] = targetable;
  rows["cost"] = cost;
  return rows;
}

// The shapes are required, the baked cells are not. When the cells are missing or unusable this is
// logged and the arena comes back without them; Build then sees the wrong count and generates the
// nodes.
std::optional<ArenaData> Load(std::string_view name) {
  if (!IsValidName(name)) {
    engine::Log::Error("Arena: '" + std::string(name) + "' is not an arena name");
    return std::nullopt;
  }
  const std::string base = "Arenas/" + std::string(name);
  const std::optional<Json> shapes = engine::Assets::LoadJson(base);
  if (!shapes) {
    engine::Log::Error(LogPrefix(name) + "not found!");
    return std::nullopt;
  }
  std::optional<ArenaData> arena = ParseShapes(*shapes, name);
  if (!arena) return std::nullopt;
  const std::optional<Json> cells = engine::Assets::LoadJson(base + ".cells");
  std::optional<std::vector<Cell>> parsed;
  if (cells) parsed = ParseCells(*cells, arena->resolutionHorizontal, arena->resolutionVertical, name);
  if (parsed) arena->cells = std::move(*parsed);
  else engine::Log::Error(LogPrefix(name) + "no usable baked cells; they are baked from the shapes");
  return arena;
}

// Finds the layer by name or gives the name to the first free one from 8 to 31, so a second call
// returns the same number. With no layer free it logs the problem and answers 0, and the objects
// are built on layer 0.
int EnsureLayer(std::string_view name) {
  const int existing = engine::LayerMask::NameToLayer(name);
  if (existing >= 0) return existing;
  for (int layer = 8; layer < 32; ++layer) {
    if (engine::LayerMask::LayerToName(layer).empty()) {
      engine::LayerMask::SetLayerName(layer, std::string(name));
      return layer;
    }
  }
  engine::Log::Error("Arena: no free layer for '" + std::string(name) + "'");
  return 0;
}

namespace {

// A child placed at a world position.
engine::GameObject* ChildAt(engine::GameObject* parent, std::string_view name, engine::Vector3 position) {
  engine::GameObject* go = engine::tree::Child(parent, name);
  go->transform()->SetPosition(position);
  return go;
}

engine::GameObject* Solid(engine::GameObject* parent, const Box& box, int layer, const char* tag) {
  engine::GameObject* go = ChildAt(parent, box.name, box.center);
  go->SetLayer(layer);
  go->SetTag(tag);
  // The object stands at the centre of the box, so the collider needs a size but no offset.
  go->AddComponent<engine::BoxCollider>()->SetSize(box.size);
  return go;
}

}  // namespace

// Creates the whole arena under one root, so destroying the root removes it. The obstacle, grass
// and fountain lists of the grid are filled before its nodes are made, because generated nodes
// take the place of baked ones only at the end.
ArenaObjects Build(const ArenaData& arena) {
  const int obstacleLayer = EnsureLayer("Obstacles");
  const int grassLayer = EnsureLayer("Grass");
  ArenaObjects out;
  out.root = engine::GameObject::Create("Arena " + arena.name);

  engine::GameObject* gridObject = ChildAt(out.root, "Grid", engine::Vector3{});
  engine::GameObject* obstacles = ChildAt(out.root, "Obstacles", engine::Vector3{});
  engine::GameObject* grass = ChildAt(out.root, "Grass", engine::Vector3{});
  engine::GameObject* fountains = ChildAt(out.root, "Fountains", engine::Vector3{});
  engine::GameObject* points = ChildAt(out.root, "Bonesticks", engine::Vector3{});
  engine::GameObject* spots = ChildAt(out.root, "StartSpots", engine::Vector3{});

  GridGenerator* grid = gridObject->AddComponent<GridGenerator>();
  out.grid = grid;
  grid->resolutionHorizontal = arena.resolutionHorizontal;
  grid->resolutionVertical = arena.resolutionVertical;
  grid->referenceUpperLeft = ChildAt(gridObject, "ReferenceUpperLeft", arena.referenceUpperLeft);
  grid->referenceUpperRight = ChildAt(gridObject, "ReferenceUpperRight", arena.referenceUpperRight);
  grid->referenceDownLeft = ChildAt(gridObject, "ReferenceDownLeft", arena.referenceDownLeft);
  grid->obstaclesMargin = arena.obstaclesMargin;
  grid->fontsMargin = arena.fontsMargin;
  grid->refreshTime = arena.refreshTime;
  grid->materialNavigable = std::make_shared<engine::Material>(arena.materialNavigable);
  grid->materialNotNavigable = std::make_shared<engine::Material>(arena.materialNotNavigable);
  for (const Area& a : arena.areas) {
    GridGenerator::AreaData data;
    data.areaID = a.areaID;
    data.areaAIMaxIterations = a.areaAIMaxIterations;
    data.materialArea = std::make_shared<engine::Material>(a.materialArea);
    data.materialAreaTargetablePoints = std::make_shared<engine::Material>(a.materialAreaTargetablePoints);
    // The areas keep the order of the file, which ParseShapes has checked to be the order of their
    // ids.
    grid->areas.push_back(std::move(data));
  }
  gridObject->AddComponent<GridEditorHelper>()->gridGenerator = grid;

  for (const Box& box : arena.obstacles) {
    engine::GameObject* go = Solid(obstacles, box, obstacleLayer, "Obstacle");
    grid->obstaclesList.emplace_back(go->GetComponent<engine::Collider>());
    out.obstacles.push_back(go);
  }
  for (const Box& box : arena.grass) {
    engine::GameObject* go = Solid(grass, box, grassLayer, "Untagged");
    grid->grassList.emplace_back(go->GetComponent<engine::Collider>());
    out.grass.push_back(go);
  }
  for (const Fountain& f : arena.fountains) {
    // A fountain blocks the way like an obstacle, with the same layer and tag, but it is entered
    // in fontList and not in obstaclesList. The grid has a margin of its own for fountains.
    engine::GameObject* go = Solid(fountains, Box{f.name, f.position, f.size}, obstacleLayer, "Obstacle");
    // The drinking area is the fountain's first child.
    engine::GameObject* drink = ChildAt(go, "Drink", f.position);
    drink->SetTag("Font");
    auto* trigger = drink->AddComponent<engine::SphereCollider>();
    trigger->SetRadius(f.drinkRadius);
    // As a trigger the sphere reports who is inside without stopping them; the box of the fountain
    // is what blocks.
    trigger->SetIsTrigger(true);
    grid->fontList.emplace_back(go);
    out.fountains.push_back(go);
  }
  for (const BonestickPoint& p : arena.bonestickPoints) {
    engine::GameObject* go = ChildAt(points, "Bonestick Point " + std::to_string(p.spawnerID), p.position);
    // The stick is the point's first child, hidden until the server shows it.
    engine::GameObject* stick = ChildAt(go, "Bonestick", p.position);
    stick->SetTag("BoneStick");
    auto* trigger = stick->AddComponent<engine::SphereCollider>();
    trigger->SetRadius(0.5f);
    trigger->SetIsTrigger(true);
    stick->SetActive(false);
    out.bonestickPoints.push_back(go);
  }
  for (std::size_t i = 0; i < arena.startSpots.size(); ++i)
    out.startSpots.push_back(ChildAt(spots, "StartSpot " + std::to_string(i), arena.startSpots[i]));

  // Both factors are widened before the multiplication, so the product is not computed in int. An
  // arena without cells has a size of 0, never equals the count of a valid grid and takes the
  // other branch.
  const std::size_t count =
      static_cast<std::size_t>(arena.resolutionHorizontal) * static_cast<std::size_t>(arena.resolutionVertical);
  if (arena.cells.size() == count) {
    const int h = arena.resolutionHorizontal, v = arena.resolutionVertical;
    // The width of one cell: from x -10 to 10 with 40 columns it is 0.5. Only x is used for
    // columns and only z for rows, so the three reference points must span a rectangle along the
    // axes, with the upper ones at the larger z.
    const float stepH = (arena.referenceUpperRight.x - arena.referenceUpperLeft.x) / static_cast<float>(h);
    const float stepV = (arena.referenceUpperLeft.z - arena.referenceDownLeft.z) / static_cast<float>(v);
    grid->listAreaNodes.reserve(count);
    for (int x = 0; x < arena.resolutionHorizontal; ++x) {
      for (int y = 0; y < arena.resolutionVertical; ++y) {
        // The number of nodes made so far serves as the index. This matches x * rows + y only
        // while x is the outer loop and the list starts empty; swapping the loops would give nodes
        // the cells of others.
        const Cell& cell = arena.cells[grid->listAreaNodes.size()];
        AStar::GridNode node(grid, x, y, cell.floor == Floor::NON_WALKABLE);
        node.id = x * arena.resolutionVertical + y;
        node.position = GridGeometry::CellPosition(arena.referenceUpperLeft, stepH, stepV, x, y);
        node.floor = cell.floor;
        node.zoneID = cell.zoneID;
        node.ai_TargetablePoint = cell.targetable;
        node.cost = cell.cost;
        grid->listAreaNodes.emplace_back(std::move(node));
      }
    }
  } else {
    grid->GenerateNavigationPoints();
    // This must come after the nodes are generated, since it works from their positions and floor
    // types.
    ApplyAuthoring(*grid, arena);
  }
  return out;
}

// Sets zone, target point and cost of each node from the shapes. It overwrites what the nodes held
// before and leaves position and floor as they are.
void ApplyAuthoring(GridGenerator& grid, const ArenaData& arena) {
  // An arena that did not come through ParseShapes may hold a spacing of 0, which would divide by
  // zero below.
  const int spacing = std::max(arena.targetableSpacing, 1);
  for (AI_Node& marker : grid.listAreaNodes) {
    AStar::GridNode& node = marker.node;
    const engine::Vector3 p = node.position;
    node.zoneID = 0;
    for (const Zone& zone : arena.zones) {
      // The lower edges belong to the zone and the upper ones do not, so a node on the border of
      // two touching zones falls into just one. Where zones overlap, the first in the list wins; a
      // node outside all of them keeps zone 0.
      if (p.x >= zone.minX && p.x < zone.maxX && p.z >= zone.minZ && p.z < zone.maxZ) {
        node.zoneID = zone.zoneID;
        break;
      }
    }
    const bool walkable = node.floor != Floor::NON_WALKABLE;
    // Picks one cell in the middle of each square of spacing cells. With a spacing of 3, 3 / 2 is
    // 1, so columns and rows 1, 4, 7 and so on are taken; a spacing of 1 takes each walkable cell.
    node.ai_TargetablePoint = walkable && node.X() % spacing == spacing / 2 && node.Y() % spacing == spacing / 2;
    node.cost = walkable ? 1 : AStar::GridNode::kNeverDestination;
  }
}

// Keeps the order of the grid's own node list. Together with CellsToJson this saves the nodes as
// baked cells, so a later Build can skip generating them.
std::vector<Cell> CellsOf(const GridGenerator& grid) {
  std::vector<Cell> cells;
  cells.reserve(grid.listAreaNodes.size());
  for (const AI_Node& marker : grid.listAreaNodes)
    cells.push_back({marker.node.floor, marker.node.zoneID, marker.node.ai_TargetablePoint, marker.node.cost});
  return cells;
}

}  // namespace Arena
