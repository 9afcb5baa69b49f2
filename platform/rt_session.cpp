/*
 * Keeps a client's session with a relay and turns what the connection reports into handler calls.
 * The connection pushes its events into an inbox under a lock; Update, which counts a frame per
 * call, takes those of earlier frames and calls the handlers. Connect opens the first connection,
 * made by the installed factory. When an admitted session is cut off, Update tries to get back in
 * and then reports who came and went meanwhile. Disconnect ends the session for good, since
 * Connect does nothing afterwards. Packet fields travel in RTData, whose objects can be reused
 * through a locked pool.
 */
#include "platform/rt_session.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "engine/app/log.h"
#include "engine/time/time.h"

namespace platform {

namespace {

// Never destroyed: process-wide objects may still set it while the process ends.
std::mutex& FactoryMutex() {
  static auto* m = new std::mutex();
  return *m;
}

RTConnectionFactory& Factory() {
  static auto* factory = new RTConnectionFactory();
  return *factory;
}

// The pool of field sets the senders take and give back.
struct Pool {
  std::mutex mutex;
  std::vector<std::unique_ptr<RTData>> free;
};

Pool& ThePool() {
  static auto* pool = new Pool();
  return *pool;
}

}  // namespace

// Runs when a pooled handle lets go of its object, which is kept for the next Get instead of being
// deleted. Clearing comes first, so what sits in the pool has already been cleared.
void RTData::Return::operator()(RTData* data) const {
  if (!data) return;
  data->Clear();
  Pool& pool = ThePool();
  std::lock_guard lock(pool.mutex);
  pool.free.emplace_back(data);
}

RTData::Pooled RTData::Get() {
  Pool& pool = ThePool();
  {
    std::lock_guard lock(pool.mutex);
    if (!pool.free.empty()) {
      // release moves ownership from the pool to the returned handle; without it pop_back would
      // delete the object.
      RTData* data = pool.free.back().release();
      pool.free.pop_back();
      return Pooled(data);
    }
  }
  return Pooled(new RTData());
}

RTData& RTData::SetInt(unsigned number, std::int32_t value) {
  fields_.SetInt(static_cast<int>(number), value);
  return *this;
}
RTData& RTData::SetLong(unsigned number, std::int64_t value) {
  fields_.SetLong(static_cast<int>(number), value);
  return *this;
}
RTData& RTData::SetFloat(unsigned number, float value) {
  fields_.SetFloat(static_cast<int>(number), value);
  return *this;
}
RTData& RTData::SetVector3(unsigned number, engine::Vector3 v) {
  fields_.SetVector3(static_cast<int>(number), v.x, v.y, v.z);
  return *this;
}
RTData& RTData::SetVector4(unsigned number, engine::Vector4 v) {
  fields_.SetVector4(static_cast<int>(number), v.x, v.y, v.z, v.w);
  return *this;
}

std::optional<std::int32_t> RTData::GetInt(unsigned number) const { return fields_.GetInt(static_cast<int>(number)); }
std::optional<std::int64_t> RTData::GetLong(unsigned number) const { return fields_.GetLong(static_cast<int>(number)); }
std::optional<float> RTData::GetFloat(unsigned number) const { return fields_.GetFloat(static_cast<int>(number)); }
std::optional<engine::Vector3> RTData::GetVector3(unsigned number) const {
  auto v = fields_.GetVector3(static_cast<int>(number));
  if (!v) return std::nullopt;
  return engine::Vector3((*v)[0], (*v)[1], (*v)[2]);
}
std::optional<engine::Vector4> RTData::GetVector4(unsigned number) const {
  auto v = fields_.GetVector4(static_cast<int>(number));
  if (!v) return std::nullopt;
  return engine::Vector4((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
}

// The connection's events, queued with the frame they came in, until Update.
struct RTSession::Inbox : RTConnection::Events {
  enum class Kind { Accepted, Connected, Disconnected, Packet, Lost, Over };
  struct Item {
    std::uint64_t frame;
    Kind kind;
    int peer = 0;
    std::vector<int> peers;
    wire::Packet packet;
    std::string reason;
  };

  // The frame given by the caller is a placeholder: the stamp is set here, under the same lock
  // Update holds when it advances the frame. After Disconnect the event is dropped.
  void Push(Item item) {
    std::lock_guard lock(mutex);
    if (detached) return;
    item.frame = frame.load();
    items.push_back(std::move(item));
  }
  void Accepted(int peerId, std::vector<int> activePeers) override {
    Push({0, Kind::Accepted, peerId, std::move(activePeers), {}, {}});
  }
  void PeerConnected(int peerId) override { Push({0, Kind::Connected, peerId, {}, {}, {}}); }
  void PeerDisconnected(int peerId) override { Push({0, Kind::Disconnected, peerId, {}, {}, {}}); }
  void Packet(wire::Packet packet) override { Push({0, Kind::Packet, 0, {}, std::move(packet), {}}); }
  void Lost(std::string reason) override { Push({0, Kind::Lost, 0, {}, {}, std::move(reason)}); }
  void Over(std::string reason) override { Push({0, Kind::Over, 0, {}, {}, std::move(reason)}); }

  std::mutex mutex;
  std::vector<Item> items;
  std::atomic<std::uint64_t> frame{0};
  // Set by Disconnect and never cleared. Whoever shares the inbox can learn from it that the
  // session has ended, even when the session object is gone.
  bool detached = false;
};

void RTSession::SetConnectionFactory(RTConnectionFactory factory) {
  std::lock_guard lock(FactoryMutex());
  Factory() = std::move(factory);
}

bool RTSession::HasConnectionFactory() {
  std::lock_guard lock(FactoryMutex());
  return static_cast<bool>(Factory());
}

RTSession::RTSession(std::string host, int port, std::string accessToken, Handlers handlers)
    : host_(std::move(host)),
      port_(port),
      token_(std::move(accessToken)),
      handlers_(std::move(handlers)),
      inbox_(std::make_shared<Inbox>()) {}

RTSession::~RTSession() { Disconnect(); }

void RTSession::Connect() {
  // lost_ also stays set during a rejoin, so a caller cannot open a second connection beside the
  // automatic one.
  if (connection_ || lost_) return;
  Open();
}

void RTSession::Open() {
  // The factory is copied and then called without the lock, because it may be slow or call
  // SetConnectionFactory itself, which would lock the same mutex again.
  RTConnectionFactory factory;
  {
    std::lock_guard lock(FactoryMutex());
    factory = Factory();
  }
  connection_ = factory ? factory(host_, port_, token_) : nullptr;
  if (!connection_) {
    inbox_->Lost("no way to reach a relay");
    return;
  }
  connection_->Open(inbox_);
}

// The connection goes, and whatever it said that was not handed over yet.
void RTSession::CloseConnection() {
  // Close comes before the clearing so that events it causes are dropped too, and outside the lock
  // because Push takes the same mutex. The inbox stays attached, ready for another connection.
  if (connection_) connection_->Close();
  connection_.reset();
  std::lock_guard lock(inbox_->mutex);
  inbox_->items.clear();
}

void RTSession::Disconnect() {
  {
    // Detaching first makes Push refuse whatever closing the connection still reports, and stops
    // an Update further up the stack before its next event.
    std::lock_guard lock(inbox_->mutex);
    inbox_->detached = true;
    inbox_->items.clear();
  }
  if (connection_) connection_->Close();
  connection_.reset();
  ready_ = false;
  lost_ = true;
  rejoining_ = false;
  activePeers_.clear();
}

int RTSession::SendData(int opCode, RTDelivery delivery, const RTData& data, const std::vector<int>& targets) {
  // 1 means there is no admitted connection, 2 that the connection did not take the data, 0 that
  // it did.
  if (!connection_ || !ready_) return 1;
  return connection_->Send(opCode, delivery, data.Fields(), targets) ? 0 : 2;
}

// The state is settled before the handlers run, so they already find a session that is not ready
// and has no peers. A handler may end the session, hence the local inbox and the check before each
// call; after the calls no member is used.
void RTSession::Lose(const Handlers& handlers, const std::string& reason) {
  ready_ = false;
  lost_ = true;
  CloseConnection();
  // The others are not known to have left: this client lost them.
  activePeers_.clear();
  auto inbox = inbox_;
  auto gone = [&inbox] {
    std::lock_guard lock(inbox->mutex);
    return inbox->detached;
  };
  if (handlers.onLost && !gone()) handlers.onLost(reason);
  if (handlers.onReady && !gone()) handlers.onReady(false);
}

// A new connection of a lost session did not get in: another one after a
// pause, until the attempts run out or the relay lets the session go.
void RTSession::AttemptFailed(const std::string& reason, bool forGood) {
  CloseConnection();
  // The count drops only on a failure: from 3, failures would leave 2, 1 and 0, and the third
  // would end it. The handlers hear nothing here, as Lose has already told them of the loss.
  if (forGood || --attemptsLeft_ <= 0) {
    rejoining_ = false;
    engine::Log::Warning("RTSession: could not get back into the match (" + reason + "); the session is over");
    return;
  }
  engine::Log::Info("RTSession: getting back into the match failed (" + reason + "); trying again");
  retryAt_ = engine::Time::RealtimeSinceStartup() + kRejoinPauseSeconds;
}

// Admitted again: whoever came or went while this client was away is heard now.
void RTSession::Back(const Handlers& handlers, const std::vector<int>& before) {
  engine::Log::Info("RTSession: back in the match as peer " + std::to_string(peerId_));
  auto inbox = inbox_;
  auto gone = [&inbox] {
    std::lock_guard lock(inbox->mutex);
    return inbox->detached;
  };
  auto has = [](const std::vector<int>& peers, int peer) {
    return std::find(peers.begin(), peers.end(), peer) != peers.end();
  };
  // The peers before the loss are compared with those now, leaving out this client. As peer 1,
  // with 1, 2, 3 before and 1, 3, 4 now, it reports ready, then 2 gone, then 4 arrived; 3 is not
  // mentioned.
  const std::vector<int> now = activePeers_;
  if (handlers.onReady) handlers.onReady(true);
  for (int peer : before)
    if (peer != peerId_ && !has(now, peer) && handlers.onPlayerDisconnect && !gone()) handlers.onPlayerDisconnect(peer);
  for (int peer : now)
    if (peer != peerId_ && !has(before, peer) && handlers.onPlayerConnect && !gone()) handlers.onPlayerConnect(peer);
}

void RTSession::Update() {
  ++frame_;
  // Opened before the inbox's frame advances, so when no connection can be made the failure is
  // stamped with the previous frame and handled in this same call.
  if (rejoining_ && !connection_ && engine::Time::RealtimeSinceStartup() >= retryAt_) Open();
  std::vector<Inbox::Item> due;
  {
    std::lock_guard lock(inbox_->mutex);
    inbox_->frame.store(frame_);
    auto& items = inbox_->items;
    // An event that came in after the Update of frame 4 is stamped 4 and due in frame 5. One
    // pushed by a handler during frame 5 is stamped 5 and waits for frame 6. The partition is
    // stable, so events keep their order.
    auto split = std::stable_partition(items.begin(), items.end(),
                                       [this](const Inbox::Item& i) { return i.frame < frame_; });
    due.assign(std::make_move_iterator(items.begin()), std::make_move_iterator(split));
    items.erase(items.begin(), split);
  }
  if (due.empty()) return;
  // A handler may disconnect or even destroy the session: the rest of this
  // frame's events then goes, and nothing of the session is touched again.
  auto inbox = inbox_;
  // A copy, so a handler that is running is not destroyed together with the session.
  const Handlers handlers = handlers_;
  for (auto& item : due) {
    {
      std::lock_guard lock(inbox->mutex);
      if (inbox->detached) return;
    }
    switch (item.kind) {
      case Inbox::Kind::Accepted: {
        // Cleared here, so a later loss starts a new rejoin rather than counting as a failed
        // attempt.
        const bool back = std::exchange(rejoining_, false);
        ready_ = true;
        lost_ = false;
        peerId_ = item.peer;
        activePeers_ = item.peers;
        if (std::find(activePeers_.begin(), activePeers_.end(), peerId_) == activePeers_.end())
          activePeers_.push_back(peerId_);
        if (back) {
          Back(handlers, peersBeforeLoss_);
        } else if (handlers.onReady) {
          handlers.onReady(true);
        }
        break;
      }
      case Inbox::Kind::Connected:
        if (std::find(activePeers_.begin(), activePeers_.end(), item.peer) == activePeers_.end())
          activePeers_.push_back(item.peer);
        if (handlers.onPlayerConnect) handlers.onPlayerConnect(item.peer);
        break;
      case Inbox::Kind::Disconnected:
        activePeers_.erase(std::remove(activePeers_.begin(), activePeers_.end(), item.peer), activePeers_.end());
        if (handlers.onPlayerDisconnect) handlers.onPlayerDisconnect(item.peer);
        break;
      case Inbox::Kind::Packet: {
        const RTData data(std::move(item.packet.fields));
        if (handlers.onPacket) handlers.onPacket(RTPacket{item.packet.opCode, item.packet.sender, data});
        break;
      }
      case Inbox::Kind::Lost:
      case Inbox::Kind::Over: {
        const bool forGood = item.kind == Inbox::Kind::Over;
        if (rejoining_) return AttemptFailed(item.reason, forGood);
        engine::Log::Warning("RTSession: the session with the relay ended: " + item.reason);
        // Read before Lose, which clears both the flag and the peer list.
        const bool wasReady = ready_;
        peersBeforeLoss_ = activePeers_;
        Lose(handlers, item.reason);
        {
          std::lock_guard lock(inbox->mutex);
          if (inbox->detached) return;
        }
        // Admitted once and only cut off: the place is still this session's.
        if (wasReady && !forGood) {
          // The first attempt is due at once, in the next Update; only later ones wait for the
          // pause.
          rejoining_ = true;
          attemptsLeft_ = kRejoinAttempts;
          retryAt_ = engine::Time::RealtimeSinceStartup();
        }
        return;
      }
    }
  }
}

}  // namespace platform
