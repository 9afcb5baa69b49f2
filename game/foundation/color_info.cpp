/*
 * Builds the team palette from its JSON asset and deals it out to the teams of a match. Load
 * validates the colours, makes two materials for each and caches the result by path;
 * RandomizeColors draws a permutation and passes it to SetMatchColors, and MatchIDToGeneralID maps
 * a match team back to the palette by comparing colours.
 */
#include "game/foundation/color_info.h"

#include <map>
#include <string>

#include "engine/files/assets.h"
#include "engine/app/log.h"
#include "engine/math/random.h"
#include "engine/time/time.h"

namespace {

bool ReadColour(const nlohmann::json& c, engine::Color& out) {
  if (!c.is_array() || c.size() != 4) return false;
  for (const auto& n : c)
    if (!n.is_number()) return false;
  out = {c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), c[3].get<float>()};
  return true;
}

}  // namespace

std::shared_ptr<ColorInfo> ColorInfo::Load(std::string_view assetPath) {
  // Only complete palettes are stored, so a failed load is tried and logged again on the next
  // call. Callers with the same path share one object, and a shuffle by one is seen by them all.
  static auto* cache = new std::map<std::string, std::shared_ptr<ColorInfo>, std::less<>>();
  if (auto it = cache->find(assetPath); it != cache->end()) return it->second;
  const std::string where = "ColorInfo: " + std::string(assetPath);
  const auto json = engine::Assets::LoadJson(assetPath);
  if (!json || !json->is_object() || !json->contains("teamColors") || !(*json)["teamColors"].is_array() ||
      (*json)["teamColors"].size() != 4) {
    engine::Log::Error(where + " needs \"teamColors\" with four colours");
    return nullptr;
  }
  const nlohmann::json& colors = (*json)["teamColors"];
  auto info = std::make_shared<ColorInfo>();
  for (std::size_t i = 0; i < 4; ++i) {
    engine::Color colour;
    if (!ReadColour(colors[i], colour)) {
      engine::Log::Error(where + ": colour " + std::to_string(i) + " is not [r, g, b, a]");
      return nullptr;
    }
    info->teamColors[i] = colour;
    info->peeTeamColors[i] = std::make_shared<engine::Material>("Pee_" + std::to_string(i));
    info->peeTeamColors[i]->SetColor("_Color", colour);
    info->spriteGradientMaterials[i] = std::make_shared<engine::Material>("Gradient_" + std::to_string(i));
    info->spriteGradientMaterials[i]->SetColor("_Color", colour);
  }
  // The material arrays copy pointers, so a match entry and its palette entry are the same
  // material, and changing one changes both.
  info->matchTeamColors = info->teamColors;
  info->matchPeeTeamColors = info->peeTeamColors;
  info->matchSpriteGradientMaterials = info->spriteGradientMaterials;
  (*cache)[std::string(assetPath)] = info;
  return info;
}

void ColorInfo::RandomizeColors() {
  // Adding 1000 before the second remainder keeps the seed in range for times before 1970: a
  // remainder of -250 becomes 750.
  engine::Random::InitState(static_cast<std::uint32_t>(((engine::Time::UtcNowUnixMs() % 1000) + 1000) % 1000));
  std::vector<int> left = {0, 1, 2, 3};
  std::array<int, 4> perm{};
  for (int k = 0; !left.empty(); ++k) {
    // Draws without repeats: from {0, 1, 2, 3} a draw of r = 2 takes entry 2 and leaves {0, 1, 3},
    // where another r = 2 takes entry 3.
    const int r = engine::Random::Range(0, static_cast<int>(left.size()));
    perm[static_cast<std::size_t>(k)] = left[static_cast<std::size_t>(r)];
    left.erase(left.begin() + r);
  }
  SetMatchColors(perm);
}

void ColorInfo::SetMatchColors(const std::array<int, 4>& perm) {
  for (std::size_t k = 0; k < 4; ++k) {
    const auto p = static_cast<std::size_t>(perm[k]);
    // Reads only the palette arrays, never the previous match order, so repeated calls do not
    // compound.
    matchTeamColors[k] = teamColors[p];
    matchPeeTeamColors[k] = peeTeamColors[p];
    matchSpriteGradientMaterials[k] = spriteGradientMaterials[p];
  }
}

int ColorInfo::MatchIDToGeneralID(int matchID) const {
  if (matchID < 0 || matchID >= static_cast<int>(matchTeamColors.size())) return 0;
  // With perm {2, 0, 3, 1}, match team 0 wears palette colour 2 and gives 2. If two palette
  // entries had equal colours, the lower index would be returned for both.
  for (std::size_t i = 0; i < matchTeamColors.size(); ++i)
    if (teamColors[i] == matchTeamColors[static_cast<std::size_t>(matchID)]) return static_cast<int>(i);
  return 0;
}
