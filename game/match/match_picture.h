#pragma once
// Drawing a match's picture, rows from the bottom, RGBA8 words. One set of
// helpers for every picture of a match: the grid's floor and walls, cell by
// cell, and text in a small built-in pixel font; and the main job's picture
// made with them: the arena the match played (floor, walls, obstacles,
// fountains) under the paint of the glorp render texture, each dog's last
// place, and a key below with each team's colour, place, share, name and
// who drove it.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/render_texture.h"
#include "game/match/match_runner.h"

class GridGenerator;
namespace AStar {
class GridNode;
}
namespace MatchScene {
struct Scene;
}

namespace MatchPicture {

// The colours of the floor nobody painted, what no dog can walk on (the
// walls, and the margins the grid keeps around obstacles), the arena's
// obstacles and its fountains.
inline constexpr engine::Color32 kFloor{90, 122, 90, 255};
inline constexpr engine::Color32 kWall{48, 48, 48, 255};
inline constexpr engine::Color32 kObstacle{112, 86, 62, 255};
inline constexpr engine::Color32 kFountain{150, 215, 240, 255};
inline constexpr engine::Color32 kKeyBackground{24, 24, 24, 255};
inline constexpr engine::Color32 kText{255, 255, 255, 255};

// Words of width x height, rows from the bottom.
struct Canvas {
  int width = 0, height = 0;
  std::span<std::uint32_t> words;

  // The part of the rectangle [x0, x1) x [y0, y1) inside the canvas.
  void Fill(int x0, int y0, int x1, int y1, engine::Color32 colour);
  // Text from its top-left corner (y counted from the bottom, so the text
  // runs down from y - 1), each font pixel a square of scale; letters are
  // drawn as capitals, anything the font has not as '?'. Returns the x after it.
  int Text(int x, int y, std::string_view text, engine::Color32 colour, int scale);
};

// The font's cell: 5 x 7 pixels and a pixel between letters.
inline constexpr int kGlyphWidth = 5, kGlyphHeight = 7, kGlyphAdvance = 6;

struct Rect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// Each grid node's rectangle filled with its floor's colour: the team's
// colour of the team that painted it last, when teamColours is given, else
// floor or wall.
void DrawGrid(Canvas& canvas, const GridGenerator& grid, const std::function<Rect(const AStar::GridNode&)>& rectOf,
              std::span<const engine::Color32> teamColours = {});

struct KeyLine {
  int team = 0;  // its colour is the match's colour of this team
  std::string text;
};
// The key's height in pixels for this many lines.
int KeyHeight(std::size_t lines);

// The main job's picture: the glorp render texture's size plus the key
// below it. Empty when the scene has no glorp texture or camera.
MatchRunner::Picture MainJob(const MatchScene::Scene& scene, const std::vector<KeyLine>& key);

}  // namespace MatchPicture
