#pragma once
// A found match as the backend's match-found message describes it: the
// relay's host and port, this player's access token, the match id and the
// human participants in peer-id order. Built once per message, never changed.

#include <optional>
#include <string>
#include <vector>

#include "platform/backend_client.h"

namespace Net {

class RTSessionInfo {
 public:
  class RTPlayer {
   public:
    RTPlayer(std::string displayName, std::string id, int peerId, int elo, std::optional<std::vector<int>> matches,
             std::string countryCode);

    std::string _displayName;
    std::string _id;
    int _peerId = 0;  // 1-based; the match's player number is _peerId - 1
    bool _isOnline = false;
    int _elo = 0;
    std::optional<std::vector<int>> _lastMatches;  // recent finishing places; nothing when absent
    std::string _countryCode;                       // "B" when the participant carries no data
  };

  RTSessionInfo() = default;
  // Nothing (logged) when the message has no valid port; a participant
  // without a valid peer id is left out (logged).
  static std::optional<RTSessionInfo> FromMessage(const platform::BackendData& message);

  const std::string& GetHostURL() const { return _hostURL; }
  const std::string& GetAccessToken() const { return _acccessToken; }
  int GetPortID() const { return _portID; }
  const std::string& GetMatchID() const { return _matchID; }
  const std::vector<RTPlayer>& GetPlayerList() const { return _playerList; }
  int GetPlayerCount() const { return static_cast<int>(_playerList.size()); }

 private:
  std::string _hostURL;
  std::string _acccessToken;
  int _portID = 0;
  std::string _matchID;
  std::vector<RTPlayer> _playerList;
  std::string _countryCode;  // declared by the record, never set
};

}  // namespace Net
