/*
 * Builds a pool of relay servers, runs each on a thread of its own and places new matches on them.
 * Start binds all the servers before it launches a thread, so a failed bind leaves none to join.
 * Each thread then loops in Run until Stop raises the shared flag and joins it. CreateMatch runs
 * on its caller's thread and reads the relays' match counts while those loops go on.
 */
#include "server/relay_workers.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>

#include "server/server_log.h"

namespace server {

std::unique_ptr<RelayWorkers> RelayWorkers::Start(Relay& first, RelayWorkersOptions options) {
  if (options.workers == 0) {
    Log::Error("RelayWorkers: a relay needs at least one worker");
    return nullptr;
  }
  // Two workers from 65535 would need 65536 and are refused; one worker there passes.
  if (options.server.port != 0 && options.server.port + options.workers - 1 > 65535) {
    Log::Error("RelayWorkers: " + std::to_string(options.workers) + " workers from port " +
               std::to_string(options.server.port) + " run past the last port");
    return nullptr;
  }
  std::unique_ptr<RelayWorkers> pool(new RelayWorkers());
  // A negative period becomes 0, which Run takes as unpaced.
  pool->servicePeriod_ = std::max(options.servicePeriod, std::chrono::microseconds(0));
  auto counts = std::make_shared<AddressCounts>();
  for (std::size_t k = 0; k < options.workers; ++k) {
    auto worker = std::make_unique<Worker>();
    if (k == 0) {
      worker->relay = &first;
    } else {
      RelayOptions relay = options.relay;
      // Distinct seeds, so seeded workers never draw the same match ids.
      if (relay.seed != 0) relay.seed += 0x9E3779B97F4A7C15ull * k;
      worker->own = std::make_unique<Relay>(options.clock, std::move(relay));
      worker->own->SetResultsListener(options.listener);
      worker->relay = worker->own.get();
    }
    RelayServerOptions server = options.server;
    if (server.port != 0) server.port += static_cast<int>(k);
    worker->server = std::make_unique<ENetRelayServer>(*worker->relay, server, counts);
    if (!worker->server->Start()) return nullptr;
    pool->workers_.push_back(std::move(worker));
  }
  for (std::size_t k = 0; k < pool->workers_.size(); ++k) {
    Worker* w = pool->workers_[k].get();
    // The thread keeps raw pointers to the pool and its worker. Both live on the heap, so
    // returning the pool's unique_ptr does not move them.
    w->thread = std::thread([p = pool.get(), w] { p->Run(*w); });
    // Named, so a profile or top tells the workers apart.
    pthread_setname_np(w->thread.native_handle(), ("relay " + std::to_string(k)).c_str());
  }
  return pool;
}

// The threads must end before the members they use are destroyed, and destroying a joinable
// std::thread would terminate the process.
RelayWorkers::~RelayWorkers() { Stop(); }

// Calling this again is harmless, since joined threads are no longer joinable. A paced worker may
// first finish its sleep.
void RelayWorkers::Stop() {
  stop_ = true;
  for (auto& worker : workers_)
    if (worker->thread.joinable()) worker->thread.join();
}

// The worker's network and its matches' scripts, all on its thread.
void RelayWorkers::Run(Worker& worker) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kTick = std::chrono::milliseconds(10);
  const bool paced = servicePeriod_.count() > 0;
  auto nextTick = Clock::now();
  while (!stop_.load(std::memory_order_relaxed)) {
    const auto began = Clock::now();
    worker.server->Service(paced ? 0 : 1);
    const auto now = Clock::now();
    if (now >= nextTick) {
      worker.server->Tick();
      // Counted from now, not from the missed deadline, so a late loop runs one tick and no burst
      // to catch up.
      nextTick = now + kTick;
    }
    if (!paced) continue;
    worker.server->Flush();  // what this service and tick queued, now rather than a period later
    // Measured from the start of the round: at 500 us, a round that took 200 sleeps about 300, and
    // one that overran goes straight on.
    std::this_thread::sleep_until(began + servicePeriod_);
  }
}

Matchmaker::Placed RelayWorkers::CreateMatch(const std::vector<std::string>& playerIds) {
  Worker* least = workers_.front().get();
  std::size_t fewest = least->relay->MatchCount();
  // An empty worker ends the search, as no count can be lower. The strict comparison below keeps
  // the earlier worker on a tie.
  for (std::size_t k = 1; k < workers_.size() && fewest > 0; ++k) {
    const std::size_t held = workers_[k]->relay->MatchCount();
    if (held < fewest) least = workers_[k].get(), fewest = held;
  }
  return {least->relay->CreateMatch(playerIds), least->server->Port()};
}

}  // namespace server
