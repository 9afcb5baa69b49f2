#include "game/match/match_packets.h"

#include <utility>

namespace MatchPackets {

namespace {
Watcher& TheWatcher() {
  static Watcher watcher;
  return watcher;
}

void Send(const Packet& packet) {
  // The online client's real-time session takes them once the match joins it.
  if (const Watcher& w = TheWatcher()) w(packet);
}
}  // namespace

void SendPeeAmount(int player, float amount, int isDrinking) {
  Send({OC_GAMEPLAY_PEE_AMOUNT, player, amount, isDrinking});
}

void SendPeeState(int player, bool isPeeing) { Send({OC_GAMEPLAY_PEE_STATE, player, 0, isPeeing ? 1 : 0}); }

void SetWatcher(Watcher watcher) { TheWatcher() = std::move(watcher); }

}  // namespace MatchPackets
