#pragma once
// The real-time packets a match dog sends about itself, in one place: the
// tank (op 102) and the peeing state (op 103). They go out through the
// online client's real-time session (GameSparksManager); a watcher (the
// arena demonstration, tests) sees each one as it is sent.

#include <functional>

#include "game/online/game_sparks_manager.h"
#include "wire/rt_ops.h"

namespace MatchPackets {

inline constexpr int OC_GAMEPLAY_PEE_AMOUNT = wire::op::kPeeAmount;
inline constexpr int OC_GAMEPLAY_PEE_STATE = wire::op::kPeeState;

struct Packet {
  int opCode = 0;
  int player = 0;
  float amount = 0;  // op 102: the tank in seconds
  int flag = 0;      // op 102: drinking 1 or 0; op 103: peeing 1 or 0
  bool operator==(const Packet&) const = default;
};

void SendPeeAmount(int player, float amount, int isDrinking);
void SendPeeState(int player, bool isPeeing);

using Watcher = std::function<void(const Packet&)>;
// One watcher at a time; an empty one stops watching.
void SetWatcher(Watcher watcher);

}  // namespace MatchPackets
