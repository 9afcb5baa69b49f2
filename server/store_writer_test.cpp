/*
 * Tests the writer against a real store on disk: how requests are grouped, what a refused or
 * throwing job leaves behind, when and in what order replies come, and what happens at shutdown.
 * Most tests first block the writer inside a batch with HoldWriter, queue their requests and
 * confirm the count with WaitQueued, then release it. That makes the grouping exact instead of a
 * matter of timing. Stored then looks accounts up through the same writer, so each look is one
 * more batch in the totals.
 */
#include "server/store_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/server_log.h"
#include "server/testing/log_capture.h"

namespace server {
namespace {

using nlohmann::json;
using Outcome = StoreWriter::Outcome;

// Every test gets a store of its own in a randomly named temporary folder. The batch limit of 64
// is above the number of requests a test here queues at once, so all that waits fits into one
// batch.
class StoreWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    folder_ = std::filesystem::temp_directory_path() / ("store_writer_" + std::to_string(rd()) + std::to_string(rd()));
    auto hasher = DeviceIdHasher::FromKey(std::string(DeviceIdHasher::kKeyBytes, 'k'));
    ASSERT_TRUE(hasher);
    auto store = AccountStore::Open((folder_ / "backend.sqlite").string(), *hasher);
    ASSERT_NE(store, nullptr);
    writer_ = std::make_unique<StoreWriter>(std::move(store), 64);
  }
  void TearDown() override {
    // The writer goes first, because destroying it finishes the queue and closes the store whose
    // files are removed next.
    writer_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // The reply tells whether the insert itself worked, whatever keep says: with keep false it still
  // reads true, although the row is then rolled back.
  static StoreWriter::Job Insert(const std::string& id, bool keep) {
    return [id, keep](AccountStore& store) {
      Account account;
      account.id = id;
      const bool ok = store.Insert(account) == AccountStore::WriteResult::Ok;
      return Outcome{json{{"inserted", ok}}, keep, nullptr};
    };
  }
  // Run returns only after the job has been answered, so the job can write to found by reference.
  bool Stored(const std::string& id) {
    bool found = false;
    writer_->Run([&](AccountStore& store) {
      Account account;
      found = store.Load(id, account) == AccountStore::LoadResult::Found;
      return Outcome{};
    });
    return found;
  }

  // Holds the writer inside a batch until released, so that what is sent
  // meanwhile queues up for the next one.
  struct Hold {
    std::promise<void> entered, release;
    std::future<json> reply;
  };
  void HoldWriter(Hold& hold) {
    // Shared, because a Job is a std::function and needs a callable that can be copied, which a
    // plain future would prevent.
    auto released = hold.release.get_future().share();
    // Run blocks until the release, so it needs a thread other than the test's.
    hold.reply = std::async(std::launch::async, [this, &hold, released] {
      return writer_->Run([&hold, released](AccountStore&) {
        hold.entered.set_value();
        released.wait();
        return Outcome{};
      });
    });
    // Once this returns the held request has left the queue and its batch is closed, so later
    // requests can only join the next one.
    hold.entered.get_future().wait();
  }
  // Counts only requests not yet taken by the writer. After ten seconds the check fails instead of
  // hanging the test.
  void WaitQueued(std::size_t n) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (writer_->Queued() < n && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(writer_->Queued(), n);
  }

  std::filesystem::path folder_;
  std::unique_ptr<StoreWriter> writer_;
};

// Each Run waits for its reply before the next begins, so the two can never share a batch.
TEST_F(StoreWriterTest, ALoneRequestIsABatchOfItsOwn) {
  EXPECT_EQ(writer_->Run(Insert("a", true))["inserted"], true);
  EXPECT_EQ(writer_->Run(Insert("b", true))["inserted"], true);
  const auto totals = writer_->Totals();
  EXPECT_EQ(totals.batches, 2u);
  EXPECT_EQ(totals.requests, 2u);
}

TEST_F(StoreWriterTest, RequestsSentDuringABatchShareTheNextOne) {
  Hold hold;
  HoldWriter(hold);
  std::vector<std::future<json>> replies;
  for (int i = 0; i < 6; ++i)
    replies.push_back(std::async(std::launch::async, [this, i] { return writer_->Run(Insert("acc" + std::to_string(i), true)); }));
  // Releasing before all six are queued could split them over several batches. With all waiting,
  // the totals are 1 + 1 batches and 1 + 6 requests.
  WaitQueued(6);
  hold.release.set_value();
  hold.reply.get();
  for (auto& reply : replies) EXPECT_EQ(reply.get()["inserted"], true);
  const auto totals = writer_->Totals();
  EXPECT_EQ(totals.batches, 2u);  // the held one, then all six together
  EXPECT_EQ(totals.requests, 7u);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(Stored("acc" + std::to_string(i)));
}

TEST_F(StoreWriterTest, ARefusedOrFailingRequestUndoesOnlyItsOwnChanges) {
  Hold hold;
  HoldWriter(hold);
  auto kept = std::async(std::launch::async, [this] { return writer_->Run(Insert("kept", true)); });
  // Waiting after each launch fixes the order as kept, refused, failing, after, so the two undone
  // requests sit between two that must survive.
  WaitQueued(1);
  auto refused = std::async(std::launch::async, [this] { return writer_->Run(Insert("refused", false)); });
  WaitQueued(2);
  LogCapture log;
  auto failing = std::async(std::launch::async, [this] {
    return writer_->Run([](AccountStore& store) -> Outcome {
      Account account;
      account.id = "failing";
      store.Insert(account);
      throw std::runtime_error("script broke");
    });
  });
  WaitQueued(3);
  auto after = std::async(std::launch::async, [this] { return writer_->Run(Insert("after", true)); });
  WaitQueued(4);
  hold.release.set_value();
  hold.reply.get();
  EXPECT_EQ(kept.get()["inserted"], true);
  // The insert worked inside its savepoint, so the reply says true; only the lookup below shows
  // that it was undone.
  EXPECT_EQ(refused.get()["inserted"], true);
  EXPECT_EQ(failing.get()["error"]["backend"], "INTERNAL");
  EXPECT_EQ(after.get()["inserted"], true);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "script broke"));
  // Checked before the Stored calls, since each of them adds a batch.
  EXPECT_EQ(writer_->Totals().batches, 2u);
  EXPECT_TRUE(Stored("kept"));
  EXPECT_FALSE(Stored("refused"));
  EXPECT_FALSE(Stored("failing"));
  EXPECT_TRUE(Stored("after"));
}

TEST_F(StoreWriterTest, AnsweredOnlyOnceDurableAndInOrder) {
  // onDurable runs after the commit, in the order the requests were queued.
  Hold hold;
  HoldWriter(hold);
  std::vector<int> order;
  std::mutex orderMutex;
  std::vector<std::future<json>> replies;
  for (int i = 0; i < 4; ++i) {
    replies.push_back(std::async(std::launch::async, [&, i] {
      return writer_->Run([&, i](AccountStore&) {
        return Outcome{json::object(), true, [&, i](json& reply) {
                         std::lock_guard lock(orderMutex);
                         order.push_back(i);
                         reply["done"] = i;
                       }};
      });
    }));
    // The threads could otherwise reach the queue in any order; this gives request i the place i.
    WaitQueued(static_cast<std::size_t>(i) + 1);
  }
  hold.release.set_value();
  hold.reply.get();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(replies[i].get()["done"], i);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(StoreWriterTest, StoppingAnswersWhatIsQueued) {
  Hold hold;
  HoldWriter(hold);
  auto queued = std::async(std::launch::async, [this] { return writer_->Run(Insert("late", true)); });
  WaitQueued(1);
  // Destroying the writer blocks until its thread ends, and that thread is still held, so it
  // happens on a second thread while this one releases the hold. The late request is answered
  // whether the stop or the release comes first.
  std::thread stopper([this] { writer_.reset(); });
  hold.release.set_value();
  stopper.join();
  EXPECT_EQ(queued.get()["inserted"], true);
}

TEST_F(StoreWriterTest, ASubmittedJobIsAnsweredOnTheWriterOnceDurableInTurnAndAtStop) {
  Hold hold;
  HoldWriter(hold);
  std::mutex mutex;
  std::vector<std::string> answered;
  std::vector<std::thread::id> answeredOn;
  auto note = [&](std::string what) {
    // Records the name with "+" when the reply says inserted and "-" otherwise, along with the
    // thread that delivered it.
    return [&, what](json reply) {
      std::lock_guard lock(mutex);
      answered.push_back(what + (reply.value("inserted", false) ? "+" : "-"));
      answeredOn.push_back(std::this_thread::get_id());
    };
  };
  writer_->Submit(Insert("s1", true), note("s1"));
  // A waiting Run is queued between the two submitted jobs, so one batch answers both kinds.
  auto waited = std::async(std::launch::async, [this] { return writer_->Run(Insert("r", true)); });
  WaitQueued(2);
  writer_->Submit(Insert("s2", false), note("s2"));
  WaitQueued(3);
  hold.release.set_value();
  hold.reply.get();
  EXPECT_EQ(waited.get()["inserted"], true);
  // The Run above can return before s2, later in the same batch, is answered. Stored needs a
  // further batch, which starts only after the earlier one is fully answered, so both notes are
  // recorded by the time they are checked.
  EXPECT_TRUE(Stored("s1"));
  EXPECT_FALSE(Stored("s2"));  // refused: its savepoint went back
  {
    std::lock_guard lock(mutex);
    // The refused s2 also shows "+", because its insert succeeded before the savepoint was rolled
    // back.
    EXPECT_EQ(answered, (std::vector<std::string>{"s1+", "s2+"}));
    ASSERT_EQ(answeredOn.size(), 2u);
    EXPECT_NE(answeredOn[0], std::this_thread::get_id());
  }
  EXPECT_EQ(writer_->Totals().batches, 4u);  // the held one, the three together, two looks

  // Stopping answers a job still queued.
  Hold last;
  HoldWriter(last);
  writer_->Submit(Insert("late", true), note("late"));
  WaitQueued(1);
  std::thread stopper([this] { writer_.reset(); });
  last.release.set_value();
  stopper.join();
  last.reply.get();
  std::lock_guard lock(mutex);
  EXPECT_EQ(answered.back(), "late+");
}

// The caller of the last request may still be inside Run when the writer
// that answered it is destroyed: nothing of the writer may be touched by Run
// once the request was queued. (A ThreadSanitizer build reports the old
// notify after the unlock on every round.)
TEST_F(StoreWriterTest, AWriterDestroyedRightAfterAnsweringIsNotTouchedByTheCaller) {
  // Each round opens the same database file with a writer of its own, so the fixture's writer and
  // store are closed first.
  writer_.reset();
  auto hasher = DeviceIdHasher::FromKey(std::string(DeviceIdHasher::kKeyBytes, 'k'));
  ASSERT_TRUE(hasher);
  for (int round = 0; round < 300; ++round) {
    auto store = AccountStore::Open((folder_ / "backend.sqlite").string(), *hasher);
    ASSERT_NE(store, nullptr);
    auto writer = std::make_unique<StoreWriter>(std::move(store), 8);
    // Set from inside the job, so the writer is not destroyed until the request has been queued
    // and taken, while the caller may still be waiting in Run.
    std::atomic<bool> taken{false};
    std::thread caller([w = writer.get(), &taken] {
      const json reply = w->Run([&taken](AccountStore&) {
        taken = true;
        return Outcome{json{{"round", true}}, false, nullptr};
      });
      EXPECT_EQ(reply["round"], true);
    });
    while (!taken) std::this_thread::yield();
    writer.reset();  // answers the request, which may still be on its way out
    caller.join();
  }
}

}  // namespace
}  // namespace server
