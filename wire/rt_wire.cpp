/*
 * Turns messages into little-endian bytes and back, and keeps the numbered field set they carry.
 * The encoders append through the Put helpers; Decode walks the input once with a Reader, branches
 * on the kind byte and fills the members that kind uses. Fields holds its items sorted by number
 * with no repeats, an order that lookup, comparison and the encoded form all rest on. The writers
 * cut oversized text and target lists to their bounds, while the readers refuse them. A change of
 * layout has to be made on both sides.
 */
#include "wire/rt_wire.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace wire {

namespace {

// Wire size of a value. ReadFields divides the vector sizes by 4 to get their float count: 12
// gives 3, 16 gives 4.
std::size_t ValueBytes(FieldType type) {
  switch (type) {
    case FieldType::Int: return 4;
    case FieldType::Long: return 8;
    case FieldType::Float: return 4;
    case FieldType::Vector3: return 12;
    case FieldType::Vector4: return 16;
  }
  return 0;
}

// Has to pass before a type byte is cast to FieldType; its bounds follow the enum's values, so a
// new type needs them widened.
bool KnownType(std::uint8_t type) { return type >= 1 && type <= 5; }

void PutU8(Bytes& out, std::uint8_t v) { out.push_back(v); }
void PutU16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutU32(Bytes& out, std::uint32_t v) {
  // Shifting, rather than copying memory, puts the low byte first on a host of either byte order:
  // 0x01020304 goes out as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutU64(Bytes& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutI32(Bytes& out, std::int32_t v) { PutU32(out, static_cast<std::uint32_t>(v)); }
void PutFloat(Bytes& out, float v) { PutU32(out, std::bit_cast<std::uint32_t>(v)); }

void PutText(Bytes& out, std::string_view text) {
  // Text past 256 bytes is cut silently, so the length written fits 16 bits and Reader::Text
  // accepts it.
  const std::size_t n = std::min(text.size(), kMaxTextBytes);
  PutU16(out, static_cast<std::uint16_t>(n));
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

void PutFields(Bytes& out, const Fields& fields) {
  PutU8(out, static_cast<std::uint8_t>(fields.Count()));
  for (const Field& f : fields.Items()) {
    PutU8(out, f.number);
    PutU8(out, static_cast<std::uint8_t>(f.type));
    switch (f.type) {
      case FieldType::Int: PutI32(out, static_cast<std::int32_t>(f.whole)); break;
      case FieldType::Long: PutU64(out, static_cast<std::uint64_t>(f.whole)); break;
      case FieldType::Float: PutFloat(out, f.floats[0]); break;
      case FieldType::Vector3:
        for (int i = 0; i < 3; ++i) PutFloat(out, f.floats[i]);
        break;
      case FieldType::Vector4:
        for (int i = 0; i < 4; ++i) PutFloat(out, f.floats[i]);
        break;
    }
  }
}

// Reads from a byte span; every read fails once the span is short.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool U8(std::uint8_t& v) {
    if (!Need(1)) return false;
    v = bytes_[at_++];
    return true;
  }
  bool U16(std::uint16_t& v) {
    if (!Need(2)) return false;
    v = static_cast<std::uint16_t>(bytes_[at_] | (bytes_[at_ + 1] << 8));
    at_ += 2;
    return true;
  }
  bool U32(std::uint32_t& v) {
    if (!Need(4)) return false;
    v = 0;
    // Widened before the shift, since a byte promoted to int would reach the sign bit at a shift
    // of 24.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes_[at_ + i]) << (8 * i);
    at_ += 4;
    return true;
  }
  bool U64(std::uint64_t& v) {
    if (!Need(8)) return false;
    v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(bytes_[at_ + i]) << (8 * i);
    at_ += 8;
    return true;
  }
  bool I32(std::int32_t& v) {
    std::uint32_t u;
    if (!U32(u)) return false;
    v = static_cast<std::int32_t>(u);
    return true;
  }
  bool Float(float& v) {
    std::uint32_t u;
    if (!U32(u)) return false;
    v = std::bit_cast<float>(u);
    return true;
  }
  bool Text(std::string& out) {
    std::uint16_t n;
    // The length is held to the bound before Need looks for the bytes, and at_ moves past the text
    // only once all of it is there.
    if (!U16(n) || n > kMaxTextBytes || !Need(n)) return false;
    out.assign(reinterpret_cast<const char*>(bytes_.data() + at_), n);
    at_ += n;
    return true;
  }
  bool Done() const { return at_ == bytes_.size(); }

 private:
  // at_ never passes the end, as each read calls this before advancing, so the subtraction cannot
  // wrap.
  bool Need(std::size_t n) const { return bytes_.size() - at_ >= n; }
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

bool ReadFields(Reader& in, Fields& fields) {
  fields.Clear();
  std::uint8_t count;
  if (!in.U8(count) || count > Fields::kMaxCount) return false;
  for (int i = 0; i < count; ++i) {
    Field f;
    std::uint8_t type;
    if (!in.U8(f.number) || f.number == 0 || !in.U8(type) || !KnownType(type)) return false;
    f.type = static_cast<FieldType>(type);
    switch (f.type) {
      case FieldType::Int: {
        std::int32_t v;
        if (!in.I32(v)) return false;
        f.whole = v;
        break;
      }
      case FieldType::Long: {
        std::uint64_t v;
        if (!in.U64(v)) return false;
        f.whole = static_cast<std::int64_t>(v);
        break;
      }
      case FieldType::Float:
        if (!in.Float(f.floats[0])) return false;
        break;
      case FieldType::Vector3:
      case FieldType::Vector4:
        for (std::size_t k = 0; k < ValueBytes(f.type) / 4; ++k)
          if (!in.Float(f.floats[k])) return false;
        break;
    }
    // Add, not Put, so a repeated number fails the message instead of overwriting the earlier
    // value.
    if (!fields.Add(f)) return false;
  }
  return true;
}

bool ReadPeers(Reader& in, std::vector<int>& peers) {
  peers.clear();
  std::uint8_t count;
  // Checked before any id is read, so the list never grows past 8; the ids themselves are not
  // judged here.
  if (!in.U8(count) || count > kMaxTargets) return false;
  for (int i = 0; i < count; ++i) {
    std::int32_t p;
    if (!in.I32(p)) return false;
    peers.push_back(p);
  }
  return true;
}

void PutPeers(Bytes& out, std::span<const int> peers) {
  const std::size_t n = std::min(peers.size(), kMaxTargets);
  PutU8(out, static_cast<std::uint8_t>(n));
  for (std::size_t i = 0; i < n; ++i) PutI32(out, peers[i]);
}

}  // namespace

// Binary search, valid because Put keeps items_ sorted. A number no item can hold, such as 0 or
// 300, gives null. The pointer refers into the vector, so a later insertion may invalidate it.
const Field* Fields::Find(int number) const {
  auto it = std::lower_bound(items_.begin(), items_.end(), number,
                             [](const Field& f, int n) { return f.number < n; });
  return it != items_.end() && it->number == number ? &*it : nullptr;
}

// lower_bound gives either the item to replace or the place to insert that keeps the order: with 1
// and 4 stored, 3 goes in before 4.
bool Fields::Put(Field field) {
  auto it = std::lower_bound(items_.begin(), items_.end(), field.number,
                             [](const Field& f, int n) { return f.number < n; });
  // Replacing comes before the size check, so a full set still takes new values, of another type
  // too, for numbers it holds.
  if (it != items_.end() && it->number == field.number) {
    *it = field;
    return true;
  }
  if (items_.size() >= kMaxCount) return false;
  items_.insert(it, field);
  return true;
}

bool Fields::Add(const Field& field) {
  if (field.number == 0 || Has(field.number)) return false;
  return Put(field);
}

bool Fields::Set(int number, FieldType type, std::int64_t whole, std::array<float, 4> floats) {
  // Tested before the cast to 8 bits, which would turn 257 into 1 and overwrite that field.
  if (number < 1 || number > kMaxNumber) return false;
  Field f;
  f.number = static_cast<std::uint8_t>(number);
  f.type = type;
  f.whole = whole;
  f.floats = floats;
  return Put(f);
}

bool Fields::SetInt(int number, std::int32_t value) { return Set(number, FieldType::Int, value, {}); }
bool Fields::SetLong(int number, std::int64_t value) { return Set(number, FieldType::Long, value, {}); }
bool Fields::SetFloat(int number, float value) { return Set(number, FieldType::Float, 0, {value, 0, 0, 0}); }
bool Fields::SetVector3(int number, float x, float y, float z) {
  return Set(number, FieldType::Vector3, 0, {x, y, z, 0});
}
bool Fields::SetVector4(int number, float x, float y, float z, float w) {
  return Set(number, FieldType::Vector4, 0, {x, y, z, w});
}

std::optional<std::int32_t> Fields::GetInt(int number) const {
  const Field* f = Find(number);
  if (!f || f->type != FieldType::Int) return std::nullopt;
  return static_cast<std::int32_t>(f->whole);
}

std::optional<std::int64_t> Fields::GetLong(int number) const {
  const Field* f = Find(number);
  if (!f || f->type != FieldType::Long) return std::nullopt;
  return f->whole;
}

std::optional<float> Fields::GetFloat(int number) const {
  const Field* f = Find(number);
  if (!f || f->type != FieldType::Float) return std::nullopt;
  return f->floats[0];
}

std::optional<std::array<float, 3>> Fields::GetVector3(int number) const {
  const Field* f = Find(number);
  if (!f || f->type != FieldType::Vector3) return std::nullopt;
  return std::array<float, 3>{f->floats[0], f->floats[1], f->floats[2]};
}

std::optional<std::array<float, 4>> Fields::GetVector4(int number) const {
  const Field* f = Find(number);
  if (!f || f->type != FieldType::Vector4) return std::nullopt;
  return f->floats;
}

bool Fields::operator==(const Fields& o) const {
  if (items_.size() != o.items_.size()) return false;
  // Both sides are sorted, so items pair up by position whatever order they were set in.
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const Field &a = items_[i], &b = o.items_[i];
    if (a.number != b.number || a.type != b.type || a.whole != b.whole) return false;
    // Bit equality, so a NaN that travelled compares equal to itself.
    if (std::memcmp(a.floats.data(), b.floats.data(), sizeof a.floats) != 0) return false;
  }
  return true;
}

Bytes EncodeJoin(std::string_view token) {
  Bytes out;
  PutU8(out, static_cast<std::uint8_t>(MessageKind::Join));
  PutText(out, token);
  return out;
}

Bytes EncodeAccept(int peerId, std::span<const int> activePeers) {
  Bytes out;
  PutU8(out, static_cast<std::uint8_t>(MessageKind::Accept));
  PutI32(out, peerId);
  PutPeers(out, activePeers);
  return out;
}

Bytes EncodeRefused(std::string_view reason) {
  Bytes out;
  PutU8(out, static_cast<std::uint8_t>(MessageKind::Refused));
  PutText(out, reason);
  return out;
}

// Writes whatever kind it is given; Decode reads this layout only for PeerConnected and
// PeerDisconnected.
Bytes EncodePeerEvent(MessageKind kind, int peerId) {
  Bytes out;
  PutU8(out, static_cast<std::uint8_t>(kind));
  PutI32(out, peerId);
  return out;
}

// Clears out first, so a caller can reuse one buffer across packets. No sender goes in, and Decode
// reports 0 for it.
void EncodeClientPacket(int opCode, std::span<const int> targets, const Fields& fields, Bytes& out) {
  out.clear();
  PutU8(out, static_cast<std::uint8_t>(MessageKind::ClientPacket));
  PutI32(out, opCode);
  PutPeers(out, targets);
  PutFields(out, fields);
}

void EncodeRelayPacket(const Packet& packet, Bytes& out) {
  out.clear();
  PutU8(out, static_cast<std::uint8_t>(MessageKind::RelayPacket));
  PutI32(out, packet.opCode);
  PutI32(out, packet.sender);
  PutFields(out, packet.fields);
}

// Members the kind does not use keep what they held, so a reused Message has to be read by its
// kind. The largest client packet within the bounds is 1 for the kind, 4 for the op, 33 for eight
// targets and their count, and 1153 for 64 Vector4 fields of 18 bytes and their count: 1191 bytes,
// under the 2048 cap.
bool Decode(std::span<const std::uint8_t> bytes, Message& out) {
  if (bytes.empty() || bytes.size() > kMaxMessageBytes) return false;
  Reader in(bytes);
  std::uint8_t kind;
  in.U8(kind);
  out.kind = static_cast<MessageKind>(kind);
  std::int32_t v;
  switch (out.kind) {
    case MessageKind::Join:
    case MessageKind::Refused:
      if (!in.Text(out.text)) return false;
      break;
    case MessageKind::Accept:
      if (!in.I32(v) || !ReadPeers(in, out.peers)) return false;
      out.peer = v;
      break;
    case MessageKind::PeerConnected:
    case MessageKind::PeerDisconnected:
      if (!in.I32(v)) return false;
      out.peer = v;
      break;
    case MessageKind::ClientPacket:
      if (!in.I32(out.packet.opCode) || !ReadPeers(in, out.peers) || !ReadFields(in, out.packet.fields)) return false;
      // Overwrites a sender left from an earlier decode, as this kind carries none.
      out.packet.sender = 0;
      break;
    case MessageKind::RelayPacket:
      if (!in.I32(out.packet.opCode) || !in.I32(out.packet.sender) || !ReadFields(in, out.packet.fields))
        return false;
      break;
    default:
      return false;
  }
  return in.Done();
}

}  // namespace wire
