/*
 * Hosts the backend, matchmaking and the relay in the game's process and joins them to the
 * platform's client. Start prepares the folder and keys, completes the options, opens the host and
 * installs the hooks; Connect must follow before a client can use it. Requests then pass through
 * the in-process transport to the service, pushed messages return through the message sink, and
 * the transport's poll ticks the host. Real-time sessions go through a connection object straight
 * to the relay. The poll, the sink and the connections hold weak pointers, so they do not keep a
 * stopped backend alive.
 */
#include "game/online/embedded_backend.h"

#include <cmath>

#include "engine/files/assets.h"
#include "engine/app/log.h"
#include "engine/time/time.h"
#include "game/foundation/global_variables.h"
#include "platform/ad_network.h"
#include "platform/build_settings.h"
#include "platform/device_id.h"
#include "platform/receipt_signer.h"
#include "platform/remote_settings.h"
#include "platform/rt_session.h"
#include "platform/secure_key_store.h"
#include "platform/store.h"
#include "server/server_log.h"

namespace Net {

namespace {

// The alias decides the key's file name, so changing it makes Start find accounts without their
// key and refuse to open them.
constexpr const char* kDeviceKeyAlias = "backend_device_ids";
// The vendors' signing keys, as their stand-ins keep them beside the backend.
constexpr const char* kStoreKeyAlias = "store_receipt_signing";
constexpr const char* kAdKeyAlias = "ad_reward_signing";

// A vendor's signer: from a Base64 seed when one is set, else from its key in the key store.
std::shared_ptr<const server::VendorSigner> VendorSigner(const std::optional<platform::SecureKeyStore::Key>& key,
                                                          const char* alias, const std::string& seedBase64) {
  std::optional<server::VendorSigner> signer;
  // A seed that is set but malformed does not fall back on the stored key: the result is null, and
  // Start then installs no signing for that vendor.
  if (!seedBase64.empty()) {
    auto seed = platform::FromBase64(seedBase64);
    if (seed) signer = server::VendorSigner::FromSeed(*seed);
    if (!signer) engine::Log::Error("EmbeddedBackend: the signing seed for " + std::string(alias) + " is not 32 bytes of Base64");
  } else if (key) {
    // The stored key's raw bytes are the seed itself, with no Base64 step.
    signer = server::VendorSigner::FromSeed(std::string_view(reinterpret_cast<const char*>(key->data()), key->size()));
  }
  if (!signer) return nullptr;
  return std::make_shared<const server::VendorSigner>(*signer);
}

// The backend's lines go to the game's log.
void ForwardBackendLog() {
  server::Log::SetSink([](server::LogLevel level, std::string_view message) {
    switch (level) {
      case server::LogLevel::Info: engine::Log::Info(message); break;
      case server::LogLevel::Warning: engine::Log::Warning(message); break;
      case server::LogLevel::Error: engine::Log::Error(message); break;
    }
  });
}

// Starts at the current UTC time and then advances with game time alone. Made at UTC 1000000 ms
// with game time 2.5 s, it keeps 997500 as its start; at game time 4 s it reads 1001500.
class GameClock final : public server::Clock {
 public:
  GameClock() : startMs_(engine::Time::UtcNowUnixMs() - GameMs()) {}
  std::int64_t NowMs() const override { return startMs_ + GameMs(); }

 private:
  static std::int64_t GameMs() { return static_cast<std::int64_t>(std::llround(engine::Time::GameTime() * 1000.0)); }
  std::int64_t startMs_;
};

// A real-time session's link to the relay in this process.
class EmbeddedConnection final : public platform::RTConnection {
 public:
  EmbeddedConnection(std::weak_ptr<server::OnlineHost> host, std::string token)
      : host_(std::move(host)), token_(std::move(token)) {}
  // Destroying the connection gives up its place in the relay even if Close was not called.
  ~EmbeddedConnection() override { Close(); }

  void Open(std::shared_ptr<Events> events) override {
    auto host = host_.lock();
    if (!host) return events->Lost("the embedded relay has stopped");
    link_ = std::make_shared<Link>(events);
    const server::JoinResult joined = host->Relay().Join(token_, link_);
    if (!joined.Ok()) {
      link_.reset();
      // A token in use is reported as Lost, like a stopped host; other refusals are reported as
      // Over, the event a finished match also gives.
      if (joined.refusal == "IN_USE") return events->Lost("refused: " + joined.refusal);
      return events->Over("refused: " + joined.refusal);
    }
    // Set before Accepted is called, since a handler that sends from inside that call would
    // otherwise be turned down by Send for having no session.
    session_ = joined.session;
    events->Accepted(joined.peerId, joined.activePeers);
  }

  // Returns false before a successful Open, after Close, or once the host is gone. True means the
  // packet was handed to the relay, not that a peer received it.
  bool Send(int opCode, platform::RTDelivery delivery, const wire::Fields& fields,
            std::span<const int> targets) override {
    auto host = host_.lock();
    if (!host || session_ == 0) return false;
    wire::Packet packet{opCode, 0, fields};
    host->Relay().Receive(session_, packet, targets, delivery);
    return true;
  }

  void Close() override {
    // Detached before leaving, so whatever the relay still calls on the link finds no receiver. A
    // second Close finds no link and session 0 and does nothing.
    if (link_) link_->Detach();
    link_.reset();
    if (session_ == 0) return;
    if (auto host = host_.lock()) host->Relay().Leave(session_);
    session_ = 0;
  }

 private:
  class Link final : public server::RelayLink {
   public:
    explicit Link(std::shared_ptr<Events> events) : events_(std::move(events)) {}
    void Detach() {
      std::lock_guard lock(mutex_);
      events_.reset();
    }
    void Deliver(const wire::Packet& packet, wire::Delivery) override {
      if (auto e = Events_()) e->Packet(packet);
    }
    void PeerConnected(int peer) override {
      if (auto e = Events_()) e->PeerConnected(peer);
    }
    void PeerDisconnected(int peer) override {
      if (auto e = Events_()) e->PeerDisconnected(peer);
    }
    void Closed() override {
      if (auto e = Events_()) e->Over("the match is over");
    }

   private:
    // Copies the pointer under the lock and releases the lock before the caller uses it. A handler
    // may therefore close the connection, which locks the same mutex in Detach, without deadlock,
    // and the receiver stays alive until its call returns.
    std::shared_ptr<Events> Events_() {
      std::lock_guard lock(mutex_);
      return events_;
    }
    std::mutex mutex_;
    std::shared_ptr<Events> events_;
  };

  std::weak_ptr<server::OnlineHost> host_;
  std::string token_;
  std::shared_ptr<Link> link_;
  server::RelaySession session_ = 0;
};

}  // namespace

// Each call makes a separate clock, anchored at the moment of that call.
std::shared_ptr<const server::Clock> GameTimeClock() { return std::make_shared<GameClock>(); }

// The caller's catalogue and public keys are kept when set. The device key, its file name, the
// package id, the ad factors and the database path are overwritten whatever the caller gave.
std::unique_ptr<EmbeddedBackend> EmbeddedBackend::Start(const std::filesystem::path& appDataFolder,
                                                        server::BackendOptions options,
                                                        server::MatchmakingRules matchmaking,
                                                        server::RelayOptions relay) {
  // Comes first so that lines the backend logs while opening already reach the game's log.
  ForwardBackendLog();
  std::error_code ec;
  std::filesystem::create_directories(appDataFolder, ec);
  // The folder holds the accounts, the device id and the keys: its owner's alone.
  if (!ec) std::filesystem::permissions(appDataFolder, std::filesystem::perms::owner_all, ec);
  if (ec) {
    engine::Log::Error("EmbeddedBackend: cannot make " + appDataFolder.string() + " owner-only: " + ec.message());
    return nullptr;
  }
  // The device ids' hash key is kept apart from the accounts, in the device's
  // key store, with the vendors' signing keys; the keys a first start makes
  // are kept together. The store's is needed only when no seed is set.
  const platform::SecureKeyStore deviceKeys(appDataFolder / "keys");
  const std::filesystem::path keyFile = deviceKeys.KeyPath(kDeviceKeyAlias).value_or(appDataFolder / "keys");
  const std::filesystem::path database = appDataFolder / "backend.sqlite";
  // Accounts kept under a key that is gone or damaged: a new key would take
  // the place the old one must go back to, so nothing is made or opened.
  std::error_code probe;
  // Must run before GetOrCreateKeys, which would make the missing key. On a first start there is
  // no database yet, so the check lets it through.
  if (std::filesystem::exists(database, probe) && !deviceKeys.GetKey(kDeviceKeyAlias)) {
    const bool there = std::filesystem::exists(keyFile, probe);
    engine::Log::Error("EmbeddedBackend: the device ids' key " + keyFile.string() +
                       (there ? " cannot be read (not a key of 32 bytes)" : " is missing") + ", and the accounts in " +
                       database.string() + " were kept under it; restore that file (nothing was changed)");
    return nullptr;
  }
  const platform::BuildSettings& settings = platform::BuildSettings::Current();
  // The order fixes the indices used below: keys[0] for the device ids, keys[1] for the ad
  // network, and keys[2] for the store, which exists only when no seed is set.
  std::vector<std::string_view> aliases = {kDeviceKeyAlias, kAdKeyAlias};
  if (settings.receiptSigningKeyBase64.empty()) aliases.push_back(kStoreKeyAlias);
  const auto keys = deviceKeys.GetOrCreateKeys(aliases);
  const auto& key = keys[0];
  // Only the device key is indispensable; without a vendor's key Start goes on and that vendor
  // gets no signing from here.
  if (!key) {
    engine::Log::Error("EmbeddedBackend: no device key could be kept under " + appDataFolder.string());
    return nullptr;
  }
  options.deviceKey.assign(reinterpret_cast<const char*>(key->data()), key->size());
  options.deviceKeyFile = keyFile.string();
  std::unique_ptr<EmbeddedBackend> backend(new EmbeddedBackend());
  backend->folder_ = appDataFolder;
  if (options.catalog.is_null()) {
    if (auto catalog = engine::Assets::LoadJson("Backend/VirtualGoods"))
      options.catalog = std::move(*catalog);
    else
      engine::Log::Error("EmbeddedBackend: no virtual goods catalogue in the assets");
  }
  options.storePackageId = settings.storePackageId;
  const platform::RemoteSettings& remote = platform::RemoteSettings::Get();
  options.adMultipliers.foodWater = remote.GetInt("Rewarded_Bonus_FoodWater", Remote::rewardedAdMultiplierFoodWater);
  options.adMultipliers.exercise = remote.GetInt("Rewarded_Bonus_Exercise", Remote::rewardedAdMultiplierExercise);
  options.adMultipliers.wash = remote.GetInt("Rewarded_Bonus_Wash", Remote::rewardedAdMultiplierWash);
  options.adMultipliers.gameplay = remote.GetInt("Rewarded_Bonus_Gameplay", Remote::rewardedAdMultiplierGameplay);
  // The backend holds the vendors' public keys itself, from the signers in
  // this process; it never reads a key from the game's files.
  backend->storeSigner_ = VendorSigner(aliases.size() > 2 ? keys[2] : std::nullopt, kStoreKeyAlias,
                                       settings.receiptSigningKeyBase64);
  backend->adSigner_ = VendorSigner(keys[1], kAdKeyAlias, "");
  if (backend->storeSigner_ && options.storePublicKey.empty())
    options.storePublicKey = backend->storeSigner_->PublicKeyBase64();
  if (backend->adSigner_ && options.adNetworkPublicKey.empty())
    options.adNetworkPublicKey = backend->adSigner_->PublicKeyBase64();
  server::OnlineHostOptions hostOptions;
  hostOptions.backend = std::move(options);
  // Set on the moved-to copy, as the local options have been given away by now.
  hostOptions.backend.databasePath = (appDataFolder / "backend.sqlite").string();
  // Only the real-time side gets the game's clock here; the service's own clock stays as the
  // caller's options have it.
  hostOptions.realtimeClock = GameTimeClock();
  hostOptions.matchmaking = matchmaking;
  hostOptions.relay = std::move(relay);
  backend->host_ = server::OnlineHost::Open(std::move(hostOptions));
  if (!backend->host_) return nullptr;
  server::BackendService* service = &backend->host_->Backend();
  backend->transport_ = std::make_shared<platform::InProcessTransport>(
      [service](std::string_view request) { return service->HandleText(request); });
  std::weak_ptr<server::OnlineHost> host = backend->host_;
  // The transport is shared with the client, so a strong pointer here would let a client keep the
  // host running after the backend is destroyed.
  backend->transport_->SetPoll([host] {
    if (auto h = host.lock()) h->Tick();
  });
  if (auto signer = backend->storeSigner_)
    platform::Store::Get().SetReceiptSigning([signer](std::string_view data) { return signer->Sign(data); });
  if (auto signer = backend->adSigner_)
    platform::AdNetwork::Get().SetRewardSigning([signer](std::string_view data) { return signer->Sign(data); });
  std::weak_ptr<platform::InProcessTransport> transport = backend->transport_;
  // The replace handler turns invalid UTF-8 in a message into replacement characters, where a
  // plain dump would throw.
  service->SetMessageSink([transport](const std::string& playerId, const nlohmann::json& message) {
    if (auto t = transport.lock())
      t->Push(playerId, message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  });
  return backend;
}

// The vendors keep signing with their keys after the backend stops: a store
// purchase may be paid while the game is away.
EmbeddedBackend::~EmbeddedBackend() {
  // Without a host, Start gave up before installing hooks, and clearing them here could cut off
  // another backend's.
  if (!host_) return;
  host_->Backend().SetMessageSink(nullptr);
  // The factory is shared by the whole process, so an older backend must be destroyed before a
  // newer one's Connect, or its sessions lose their way to the relay.
  platform::RTSession::SetConnectionFactory(nullptr);
}

void EmbeddedBackend::Connect(platform::BackendClient& client) {
  // The id comes from the folder, which is how a later run on the same folder finds the same
  // account.
  client.SetDeviceId(platform::LoadOrCreateDeviceId(folder_));
  client.SetTransport(transport_);
  std::weak_ptr<server::OnlineHost> host = host_;
  platform::RTSession::SetConnectionFactory([host](const std::string&, int, const std::string& token) {
    return std::make_unique<EmbeddedConnection>(host, token);
  });
}

}  // namespace Net
