#pragma once
// The palette of the four team colours (authored data, shared by everything
// that colours a team): the general palette and the per-match arrays, which
// the match fills with a shuffled copy. Entries 0, 1, 2 are the orange, blue
// and green teams, entry 3 the purple one.
//
// Asset: { "teamColors": [[r, g, b, a] x 4] }; each entry also gets a
// marking material and a gradient material ("_Color" = the colour). The
// match arrays start in palette order.

#include <array>
#include <memory>
#include <string_view>

#include "engine/render/material.h"
#include "engine/math/color.h"

class ColorInfo {
 public:
  std::array<engine::Color, 4> teamColors{};
  std::array<engine::MaterialPtr, 4> peeTeamColors{};
  std::array<engine::MaterialPtr, 4> spriteGradientMaterials{};
  std::array<engine::Color, 4> matchTeamColors{};
  std::array<engine::MaterialPtr, 4> matchPeeTeamColors{};
  std::array<engine::MaterialPtr, 4> matchSpriteGradientMaterials{};

  // One shared palette per asset path for the run; nothing (logged) when
  // the asset is missing or malformed.
  static std::shared_ptr<ColorInfo> Load(std::string_view assetPath);

  // A new permutation of the palette into the match arrays, drawn from the
  // engine's shared generator seeded with the millisecond (0..999) of the
  // current UTC time (the tutorials' matches).
  void RandomizeColors();
  // Team k of the match takes palette entry perm[k]; perm must be a
  // permutation of 0..3 (the caller checks).
  void SetMatchColors(const std::array<int, 4>& perm);
  // The first palette index whose colour equals the team's match colour; 0
  // when none does, or for a team outside 0..3.
  int MatchIDToGeneralID(int matchID) const;
};
