/*
 * Builds the account service, relay and matchmaker and ties them together: the matchmaker's
 * messages leave through the backend, which also listens for the relay's results.
 */
#include "server/online_host.h"

namespace server {

std::unique_ptr<OnlineHost> OnlineHost::Open(OnlineHostOptions options) {
  std::unique_ptr<OnlineHost> host(new OnlineHost());
  host->backend_ = BackendService::Open(std::move(options.backend));
  if (!host->backend_) return nullptr;
  host->relay_ = std::make_unique<server::Relay>(options.realtimeClock, options.relay);
  // The callback may hold a raw pointer because backend_ is declared first and so destroyed last.
  BackendService* backend = host->backend_.get();
  host->matchmaker_ = std::make_unique<server::Matchmaker>(
      *host->relay_, options.realtimeClock, options.matchmaking, options.relayPort,
      [backend](const std::string& playerId, const nlohmann::json& message) { backend->PushMessage(playerId, message); });
  host->backend_->SetMatchmaker(host->matchmaker_.get());
  host->relay_->SetResultsListener(host->backend_.get());
  return host;
}

// The matchmaker is destroyed first, so the backend must let go of it beforehand.
OnlineHost::~OnlineHost() {
  if (backend_) backend_->SetMatchmaker(nullptr);
  if (relay_) relay_->SetResultsListener(nullptr);
}

void OnlineHost::Tick() {
  matchmaker_->Tick();
  relay_->Tick();
}

}  // namespace server
