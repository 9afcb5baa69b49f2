/*
 * Runs jobs from many threads on one writer thread, which alone uses the store. Run and Submit put
 * a Pending in the queue; Loop takes up to maxBatch_ of them in order, and RunBatch executes them
 * in one transaction and then answers each. The mutex covers the queue, the stop flag and the
 * totals, but not the running of a batch, so callers can go on queueing during a commit.
 */
#include "server/store_writer.h"

#include <exception>
#include <future>
#include <string>

#include "server/server_log.h"

namespace server {

namespace {

nlohmann::json StorageError() { return nlohmann::json{{"error", {{"backend", "STORAGE"}}}}; }

}  // namespace

// Run keeps its Pending on its own stack and waits on the reply; Submit allocates one, which
// RunBatch deletes after calling done.
struct StoreWriter::Pending {
  Job job;
  std::promise<nlohmann::json> reply;  // when no done is given
  Done done;                           // owns the pending, freed once answered
};

// thread_ is the last member declared, so the mutex, queue and totals exist before Loop starts
// using them.
StoreWriter::StoreWriter(std::unique_ptr<AccountStore> store, std::size_t maxBatch)
    : store_(std::move(store)), maxBatch_(maxBatch > 0 ? maxBatch : 1), thread_([this] { Loop(); }) {}

StoreWriter::~StoreWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wake_.notify_one();
  }
  thread_.join();
}

nlohmann::json StoreWriter::Run(Job job) {
  Pending pending{std::move(job), {}, nullptr};
  auto reply = pending.reply.get_future();
  Enqueue(&pending);
  return reply.get();
}

void StoreWriter::Submit(Job job, Done done) {
  Enqueue(new Pending{std::move(job), {}, std::move(done)});
}

void StoreWriter::Enqueue(Pending* pending) {
  // Woken under the lock: once it is released the writer may answer,
  // stop and be destroyed, so nothing of it is touched after.
  std::lock_guard lock(mutex_);
  queue_.push_back(pending);
  wake_.notify_one();
}

StoreWriter::Counts StoreWriter::Totals() const {
  std::lock_guard lock(mutex_);
  return totals_;
}

std::size_t StoreWriter::Queued() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void StoreWriter::Loop() {
  std::vector<Pending*> batch;
  for (;;) {
    batch.clear();
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // The wait ends with an empty queue only when stopping, so whatever was queued before the
      // stop is still run and answered first.
      if (queue_.empty()) return;
      while (!queue_.empty() && batch.size() < maxBatch_) {
        batch.push_back(queue_.front());
        queue_.pop_front();
      }
      ++totals_.batches;
      totals_.requests += batch.size();
    }
    RunBatch(batch);
  }
}

void StoreWriter::RunBatch(const std::vector<Pending*>& batch) {
  std::vector<Outcome> outcomes(batch.size());
  bool ok = store_->Begin();
  for (std::size_t i = 0; ok && i < batch.size(); ++i) {
    if (!store_->Savepoint()) {
      ok = false;
      break;
    }
    Outcome& outcome = outcomes[i];
    try {
      outcome = batch[i]->job(*store_);
    } catch (const std::exception& e) {
      Log::Error(std::string("StoreWriter: a request failed: ") + e.what());
      // With keep false a job that threw has its savepoint rolled back, and the batch carries on
      // with the next job.
      outcome = Outcome{nlohmann::json{{"error", {{"backend", "INTERNAL"}}}}, false, nullptr};
    }
    // A savepoint that can be neither released nor rolled back fails the whole batch, including
    // the jobs that already ran.
    ok = outcome.keep ? store_->ReleaseSavepoint() : store_->RollbackToSavepoint();
  }
  if (ok) ok = store_->Commit();
  if (!ok) {
    store_->Rollback();
    Log::Error("StoreWriter: a batch of " + std::to_string(batch.size()) + " requests was not stored");
  }
  for (std::size_t i = 0; i < batch.size(); ++i) {
    // After a failed batch the jobs' own replies are dropped and no onDurable runs, since nothing
    // they describe was stored.
    nlohmann::json reply = ok ? std::move(outcomes[i].reply) : StorageError();
    if (ok && outcomes[i].onDurable) {
      try {
        outcomes[i].onDurable(reply);
      } catch (const std::exception& e) {
        Log::Error(std::string("StoreWriter: a reply could not be completed: ") + e.what());
        reply = nlohmann::json{{"error", {{"backend", "INTERNAL"}}}};
      }
    }
    if (!batch[i]->done) {
      // This may let Run return and end the life of its Pending, so the entry is not used again
      // afterwards.
      batch[i]->reply.set_value(std::move(reply));
      continue;
    }
    std::unique_ptr<Pending> owned(batch[i]);
    try {
      owned->done(std::move(reply));
    } catch (const std::exception& e) {
      Log::Error(std::string("StoreWriter: a reply could not be handed on: ") + e.what());
    }
  }
}

}  // namespace server
