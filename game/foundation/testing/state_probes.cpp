// The foundation's process-wide state a test must put back: MainGame's
// service fields and the dog model's backend clock.

#include <string>

#include "engine/testing/state_check.h"
#include "game/foundation/backend_clock.h"
#include "game/foundation/main_game.h"

namespace {

// Lists the fields whose pointer is not null, in table order and joined by commas: with only
// i18nManager and adsManager set it returns "i18nManager, adsManager". A service field left out of
// the table would stay unnoticed here.
std::string SetFields() {
  using Comp::MainGame;
  const std::pair<const char*, const void*> fields[] = {
      {"inputManager", MainGame::inputManager},
      {"i18nManager", MainGame::i18nManager},
      {"soundManager", MainGame::soundManager},
      {"dataManager", MainGame::dataManager},
      {"sceneLoader", MainGame::sceneLoader},
      {"localNotificationManager", MainGame::localNotificationManager},
      {"gamesparksManager", MainGame::gamesparksManager},
      {"adsManager", MainGame::adsManager},
      {"analyticsManager", MainGame::analyticsManager},
      {"purchaseManager", MainGame::purchaseManager},
  };
  std::string set;
  for (const auto& [name, value] : fields)
    if (value) set += (set.empty() ? "" : ", ") + std::string(name);
  return set.empty() ? "all empty" : set;
}

// The call runs while static objects are initialised, so linking this file into a test program is
// enough to register both probes. Nothing reads the variable, hence maybe_unused.
[[maybe_unused]] const bool installed = engine::testing::AddStateProbes({
    {"MainGame's service fields", SetFields, engine::testing::kStrictProgram},
    {"the backend clock", [] { return std::string(Data::HasBackendClock() ? "set" : "none"); }},
});

}  // namespace
