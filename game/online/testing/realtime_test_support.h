#pragma once
// Test rig of the real-time session: a relay played by the test. The
// session's connection records what it sends; the test raises the relay's
// events through it. A fixture whose session is in a match the relay
// admitted it to. And a listener that keeps every payload of a bus event.

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "framework/core/notifications.h"
#include "game/online/game_services.h"
#include "game/online/testing/online_test_support.h"
#include "platform/rt_session.h"

namespace Net::testing {

struct FakeRelay {
  struct Sent {
    int opCode;
    platform::RTDelivery delivery;
    wire::Fields fields;
    std::vector<int> targets;
  };
  struct Opened {
    std::string host;
    int port;
    std::string token;
    std::shared_ptr<platform::RTConnection::Events> events;
    bool closed = false;
  };

  // Installs itself as the process's way to reach a relay, until it goes.
  void Install() {
    GameServices::Options options;
    options.embedded = false;
    options.record = options.manager = GameServices::Make::No;
    options.connections = [this](const std::string& host, int port, const std::string& token) {
      opened.push_back({host, port, token, nullptr});
      return std::make_unique<Connection>(this, opened.size() - 1);
    };
    services_ = GameServices::Start(std::move(options));
  }

  // The events of the newest connection.
  platform::RTConnection::Events& Events() { return *opened.back().events; }
  void Accept(int peer, std::vector<int> peers) { Events().Accepted(peer, std::move(peers)); }
  void Packet(int opCode, int sender, const wire::Fields& fields) {
    Events().Packet(wire::Packet{opCode, sender, fields});
  }
  const Sent* LastSent(int opCode) const {
    for (auto it = sent.rbegin(); it != sent.rend(); ++it)
      if (it->opCode == opCode) return &*it;
    return nullptr;
  }

  std::vector<Opened> opened;
  std::vector<Sent> sent;

 private:
  std::optional<GameServices> services_;

  class Connection : public platform::RTConnection {
   public:
    Connection(FakeRelay* relay, std::size_t index) : relay_(relay), index_(index) {}
    void Open(std::shared_ptr<Events> events) override { relay_->opened[index_].events = std::move(events); }
    bool Send(int opCode, platform::RTDelivery delivery, const wire::Fields& fields,
              std::span<const int> targets) override {
      relay_->sent.push_back({opCode, delivery, fields, std::vector<int>(targets.begin(), targets.end())});
      return true;
    }
    void Close() override { relay_->opened[index_].closed = true; }

   private:
    FakeRelay* relay_;
    std::size_t index_;
  };
};

// Every payload the event carried, in order, while it lives: reads as a
// pointer to the payloads, and takes its listener off the bus when it goes.
template <class... Args>
class Heard {
 public:
  using Payloads = std::vector<std::tuple<Args...>>;
  explicit Heard(std::string_view event)
      : seen_(std::make_shared<Payloads>()),
        listening_(Zelvo::Notifications<Args...>::Connect(
            event, Zelvo::Callback<Args...>([seen = seen_](const Args&... args) { seen->emplace_back(args...); }))) {}
  Payloads* operator->() const { return seen_.get(); }
  Payloads& operator*() const { return *seen_; }

 private:
  std::shared_ptr<Payloads> seen_;
  engine::Connection listening_;
};

template <class... Args>
Heard<Args...> Listen(std::string_view event) {
  return Heard<Args...>(event);
}

// A session that is ready as peer 1 of a match with peer 2, the relay played
// by the test; what was sent up to there is forgotten.
class RelayMatchFixture : public ScriptedFixture {
 protected:
  void SetUp() override {
    ScriptedFixture::SetUp();
    relay_.Install();
    SignInByDevice();
    transport_->Push(Json{{"@class", "MatchFoundMessage"}, {"port", 1}, {"accessToken", "t"}, {"matchId", "m"},
                          {"participants", Json::array()}}
                         .dump());
    Frame();
    relay_.Accept(1, {1, 2});
    Frame();
    Forget();
  }

  FakeRelay relay_;
};

}  // namespace Net::testing
