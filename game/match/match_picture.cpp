/*
 * Draws a match seen from above as an array of colour words, with the arena in the rows above a
 * strip that holds the key. MainJob paints in layers, each over the last: walls, grid cells,
 * obstacles, fountains, the glorp texture's paint, then the dogs' marks. The arena is drawn on a
 * scratch texture of the glorp texture's size, so pixels projected by the glorp camera fit it
 * directly, and is then copied above the key. Row zero is the bottom one, and y grows upward in
 * the shapes and the text alike.
 */
#include "game/match/match_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>

#include "engine/objects/game_object.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "game/foundation/color_info.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/match_scene.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/roster/net_players_controller.h"

namespace MatchPicture {

namespace {

// The font: seven rows of five pixels a glyph, the leftmost the high bit.
struct Glyph {
  char c;
  // Top row first, while the canvas counts rows from the bottom; Text turns the order round.
  std::array<std::uint8_t, kGlyphHeight> rows;
};
// The question mark must stay last, because GlyphOf falls back to the last entry. Letters are
// listed as capitals, since the lookup turns lower case into upper case first.
constexpr Glyph kFont[] = {
    {' ', {0, 0, 0, 0, 0, 0, 0}},
    {'0', {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}},
    {'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'2', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}},
    {'3', {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}},
    {'4', {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}},
    {'5', {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}},
    {'6', {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}},
    {'7', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}},
    {'8', {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}},
    {'9', {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}},
    {'A', {0b01110, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}},
    {'B', {0b11110, 0b10001, 0b10001, 0b11110, 0b10001, 0b10001, 0b11110}},
    {'C', {0b01110, 0b10001, 0b10000, 0b10000, 0b10000, 0b10001, 0b01110}},
    {'D', {0b11100, 0b10010, 0b10001, 0b10001, 0b10001, 0b10010, 0b11100}},
    {'E', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b11111}},
    {'F', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'G', {0b01110, 0b10001, 0b10000, 0b10111, 0b10001, 0b10001, 0b01111}},
    {'H', {0b10001, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}},
    {'I', {0b01110, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'J', {0b00111, 0b00010, 0b00010, 0b00010, 0b00010, 0b10010, 0b01100}},
    {'K', {0b10001, 0b10010, 0b10100, 0b11000, 0b10100, 0b10010, 0b10001}},
    {'L', {0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b11111}},
    {'M', {0b10001, 0b11011, 0b10101, 0b10101, 0b10001, 0b10001, 0b10001}},
    {'N', {0b10001, 0b10001, 0b11001, 0b10101, 0b10011, 0b10001, 0b10001}},
    {'O', {0b01110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'P', {0b11110, 0b10001, 0b10001, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'Q', {0b01110, 0b10001, 0b10001, 0b10001, 0b10101, 0b10010, 0b01101}},
    {'R', {0b11110, 0b10001, 0b10001, 0b11110, 0b10100, 0b10010, 0b10001}},
    {'S', {0b01111, 0b10000, 0b10000, 0b01110, 0b00001, 0b00001, 0b11110}},
    {'T', {0b11111, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100}},
    {'U', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'V', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01010, 0b00100}},
    {'W', {0b10001, 0b10001, 0b10001, 0b10101, 0b10101, 0b10101, 0b01010}},
    {'X', {0b10001, 0b10001, 0b01010, 0b00100, 0b01010, 0b10001, 0b10001}},
    {'Y', {0b10001, 0b10001, 0b10001, 0b01010, 0b00100, 0b00100, 0b00100}},
    {'Z', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b11111}},
    {'.', {0, 0, 0, 0, 0, 0b01100, 0b01100}},
    {',', {0, 0, 0, 0, 0b01100, 0b00100, 0b01000}},
    {':', {0, 0b01100, 0b01100, 0, 0b01100, 0b01100, 0}},
    {'%', {0b11000, 0b11001, 0b00010, 0b00100, 0b01000, 0b10011, 0b00011}},
    {'(', {0b00010, 0b00100, 0b01000, 0b01000, 0b01000, 0b00100, 0b00010}},
    {')', {0b01000, 0b00100, 0b00010, 0b00010, 0b00010, 0b00100, 0b01000}},
    {'-', {0, 0, 0, 0b11111, 0, 0, 0}},
    {'+', {0, 0b00100, 0b00100, 0b11111, 0b00100, 0b00100, 0}},
    {'/', {0, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0}},
    {'_', {0, 0, 0, 0, 0, 0, 0b11111}},
    {'\'', {0b00100, 0b00100, 0b01000, 0, 0, 0, 0}},
    {'"', {0b01010, 0b01010, 0b01010, 0, 0, 0, 0}},
    {'?', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0, 0b00100}},
};

// Works on single bytes, so a UTF-8 character of two bytes comes out as two question marks.
const Glyph& GlyphOf(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const Glyph& g : kFont)
    if (g.c == c) return g;
  return kFont[std::size(kFont) - 1];  // '?'
}

// The key: a line a team, a swatch of its colour then its text.
constexpr int kKeyScale = 2;
// Seven rows at scale 2 are 14 pixels, and 6 more for spacing make 20 a line.
constexpr int kKeyLine = kGlyphHeight * kKeyScale + 6;
constexpr int kKeyMargin = 6;
// 16 pixels, one more than the text above and below, which leaves 4 between the swatches of
// neighbouring lines.
constexpr int kSwatch = kGlyphHeight * kKeyScale + 2;

// A dog's last place: a dark ring, a white one, its team's colour inside (pixels).
constexpr float kMarkRadius = 7, kMarkWhite = 5.5f, kMarkInside = 4;

// A team outside 0 to 3, or a scene without colours, gets the text colour, so callers need not
// check the number.
engine::Color32 TeamColour(const MatchScene::Scene& scene, int team) {
  if (!scene.colours || team < 0 || team >= 4) return kText;
  return engine::Color32::From(scene.colours->matchTeamColors[static_cast<std::size_t>(team)]);
}

// Source over: the paint's alpha blends it over what is under it.
std::uint32_t Over(std::uint32_t paint, std::uint32_t under) {
  const engine::Color32 p = engine::Color32::FromWord(paint);
  if (p.a == 255) return paint;
  if (p.a == 0) return under;
  const engine::Color32 u = engine::Color32::FromWord(under);
  // Weighted mean in integers; adding 127 before the division rounds to the nearest value. Paint
  // 200 over 100 at alpha 127 gives 38200 / 255, about 149.8, and comes out as 150 where plain
  // division would give 149.
  auto mix = [&](std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>((a * p.a + b * (255 - p.a) + 127) / 255);
  };
  // The result is opaque: what lies under the paint counts as solid, whatever its own alpha.
  return engine::Color32{mix(p.r, u.r), mix(p.g, u.g), mix(p.b, u.b), 255}.Word();
}

// A box collider's rectangle on the texture, seen from above.
std::optional<Rect> BoxRect(const engine::Camera& camera, const engine::GameObject& object) {
  const auto* box = object.GetComponent<engine::BoxCollider>();
  if (!box) return std::nullopt;
  // The half size is laid along the world's axes from the centre, with no turn applied, so two
  // opposite corners are enough to give the rectangle.
  const engine::Vector3 centre = object.transform()->position() + box->center();
  const engine::Vector3 half = box->size() * 0.5f;
  const auto a = camera.TargetPixel(centre - half), b = camera.TargetPixel(centre + half);
  // If the camera cannot place one of the corners there is no rectangle, and the caller leaves the
  // object out.
  if (!a || !b) return std::nullopt;
  // The camera may map a larger world coordinate to a smaller pixel, so the corners are sorted to
  // keep x0 <= x1 and y0 <= y1, as Fill expects.
  return Rect{static_cast<int>(std::lround(std::min(a->x, b->x))), static_cast<int>(std::lround(std::min(a->y, b->y))),
              static_cast<int>(std::lround(std::max(a->x, b->x))), static_cast<int>(std::lround(std::max(a->y, b->y)))};
}

}  // namespace

// The far edges x1 and y1 are not painted, so rectangles that share an edge do not overlap. A
// rectangle partly outside is cut to the canvas, and the colour replaces what was there without
// blending.
void Canvas::Fill(int x0, int y0, int x1, int y1, engine::Color32 colour) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, width), y1 = std::min(y1, height);
  const std::uint32_t word = colour.Word();
  for (int y = y0; y < y1; ++y)
    std::fill_n(words.begin() + static_cast<std::ptrdiff_t>(y) * width + x0, std::max(0, x1 - x0), word);
}

// Here y is the edge just above the glyphs, and the text grows downward from it. At scale 2 with y
// = 40, the top row of a glyph fills pixel rows 38 and 39 and its bottom row fills 26 and 27.
// Returns the x where a next character would start.
int Canvas::Text(int x, int y, std::string_view text, engine::Color32 colour, int scale) {
  for (const char c : text) {
    const Glyph& g = GlyphOf(c);
    for (int row = 0; row < kGlyphHeight; ++row)
      for (int col = 0; col < kGlyphWidth; ++col)
        if ((g.rows[static_cast<std::size_t>(row)] >> (kGlyphWidth - 1 - col)) & 1u)
          Fill(x + col * scale, y - (row + 1) * scale, x + (col + 1) * scale, y - row * scale, colour);
    x += kGlyphAdvance * scale;
  }
  return x;
}

void DrawGrid(Canvas& canvas, const GridGenerator& grid, const std::function<Rect(const AStar::GridNode&)>& rectOf,
              std::span<const engine::Color32> teamColours) {
  for (const AStar::GridNode& node : grid.Nodes()) {
    engine::Color32 colour = node.floor == AStar::GridNode::FloorType::NON_WALKABLE ? kWall : kFloor;
    // The owner's colour wins over floor or wall, but only when colours were given and the owner
    // is a valid index into them; otherwise the cell keeps its plain colour.
    if (const auto& owner = node.owner();
        !teamColours.empty() && owner && *owner >= 0 && static_cast<std::size_t>(*owner) < teamColours.size())
      colour = teamColours[static_cast<std::size_t>(*owner)];
    const Rect r = rectOf(node);
    canvas.Fill(r.x0, r.y0, r.x1, r.y1, colour);
  }
}

// Margins above and below plus the lines: 4 lines take 12 + 80 = 92 pixels, and an empty key still
// takes 12.
int KeyHeight(std::size_t lines) { return 2 * kKeyMargin + static_cast<int>(lines) * kKeyLine; }

// Returns an empty picture when the scene lacks the glorp texture or its camera, or when the
// scratch texture cannot be made.
MatchRunner::Picture MainJob(const MatchScene::Scene& scene, const std::vector<KeyLine>& key) {
  const engine::RenderTexture* texture = scene.glorpTexture.get();
  const engine::Camera* camera = scene.glorpCamera ? scene.glorpCamera->GetComponent<engine::Camera>() : nullptr;
  if (!texture || !camera) return {};
  const int w = texture->width(), h = texture->height(), keyHeight = KeyHeight(key.size());
  MatchRunner::Picture out{w, h + keyHeight, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * (h + keyHeight))};
  // A view of out's words, so they must not be resized while it is in use.
  Canvas all{out.width, out.height, out.words};
  all.Fill(0, 0, w, keyHeight, kKeyBackground);
  // The arena, drawn on a texture of the glorp texture's size: the part of
  // the picture above the key.
  const std::shared_ptr<engine::RenderTexture> drawn = engine::RenderTexture::Create(w, h, "MatchPicture");
  if (!drawn) return {};
  Canvas arena{w, h, drawn->Words()};
  // Whatever the grid does not cover keeps the wall colour.
  arena.Fill(0, 0, w, h, kWall);
  // A point the camera cannot place becomes 0, 0; a cell with both corners unplaced is then an
  // empty rectangle and draws nothing.
  auto pixel = [&](engine::Vector3 world) {
    const auto p = camera->TargetPixel(world);
    return p ? std::array<int, 2>{static_cast<int>(std::lround(p->x)), static_cast<int>(std::lround(p->y))}
             : std::array<int, 2>{0, 0};
  };
  if (const GridGenerator* grid = scene.arena.grid) {
    // A node's rectangle reaches halfway to its neighbours, so the cells tile.
    const float halfH = grid->stepHorizontal * 0.5f, halfV = grid->stepVertical * 0.5f;
    DrawGrid(arena, *grid, [&](const AStar::GridNode& node) {
      // Neighbours compute their shared edge from the same world line, so it rounds to the same
      // pixel. With a step of 2, a cell at x = 10 spans 9 to 11 and the next one 11 to 13, and
      // Fill leaves out the far edge.
      const auto a = pixel(node.position - engine::Vector3{halfH, 0, halfV});
      const auto b = pixel(node.position + engine::Vector3{halfH, 0, halfV});
      return Rect{std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[0], b[0]), std::max(a[1], b[1])};
    });
  }
  // An obstacle that reaches past the grid's edge is one of its walls.
  for (const engine::GameObject* o : scene.arena.obstacles)
    if (const auto r = BoxRect(*camera, *o))
      arena.Fill(r->x0, r->y0, r->x1, r->y1, r->x0 < 0 || r->y0 < 0 || r->x1 > w || r->y1 > h ? kWall : kObstacle);
  // After the obstacles, so a fountain shows where the two overlap.
  for (const engine::GameObject* o : scene.arena.fountains)
    if (const auto r = BoxRect(*camera, *o)) arena.Fill(r->x0, r->y0, r->x1, r->y1, kFountain);
  // The paint over the arena.
  const auto paint = texture->Words();
  // One index serves both arrays, because the scratch texture was made with the paint texture's
  // width and height. The marks come later so that paint does not cover them.
  for (std::size_t i = 0; i < paint.size(); ++i) arena.words[i] = Over(paint[i], arena.words[i]);
  // One slot a team, filled first from the scene's dogs and then from the roster, which wins where
  // it knows the player. A dog without a network controller takes its place in the list as its
  // team.
  std::array<const engine::Transform*, 4> dogs{};
  for (std::size_t i = 0; i < scene.dogs.size(); ++i) {
    const int team = scene.dogs[i].net ? scene.dogs[i].net->PlayerNumber() : static_cast<int>(i);
    if (team >= 0 && team < 4 && scene.dogs[i].object)
      dogs[static_cast<std::size_t>(team)] = scene.dogs[i].object->transform();
  }
  if (scene.roster)
    for (int team = 0; team < 4; ++team)
      if (const engine::Transform* t = scene.roster->GetPlayer(team)) dogs[static_cast<std::size_t>(team)] = t;
  for (int team = 0; team < 4; ++team) {
    const engine::Transform* t = dogs[static_cast<std::size_t>(team)];
    if (!t) continue;
    const auto p = camera->TargetPixel(t->position());
    // A position that is missing or not finite has no pixel, so that dog gets no mark.
    if (!p || !std::isfinite(p->x) || !std::isfinite(p->y)) continue;
    // Largest disc first: each smaller one covers the middle of the last and leaves a ring 1.5
    // pixels wide. They are stamped on the scratch texture itself, so the copy below must come
    // after them.
    drawn->StampDisc(*p, kMarkRadius, kKeyBackground);
    drawn->StampDisc(*p, kMarkWhite, kText);
    drawn->StampDisc(*p, kMarkInside, TeamColour(scene, team));
  }
  // Skips keyHeight rows of w words each, which puts the arena's bottom row right above the key.
  std::copy(arena.words.begin(), arena.words.end(), out.words.begin() + static_cast<std::ptrdiff_t>(w) * keyHeight);
  // The key, first line at the top.
  const int maxChars = (w - kKeyMargin * 2 - kSwatch - 8) / (kGlyphAdvance * kKeyScale);
  for (std::size_t i = 0; i < key.size(); ++i) {
    // With two lines the key is 52 high and the tops are 46 and 26; the second swatch ends at 10,
    // which is the margin of 6 plus the 4 between lines.
    const int top = keyHeight - kKeyMargin - static_cast<int>(i) * kKeyLine;
    all.Fill(kKeyMargin, top - kSwatch, kKeyMargin + kSwatch, top, kText);
    // One pixel smaller on each side, so the fill before it stays visible as a border.
    all.Fill(kKeyMargin + 1, top - kSwatch + 1, kKeyMargin + kSwatch - 1, top - 1, TeamColour(scene, key[i].team));
    const std::string_view text(key[i].text);
    // One pixel below the swatch's top, which centres the 14 pixel text on the 16 pixel swatch.
    // Text too long for the width is cut off.
    all.Text(kKeyMargin + kSwatch + 8, top - 1, text.substr(0, static_cast<std::size_t>(std::max(0, maxChars))), kText,
             kKeyScale);
  }
  return out;
}

}  // namespace MatchPicture
