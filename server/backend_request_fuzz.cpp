// Fuzz target: the backend's requests as the WebSocket server hands them
// over (the message's text parsed without exceptions, whatever it was, to
// BackendService::Handle), on a backend with its relay and matchmaking.
// The input is request texts, one a line. The harness signs in by device
// first and puts that session's token into every object that names none,
// so the fuzzer reaches the calls behind the sign-in; a reply that opens a
// session makes its token the one used from then on. The clocks move on a
// tenth of a second between requests. Whatever the requests, every one gets
// a reply object with "@class", and nothing crashes, hangs or leaks.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "server/online_host.h"
#include "server/server_clock.h"
#include "server/server_log.h"
#include "wire/testing/fuzz_support.h"

namespace {

using nlohmann::json;

json& Catalog() {
  static json catalog;
  return catalog;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::ifstream in(std::string(GLORP_SOURCE_DIR) + "/assets/Backend/VirtualGoods.json");
  Catalog() = json::parse(in, nullptr, false);
  // Every refused request would log a line.
  server::Log::SetSink([](server::LogLevel, std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path database = std::filesystem::path(fuzz::TemporaryFolder()) / "backend.sqlite";
  {
    auto clock = std::make_shared<server::ManualClock>(1'700'000'000'000);
    auto monotonic = std::make_shared<server::ManualClock>(0);
    server::OnlineHostOptions options;
    options.backend.databasePath = database.string();
    options.backend.deviceKey = std::string(32, 'k');
    options.backend.clock = clock;
    options.backend.sessionClock = monotonic;
    options.backend.hashStrength = server::HashStrength::Minimum;
    options.backend.catalog = Catalog();
    options.realtimeClock = monotonic;
    options.relay.seed = 3;
    auto host = server::OnlineHost::Open(options);
    if (!host) std::abort();
    host->Backend().SetMessageSink([](const std::string&, const json&) {});
    const server::CallerContext caller{"US", "127.0.0.1", "127.0.0.1"};

    std::string token;
    auto handle = [&](const json& request) {
      const json reply = host->Backend().Handle(request, caller);
      if (!reply.is_object() || !reply.contains("@class") || !reply["@class"].is_string()) std::abort();
      if (auto t = reply.find("authToken"); t != reply.end() && t->is_string()) token = t->get<std::string>();
      clock->AdvanceMs(100);
      monotonic->AdvanceMs(100);
      host->Tick();
    };
    handle(json{{"@class", "DeviceAuthenticationRequest"}, {"deviceId", "fuzz-device"}, {"deviceOS", "ANDROID"}});

    std::string_view text(reinterpret_cast<const char*>(data), size);
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      const std::string_view line = text.substr(0, end);
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      json request = json::parse(line, nullptr, false);
      if (request.is_object() && !request.contains("authToken")) request["authToken"] = token;
      handle(request);
    }
  }
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    std::filesystem::remove(database.string() + suffix, ec);
  return 0;
}
