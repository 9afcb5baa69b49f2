#pragma once
// Matchmaking for the online match ("MULTI_MCH"): players wait with their
// skill (their rating); a player is matched with the waiting players whose
// skill lies within a window that widens while the player waits, four places
// a match. A player who has waited long enough gets a match with whoever is
// in the window, computer-driven rivals filling the empty places. Each
// matched player is sent a "MatchFoundMessage" with the relay's host and
// port and a per-player access token.
//
// MatchFoundMessage:
//   {"@class": "MatchFoundMessage", "matchShortCode": "MULTI_MCH", "matchId",
//    "host", "port", "accessToken",
//    "participants": [{"id", "displayName", "peerId",
//                      "scriptData": {"ELO", "LAST_MATCHES": [...],
//                                     "LOCATION": {"country"}}}, ...]}
// Participants are the humans in peer-id order, peer ids 1..n; "LOCATION"
// is left out when the account has no country.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/relay.h"
#include "server/server_clock.h"

namespace server {

inline constexpr const char* kOnlineMatchShortCode = "MULTI_MCH";

struct MatchmakingRules {
  // Half-width of the skill window when a player starts waiting, and how much
  // it widens each second of the wait.
  double startWindow = 100;
  double windowGrowthPerSecond = 50;
  // After this long a player is matched with whoever is in the window and
  // computer-driven rivals take the empty places.
  double rivalsAfterSeconds = 10;

  // The values of a JSON object {"startWindow", "windowGrowthPerSecond",
  // "rivalsAfterSeconds"} over the defaults; a missing or bad value keeps its
  // default (and is logged).
  static MatchmakingRules FromJson(const nlohmann::json& data);
};

struct Seeker {
  std::string playerId;
  std::string displayName;
  std::int64_t skill = 0;
  std::int64_t elo = 0;
  nlohmann::json lastMatches;  // the account's recent places, or null
  std::string country;
  std::string relayHost;  // the host this player is told to reach the relay at
};

class Matchmaker {
 public:
  using Push = std::function<void(const std::string& playerId, const nlohmann::json& message)>;

  Matchmaker(Relay& relay, std::shared_ptr<const Clock> clock, MatchmakingRules rules, int relayPort, Push push);

  // Starts a wait, or updates the skill of one already waiting (its wait goes on).
  void Enter(Seeker seeker);
  // Ends a wait; false when the player was not waiting.
  bool Leave(const std::string& playerId);
  // Makes the matches that are due and sends their messages.
  void Tick();
  std::size_t Waiting() const;
  // The relay port players are told (known once the relay is listening).
  void SetRelayPort(int port) { relayPort_ = port; }
  // Matches made elsewhere than on the relay given at construction (on the
  // relay's workers, each listening on a port of its own): the match and the
  // port its players are told (0: the relay port above).
  struct Placed {
    Relay::NewMatch match;
    int port = 0;
  };
  using Placement = std::function<Placed(const std::vector<std::string>& playerIds)>;
  void SetPlacement(Placement placement);

 private:
  struct Ticket {
    Seeker seeker;
    std::int64_t sinceMs;
  };
  double Window(const Ticket& t, std::int64_t nowMs) const;
  nlohmann::json FoundMessage(const Placed& placed, const std::vector<Ticket>& players, std::size_t self) const;

  Relay& relay_;
  std::shared_ptr<const Clock> clock_;
  MatchmakingRules rules_;
  std::atomic<int> relayPort_;
  Push push_;
  mutable std::mutex mutex_;
  std::vector<Ticket> waiting_;  // oldest first
  Placement placement_;          // guarded by mutex_
};

}  // namespace server
