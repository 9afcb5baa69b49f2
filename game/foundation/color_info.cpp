#include "game/foundation/color_info.h"

#include <map>
#include <string>

#include "engine/assets.h"
#include "engine/log.h"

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
  info->matchTeamColors = info->teamColors;
  info->matchPeeTeamColors = info->peeTeamColors;
  info->matchSpriteGradientMaterials = info->spriteGradientMaterials;
  (*cache)[std::string(assetPath)] = info;
  return info;
}
