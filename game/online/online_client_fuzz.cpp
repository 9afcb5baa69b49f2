// Fuzz target: what the game's client takes in from outside, the backend's
// replies and pushed messages and the relay's messages, fed to the online
// client (GameSparksManager on the backend client and a real-time session)
// the way the game runs it, frame by frame. Each input starts from a fresh
// world: signed in by device, a match found and the relay's accept as
// peer 1 of peers 1 and 2. The input is then a run of records:
//   u8 control, u16 length (little-endian), that many bytes
// control bits 0-1: 0 the reply to the oldest waiting request (a message
// when none waits), 1 a pushed message, 2 a wire message from the relay
// (rt_wire.h), 3 nothing; bits 2-7: frames to run after it (at least one).
// Whatever arrives, nothing crashes, hangs or leaks.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "game/foundation/backend_clock.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/main_game.h"
#include "game/online/game_services.h"
#include "game/online/game_sparks_manager.h"
#include "platform/backend_client.h"
#include "platform/backend_transport.h"
#include "platform/rt_session.h"
#include "platform/testing/scripted_transport.h"
#include "wire/rt_wire.h"
#include "wire/testing/fuzz_support.h"

namespace {

// The relay's side of the session: sends are taken and dropped.
struct Relay {
  std::shared_ptr<platform::RTConnection::Events> events;
};

class Connection : public platform::RTConnection {
 public:
  explicit Connection(Relay& relay) : relay_(relay) {}
  void Open(std::shared_ptr<Events> events) override { relay_.events = std::move(events); }
  bool Send(int, platform::RTDelivery, const wire::Fields&, std::span<const int>) override { return true; }
  void Close() override { relay_.events.reset(); }

 private:
  Relay& relay_;
};

void Tell(Relay& relay, wire::Message& m) {
  if (!relay.events) return;
  using K = wire::MessageKind;
  switch (m.kind) {
    case K::Accept: relay.events->Accepted(m.peer, m.peers); break;
    case K::Refused: relay.events->Lost("refused by the relay: " + m.text); break;
    case K::PeerConnected: relay.events->PeerConnected(m.peer); break;
    case K::PeerDisconnected: relay.events->PeerDisconnected(m.peer); break;
    case K::RelayPacket: relay.events->Packet(m.packet); break;
    case K::Join:
    case K::ClientPacket: break;  // never sent by a relay; the client drops them
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Application::SetDataPath(fuzz::TemporaryFolder());
  // Every dropped reply or packet would log a line.
  engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using platform::BackendData;
  Relay relay;
  auto transport = std::make_shared<platform::ScriptedTransport>();
  auto& client = platform::BackendClient::Instance();
  {
    engine::World world;
    auto current = world.MakeCurrent();
    auto frames = [&](int n) {
      for (int i = 0; i < n; ++i) world.Step(1.0f / 30.0f);
    };
    Net::GameServices::Options options;
    options.transport = transport;
    options.connections = [&relay](const std::string&, int, const std::string&) {
      return std::make_unique<Connection>(relay);
    };
    options.backendClock = true;
    auto services = Net::GameServices::Start(std::move(options));
    DogList dogs;
    for (int i = 0; i < 4; ++i) {
      DogInfo info;
      info.id = i;
      info.developmentName = "Dog" + std::to_string(i);
      dogs.list.push_back(info);
    }
    services->Record().GameData().RefreshDogIndexing(dogs);
    Net::GameSparksManager* manager = &services->Manager();

    manager->DeviceLoginPlayer({});
    transport->Reply(
        BackendData{{"authToken", "token-1"}, {"userId", "user-1"}, {"displayName", "Player"}, {"newPlayer", false}}
            .dump());
    frames(1);
    transport->Reply("{}");
    frames(1);
    transport->Push(BackendData{{"@class", "MatchFoundMessage"}, {"port", 1}, {"accessToken", "t"}, {"matchId", "m"},
                                {"participants", BackendData::array()}}
                        .dump());
    frames(1);
    if (relay.events) relay.events->Accepted(1, {1, 2});
    frames(1);

    wire::Message message;
    fuzz::ForEachRecord({data, size}, [&](std::uint8_t control, std::span<const std::uint8_t> bytes) {
      const std::string text(bytes.begin(), bytes.end());
      switch (control & 3) {
        case 0:
          if (!transport->Reply(text)) transport->Push(text);
          break;
        case 1: transport->Push(text); break;
        case 2:
          if (wire::Decode(bytes, message)) Tell(relay, message);
          break;
        case 3: break;
      }
      frames(std::max(1, control >> 2));
    });
    services->Close();
  }
  client.Reset();
  return 0;
}
