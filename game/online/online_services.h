#pragma once
// The backend client as the root adds it: with the backend running embedded
// in this process (its SQLite file under the application-data folder), so
// the game plays with no server to start. For MainGame::UpperServices:
//
//   services.addGameSparksManager = &Net::AddEmbeddedGameSparksManager;
//   services.removeGameSparksManager = &Net::RemoveEmbeddedGameSparksManager;

#include "game/foundation/game_sparks_client.h"

namespace Net {

// Starts the embedded backend (once), points the client library at it and
// adds the backend client to the root. Without a root: nothing. When the
// backend cannot start the client is still added; its requests are then
// answered with errors.
GameSparksClient* AddEmbeddedGameSparksManager();
// Removes the backend client and stops the embedded backend.
void RemoveEmbeddedGameSparksManager();

}  // namespace Net
