// glorp-server: the game's backend and relay for players across the network.
// Requests over WebSocket on --port, the relay over ENet on the next ports
// (or from --relay-port on, one a worker); accounts in
// <data-dir>/backend.sqlite. Runs until SIGINT or SIGTERM.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "engine/app/asset_folder.h"
#include "server/network_server.h"

namespace {

// Turns the command line into a set of server options, settles the keys and the goods catalogue,
// starts the network server and then sleeps until a signal ends it. Arguments are parsed in full
// before a key file is touched, so a bad one ends the run with 2 and creates no key; a failure
// after that returns 1. The signal handler and the main thread share only this flag: the handler
// sets it, and main polls it and does the stopping.
std::atomic<bool> g_stop{false};
extern "C" void OnSignal(int) { g_stop = true; }

// The stream is a parameter so that --help prints to stdout, while a mistake on the command line
// prints the same text to stderr.
void Usage(std::FILE* to) {
  std::fputs(
      "usage: glorp-server [options]\n"
      "  --address A       address to listen on (default 127.0.0.1)\n"
      "  --port P          port of the requests, WebSocket (default 7340; 0: any free port)\n"
      "  --relay-port R    first port of the relay, ENet (default P + 1); worker k listens on R + k\n"
      "  --relay-workers N the relay's threads, each holding its own matches on its own port\n"
      "                    (default 4, at most 64)\n"
      "  --data-dir D      folder of the accounts (default $HOME/.local/share/glorp-server)\n"
      "  --rivals-after S  seconds a player waits before computer rivals fill the match (default 10)\n"
      "  --match-seconds S the match's length by the relay's clock, after which it takes the\n"
      "                    players' counts (default 120, the game's own length)\n"
      "  --device-key-file F  the key of the device ids' hash, 32 bytes, made on first use\n"
      "                    (default $HOME/.config/glorp-server/device_ids.key; keep it apart from the data)\n"
      "  --catalog F       the virtual goods (default: Backend/VirtualGoods.json in the assets, found\n"
      "                    as glorp finds them: $GLORP_ASSET_DIR, beside the program, the source tree)\n"
      "  --store-package P the store package the goods are sold under (default com.korvane.glorp)\n"
      "  --vendor-stand-ins  run the store's and the ad network's stand-ins here, for testing: they\n"
      "                    sign a purchase or a rewarded ad for any signed-in player, unpaid and\n"
      "                    unwatched (default off: no purchase or rewarded ad is paid)\n"
      "  --vendor-key-dir D  with --vendor-stand-ins: where they keep their signing keys, made on\n"
      "                    first use (default $HOME/.config/glorp-server)\n"
      "  --test-account U  mark account U as a test account, on which developer tools may grant\n"
      "                    money (may be given more than once)\n"
      "  --version         the version\n"
      "  --help            this text\n",
      to);
}

// Options that take a value.
bool TakesValue(std::string_view arg) {
  for (std::string_view o : {"--address", "--port", "--relay-port", "--data-dir", "--device-key-file", "--catalog",
                             "--store-package", "--vendor-key-dir", "--test-account", "--rivals-after"})
    if (arg == o) return true;
  return false;
}

// Accepts only text that is a decimal number as a whole, with both bounds included, and leaves out
// untouched on failure. For 0 to 65535, "7340" passes, while "7340x" stops at the x and "70000" is
// over the limit, so both fail.
bool ParseInt(const char* text, int& out, int lo, int hi) {
  char* end = nullptr;
  // A number too large for long comes back as the largest or smallest long, which the range check
  // turns down for the bounds used here.
  const long v = std::strtol(text, &end, 10);
  // Empty text needs its own test: strtol gives 0 for it with end at the terminator, which would
  // otherwise pass as a valid 0.
  if (!*text || *end || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

// Used both to check a key read back and to size a new one, so a file written here passes the
// check on the next start.
constexpr std::size_t kKeyBytes = 32;

// The key in the file, or a new one written there (owner-only) when it does not exist yet.
std::optional<std::string> LoadOrCreateKey(const std::filesystem::path& file) {
  // The filesystem calls below take this code instead of throwing. A folder that could not be made
  // shows up as a failed open further down.
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    std::ifstream in(file, std::ios::binary);
    std::string key((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file of the wrong size is refused, never replaced: a key with a newline after it has 33
    // bytes and ends the start here.
    if (key.size() != kKeyBytes) {
      std::fprintf(stderr, "glorp-server: %s does not hold a key of %zu bytes\n", file.c_str(), kKeyBytes);
      return std::nullopt;
    }
    return key;
  }
  std::filesystem::create_directories(file.parent_path(), ec);
  // This replaces the folder's mode instead of adding to it, so a folder that existed before also
  // ends up open to its owner only.
  std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all, ec);
  // sodium_init returns 1 when it has already run, so only a negative result is a failure; later
  // calls for further keys pass.
  if (sodium_init() < 0) return std::nullopt;
  std::string key(kKeyBytes, '\0');
  randombytes_buf(key.data(), key.size());
  // O_EXCL makes the open fail if the file has appeared since the check above, so two servers
  // starting together cannot overwrite each other's key.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  // The tests run left to right, so nothing is written without a descriptor. A short write counts
  // as a failure, and fsync has the key on disk before the caller starts using it.
  if (fd < 0 || ::write(fd, key.data(), key.size()) != static_cast<ssize_t>(key.size()) || ::fsync(fd) != 0) {
    if (fd >= 0) ::close(fd);
    std::fprintf(stderr, "glorp-server: cannot write a key to %s\n", file.c_str());
    return std::nullopt;
  }
  ::close(fd);
  return key;
}

}  // namespace

int main(int argc, char** argv) {
  server::NetworkServerOptions options;
  options.port = 7340;
  const char* home = std::getenv("HOME");
  // Without HOME the default folders are relative to the working directory.
  options.dataDir = std::filesystem::path(home ? home : ".") / ".local/share/glorp-server";
  std::filesystem::path keyFile = std::filesystem::path(home ? home : ".") / ".config/glorp-server/device_ids.key";
  std::filesystem::path vendorKeys = std::filesystem::path(home ? home : ".") / ".config/glorp-server";
  // The shipped catalogue, found as glorp finds its assets.
  const engine::AssetFolder::Found assets = engine::AssetFolder::ForThisProgram();
  std::filesystem::path catalogFile =
      (assets.folder ? *assets.folder : std::filesystem::path(GLORP_SOURCE_DIR) / "assets") / "Backend/VirtualGoods.json";
  std::vector<std::string> testAccounts;
  bool vendorStandIns = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Null after the last argument. A branch that uses the value must also advance i, or the value
    // would be read as the next option.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    // Captures i by reference, so it must be called before ++i, while argv[i] is still the
    // option's name. It returns main's exit code, hence "return bad()".
    auto bad = [&] {
      std::fprintf(stderr, "glorp-server: %s needs a valid value, not \"%s\"\n\n", argv[i], value);
      Usage(stderr);
      return 2;
    };
    // A following option does not count as a value: "--port --catalog x" reports a missing value
    // for --port instead of taking "--catalog" as the port.
    if (TakesValue(arg) && (!value || std::string_view(value).starts_with("--"))) {
      std::fprintf(stderr, "glorp-server: missing value for %s\n\n", argv[i]);
      Usage(stderr);
      return 2;
    }
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    } else if (arg == "--version") {
      std::puts("glorp-server " GLORP_VERSION);
      return 0;
    } else if (arg == "--address" && value) {
      options.address = value, ++i;
    } else if (arg == "--port" && value) {
      if (!ParseInt(value, options.port, 0, 65535)) return bad();
      ++i;
    } else if (arg == "--relay-port" && value) {
      if (!ParseInt(value, options.relayPort, 0, 65535)) return bad();
      ++i;
    } else if (arg == "--relay-workers" && value) {
      // Parsed into an int first because the option's field is unsigned and ParseInt writes an
      // int.
      int workers = 0;
      if (!ParseInt(value, workers, 1, 64)) return bad();
      options.relayWorkers = static_cast<std::size_t>(workers);
      ++i;
    } else if (arg == "--data-dir" && value) {
      options.dataDir = value, ++i;
    } else if (arg == "--device-key-file" && value) {
      keyFile = value, ++i;
    } else if (arg == "--catalog" && value) {
      catalogFile = value, ++i;
    } else if (arg == "--store-package" && value) {
      options.storePackageId = value, ++i;
    } else if (arg == "--vendor-stand-ins") {
      vendorStandIns = true;
    } else if (arg == "--vendor-key-dir" && value) {
      vendorKeys = value, ++i;
    } else if (arg == "--test-account" && value) {
      // Only collected here; an account can be looked up once the server and its backend are
      // running.
      testAccounts.emplace_back(value), ++i;
    } else if (arg == "--match-seconds" && value) {
      char* end = nullptr;
      options.matches.script.matchLengthSeconds = std::strtod(value, &end);
      // The condition is written as a negation so that "nan" is refused too: every comparison with
      // it is false.
      if (*end || !(options.matches.script.matchLengthSeconds > 0 && options.matches.script.matchLengthSeconds <= 3600))
        return bad();
      ++i;
    } else if (arg == "--rivals-after" && value) {
      char* end = nullptr;
      options.matchmaking.rivalsAfterSeconds = std::strtod(value, &end);
      if (*end || !(options.matchmaking.rivalsAfterSeconds >= 0)) return bad();
      ++i;
    } else {
      std::fprintf(stderr, "glorp-server: unknown option %s\n\n", argv[i]);
      Usage(stderr);
      return 2;
    }
  }

  // A new key in the place of a lost one would leave the accounts' device
  // sign-ins unreachable for good: refuse, and change nothing.
  if (std::error_code ec; !std::filesystem::exists(keyFile, ec) && std::filesystem::exists(options.dataDir / "backend.sqlite", ec)) {
    std::fprintf(stderr,
                 "glorp-server: the device key %s is missing, and the accounts in %s were kept under it; restore "
                 "that file (nothing was changed)\n",
                 keyFile.c_str(), (options.dataDir / "backend.sqlite").c_str());
    return 1;
  }
  // On a first run neither the key nor the database exists, so the check above lets it pass and
  // the key is made here.
  auto key = LoadOrCreateKey(keyFile);
  if (!key) return 1;
  options.deviceKey = std::move(*key);
  options.deviceKeyFile = keyFile.string();
  // The store's and the ad network's stand-ins sign here, on the server's
  // side, only when asked: they pay for nothing a player did.
  if (vendorStandIns) {
    auto storeKey = LoadOrCreateKey(vendorKeys / "store_receipt_signing.key");
    auto adKey = LoadOrCreateKey(vendorKeys / "ad_reward_signing.key");
    if (!storeKey || !adKey) return 1;
    if (auto signer = server::VendorSigner::FromSeed(*storeKey))
      options.storeStandIn = std::make_shared<const server::VendorSigner>(*signer);
    if (auto signer = server::VendorSigner::FromSeed(*adKey))
      options.adStandIn = std::make_shared<const server::VendorSigner>(*signer);
  }
  std::ifstream catalog(catalogFile);
  // With exceptions turned off, a missing file or broken JSON gives a discarded value, which is
  // tested next.
  options.catalog = nlohmann::json::parse(catalog, nullptr, false);
  if (options.catalog.is_discarded()) {
    std::fprintf(stderr, "glorp-server: %s is not a goods catalogue; nothing is sold\n", catalogFile.c_str());
    // The server still starts, with a null catalogue in place of the discarded value.
    options.catalog = nlohmann::json();
  }
  auto net = server::NetworkServer::Start(options);
  if (!net) {
    std::fprintf(stderr, "glorp-server: could not start\n");
    return 1;
  }
  for (const std::string& account : testAccounts) {
    if (!net->Host().Backend().SetTestAccount(account, true)) {
      std::fprintf(stderr, "glorp-server: no account %s to mark as a test account\n", account.c_str());
      net->Stop();
      return 1;
    }
    std::printf("glorp-server: %s is a test account\n", account.c_str());
  }
  // Installed only after a successful start; until then a signal has its default effect and ends
  // the process at once.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  if (vendorStandIns)
    std::printf("glorp-server: the store and ad stand-ins are on (--vendor-stand-ins): they sign a purchase or a "
                "rewarded ad for any signed-in player; keys in %s\n",
                vendorKeys.c_str());
  else
    std::puts("glorp-server: the store and ad stand-ins are off: no purchase or rewarded ad is paid "
              "(--vendor-stand-ins runs them, for testing)");
  // The address as --server takes it; the requests go over WebSocket to it.
  std::printf("glorp-server: listening on %s:%d (glorp --server %s:%d), relay on %s:%d, data in %s\n",
              options.address.c_str(), net->Port(), options.address.c_str(), net->Port(), options.address.c_str(),
              net->RelayPort(), options.dataDir.c_str());
  // Output to a file or pipe is buffered, and the loop below prints nothing, so without this flush
  // a process waiting for the "listening" line would not see it. The online play tests wait for
  // its "relay on".
  std::fflush(stdout);
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Runs on the main thread, at most about 50 ms after the signal, because stopping a server is
  // not work a signal handler may do.
  net->Stop();
  std::puts("glorp-server: stopped");
  return 0;
}
