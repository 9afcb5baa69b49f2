#pragma once
// The care demonstrations' view of the backend in this process: between
// the client and it, prints every event sent and its answer once traced.

#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <string>

#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/online/game_services.h"
#include "platform/backend_client.h"

namespace CareDemo {

// Between the client and the backend in this process: prints every event
// sent and its answer.
class TracedTransport : public platform::Transport {
 public:
  TracedTransport(std::shared_ptr<platform::Transport> inner, std::function<void(const std::string&)> print)
      : inner_(std::move(inner)), print_(std::move(print)) {}
  void Send(std::string request, ReplyCallback onReply) override {
    using Json = platform::BackendData;
    const Json parsed = Json::parse(request, nullptr, false);
    std::string key = parsed.is_object() ? parsed.value("eventKey", "") : "";
    if (key.empty() || !traced) return inner_->Send(std::move(request), std::move(onReply));
    std::string attributes = parsed.value("attributes", Json::object()).dump();
    print_("sent     " + key + " " + attributes);
    ++sent;
    inner_->Send(std::move(request), [this, key, onReply = std::move(onReply)](std::string reply) {
      const platform::BackendData answer = platform::BackendData::parse(reply, nullptr, false);
      const bool refused = answer.is_object() && answer.contains("error");
      print_("answered " + key + ": " + (refused ? "refused " + answer["error"].dump() : std::string("ok")));
      onReply(std::move(reply));
    });
  }
  void SetMessageCallback(MessageCallback onMessage) override { inner_->SetMessageCallback(std::move(onMessage)); }
  void SetPlayer(const std::string& playerId) override { inner_->SetPlayer(playerId); }

  bool traced = false;
  int sent = 0;

 private:
  std::shared_ptr<platform::Transport> inner_;
  std::function<void(const std::string&)> print_;
};

// The backend in this process under a folder, and the game's services
// (record with the dog catalogue, backend client) talking to it through a
// traced transport.
struct TracedServices {
  std::optional<Net::GameServices> backend, services;
  std::shared_ptr<TracedTransport> transport;

  // The reason when something cannot start; empty when all did.
  std::string Start(const std::filesystem::path& folder, const std::string& root,
                    std::function<void(const std::string&)> print) {
    Net::GameServices::Options server;
    server.folder = folder;
    server.record = server.manager = Net::GameServices::Make::No;
    server.root = root + "Backend";
    backend = Net::GameServices::Start(std::move(server));
    if (!backend) return "the backend could not start under " + folder.string();
    transport = std::make_shared<TracedTransport>(backend->Backend()->Transport(), std::move(print));
    Net::GameServices::Options client;
    client.embedded = false;
    client.transport = transport;
    client.root = root;
    services = Net::GameServices::Start(std::move(client));
    if (!services) return "the game's services could not start";
    Data::DataManager& data = services->Record();
    if (!data.dogList) data.dogList = DogList::Load("Dogs/DogList");
    if (!data.dogList) return "the dog catalogue cannot be read";
    data.GameData().RefreshDogIndexing(*data.dogList);
    return {};
  }
};

}  // namespace CareDemo
