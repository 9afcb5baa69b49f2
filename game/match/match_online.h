#pragma once
// The online client as the match reaches it: the backend client the root
// added (MainGame::gamesparksManager), when it is the game's own.

namespace Net {
class GameSparksManager;
}

namespace MatchOnline {

// Nothing outside a run with the backend client (tests, tools).
Net::GameSparksManager* Manager();

}  // namespace MatchOnline
