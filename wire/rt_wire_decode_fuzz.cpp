// Fuzz target: a message off the network either fails to decode or decodes
// to one that encodes and decodes back to itself, whatever the bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "wire/rt_wire.h"

namespace {

wire::Bytes Encode(const wire::Message& m) {
  using K = wire::MessageKind;
  wire::Bytes out;
  switch (m.kind) {
    case K::Join: return wire::EncodeJoin(m.text);
    case K::Accept: return wire::EncodeAccept(m.peer, m.peers);
    case K::Refused: return wire::EncodeRefused(m.text);
    case K::PeerConnected:
    case K::PeerDisconnected: return wire::EncodePeerEvent(m.kind, m.peer);
    case K::ClientPacket: wire::EncodeClientPacket(m.packet.opCode, m.peers, m.packet.fields, out); return out;
    case K::RelayPacket: wire::EncodeRelayPacket(m.packet, out); return out;
  }
  std::abort();  // Decode took a kind it does not know
}

bool Same(const wire::Message& a, const wire::Message& b) {
  return a.kind == b.kind && a.text == b.text && a.peer == b.peer && a.peers == b.peers &&
         a.packet.opCode == b.packet.opCode && a.packet.sender == b.packet.sender && a.packet.fields == b.packet.fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  wire::Message first;
  if (!wire::Decode(std::span(data, size), first)) return 0;
  const wire::Bytes bytes = Encode(first);
  wire::Message second;
  if (!wire::Decode(bytes, second) || !Same(first, second)) std::abort();
  // Fields come back in number order, so the second form is the stable one.
  if (Encode(second) != bytes) std::abort();
  return 0;
}
