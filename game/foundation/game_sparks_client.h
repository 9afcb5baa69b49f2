#pragma once
// What the game foundation needs of the backend client. The client itself
// lives in the online layer above (Net::GameSparksManager); the foundation
// (start-up, boot, the record operations, the dog model) reaches it only
// through this face, held in MainGame::gamesparksManager.

#include <string>

#include "engine/app/log.h"
#include "engine/math/vector.h"
#include "framework/core/callback.h"
#include "framework/core/date_time.h"
#include "framework/core/manager.h"
#include "game/foundation/backend_clock.h"
#include "platform/backend_client.h"

namespace Net {

class GameSparksClient : public Zelvo::Manager, public Data::BackendClock {
 public:
  using AuthenticationCallback = Zelvo::Callback<platform::AuthenticationResponse>;

  // The backend's clock (UTC), advanced every frame between server readings.
  Zelvo::DateTime ServerTimeNow() const override = 0;
  // True once the first server reading arrived; before it ServerTimeNow
  // counts up from 0001-01-01.
  virtual bool HasServerTime() const = 0;
  // Runs the action at once when the server time is known, else after the
  // first reading (asking for one when none is on its way).
  virtual void WhenServerTimeKnown(Zelvo::Callback<> action) = 0;
  virtual bool IsPlayerAuthenticated() const = 0;
  virtual bool IsMatchmakingActive() const = 0;

  virtual void DeviceLoginPlayer(std::string displayName, AuthenticationCallback callback) = 0;
  virtual void LoginPlayer(std::string username, std::string password, AuthenticationCallback callback) = 0;
  virtual void GooglePlayLogin(std::string AuthCode, std::string displayName, AuthenticationCallback callback) = 0;
  virtual void LogoutPlayer() = 0;

  virtual void RefreshPlayerData(Zelvo::Callback<bool> callback) = 0;
  virtual void RetrieveDogData(Zelvo::Callback<bool> callback) = 0;
  virtual void Get_ServerTime() = 0;
  // Asks for the shelter's goods; the answer raises "GetDogShelterData". The
  // default only says that this client cannot.
  virtual void ListVirtualGoodsDogs() {
    engine::Log::Warning("GameSparksClient::ListVirtualGoodsDogs: not available in this client");
  }

  virtual void UpdateDogTimer(int dogID, int activityID, Zelvo::DateTime time, Zelvo::Callback<bool> callback) = 0;
  virtual void UpdateDogFeelings(int dogID, engine::Vector3 feelingValues, Zelvo::Callback<bool> callback) = 0;
  virtual void UnlockCard(int cardID) = 0;
};

}  // namespace Net
