#pragma once
// What the care demonstrations share: the backend in this process behind a
// transport that prints every event sent and its answer, the game's
// services on it in a fresh data folder, and a player signed in by device
// with the Labrador "Rex" (dog 0) adopted and selected. The feels
// demonstrations start the same without the sign-in; the shelter one
// borrows the traced transport.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/online/game_services.h"
#include "game/online/game_sparks_manager.h"
#include "platform/backend_client.h"

namespace CareDemo {

// A line of a demonstration with the game time before it.
void TimedLine(std::ostream& out, float time, const std::string& text);
// "(x, y, z)" to two places, as the demonstrations print a position.
std::string VectorText(engine::Vector3 v);
// "FAILED: why"; false, for the caller to return.
bool Failed(std::ostream& out, const std::string& why);

// Between the client and the backend in this process: prints every event
// sent and its answer while traced. A demonstration may say itself what a
// request shows (empty: passed on unprinted); the answer names its first word.
class TracedTransport : public platform::Transport {
 public:
  using Describe = std::function<std::string(const platform::BackendData& request)>;
  TracedTransport(std::shared_ptr<platform::Transport> inner, std::function<void(const std::string&)> print,
                  Describe describe = {})
      : inner_(std::move(inner)), print_(std::move(print)), describe_(std::move(describe)) {}
  void Send(std::string request, ReplyCallback onReply) override;
  void SetMessageCallback(MessageCallback onMessage) override { inner_->SetMessageCallback(std::move(onMessage)); }
  void SetPlayer(const std::string& playerId) override { inner_->SetPlayer(playerId); }

  // How many of the traced events had this key.
  int Count(std::string_view key) const;

  bool traced = false;
  int sent = 0;
  int refused = 0;                // answers to traced requests that refused them
  std::vector<std::string> keys;  // of the events traced, in order

 private:
  std::shared_ptr<platform::Transport> inner_;
  std::function<void(const std::string&)> print_;
  Describe describe_;
};

// The backend in this process under a folder, its root "<root>Backend", and
// the game's services (record with the dog catalogue, backend client) named
// root talking to it through a traced transport. The reason when something
// cannot start; empty when all did.
std::string StartTraced(const std::filesystem::path& folder, const std::string& root,
                        std::function<void(const std::string&)> print, std::optional<Net::GameServices>& backend,
                        std::optional<Net::GameServices>& services, std::shared_ptr<TracedTransport>& transport);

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

// What StartTraced starts, for a demonstration that signs in its own way.
struct TracedServices {
  std::optional<Net::GameServices> backend, services;
  std::shared_ptr<TracedTransport> transport;

  std::string Start(const std::filesystem::path& folder, const std::string& root,
                    std::function<void(const std::string&)> print) {
    return StartTraced(folder, root, std::move(print), backend, services, transport);
  }
};

}  // namespace CareDemo
