/*
 * Parses a server address and points the backend client and the real-time sessions at the network.
 * ConnectToServer uses the address as given, so the port range is checked only in the parser.
 */
#include "game/online/network_backend.h"

#include <charconv>

#include "platform/ad_network.h"
#include "platform/device_id.h"
#include "platform/network_clients.h"
#include "platform/rt_session.h"
#include "platform/store.h"

namespace Net {

std::optional<ServerAddress> ParseServerAddress(std::string_view text) {
  // The last colon splits the text, so "::1:9000" gives host "::1" and port 9000.
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
  int port = 0;
  const auto digits = text.substr(colon + 1);
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  // from_chars stops at the first character that is not a digit, so the end check refuses "80a"; a
  // number too large for int fails through ec.
  if (ec != std::errc() || end != digits.data() + digits.size() || port < 1 || port > 65535) return std::nullopt;
  return ServerAddress{std::string(text.substr(0, colon)), port};
}

void ConnectToServer(platform::BackendClient& client, const ServerAddress& server,
                     const std::filesystem::path& appDataFolder) {
  client.SetDeviceId(platform::LoadOrCreateDeviceId(appDataFolder));
  client.SetTransport(platform::MakeWebSocketTransport(server.host, server.port));
  platform::RTSession::SetConnectionFactory(&platform::MakeENetConnection);
  // The store's and the ad network's keys are theirs: their stand-ins sign on
  // the server's side, and the game holds no key.
  platform::Store::Get().SetReceiptSigning([](std::string_view) { return std::string(); });
  platform::AdNetwork::Get().SetRewardSigning(nullptr);
}

}  // namespace Net
