#pragma once
// The backend across the network, as `--server HOST:PORT` names it: requests
// over WebSocket to that address, match sessions over ENet to the relay each
// match-found message names. The game's side of the joint, like
// embedded_backend.h for the backend in the process.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/backend_client.h"

namespace Net {

struct ServerAddress {
  std::string host;
  int port = 0;
};

// "HOST:PORT" (a port 1..65535); nothing for anything else.
std::optional<ServerAddress> ParseServerAddress(std::string_view text);

// Points the client at the server, with the device id of the data folder,
// and sends real-time sessions over the network.
void ConnectToServer(platform::BackendClient& client, const ServerAddress& server,
                     const std::filesystem::path& appDataFolder);

}  // namespace Net
