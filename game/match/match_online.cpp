/*
 * Downcasts the root's backend client at each call, giving null for another type.
 */
#include "game/match/match_online.h"

#include "game/foundation/main_game.h"
#include "game/online/game_sparks_manager.h"

namespace MatchOnline {

Net::GameSparksManager* Manager() { return dynamic_cast<Net::GameSparksManager*>(Comp::MainGame::gamesparksManager); }

}  // namespace MatchOnline
