// glorp-server: the game's backend and relay for players across the network.
// Requests over WebSocket on --port, the relay over ENet on the next port
// (or --relay-port); accounts in <data-dir>/backend.sqlite. Runs until
// SIGINT or SIGTERM.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "server/network_server.h"

namespace {

std::atomic<bool> g_stop{false};
extern "C" void OnSignal(int) { g_stop = true; }

void Usage() {
  std::puts(
      "usage: glorp-server [options]\n"
      "  --address A       address to listen on (default 127.0.0.1)\n"
      "  --port P          port of the requests, WebSocket (default 7340; 0: any free port)\n"
      "  --relay-port R    port of the relay, ENet (default P + 1)\n"
      "  --data-dir D      folder of the accounts (default $HOME/.local/share/glorp-server)\n"
      "  --rivals-after S  seconds a player waits before computer rivals fill the match (default 10)\n"
      "  --help            this text");
}

bool ParseInt(const char* text, int& out, int lo, int hi) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  server::NetworkServerOptions options;
  options.port = 7340;
  const char* home = std::getenv("HOME");
  options.dataDir = std::filesystem::path(home ? home : ".") / ".local/share/glorp-server";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    auto bad = [&] {
      std::fprintf(stderr, "glorp-server: %s needs a valid value\n", argv[i]);
      return 2;
    };
    if (arg == "--help" || arg == "-h") {
      Usage();
      return 0;
    } else if (arg == "--address" && value) {
      options.address = value, ++i;
    } else if (arg == "--port" && value) {
      if (!ParseInt(value, options.port, 0, 65535)) return bad();
      ++i;
    } else if (arg == "--relay-port" && value) {
      if (!ParseInt(value, options.relayPort, 0, 65535)) return bad();
      ++i;
    } else if (arg == "--data-dir" && value) {
      options.dataDir = value, ++i;
    } else if (arg == "--rivals-after" && value) {
      char* end = nullptr;
      options.matchmaking.rivalsAfterSeconds = std::strtod(value, &end);
      if (*end || !(options.matchmaking.rivalsAfterSeconds >= 0)) return bad();
      ++i;
    } else {
      std::fprintf(stderr, "glorp-server: unknown option %s\n", argv[i]);
      Usage();
      return 2;
    }
  }

  auto net = server::NetworkServer::Start(options);
  if (!net) {
    std::fprintf(stderr, "glorp-server: could not start\n");
    return 1;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::printf("glorp-server: requests on ws://%s:%d/, relay on %s:%d, data in %s\n", options.address.c_str(),
              net->Port(), options.address.c_str(), net->RelayPort(), options.dataDir.c_str());
  std::fflush(stdout);
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  net->Stop();
  std::puts("glorp-server: stopped");
  return 0;
}
