// Matchmaking and the real-time session of a found match.

#include "game/online/game_sparks_manager.h"

#include "engine/objects/world.h"
#include "framework/core/game.h"
#include "game/foundation/game_data.h"
#include "game/foundation/scenes_names.h"
#include "game/online/game_sparks_internal.h"
#include "platform/backend_matchmaking.h"

namespace Net {

using namespace Internal;

// Connects the manager to level loads and to the three pushed messages it acts on. The message
// handlers hold a Ref instead of a bare pointer, so a message that arrives after the manager is
// destroyed is dropped.
void GameSparksManager::HookMatchmakingMessages() {
  if (Zelvo::Game* game = Zelvo::Game::Instance())
    game->OnLevelLoaded.Add(Zelvo::Callback<int>::Bind<&GameSparksManager::LevelLoaded>(this));
  engine::Ref<GameSparksManager> self(this);
  auto hook = [&](const char* className, void (GameSparksManager::*handler)(const platform::BackendMessage&)) {
    Client().SetMessageHandler(className, [self, handler](const platform::BackendMessage& message) {
      if (GameSparksManager* m = self.Get()) (m->*handler)(message);
    });
  };
  hook("MatchFoundMessage", &GameSparksManager::OnMatchFoundMessage);
  hook("MatchNotFoundMessage", &GameSparksManager::OnMatchNotFoundMessage);
  hook("SessionTerminatedMessage", &GameSparksManager::OnSessionTerminatedMessage);
}

// Does nothing when signed out or already waiting. The waiting flag goes up with the accepted
// answer, not with the call, so a second call before that answer sends a second request.
void GameSparksManager::StartMatchmaking(int elo) {
  if (!_playerAuthenticated || _matchMakingStarted) return;
  _currentMatchType = MULTI_MATCH_SHORT_CODE;
  // Both flags belong to one wait and are read by ManagerPause. Left over from the last wait, they
  // would keep this one from being cancelled in the background.
  _matchFoundSinceStart = false;
  _pauseCancelSent = false;
  _startMatchmakingRequest->SetMatchShortCode(MULTI_MATCH_SHORT_CODE).SetSkill(elo);
  engine::Ref<GameSparksManager> self(this);
  _startMatchmakingRequest->Send([self](const platform::MatchmakingResponse& reply) {
    GameSparksManager* m = self.Get();
    if (!m) return;
    if (reply.HasErrors()) {
      m->_matchMakingStarted = false;
      Zelvo::Notifications<BackendData>::Invoke(UsedEvents::OnNetStartMatchmakingError, reply.Errors());
      return;
    }
    m->_matchMakingStarted = true;
    Raise(UsedEvents::OnNetStartMatchmaking);
  });
}

void GameSparksManager::EndMatchmaking() { SendEndMatchmaking(false); }

void GameSparksManager::CancelMatchMakingOnMainMenu() { SendEndMatchmaking(true); }

// Shared by both ways to stop waiting; they differ in whether OnMatchMakingCanceled is raised. A
// refused cancel raises nothing but still lowers the flag, so the player can start again.
void GameSparksManager::SendEndMatchmaking(bool raiseCanceled) {
  if (!_playerAuthenticated || !_matchMakingStarted) return;
  _endMatchmakingRequest->SetMatchShortCode(_currentMatchType).SetAction("cancel");
  engine::Ref<GameSparksManager> self(this);
  _endMatchmakingRequest->Send([self, raiseCanceled](const platform::MatchmakingResponse& reply) {
    GameSparksManager* m = self.Get();
    if (!m) return;
    // Raised before the flag goes down, so a listener that asks during the event still sees
    // matchmaking as active.
    if (raiseCanceled && !reply.HasErrors()) Raise(UsedEvents::OnMatchMakingCanceled);
    m->_matchMakingStarted = false;
  });
}

// Going to the background cancels a wait for a match once; coming back, or a
// match already found, does not.
void GameSparksManager::ManagerPause(bool paused) {
  GameSparksClient::ManagerPause(paused);
  if (!paused || !_matchMakingStarted || _matchFoundSinceStart || _pauseCancelSent) return;
  // The cancel's answer comes later and _matchMakingStarted stays up until then. This flag is what
  // stops a second pause in between from sending another cancel.
  _pauseCancelSent = true;
  CancelMatchMakingOnMainMenu();
}

// The session info must be stored before StartNewRTSession, which takes host, port and token from
// it. OnMatchFound comes last, so its listeners already find the new session. A message that
// cannot be read changes nothing, and a running session stays open.
void GameSparksManager::OnMatchFoundMessage(const platform::BackendMessage& message) {
  auto info = RTSessionInfo::FromMessage(message.JSONData());
  if (!info) return;
  _sessionInfo = std::move(*info);
  _matchFoundSinceStart = true;
  StartNewRTSession();
  Raise(UsedEvents::OnMatchFound);
}

void GameSparksManager::OnMatchNotFoundMessage(const platform::BackendMessage&) {}

// The sign-out ends the relay's session too, quietly: a match still being
// played hears first that its session is gone, and why.
void GameSparksManager::OnSessionTerminatedMessage(const platform::BackendMessage&) {
  // Has to come before LogoutPlayer, which clears the sign-in and closes a ready session; after it
  // this condition would no longer hold.
  if (_playerAuthenticated && _session && _session->Ready())
    OnSessionLost("the backend ended this player's session (the server is gone or cut off)");
  LogoutPlayer();
}

void GameSparksManager::StartNewRTSession() {
  // The previous match's session is left and released first.
  if (_session) _session->Disconnect();
  _session.reset();
  // Each session's handlers remember the number they were made with. If the second match raises it
  // from 1 to 2, a late event from the first still carries 1, and current() returns null for it.
  const std::uint64_t generation = ++_sessionGeneration;
  std::fill(std::begin(_rivalDrivers), std::end(_rivalDrivers), 0);
  engine::Ref<GameSparksManager> self(this);
  auto current = [self, generation]() -> GameSparksManager* {
    GameSparksManager* m = self.Get();
    return m && m->_sessionGeneration == generation ? m : nullptr;
  };
  platform::RTSession::Handlers handlers;
  handlers.onPlayerConnect = [current](int peer) {
    if (GameSparksManager* m = current()) m->OnPlayerConnectedToGame(peer);
  };
  handlers.onPlayerDisconnect = [current](int peer) {
    if (GameSparksManager* m = current()) m->OnPlayerDisconnected(peer);
  };
  handlers.onLost = [current](const std::string& reason) {
    if (GameSparksManager* m = current()) m->OnSessionLost(reason);
  };
  handlers.onReady = [current](bool ready) {
    if (GameSparksManager* m = current()) m->OnRTReady(ready);
  };
  handlers.onPacket = [current](const platform::RTPacket& packet) {
    if (GameSparksManager* m = current()) m->OnPacketReceived(packet);
  };
  _session = std::make_unique<platform::RTSession>(_sessionInfo.GetHostURL(), _sessionInfo.GetPortID(),
                                                    _sessionInfo.GetAccessToken(), std::move(handlers));
  // Connecting waits until _session is assigned, because OnRTReady reads the peer id and the
  // active peers through it.
  _session->Connect();
}

void GameSparksManager::OnPlayerConnectedToGame(int peerId) {
  Zelvo::Notifications<int>::Invoke(UsedEvents::OnNetPlayerConnected, peerId);
}

void GameSparksManager::OnPlayerDisconnected(int peerId) {
  Zelvo::Notifications<int>::Invoke(UsedEvents::OnNetPlayerDisconnected, peerId);
}

void GameSparksManager::OnSessionLost(const std::string& reason) {
  Zelvo::Notifications<std::string>::Invoke(UsedEvents::OnNetSessionLost, reason);
}

void GameSparksManager::OnRTReady(bool isReady) {
  // Ready reports of false are dropped here; the end of a session reaches the game through
  // OnSessionLost.
  if (!isReady || !_session) return;
  Zelvo::Notifications<int, std::vector<int>>::Invoke(UsedEvents::OnNetGameSessionReady, _session->PeerId(),
                                                       _session->ActivePeers());
}

// Disconnects but keeps the session object, unlike StartNewRTSession, which also releases it.
void GameSparksManager::CloseSession() {
  if (_session) _session->Disconnect();
}

void GameSparksManager::LevelLoaded(int level) {
  (void)level;
  // Counted before the sign-in check, so that any scene change outdates a DelayStart still
  // waiting, even one made while signed out.
  ++_sceneLoads;
  if (!_playerAuthenticated) return;
  if (engine::World::Get().ActiveScene().name() == ScenesNames::Gameplay())
    StartRoutine(DelayStart(_sceneLoads));
  else
    Raise(UsedEvents::ClearNetPlayersController);
}

// Carries the load count from when it was started. If the arena is loaded again within the two
// seconds, say as load 5 after load 4, the first routine wakes with 4, sees 5 and stops, so one
// ready is sent and not two.
engine::Routine GameSparksManager::DelayStart(std::uint64_t sceneLoad) {
  co_await engine::WaitForSeconds{2.0f};
  // The player has moved on to another scene: that arena is not ready.
  if (sceneLoad != _sceneLoads) co_return;
  Data::GameData* record = Record();
  // Without a record the dog number sent is 0.
  SendPlayerReady(record ? record->SelectedDog : 0, {});
}

}  // namespace Net
