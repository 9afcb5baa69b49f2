#pragma once
// "Now" on the backend's clock for the dog model: the backend client's
// time, or 0001-01-01 (as the client counts before its first reading) when
// there is no client yet.

#include "framework/core/date_time.h"
#include "game/foundation/main_game.h"

namespace Data {

inline Zelvo::DateTime BackendTimeNow() {
  return Comp::MainGame::gamesparksManager ? Comp::MainGame::gamesparksManager->ServerTimeNow()
                                           : Zelvo::DateTime(0, Zelvo::DateTimeKind::Utc);
}

}  // namespace Data
