#include "game/care/demo/demo_backend.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "engine/app/application.h"
#include "game/foundation/dog_list.h"

namespace CareDemo {

using Json = platform::BackendData;

void TimedLine(std::ostream& out, float time, const std::string& text) {
  char head[32];
  std::snprintf(head, sizeof head, "t=%6.2fs  ", time);
  out << head << text << "\n";
}

bool Failed(std::ostream& out, const std::string& why) {
  out << "FAILED: " << why << "\n";
  return false;
}

void TracedTransport::Send(std::string request, ReplyCallback onReply) {
  const Json parsed = Json::parse(request, nullptr, false);
  std::string key = parsed.is_object() ? parsed.value("eventKey", "") : "";
  // A watched ad's reward goes as its own request, with the network's signature.
  const bool reward = parsed.is_object() && parsed.value("@class", "") == "AdRewardRequest";
  if (reward) key = "AdRewardRequest";
  if (key.empty() || !traced) return inner_->Send(std::move(request), std::move(onReply));
  std::string attributes =
      reward ? "{signedData " + parsed.value("signedData", "") + ", signature of " +
                   std::to_string(parsed.value("signature", "").size()) + " characters}"
             : parsed.value("attributes", Json::object()).dump();
  print_("sent     " + key + " " + attributes);
  ++sent;
  keys.push_back(key);
  inner_->Send(std::move(request), [this, key, onReply = std::move(onReply)](std::string reply) {
    const Json answer = Json::parse(reply, nullptr, false);
    const bool refused = answer.is_object() && answer.contains("error");
    print_("answered " + key + ": " + (refused ? "refused " + answer["error"].dump() : std::string("ok")));
    onReply(std::move(reply));
  });
}

int TracedTransport::Count(std::string_view key) const {
  return static_cast<int>(std::count(keys.begin(), keys.end(), key));
}

void DemoBackend::EnterFolder(const std::string& folderName) {
  previousData_ = engine::Application::DataPath();
  folder_ = std::filesystem::temp_directory_path() / (folderName + "-" + std::to_string(::getpid()));
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
  engine::Application::SetDataPath(folder_);
}

std::string DemoBackend::Open(const std::string& rootName, std::function<void(const std::string&)> print,
                              std::function<void()> settle) {
  Net::GameServices::Options backend;
  backend.folder = folder_;
  backend.record = backend.manager = Net::GameServices::Make::No;
  backend.root = rootName + "Backend";
  backend_ = Net::GameServices::Start(std::move(backend));
  if (!backend_) return "the backend could not start under " + folder_.string();
  transport_ = std::make_shared<TracedTransport>(backend_->Backend()->Transport(), std::move(print));
  Net::GameServices::Options client;
  client.embedded = false;
  client.transport = transport_;
  client.root = rootName;
  services_ = Net::GameServices::Start(std::move(client));
  if (!services_) return "the game's services could not start";
  data_ = &services_->Record();
  if (!data_->dogList) data_->dogList = DogList::Load("Dogs/DogList");
  if (!data_->dogList) return "the dog catalogue cannot be read";
  Record().RefreshDogIndexing(*data_->dogList);
  manager_ = &services_->Manager();
  manager_->DeviceLoginPlayer({});
  settle();
  if (!manager_->IsPlayerAuthenticated()) return "the sign-in by device was refused";
  manager_->UnlockDog(0, "Rex", EnumKorvane::DogSex::BOY, "Tutorial", {});
  manager_->Get_ServerTime();
  settle();
  if (!Record().DogsData.at(0).adopted) return "the first dog could not be adopted";
  Record().SelectedDog = 0;
  return {};
}

void DemoBackend::Close() {
  services_.reset();
  backend_.reset();
  engine::Application::SetDataPath(previousData_);
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

}  // namespace CareDemo
