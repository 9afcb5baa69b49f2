#pragma once
// The relay on several threads: matches spread over workers, each match on
// one. A worker is an ENet server on a port of its own, with a relay of its
// own (its matches, tokens and sessions) and a thread that runs both, so a
// match's packets are read, checked and sent on one thread and the workers
// share nothing on that path but the count of connections per address. A
// new match goes to the worker holding the fewest; its players are told
// that worker's port.
//
// Threads: CreateMatch and the getters may be called from any thread.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/enet_relay.h"
#include "server/match_results.h"
#include "server/matchmaker.h"
#include "server/relay.h"
#include "server/server_clock.h"

namespace server {

struct RelayWorkersOptions {
  std::size_t workers = 4;
  // Worker k listens on server.port + k, or on any free port when it is 0;
  // the bounds hold per worker, the one per address across them all.
  RelayServerOptions server;
  // Of the relays the workers after the first make for themselves: their
  // rules, clock and results listener. A seeded relay gives each its own seed.
  RelayOptions relay;
  std::shared_ptr<const Clock> clock;
  MatchResultsListener* listener = nullptr;
  // A worker takes what has come once per period and sleeps between (0:
  // each datagram as it comes). ENet passes over every peer of its host on
  // each service, so fewer services cost less: at 1,000 matches on eight
  // workers, 500 us took about 40 % less of the processors for up to half
  // a millisecond more delay (bench/relay_bench.cpp).
  std::chrono::microseconds servicePeriod{500};
};

class RelayWorkers {
 public:
  // The first worker serves `first` (the online host's relay, with its own
  // listener); nothing (logged) when a port cannot be bound.
  static std::unique_ptr<RelayWorkers> Start(Relay& first, RelayWorkersOptions options);
  ~RelayWorkers();
  RelayWorkers(const RelayWorkers&) = delete;
  RelayWorkers& operator=(const RelayWorkers&) = delete;

  // A match on the worker holding the fewest (the first among equals).
  Matchmaker::Placed CreateMatch(const std::vector<std::string>& playerIds);
  // Ends every worker's thread; their connections close with the object.
  void Stop();

  std::size_t Size() const { return workers_.size(); }
  int Port(std::size_t worker) const { return workers_.at(worker)->server->Port(); }
  Relay& RelayOf(std::size_t worker) { return *workers_.at(worker)->relay; }

 private:
  struct Worker {
    std::unique_ptr<Relay> own;  // none for the first worker
    Relay* relay = nullptr;
    std::unique_ptr<ENetRelayServer> server;
    std::thread thread;
  };
  RelayWorkers() = default;
  void Run(Worker& worker);

  std::vector<std::unique_ptr<Worker>> workers_;
  std::chrono::microseconds servicePeriod_{0};
  std::atomic<bool> stop_{false};
};

}  // namespace server
