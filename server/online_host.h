#pragma once
// The whole backend of online play in one object: the account service, the
// relay and the matchmaking that joins them. The game embeds one; the
// network server puts its transports in front of one.

#include <memory>

#include "server/backend_service.h"
#include "server/matchmaker.h"
#include "server/relay.h"

namespace server {

struct OnlineHostOptions {
  BackendOptions backend;
  // The clock of matchmaking and the relay; the system clock when empty.
  std::shared_ptr<const Clock> realtimeClock;
  RelayOptions relay;
  MatchmakingRules matchmaking;
  int relayPort = 0;  // told to players in the match-found message
};

class OnlineHost {
 public:
  // Nothing (and a log line) when the backend's store cannot be opened.
  static std::unique_ptr<OnlineHost> Open(OnlineHostOptions options);
  ~OnlineHost();

  BackendService& Backend() { return *backend_; }
  server::Relay& Relay() { return *relay_; }
  server::Matchmaker& Matchmaker() { return *matchmaker_; }

  // Makes due matches, then runs the relay's matches.
  void Tick();

 private:
  OnlineHost() = default;
  std::unique_ptr<BackendService> backend_;
  std::unique_ptr<server::Relay> relay_;
  std::unique_ptr<server::Matchmaker> matchmaker_;
};

}  // namespace server
