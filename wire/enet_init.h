#pragma once
// ENet's process-wide start, once for every host of the process.

#include <functional>
#include <string_view>

namespace wire {

// Where the wire's lines go: each caller points it at its own log (the
// relay at the backend's, the game's client at the engine's).
using LogLine = std::function<void(std::string_view line)>;

// False when the library could not start; the first caller's logError hears
// why, once for the process.
bool StartENet(const LogLine& logError);

// The data of the relay's disconnect when it lets a session go because its
// match is over: that session's token admits nobody any more, so the client
// does not try to join again.
inline constexpr unsigned kDisconnectMatchOver = 1;

}  // namespace wire
