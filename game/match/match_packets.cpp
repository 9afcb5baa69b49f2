#include "game/match/match_packets.h"

#include <utility>

#include "game/foundation/main_game.h"
#include "game/online/game_sparks_manager.h"

namespace MatchPackets {

namespace {

Watcher& TheWatcher() {
  static Watcher watcher;
  return watcher;
}

Net::GameSparksManager* Online() { return dynamic_cast<Net::GameSparksManager*>(Comp::MainGame::gamesparksManager); }

}  // namespace

// To every peer (an empty target list); outside a match session the online
// client drops them without a word.
void SendPeeAmount(int player, float amount, int isDrinking) {
  if (const Watcher& w = TheWatcher()) w({OC_GAMEPLAY_PEE_AMOUNT, player, amount, isDrinking});
  if (Net::GameSparksManager* online = Online()) online->SendPeeAmount(player, amount, isDrinking, {});
}

void SendPeeState(int player, bool isPeeing) {
  if (const Watcher& w = TheWatcher()) w({OC_GAMEPLAY_PEE_STATE, player, 0, isPeeing ? 1 : 0});
  if (Net::GameSparksManager* online = Online()) online->SendData(player, isPeeing ? 1 : 0, {});
}

void SetWatcher(Watcher watcher) { TheWatcher() = std::move(watcher); }

}  // namespace MatchPackets
