// Fuzz target: the relay as its network side drives it, on what peers send.
// The input is a run of messages, each from one of four connections:
//   u8 control, u16 length (little-endian), that many bytes of a wire message
// control: bits 0-1 the connection, bit 2 reliable, bit 3 the connection
// goes after it, bits 4-7 quarter seconds the clock moves on (then the relay
// ticks). A connection's first message must be a Join, as on the network; a
// Join whose token is one digit k takes the match's k-th access token (the
// real ones are secret). After the input the clock runs past the match's end.
// Whatever arrives, the relay keeps its bounds: nothing crashes, hangs or leaks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "server/relay.h"
#include "server/server_clock.h"
#include "server/server_log.h"
#include "wire/testing/fuzz_support.h"
#include "wire/rt_wire.h"

namespace {

struct QuietLink : server::RelayLink {
  void Deliver(const wire::Packet& packet, wire::Delivery) override {
    ops += static_cast<std::uint64_t>(packet.opCode);
  }
  void PeerConnected(int) override {}
  void PeerDisconnected(int) override {}
  void Closed() override { closed = true; }
  std::uint64_t ops = 0;
  bool closed = false;
};

struct Connection {
  std::shared_ptr<QuietLink> link;
  server::RelaySession session = 0;
  bool closing = false;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  server::Log::SetSink([](server::LogLevel, std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto clock = std::make_shared<server::ManualClock>(1'700'000'000'000);
  server::RelayOptions options;
  options.seed = 5;
  server::Relay relay(clock, options);
  const auto match = relay.CreateMatch({"player-1", "player-2", "player-3"});
  std::array<Connection, 4> connections;

  wire::Message message;
  fuzz::ForEachRecord({data, size}, [&](std::uint8_t control, std::span<const std::uint8_t> bytes) {
    Connection& c = connections[control & 3];
    if (!c.closing && wire::Decode(bytes, message)) {
      if (!c.link) {
        if (message.kind != wire::MessageKind::Join) {
          c.closing = true;
        } else {
          if (message.text.size() == 1 && message.text[0] >= '0' &&
              static_cast<std::size_t>(message.text[0] - '0') < match.tokens.size())
            message.text = match.tokens[message.text[0] - '0'];
          c.link = std::make_shared<QuietLink>();
          const server::JoinResult joined = relay.Join(message.text, c.link);
          if (joined.Ok())
            c.session = joined.session;
          else
            c.closing = true;
        }
      } else if (message.kind == wire::MessageKind::ClientPacket && c.session) {
        relay.Receive(c.session, message.packet, message.peers,
                      (control & 4) ? wire::Delivery::Reliable : wire::Delivery::UnreliableSequenced);
      }
    }
    if ((control & 8) && c.link) {
      if (c.session) relay.Leave(c.session);
      c = Connection{};
    }
    if (const int quarters = control >> 4) {
      clock->AdvanceMs(250LL * quarters);
      relay.Tick();
    }
  });
  // Past the match's end (the intro, the countdown, 120 s and the count).
  for (int i = 0; i < 200 && relay.MatchCount() > 0; ++i) {
    clock->AdvanceMs(1000);
    relay.Tick();
  }
  for (auto& c : connections)
    if (c.session) relay.Leave(c.session);
  return 0;
}
