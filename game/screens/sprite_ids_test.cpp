// Every sprite id the game shows is in the authored sprite list
// (assets/Sprites/sprites.json): those the assets name and those the
// screens' components are made with.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/app/application.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "engine/ui/sprite.h"
#include "game/match/level_match.h"
#include "game/screens/country_flags.h"
#include "game/screens/hud_game_over_panel.h"
#include "game/screens/hud_main_menu.h"

namespace {

// The string values of the keys that name sprites, anywhere in the document.
void Collect(const nlohmann::json& j, std::set<std::string>& out) {
  // Only these keys are looked at, so an asset that names its sprite under another key goes
  // unchecked until that key is added here.
  static const std::set<std::string> keys = {"sprite", "dogButton", "radarIcon"};
  if (j.is_object()) {
    for (const auto& [key, value] : j.items()) {
      // An empty string is left out, since the final check would otherwise look it up as an id.
      if (keys.contains(key) && value.is_string() && !value.get<std::string>().empty()) out.insert(value.get<std::string>());
      // The search goes on below every value, whatever its key, so names nested at any depth are
      // found; plain values end the recursion.
      Collect(value, out);
    }
  } else if (j.is_array()) {
    for (const auto& v : j) Collect(v, out);
  }
}

TEST(SpriteIds, EveryIdTheAssetsAndTheScreensUseIsListed) {
  const std::shared_ptr<const engine::SpriteList> list = engine::SpriteList::Load();
  // Fatal, because the last loop dereferences the list.
  ASSERT_TRUE(list);
  std::set<std::string> used;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(engine::Application::AssetPath())) {
    // The list is what the ids are checked against, so it must not count as a place that uses
    // them.
    if (!entry.is_regular_file() || entry.path().extension() != ".json" || entry.path().filename() == "sprites.json")
      continue;
    std::ifstream in(entry.path());
    // With exceptions turned off, a malformed file gives a discarded value and is passed over
    // instead of ending the test.
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_discarded()) Collect(doc, used);
  }
  // Without these two known ids, a walk that found no files would let the final loop pass with
  // little to check.
  EXPECT_TRUE(used.contains("Skills/Sprites/Whistle")) << "the walk reaches the skills";
  EXPECT_TRUE(used.contains("Dogs/Sprites/Labrador_Radar")) << "and the dogs";

  // The components are created just to read the sprite ids they hold from the start; no screen is
  // opened.
  auto* results = engine::GameObject::Create("Results")->AddComponent<HUD_GameOverPanel>();
  for (const std::string* s : {&results->glorpPanelOrange, &results->glorpPanelBlue, &results->glorpPanelGreen,
                               &results->glorpPanelPurple})
    used.insert(*s);
  used.insert(results->spriteMedals.begin(), results->spriteMedals.end());
  used.insert(results->spriteMedalsSmall.begin(), results->spriteMedalsSmall.end());
  auto* match = engine::GameObject::Create("Match")->AddComponent<LevelMatch>();
  for (const std::string* s : {&match->backgroundScoreOrange, &match->backgroundScoreBlue,
                               &match->backgroundScoreGreen, &match->backgroundScorePurple})
    used.insert(*s);
  used.insert("Flags/png/default");
  auto* home = engine::GameObject::Create("Home")->AddComponent<HUD_MainMenu>();
  for (const std::string* s : {&home->femaleSprite, &home->maleSprite, &home->dogNormalCardSprite,
                               &home->dogLevelUpCardSprite, &home->dogCardsNormalArrowSprite,
                               &home->dogCardsLevelUpArrowSprite, &home->progressBarNotFilled, &home->progressBarFilled})
    used.insert(*s);
  const std::string table = CountryFlags::ShippedTable();
  for (const std::string_view code : {"BR", "DE", "ES", "FR", "GB", "IT", "JP", "MX", "US"}) {
    const std::optional<std::string> flag = CountryFlags::FlagSprite(table, code);
    EXPECT_TRUE(flag) << code << " has no line in the country table";
    // The expectation above does not stop the test, so a missing flag must not be dereferenced;
    // the remaining countries are still checked.
    if (flag) used.insert(*flag);
  }

  // A non-fatal check, so one run reports all the missing ids, and the set names each of them
  // once.
  for (const std::string& id : used) EXPECT_TRUE(list->Has(id)) << id << " is not in assets/Sprites/sprites.json";
}

}  // namespace
