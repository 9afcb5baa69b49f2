#pragma once
// Our stand-in of the vendor's real-time library: a session with the relay
// of one match. Peers are numbered from 1; a packet is an op code plus
// numbered typed fields, with its sender stamped by the relay; delivery is
// reliable-ordered or unreliable-sequenced; a send names its target peers
// (an empty list: everyone but the sender). Connect, disconnect, ready and
// packet events reach the game only through Update, which the game calls
// once a frame on its main thread, so an event always arrives in a later
// frame than the one it happened in.
//
// A session that was admitted and then lost (a cut longer than the
// session's timeout) tries to get back in: it makes a new connection with
// the same token, a few times, a second apart, until the relay admits it
// again (the game hears it ready once more, and who came or went meanwhile)
// or lets it go for good (refused, or its match is over).
//
// How a session reaches its relay is a process-wide choice: the relay
// embedded in the game, or one across the network (SetConnectionFactory).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "wire/rt_wire.h"

namespace platform {

using RTDelivery = wire::Delivery;

// The fields of one packet. Senders take one from the library's pool with
// Get; it goes back when the handle is dropped.
class RTData {
 public:
  struct Return {
    void operator()(RTData* data) const;
  };
  using Pooled = std::unique_ptr<RTData, Return>;
  static Pooled Get();

  RTData() = default;
  explicit RTData(wire::Fields fields) : fields_(std::move(fields)) {}

  RTData& SetInt(unsigned number, std::int32_t value);
  RTData& SetLong(unsigned number, std::int64_t value);
  RTData& SetFloat(unsigned number, float value);
  RTData& SetVector3(unsigned number, engine::Vector3 value);
  RTData& SetVector4(unsigned number, engine::Vector4 value);

  // Nothing when the field is absent or holds another type.
  std::optional<std::int32_t> GetInt(unsigned number) const;
  std::optional<std::int64_t> GetLong(unsigned number) const;
  std::optional<float> GetFloat(unsigned number) const;
  std::optional<engine::Vector3> GetVector3(unsigned number) const;
  std::optional<engine::Vector4> GetVector4(unsigned number) const;

  const wire::Fields& Fields() const { return fields_; }
  void Clear() { fields_.Clear(); }

 private:
  wire::Fields fields_;
};

struct RTPacket {
  int OpCode;
  int Sender;  // the peer that sent it, as the relay stamped it; 0 for the relay itself
  const RTData& Data;
};

// One session's link to a relay. Its events may come from any thread.
class RTConnection {
 public:
  class Events {
   public:
    virtual ~Events() = default;
    virtual void Accepted(int peerId, std::vector<int> activePeers) = 0;
    virtual void PeerConnected(int peerId) = 0;
    virtual void PeerDisconnected(int peerId) = 0;
    virtual void Packet(wire::Packet packet) = 0;
    // Cut off: the relay is gone or unreachable, or its place is still held
    // by this session's last connection. A new connection may get back in.
    virtual void Lost(std::string reason) = 0;
    // Let go for good: the token was refused or the match is over.
    virtual void Over(std::string reason) = 0;
  };

  virtual ~RTConnection() = default;
  virtual void Open(std::shared_ptr<Events> events) = 0;
  // False when the packet cannot go out (not open, lost, too large).
  virtual bool Send(int opCode, RTDelivery delivery, const wire::Fields& fields, std::span<const int> targets) = 0;
  // No event comes after Close returns.
  virtual void Close() = 0;
};

using RTConnectionFactory =
    std::function<std::unique_ptr<RTConnection>(const std::string& host, int port, const std::string& accessToken)>;

class RTSession {
 public:
  struct Handlers {
    std::function<void(int peerId)> onPlayerConnect;
    std::function<void(int peerId)> onPlayerDisconnect;
    // This client's own session ended (refused, closed by the relay, or the
    // relay is gone); nobody else is heard leaving for it. Once a session,
    // however many times it tries to get back in.
    std::function<void(const std::string& reason)> onLost;
    std::function<void(bool ready)> onReady;
    std::function<void(const RTPacket& packet)> onPacket;
  };

  RTSession(std::string host, int port, std::string accessToken, Handlers handlers);
  ~RTSession();
  RTSession(const RTSession&) = delete;
  RTSession& operator=(const RTSession&) = delete;

  void Connect();
  // Leaves the relay; the handlers hear nothing more.
  void Disconnect();

  bool Ready() const { return ready_; }
  // This client's peer id; 0 until ready.
  int PeerId() const { return peerId_; }
  // The connected humans, this client included.
  const std::vector<int>& ActivePeers() const { return activePeers_; }

  // 0 when sent; an error code when not connected (1) or refused by the
  // connection (2).
  int SendData(int opCode, RTDelivery delivery, const RTData& data, const std::vector<int>& targets);

  // Hands over the events that came in before this frame. Main thread, once a frame.
  void Update();

  // How sessions reach their relay, for the whole process; none: Connect fails.
  static void SetConnectionFactory(RTConnectionFactory factory);
  static bool HasConnectionFactory();

  // How many new connections a lost session tries, and how long apart. The
  // relay refuses them ("IN_USE") until it has let the old session go, which
  // a loaded relay may take up to ENet's longest timeout (30 s) to do.
  static constexpr int kRejoinAttempts = 45;
  static constexpr double kRejoinPauseSeconds = 1;
  // Trying to get back in after it was lost.
  bool Rejoining() const { return rejoining_; }

 private:
  struct Inbox;
  void Lose(const Handlers& handlers, const std::string& reason);
  void Open();
  void CloseConnection();
  void AttemptFailed(const std::string& reason, bool forGood);
  void Back(const Handlers& handlers, const std::vector<int>& before);

  std::string host_;
  int port_;
  std::string token_;
  Handlers handlers_;
  std::shared_ptr<Inbox> inbox_;
  std::unique_ptr<RTConnection> connection_;
  bool ready_ = false;
  bool lost_ = false;
  bool rejoining_ = false;
  int attemptsLeft_ = 0;
  double retryAt_ = 0;
  int peerId_ = 0;
  std::vector<int> activePeers_;
  std::vector<int> peersBeforeLoss_;
  std::uint64_t frame_ = 0;
};

}  // namespace platform
