/*
 * One process-wide table of 32 layer names serves lookups both ways, and masks are built from the
 * same lookups, so a renamed layer takes effect at once in them all.
 */
#include "engine/objects/layers.h"

#include <array>

namespace engine {

namespace {
std::array<std::string, 32>& Names() {
  static std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n{};
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
  return names;
}
}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  // Unnamed slots hold empty strings, so without this an empty name would match the first of them.
  if (name.empty()) return -1;
  const auto& n = Names();
  for (int i = 0; i < 32; ++i)
    if (n[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer >= 32) return {};
  return Names()[static_cast<std::size_t>(layer)];
}

void LayerMask::SetLayerName(int layer, std::string name) {
  if (layer >= 0 && layer < 32) Names()[static_cast<std::size_t>(layer)] = std::move(name);
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  unsigned mask = 0;
  // Unknown names add no bit: {"Water", "UI"} gives 16 | 32 = 48.
  for (auto name : names)
    if (int l = NameToLayer(name); l >= 0) mask |= 1u << l;
  return static_cast<int>(mask);
}

}  // namespace engine
