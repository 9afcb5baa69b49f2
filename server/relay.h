#pragma once
// The real-time relay: matches of four places, each with its match script.
// A peer joins with the access token made for its place. The token holds
// the place while its match lasts: one session at a time, and one that
// ended (a cut longer than the session's timeout) can join again with it
// and gets its place back; from then on
// the relay stamps the sender of everything it sends, forwards the
// client-to-clients packets to their targets (empty list: every other human
// of the match, never back to the sender), hands the client-to-relay packets
// to the script and drops everything else. It is transport-neutral: each
// joined peer is reached through its RelayLink, in this process or over the
// network.
//
// Threads: every call may come from any thread; the relay takes its own lock
// and calls the links with it held, so a link must not call back into the
// relay. The results listener is called without the lock.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/match_results.h"
#include "server/match_script.h"
#include "server/server_clock.h"
#include "wire/rt_wire.h"

namespace server {

class RelayLink {
 public:
  virtual ~RelayLink() = default;
  virtual void Deliver(const wire::Packet& packet, wire::Delivery delivery) = 0;
  virtual void PeerConnected(int peerId) = 0;
  virtual void PeerDisconnected(int peerId) = 0;
  // The match is over: the relay has let go of this peer.
  virtual void Closed() = 0;
  // True once nothing was heard from the peer for longer than a session
  // lasts: it is gone, though its transport has not said so yet.
  virtual bool Silent() const { return false; }
  // A new session of the same place took over from this silent one: the
  // relay has let go of it.
  virtual void Replaced() {}
};

using RelaySession = std::uint64_t;

struct JoinResult {
  RelaySession session = 0;  // 0: refused
  int peerId = 0;
  std::vector<int> activePeers;  // the connected humans, this peer included
  std::string refusal;
  bool Ok() const { return session != 0; }
};

struct RelayOptions {
  MatchScriptRules script;
  // 0: from the system's random source. A seeded relay repeats its matches,
  // their ids included (so it wants a fresh store of bookings); the access
  // tokens stay secret either way.
  std::uint64_t seed = 0;
};

struct RelayCounters {
  std::uint64_t forwarded = 0;        // deliveries of client-to-clients packets
  std::uint64_t forged = 0;           // naming a player the sender does not drive
  std::uint64_t noDog = 0;            // speaking for a dog without naming a player of the match
  std::uint64_t toRival = 0;          // addressed to a rival's own peer
  std::uint64_t notForClients = 0;    // relay-script ops or unknown ops sent by a client
  std::uint64_t refusedJoins = 0;
};

class Relay {
 public:
  explicit Relay(std::shared_ptr<const Clock> clock, RelayOptions options = {});
  ~Relay();

  struct NewMatch {
    std::string matchId;
    std::vector<std::string> tokens;  // one per human, peer ids 1, 2, ...
  };
  // A match for these accounts (at most four); the other places get rivals.
  NewMatch CreateMatch(const std::vector<std::string>& playerIds);

  JoinResult Join(std::string_view token, std::shared_ptr<RelayLink> link);
  // The packet's sender is overwritten with the session's peer id.
  void Receive(RelaySession session, wire::Packet& packet, std::span<const int> targets, wire::Delivery delivery);
  void Leave(RelaySession session);
  // Runs every match's script on the relay's clock and closes finished matches.
  void Tick();

  void SetResultsListener(MatchResultsListener* listener);
  RelayCounters Counters() const;
  std::size_t MatchCount() const;

 private:
  struct Match;
  struct Session {
    Match* match = nullptr;
    int peer = 0;
    std::shared_ptr<RelayLink> link;
    bool warned = false;  // one log line per session for dropped packets
  };
  struct Match {
    Match(std::string id, std::vector<std::string> players, const MatchScriptRules& rules, std::uint64_t seed,
          std::int64_t nowMs)
        : script(std::move(id), std::move(players), rules, seed, nowMs) {}
    MatchScript script;
    std::map<int, RelaySession> peers;  // connected humans
    std::vector<std::string> tokens;    // every token of the match, to forget at its close
  };
  struct Token {
    Match* match;
    int peer;
  };

  void Flush(Match& match);  // delivers the script's outbox
  // Ends a session: the others hear its peer left. returning: a new session
  // of its own takes the place now, so the match stays open for it.
  void Release(RelaySession id, bool returning);
  void CloseMatch(Match& match);
  void Drop(Session& session, std::uint64_t& counter, const char* why);
  std::string NewMatchId();

  mutable std::mutex mutex_;
  std::shared_ptr<const Clock> clock_;
  RelayOptions options_;
  std::mt19937_64 seeds_;
  std::mt19937_64 ids_;  // match ids of a seeded relay
  std::map<std::string, std::unique_ptr<Match>> matches_;
  std::unordered_map<std::string, Token> tokens_;
  std::unordered_map<RelaySession, Session> sessions_;
  RelaySession nextSession_ = 1;
  RelayCounters counters_;
  MatchResultsListener* listener_ = nullptr;
  std::vector<MatchStart> pendingStarts_;
  std::vector<MatchResults> pendingResults_;
};

}  // namespace server
