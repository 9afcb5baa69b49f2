/*
 * Keeps the announced players as three parallel lists, filled together and searched by peer id.
 */
#include "game/online/match_records.h"

#include <string>

#include "engine/app/log.h"

namespace Net {

void PlayerListInfo::AddPlayerInfo(std::uint32_t peer, std::uint32_t player, std::uint32_t dog) {
  peerId.push_back(peer);
  playerId.push_back(player);
  dogId.push_back(dog);
  engine::Log::Info("Added player with dog ID: " + std::to_string(dog));
}

std::uint32_t PlayerListInfo::GetDogID(int lookingForId) const {
  // Without this, -1 would cast to 4294967295 and could match a peer id.
  if (lookingForId < 0) return 0;
  for (std::size_t i = 0; i < peerId.size(); ++i)
    if (peerId[i] == static_cast<std::uint32_t>(lookingForId)) return dogId[i];
  return 0;
}

}  // namespace Net
