#pragma once
// The client library over the network: backend requests over a WebSocket
// connection, and real-time sessions over ENet. Each runs its own thread;
// what comes in goes through the client library's queues to the main
// thread. A lost connection fails every request still waiting (the client
// hands them over as errors), and the library is told its session ended
// ("SessionTerminatedMessage"); the next request connects again.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/backend_transport.h"
#include "platform/rt_session.h"

namespace platform {

// Requests to ws://host:port/.
std::shared_ptr<Transport> MakeWebSocketTransport(std::string host, int port);

// A session survives this long without hearing from the other side, both
// here and at the relay: an outage of ten seconds keeps it.
inline constexpr std::uint32_t kRelaySessionTimeoutMs = 12000;

// A real-time session with the relay at host:port.
std::unique_ptr<RTConnection> MakeENetConnection(const std::string& host, int port, const std::string& accessToken);

}  // namespace platform
