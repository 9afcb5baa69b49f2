#pragma once
// What the care demonstrations share: the backend in this process behind a
// transport that prints every event sent and its answer, the game's
// services on it in a fresh data folder, and a player signed in by device
// with the Labrador "Rex" (dog 0) adopted and selected.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/online/game_services.h"
#include "game/online/game_sparks_manager.h"
#include "platform/backend_client.h"

namespace CareDemo {

// A line of a demonstration with the game time before it.
void TimedLine(std::ostream& out, float time, const std::string& text);
// "FAILED: why"; false, for the caller to return.
bool Failed(std::ostream& out, const std::string& why);

// Between the client and the backend in this process: prints every event
// sent and its answer while traced.
class TracedTransport : public platform::Transport {
 public:
  TracedTransport(std::shared_ptr<platform::Transport> inner, std::function<void(const std::string&)> print)
      : inner_(std::move(inner)), print_(std::move(print)) {}
  void Send(std::string request, ReplyCallback onReply) override;
  void SetMessageCallback(MessageCallback onMessage) override { inner_->SetMessageCallback(std::move(onMessage)); }
  void SetPlayer(const std::string& playerId) override { inner_->SetPlayer(playerId); }

  // How many of the traced events had this key.
  int Count(std::string_view key) const;

  bool traced = false;
  int sent = 0;
  std::vector<std::string> keys;  // of the events traced, in order

 private:
  std::shared_ptr<platform::Transport> inner_;
  std::function<void(const std::string&)> print_;
};

class DemoBackend {
 public:
  // The data folder becomes the fresh temporary "<folderName>-<pid>".
  void EnterFolder(const std::string& folderName);
  // The backend's root and the client's named after rootName; settle runs
  // frames until the backend answered. The reason it failed; empty when
  // the player stands signed in with the dog adopted.
  std::string Open(const std::string& rootName, std::function<void(const std::string&)> print,
                   std::function<void()> settle);
  // The services go, the data folder is given back and the temporary one removed.
  void Close();

  Data::GameData& Record() { return data_->GameData(); }
  bool Ready() const { return data_ != nullptr; }

  std::filesystem::path previousData_, folder_;
  std::optional<Net::GameServices> backend_, services_;
  std::shared_ptr<TracedTransport> transport_;
  Data::DataManager* data_ = nullptr;
  Net::GameSparksManager* manager_ = nullptr;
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
