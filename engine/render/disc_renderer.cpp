/*
 * Supplies each mark's size and colour and keeps the per-world lists of enabled marks that cameras
 * walk.
 */
#include "engine/render/disc_renderer.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/objects/game_object.h"

namespace engine {

namespace {
// Per world (main thread only); a world's entry empties as its marks go.
std::map<const World*, std::vector<DiscRenderer*>>& Lists() {
  static auto* lists = new std::map<const World*, std::vector<DiscRenderer*>>();  // lives to process exit
  return *lists;
}
}  // namespace

// The absolute value keeps a mirrored object's radius positive.
float DiscRenderer::Radius() const { return std::fabs(transform()->lossyScale().x) * 0.5f; }

Color DiscRenderer::DrawColor() const {
  const MaterialPtr m = CurrentMaterial();
  return m ? m->GetColor("_Color") : Color::White();
}

// An unknown world gets a shared empty list, without a new entry. Do not hold the reference while
// marks are disabled: the last one to go erases the list.
const std::vector<DiscRenderer*>& DiscRenderer::Enabled(const World& world) {
  static const std::vector<DiscRenderer*> none;
  auto it = Lists().find(&world);
  return it == Lists().end() ? none : it->second;
}

void DiscRenderer::OnEnable() { Lists()[gameObject()->world()].push_back(this); }

void DiscRenderer::OnDisable() {
  auto it = Lists().find(gameObject()->world());
  if (it == Lists().end()) return;
  std::erase(it->second, this);
  if (it->second.empty()) Lists().erase(it);
}

}  // namespace engine
