#pragma once
// What the upgrade screens' two files share: the record, the backend's card
// counts, and the show, picture and fill calls on widgets that may be gone.

#include <map>
#include <string>
#include <type_traits>

#include "engine/objects/game_object.h"
#include "engine/ui/graphic.h"
#include "game/care/upgrade_costs.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/main_game.h"
#include "game/match/match_online.h"
#include "game/online/game_sparks_manager.h"

namespace UpgradeWidgets {

inline Data::GameData* Record() {
  Data::DataManager* data = Comp::MainGame::dataManager;
  return data ? &data->GameData() : nullptr;
}

template <class T>
void SetShown(const engine::Ref<T>& c, bool shown) {
  if constexpr (std::is_same_v<T, engine::GameObject>) {
    if (engine::GameObject* g = c.Get()) g->SetActive(shown);
  } else {
    if (T* t = c.Get()) t->gameObject()->SetActive(shown);
  }
}
inline void SetSprite(const engine::Ref<engine::Image>& image, const std::string& sprite) {
  if (engine::Image* i = image.Get()) i->sprite = sprite;
}
inline void SetFill(const engine::Ref<engine::Image>& image, float fill) {
  if (engine::Image* i = image.Get()) i->SetFillAmount(fill);
}

// The card name of an id in a code table; empty when it has none.
inline std::string Code(const std::map<int, std::string>& table, int id) {
  const auto it = table.find(id);
  return it == table.end() ? std::string() : it->second;
}

// The backend's count of that card name, as last read; 0 when none.
inline int CardsHeld(const std::string& code) {
  const Net::GameSparksManager* online = MatchOnline::Manager();
  return online && !code.empty() ? UpgradeCosts::CardCount(online->Currencies(), code) : 0;
}

}  // namespace UpgradeWidgets
