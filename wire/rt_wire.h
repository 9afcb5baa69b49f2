#pragma once
// The real-time session's packets and their binary form, shared by the relay
// and the game's client library. A packet is an op code, the peer that sent
// it (stamped by the relay, never taken from the sender) and numbered fields
// of five types.
//
// Messages on the wire (little-endian, one per network packet):
//   Join             kind, u16 length, access token
//   Accept           kind, i32 own peer id, u8 count, i32 active peers...
//   Refused          kind, u16 length, reason text
//   PeerConnected    kind, i32 peer id
//   PeerDisconnected kind, i32 peer id
//   ClientPacket     kind, i32 op, u8 count, i32 targets..., fields
//   RelayPacket      kind, i32 op, i32 sender, fields
// fields: u8 count, then per field u8 number, u8 type, value (int 4 bytes,
// long 8, float 4, vector3 12, vector4 16).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wire {

enum class FieldType : std::uint8_t { Int = 1, Long = 2, Float = 3, Vector3 = 4, Vector4 = 5 };

struct Field {
  std::uint8_t number = 0;
  FieldType type = FieldType::Int;
  std::int64_t whole = 0;           // Int and Long
  std::array<float, 4> floats{};    // Float (x only), Vector3, Vector4
};

// Numbered fields, kept in number order; one value per number.
class Fields {
 public:
  static constexpr int kMaxNumber = 255;
  static constexpr std::size_t kMaxCount = 64;

  // False (nothing set) for a number outside 1..255 or a set that is full.
  bool SetInt(int number, std::int32_t value);
  bool SetLong(int number, std::int64_t value);
  bool SetFloat(int number, float value);
  bool SetVector3(int number, float x, float y, float z);
  bool SetVector4(int number, float x, float y, float z, float w);

  // Nothing when the field is absent or holds another type.
  std::optional<std::int32_t> GetInt(int number) const;
  std::optional<std::int64_t> GetLong(int number) const;
  std::optional<float> GetFloat(int number) const;
  std::optional<std::array<float, 3>> GetVector3(int number) const;
  std::optional<std::array<float, 4>> GetVector4(int number) const;

  bool Has(int number) const { return Find(number) != nullptr; }
  const Field* Find(int number) const;
  std::size_t Count() const { return items_.size(); }
  void Clear() { items_.clear(); }
  const std::vector<Field>& Items() const { return items_; }
  bool operator==(const Fields& o) const;

  // Used by the decoder: false for a repeated number or a full set.
  bool Add(const Field& field);

 private:
  bool Set(int number, FieldType type, std::int64_t whole, std::array<float, 4> floats);
  bool Put(Field field);
  std::vector<Field> items_;
};

enum class Delivery : std::uint8_t { Reliable = 0, UnreliableSequenced = 1 };

// The sender id of the relay's own packets (peers are numbered from 1).
inline constexpr int kRelaySender = 0;
// Peers of one match: four places.
inline constexpr int kMaxPeer = 4;

struct Packet {
  std::int32_t opCode = 0;
  std::int32_t sender = 0;
  Fields fields;
};

enum class MessageKind : std::uint8_t {
  Join = 1,
  Accept = 2,
  Refused = 3,
  PeerConnected = 4,
  PeerDisconnected = 5,
  ClientPacket = 6,
  RelayPacket = 7,
};

inline constexpr std::size_t kMaxMessageBytes = 2048;
inline constexpr std::size_t kMaxTargets = 8;
inline constexpr std::size_t kMaxTextBytes = 256;

struct Message {
  MessageKind kind = MessageKind::RelayPacket;
  std::string text;          // Join: token; Refused: reason
  int peer = 0;              // Accept: own id; PeerConnected/Disconnected
  std::vector<int> peers;    // Accept: active peers; ClientPacket: targets
  Packet packet;             // ClientPacket, RelayPacket
};

using Bytes = std::vector<std::uint8_t>;

Bytes EncodeJoin(std::string_view token);
Bytes EncodeAccept(int peerId, std::span<const int> activePeers);
Bytes EncodeRefused(std::string_view reason);
Bytes EncodePeerEvent(MessageKind kind, int peerId);
void EncodeClientPacket(int opCode, std::span<const int> targets, const Fields& fields, Bytes& out);
void EncodeRelayPacket(const Packet& packet, Bytes& out);

// Reads one message; false (out unspecified) for anything malformed: an
// unknown kind or type, a count over its bound, a repeated field number,
// a cut message or bytes left over.
bool Decode(std::span<const std::uint8_t> bytes, Message& out);

}  // namespace wire
