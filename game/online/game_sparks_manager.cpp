// The service itself, its clock copy and the request layer of its events.

#include "game/online/game_sparks_manager.h"

#include <cstdlib>

#include "engine/time/time.h"
#include "framework/services/ads/ads_manager.h"
#include "framework/services/analytics/custom_event.h"
#include "framework/services/purchases/purchase_manager2.h"
#include "game/online/game_sparks_internal.h"
#include "platform/backend_matchmaking.h"
#include "platform/store.h"

namespace Net {

using namespace Internal;

GameSparksManager::GameSparksManager() = default;
GameSparksManager::~GameSparksManager() = default;

std::string GameSparksManager::GamesServicesRedirectUri() {
  const char* uri = std::getenv("GLORP_GAMES_SERVICES_REDIRECT_URI");
  return uri ? uri : "";
}

// --- Life as a service ---

void GameSparksManager::Initialize(const Zelvo::Parameters& parameters) {
  Manager::Initialize(parameters);
  _matchMakingStarted = false;
  _playerAuthenticated = false;
  _registrationRequest = std::make_unique<platform::RegistrationRequest>(Client());
  _authenticationRequest = std::make_unique<platform::AuthenticationRequest>(Client());
  _accountDetailsRequest = std::make_unique<platform::AccountDetailsRequest>(Client());
  _startMatchmakingRequest = std::make_unique<platform::MatchmakingRequest>(Client());
  _endMatchmakingRequest = std::make_unique<platform::MatchmakingRequest>(Client());
  HookMatchmakingMessages();
  engine::Ref<GameSparksManager> self(this);
  Client().SetSessionRenewal([self](std::function<void(bool)> done) {
    if (GameSparksManager* m = self.Get())
      m->SignInAgain(std::move(done));
    else
      done(false);
  });
  // Registered once, here: a purchase the store hands over at start-up, from
  // an earlier run, finds its handler.
  _productPurchased = Zelvo::Purchase::PurchaseManager2::OnPurchaseProductPurchased.Connect(
      Zelvo::Callback<platform::Product*>::Bind<&GameSparksManager::ProductBought>(this));
  _rewardedAdCompleted = Zelvo::Notifications<bool>::Connect(
      Zelvo::Ads::AdsManager::Event_RewardedAdCompleted,
      Zelvo::Callback<bool>::Bind<&GameSparksManager::OnRewardedAdCompleted>(this));
}

void GameSparksManager::DeInitialize() {
  Manager::DeInitialize();
  Client().SetSessionRenewal(nullptr);
  _productPurchased.Disconnect();
  _rewardedAdCompleted.Disconnect();
  LogoutPlayer();
}

void GameSparksManager::ManagerUpdate() {
  // Frame time in 32-bit float milliseconds, as the engine gives it.
  const float ms = engine::Time::DeltaTime() * 1000.0f;
  _serverTimeNow = _serverTimeNow.AddMilliseconds(static_cast<double>(ms));
  // The session's events first: whatever the pump below starts (a new
  // session, the embedded relay's work) is heard in the next frame.
  if (_session) _session->Update();
  // Replies and pushed messages reach the game here, on the main thread.
  Client().Pump();
}

void GameSparksManager::LogoutPlayer() {
  if (!_playerAuthenticated) return;
  if (_session && (_session->Ready() || _session->Rejoining())) _session->Disconnect();
  // A wait for a match ends, and the player is signed out all the same:
  // the cancel leaves with the session it was started in.
  if (_matchMakingStarted) EndMatchmaking();
  Client().Reset();
  platform::Store::Get().SetObfuscatedAccountId("");
  platform::RewardBasedVideoAd::Instance().SetUserId("");
  _playerAuthenticated = false;
  _signedInBy = SignedInBy::Nobody;
  Raise(UsedEvents::OnNetLoggedOut);
}

// --- The request layer ---

void GameSparksManager::SendLogEvent(const std::string& eventKey, const std::vector<Attribute>& attributes,
                                     LogEventHandler onReply) {
  platform::LogEventRequest request(Client());
  request.SetEventKey(eventKey);
  for (const Attribute& a : attributes) {
    if (a.isText)
      request.SetTextAttribute(a.name, a.text);
    else
      request.SetNumberAttribute(a.name, a.number);
  }
  engine::Ref<GameSparksManager> self(this);
  request.Send([self, onReply = std::move(onReply)](const platform::LogEventResponse& reply) {
    // A reply that outlives the service has nobody left to tell.
    if (self && onReply) onReply(reply);
  });
}

void GameSparksManager::SendWithCallback(const std::string& eventKey, const std::vector<Attribute>& attributes,
                                         std::function<void()> onSuccess, Zelvo::Callback<bool> callback) {
  SendLogEvent(eventKey, attributes,
               [onSuccess = std::move(onSuccess), callback](const platform::LogEventResponse& reply) {
                 if (reply.HasErrors()) {
                   Call(callback, false);
                   return;
                 }
                 if (onSuccess) onSuccess();
                 Call(callback, true);
               });
}

}  // namespace Net
