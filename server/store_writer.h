#pragma once
// Group commit. Requests from every session queue for one writer thread that
// owns the store. It takes whatever is queued as one batch: one transaction,
// each request inside its own savepoint, and one synced commit for all. A
// request is answered only once its batch is durable; when the commit fails
// every request of the batch is answered with a storage error instead.
//
// A lone request is written at once (a batch of one, one sync); under load
// the requests that arrive during one sync share the next.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/account_store.h"

namespace server {

class StoreWriter {
 public:
  struct Outcome {
    nlohmann::json reply = nlohmann::json::object();
    bool keep = false;  // commit what the request changed; else its savepoint is rolled back
    // Runs on the writer once the batch is durable, just before the reply
    // goes out (a sign-in opens its session here).
    std::function<void(nlohmann::json& reply)> onDurable;
  };
  // Runs on the writer thread, inside the batch's transaction.
  using Job = std::function<Outcome(AccountStore& store)>;

  StoreWriter(std::unique_ptr<AccountStore> store, std::size_t maxBatch);
  // Answers what is queued, then stops the thread.
  ~StoreWriter();
  StoreWriter(const StoreWriter&) = delete;
  StoreWriter& operator=(const StoreWriter&) = delete;

  // Queues the job and waits until its batch is durable; returns its reply.
  // Once the job is queued the writer may be destroyed before Run returns.
  nlohmann::json Run(Job job);
  // Queues the job and returns at once; `done` gets its reply on the writer
  // thread once its batch is durable (keep it short: the next batch waits).
  // Every job queued is answered, also when the writer stops.
  using Done = std::function<void(nlohmann::json reply)>;
  void Submit(Job job, Done done);

  struct Counts {
    std::uint64_t batches = 0;
    std::uint64_t requests = 0;
  };
  Counts Totals() const;
  // Requests waiting for the next batch.
  std::size_t Queued() const;

 private:
  struct Pending;
  void Loop();
  void Enqueue(Pending* pending);
  void RunBatch(const std::vector<Pending*>& batch);

  std::unique_ptr<AccountStore> store_;
  const std::size_t maxBatch_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Pending*> queue_;
  bool stopping_ = false;
  Counts totals_;
  std::thread thread_;
};

}  // namespace server
