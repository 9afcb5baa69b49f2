/*
 * Builds a small online game inside one process: a backend, a client that reaches it through a
 * printing transport, and a player with one dog. EnterFolder comes first, since Open starts the
 * backend in that folder, and Close undoes both. Answers arrive while frames run, so Open calls
 * settle after its requests and before it reads their results.
 */
#include "game/care/demo/demo_backend.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "engine/app/application.h"
#include "game/foundation/dog_list.h"

namespace CareDemo {

using Json = platform::BackendData;

// The time is padded to six places so that lines align: 1.5 gives "t=  1.50s".
void TimedLine(std::ostream& out, float time, const std::string& text) {
  char head[32];
  std::snprintf(head, sizeof head, "t=%6.2fs  ", time);
  out << head << text << "\n";
}

std::string VectorText(engine::Vector3 v) {
  char text[64];
  std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
  return text;
}

bool Failed(std::ostream& out, const std::string& why) {
  out << "FAILED: " << why << "\n";
  return false;
}

void TracedTransport::Send(std::string request, ReplyCallback onReply) {
  // With exceptions off, a request that is not JSON yields a discarded value; the default
  // description then stays empty and the text is passed on unchanged.
  const Json parsed = Json::parse(request, nullptr, false);
  std::string what;
  if (traced && describe_) {
    what = describe_(parsed);
  } else if (traced && parsed.is_object()) {
    const std::string key = parsed.value("eventKey", "");
    if (parsed.value("@class", "") == "AdRewardRequest") {
      // A watched ad's reward goes as its own request, with the network's signature.
      what = "AdRewardRequest {signedData " + parsed.value("signedData", "") + ", signature of " +
             std::to_string(parsed.value("signature", "").size()) + " characters}";
    } else if (!key.empty()) {
      what = key + " " + parsed.value("attributes", Json::object()).dump();
    }
  }
  if (what.empty()) return inner_->Send(std::move(request), std::move(onReply));
  // The first word serves as the key: "GRANT_SOFTCOIN {...}" gives "GRANT_SOFTCOIN". A description
  // without a space is taken whole.
  const std::string key = what.substr(0, what.find(' '));
  print_("sent     " + what);
  ++sent;
  keys.push_back(key);
  // The reply handler keeps a plain pointer to this transport, which must therefore outlive every
  // traced request still waiting. It prints before handing the reply on, so the answer's line
  // precedes whatever the client does with it.
  inner_->Send(std::move(request), [this, key, onReply = std::move(onReply)](std::string reply) {
    const Json answer = Json::parse(reply, nullptr, false);
    const bool refusal = answer.is_object() && answer.contains("error");
    refused += refusal ? 1 : 0;
    print_("answered " + key + ": " + (refusal ? "refused " + answer["error"].dump() : std::string("ok")));
    onReply(std::move(reply));
  });
}

int TracedTransport::Count(std::string_view key) const {
  return static_cast<int>(std::count(keys.begin(), keys.end(), key));
}

// The old path is saved before it is replaced, as Close needs it. A folder left under the same
// process id is cleared first.
void DemoBackend::EnterFolder(const std::string& folderName) {
  previousData_ = engine::Application::DataPath();
  folder_ = std::filesystem::temp_directory_path() / (folderName + "-" + std::to_string(::getpid()));
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
  engine::Application::SetDataPath(folder_);
}

std::string StartTraced(const std::filesystem::path& folder, const std::string& root,
                        std::function<void(const std::string&)> print, std::optional<Net::GameServices>& backend,
                        std::optional<Net::GameServices>& services, std::shared_ptr<TracedTransport>& transport) {
  Net::GameServices::Options server;
  server.folder = folder;
  // The server side gets neither record nor manager; those belong to the client started below.
  server.record = server.manager = Net::GameServices::Make::No;
  server.root = root + "Backend";
  backend = Net::GameServices::Start(std::move(server));
  if (!backend) return "the backend could not start under " + folder.string();
  // The wrapper needs the running backend's own transport, which fixes the order of the two
  // starts.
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

std::string DemoBackend::Open(const std::string& rootName, std::function<void(const std::string&)> print,
                              std::function<void()> settle) {
  const std::string error = StartTraced(folder_, rootName, std::move(print), backend_, services_, transport_);
  // Set even when StartTraced reports an error, because the services may be up although the
  // catalogue failed to load.
  data_ = services_ ? &services_->Record() : nullptr;
  if (!error.empty()) return error;
  manager_ = &services_->Manager();
  manager_->DeviceLoginPlayer({});
  // The sign-in is only a request until frames have run; asking for its result before this would
  // be too early.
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
  // The client goes before the backend it talks to, and the path is restored before its folder is
  // deleted.
  services_.reset();
  backend_.reset();
  engine::Application::SetDataPath(previousData_);
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

}  // namespace CareDemo
