#pragma once
// The nearest-node search of the grid, shared by its source files.

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/match/grid/grid_generator.h"

template <class Accept>
GridGenerator::GridNode* GridGenerator::Nearest(engine::Vector3 p, Accept&& accept) {
  if (_listNodes.empty()) return nullptr;
  GridNode* best = nullptr;
  float bestDistance = std::numeric_limits<float>::infinity();
  auto consider = [&](GridNode& node) {
    if (!accept(node)) return;
    const float d = engine::Vector3::Distance(node.position, p);
    if (!best || d < bestDistance || (d == bestDistance && node.id < best->id)) {
      best = &node;
      bestDistance = d;
    }
  };

  // The cells lie on a regular lattice, so the search walks square rings
  // around the cell under the point and stops once no farther ring can hold
  // a nearer node. Odd lattices and odd points get the plain scan.
  const float sh = std::fabs(stepHorizontal), sv = std::fabs(stepVertical);
  const float minStep = std::min(sh, sv);
  const engine::Vector3 origin = _listNodes.front().position;
  const bool latticeUsable = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && minStep > 0 &&
                             std::isfinite(minStep) && _listNodes.size() > 64;
  if (!latticeUsable) {
    for (GridNode& node : _listNodes) consider(node);
    return best;
  }
  const double fx = (static_cast<double>(p.x) - origin.x) / stepHorizontal;
  const double fy = (static_cast<double>(origin.z) - p.z) / stepVertical;
  const int cx = static_cast<int>(std::clamp(std::round(fx), 0.0, static_cast<double>(builtH_ - 1)));
  const int cy = static_cast<int>(std::clamp(std::round(fy), 0.0, static_cast<double>(builtV_ - 1)));
  // Rounding of the stored positions, with room to spare.
  const float tolerance = 0.01f * minStep + 1e-5f * (std::fabs(origin.x) + std::fabs(origin.z) + std::fabs(p.x) +
                                                     std::fabs(p.z) + builtH_ * sh + builtV_ * sv);
  const int maxRing = std::max({cx, builtH_ - 1 - cx, cy, builtV_ - 1 - cy});
  for (int k = 0; k <= maxRing; ++k) {
    const int x0 = cx - k, x1 = cx + k, y0 = cy - k, y1 = cy + k;
    for (int x = std::max(x0, 0); x <= std::min(x1, builtH_ - 1); ++x) {
      if (y0 >= 0) consider(*Node(x, y0));
      if (k > 0 && y1 < builtV_) consider(*Node(x, y1));
    }
    for (int y = std::max(y0 + 1, 0); y <= std::min(y1 - 1, builtV_ - 1); ++y) {
      if (x0 >= 0) consider(*Node(x0, y));
      if (k > 0 && x1 < builtH_) consider(*Node(x1, y));
    }
    // Every node of ring k + 1 lies at least k + 0.5 steps away.
    if (best && (static_cast<float>(k) + 0.5f) * minStep - tolerance > bestDistance) break;
  }
  return best;
}

