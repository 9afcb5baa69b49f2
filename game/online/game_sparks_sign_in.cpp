// Sign-in, registration, games-services linking and the display name.

#include "game/online/game_sparks_manager.h"

#include "game/online/game_sparks_internal.h"
#include "platform/games_services.h"

namespace Net {

using namespace Internal;

// The flag drops before the notification goes out, so listeners that check it already find the
// player signed out.
void GameSparksManager::OnSignInFailed(const AuthenticationResponse& reply) {
  _playerAuthenticated = false;
  Zelvo::Notifications<BackendData>::Invoke(UsedEvents::OnNetLogginError, reply.Errors());
}

void GameSparksManager::DeviceLoginPlayer(AuthenticationCallback callback) {
  DeviceLoginPlayer(std::string(), std::move(callback));
}

void GameSparksManager::DeviceLoginPlayer(std::string displayName, AuthenticationCallback callback) {
  (void)displayName;  // the backend names a new device account itself
  // The handler holds a Ref and asks it again when the reply comes: if the manager has gone by
  // then, it returns and the callback is not called.
  engine::Ref<GameSparksManager> self(this);
  platform::DeviceAuthenticationRequest(Client()).Send([self, callback](const AuthenticationResponse& reply) {
    GameSparksManager* m = self.Get();
    if (!m) return;
    if (reply.HasErrors()) {
      m->OnSignInFailed(reply);
    } else {
      // The sign-in state is set before OnSignedIn and the notification, and the callback comes
      // last, so listeners see the new state. _signedInBy tells SignInAgain which way to repeat.
      m->_playerAuthenticated = true;
      m->_signedInBy = SignedInBy::Device;
      m->_displayName = reply.DisplayName();
      m->OnSignedIn();
      Raise(UsedEvents::OnNetLoggedIn);
      m->RefreshPlayerData({});
    }
    Call(callback, reply);
  });
}

// Repeats the last way of signing in after a lost session. done hears true only when the same
// account comes back; otherwise the reply is logged and the player is signed out.
void GameSparksManager::SignInAgain(std::function<void(bool)> done) {
  // Read before sending, so the reply is compared with the account from before and not with what
  // the client holds afterwards.
  const std::string userId = Client().UserId();
  engine::Ref<GameSparksManager> self(this);
  auto answered = [self, userId, done](const AuthenticationResponse& reply) {
    GameSparksManager* m = self.Get();
    // The empty check matters: without it, an unset id before and an empty id in the reply would
    // count as the same account. If the flag was cleared during the wait, the answer is false as
    // well.
    if (m && m->_playerAuthenticated && !reply.HasErrors() && !userId.empty() && reply.UserId() == userId)
      return done(true);
    // The raw reply: another account's name and token, when it gave one.
    engine::Log::PrivateWarning("GameSparksManager: signing in again after the backend ended the session failed: " +
                                reply.JSONString());
    // Signed out: the player is asked to sign in as after any lost session.
    if (m) m->LogoutPlayer();
    // Called even when the manager has gone, so whoever waits for done gets an answer.
    done(false);
  };
  // Puts a reason into the shape of a backend error, so that failures with no request behind them
  // take the same path through the log and the sign-out.
  auto refused = [answered](const char* why) {
    answered(AuthenticationResponse(platform::BackendData{{"error", {{"authentication", why}}}}));
  };
  switch (_signedInBy) {
    case SignedInBy::Device: platform::DeviceAuthenticationRequest(Client()).Send(answered); return;
    // The kept request still carries the user name and password it was last given, so it is sent
    // again as it stands.
    case SignedInBy::UserName: _authenticationRequest->Send(answered); return;
    case SignedInBy::GamesServices:
      // Its codes are good once: the games services give a new one.
      platform::GamesServices::Get().Authenticate([self, answered, refused](bool ok) {
        GameSparksManager* m = self.Get();
        if (!m || !ok) return refused("GAMES_SERVICES_UNAVAILABLE");
        platform::GooglePlayConnectRequest(m->Client())
            .SetCode(platform::GamesServices::Get().GetServerAuthCode())
            .SetRedirectUri(GamesServicesRedirectUri())
            .Send(answered);
      });
      return;
    case SignedInBy::Nobody: break;
  }
  refused("NOT_SIGNED_IN");
}

// Registers first and signs in from the reply, so one call serves new and existing names. Nothing
// is sent while a player is signed in.
void GameSparksManager::LoginPlayer(std::string displayname, std::string username, std::string password) {
  if (_playerAuthenticated) return;
  _registrationRequest->SetDisplayName(displayname).SetUserName(username).SetPassword(password);
  engine::Ref<GameSparksManager> self(this);
  _registrationRequest->Send([self, username, password](const platform::RegistrationResponse& reply) {
    GameSparksManager* m = self.Get();
    if (!m) return;
    const auto newPlayer = reply.NewPlayer();
    // Errors stop here when newPlayer is true or unset. Errors with newPlayer false mean the name
    // is taken, so the sign-in goes ahead with the given password.
    if (reply.HasErrors() && newPlayer.value_or(true)) {
      Zelvo::Notifications<BackendData>::Invoke(UsedEvents::OnNetLogginError, reply.Errors());
      return;
    }
    // Made now, or the user name exists already: sign in with it.
    m->AuthorizingPlayer(username, password);
  });
}

void GameSparksManager::AuthorizingPlayer(std::string username, std::string password) {
  if (_playerAuthenticated) return;
  // Changes the kept request instead of making a new one; a later SignInAgain by user name sends
  // this same request.
  _authenticationRequest->SetUserName(std::move(username)).SetPassword(std::move(password));
  engine::Ref<GameSparksManager> self(this);
  _authenticationRequest->Send([self](const AuthenticationResponse& reply) {
    GameSparksManager* m = self.Get();
    if (!m) return;
    if (reply.HasErrors()) {
      m->OnSignInFailed(reply);
      return;
    }
    m->_playerAuthenticated = true;
    m->_signedInBy = SignedInBy::UserName;
    m->OnSignedIn();
    Raise(UsedEvents::OnNetLoggedIn);
    m->RefreshPlayerData({});
  });
}

void GameSparksManager::LoginPlayer(std::string username, std::string password, AuthenticationCallback callback) {
  if (_playerAuthenticated) {
    // Nothing is sent; the caller still hears that this sign-in did not happen.
    Call(callback, AuthenticationResponse(BackendData{{"error", {{"authentication", "ALREADY_SIGNED_IN"}}}}));
    return;
  }
  // A fresh request replaces the kept one, so a later SignInAgain by user name repeats these
  // credentials.
  _authenticationRequest = std::make_unique<platform::AuthenticationRequest>(Client());
  _authenticationRequest->SetUserName(username).SetPassword(password);
  engine::Ref<GameSparksManager> self(this);
  _authenticationRequest->Send([self, username, password, callback](const AuthenticationResponse& reply) {
    GameSparksManager* m = self.Get();
    if (!m) return;
    // A refusal changes no state here and reaches the caller through the callback alone.
    if (!reply.HasErrors()) {
      m->_playerAuthenticated = true;
      m->_signedInBy = SignedInBy::UserName;
      m->OnSignedIn();
      m->RefreshPlayerData({});
      // With no record the sign-in still succeeds; the credentials are just not stored.
      if (Data::GameData* record = Record()) {
        record->Username = username;
        record->Password = password;  // the record keeps it protected when stored
        SaveRecord();
      }
    }
    Call(callback, reply);
  });
}

void GameSparksManager::RegisterWithUsernamePassword(std::string username, std::string password,
                                                     Zelvo::Callback<ChangeUserDetailsResponse> callback) {
  platform::ChangeUserDetailsRequest request(Client());
  request.SetUserName(username).SetNewPassword(password);
  // An account that has a password gives it up only to someone who knows it.
  if (Data::GameData* record = Record(); record && record->Password && !record->Password->empty())
    request.SetOldPassword(*record->Password);
  engine::Ref<GameSparksManager> self(this);
  request.Send([self, username, password, callback](const ChangeUserDetailsResponse& reply) {
    GameSparksManager* m = self.Get();
    if (!m) return;
    // The record changes only after the backend has accepted, so a refused change leaves the old
    // password there for the next SetOldPassword.
    if (!reply.HasErrors()) {
      if (Data::GameData* record = Record()) {
        record->Username = username;
        record->Password = password;
        SaveRecord();
      }
      m->AccountLoginDataEvent("LOGIN_UP", 1);
    }
    Call(callback, reply);
  });
}

// Sent with no reply handler, so callers do not learn whether it arrived. The callers here send 1
// after a login, link or registration and 0 after an unlink.
void GameSparksManager::AccountLoginDataEvent(std::string loginType, int loginValue) {
  SendLogEvent("ACCOUNT_LOGIN_DATA", {Text("LOGIN_TYPE", std::move(loginType)), Number("LOGIN_VALUE", loginValue)},
               nullptr);
}

void GameSparksManager::GooglePlayLogin(std::string AuthCode, std::string displayName,
                                        AuthenticationCallback callback) {
  platform::GooglePlayConnectRequest request(Client());
  request.SetCode(std::move(AuthCode)).SetRedirectUri(GamesServicesRedirectUri()).SetDisplayName(displayName);
  engine::Ref<GameSparksManager> self(this);
  request.Send([self, displayName, callback](const AuthenticationResponse& reply) {
    GameSparksManager* m = self.Get();
    if (!m) return;
    if (reply.HasErrors()) {
      m->_playerAuthenticated = false;
    } else {
      m->_playerAuthenticated = true;
      m->_signedInBy = SignedInBy::GamesServices;
      // A new account shows the name passed in, an existing one the name the backend holds; an
      // unset NewPlayer counts as existing.
      m->_displayName = reply.NewPlayer().value_or(false) ? displayName : reply.DisplayName();
      m->OnSignedIn();
      m->AccountLoginDataEvent("LOGIN_GY", 1);
    }
    if (!callback) engine::Log::Warning("GameSparksManager::GooglePlayLogin: no callback to answer");
    Call(callback, reply);
  });
}

void GameSparksManager::GooglePlayLink(std::string AuthCode, std::string displayName, Zelvo::Callback<bool> callback) {
  // Links to the current account instead of switching to another: neither the signed-in flag nor
  // _signedInBy is touched here, whatever the reply.
  platform::GooglePlayConnectRequest request(Client());
  request.SetCode(std::move(AuthCode))
      .SetDisplayName(std::move(displayName))
      .SetRedirectUri(GamesServicesRedirectUri())
      .SetDoNotLinkToCurrentPlayer(false)
      .SetSwitchIfPossible(false);
  engine::Ref<GameSparksManager> self(this);
  request.Send([self, callback](const AuthenticationResponse& reply) {
    GameSparksManager* m = self.Get();
    if (!m) return;
    if (!callback) engine::Log::Warning("GameSparksManager::GooglePlayLink: no callback to answer");
    if (reply.HasErrors()) {
      Call(callback, false);
      return;
    }
    // Only the signed-in account's own id counts; an unset id never matches.
    const std::string userId = reply.UserId();
    // A reply without errors still counts as a failed link when it names another account, for
    // example user-2 while _playerID is user-1.
    if (m->_playerID.empty() || userId != m->_playerID) {
      Call(callback, false);
      return;
    }
    m->AccountLoginDataEvent("LOGIN_GY", 1);
    Call(callback, true);
  });
}

void GameSparksManager::GooglePlayUnlink(Zelvo::Callback<bool> callback) {
  platform::SocialDisconnectRequest request(Client());
  request.SetSystemId("GY");
  engine::Ref<GameSparksManager> self(this);
  request.Send([self, callback](const platform::SocialDisconnectResponse& reply) {
    GameSparksManager* m = self.Get();
    if (!m) return;
    if (!reply.HasErrors()) m->AccountLoginDataEvent("LOGIN_GY", 0);
    Call(callback, !reply.HasErrors());
  });
}

void GameSparksManager::PlayerChangeData(std::string displayName, Zelvo::Callback<bool> callback) {
  if (!_playerAuthenticated) {
    Call(callback, false);
    return;
  }
  _changeUserDetailsRequest = std::make_unique<platform::ChangeUserDetailsRequest>(Client());
  _changeUserDetailsRequest->SetDisplayName(displayName);
  engine::Ref<GameSparksManager> self(this);
  _changeUserDetailsRequest->Send([self, displayName, callback](const ChangeUserDetailsResponse& reply) {
    GameSparksManager* m = self.Get();
    if (!m) return;
    if (reply.HasErrors()) {
      Call(callback, false);
      return;
    }
    // The local name follows the backend's acceptance, so a refused change keeps the old one.
    // Cards 1 and 7 are unlocked on each accepted change, before the caller hears true.
    m->_displayName = displayName;
    m->RefreshPlayerData({});
    m->UnlockCard(1);
    m->UnlockCard(7);
    Call(callback, true);
  });
}

}  // namespace Net
