// The running copy of the backend's clock.

#include "game/online/game_sparks_manager.h"

#include "game/online/game_sparks_internal.h"
#include "game/online/script_data.h"

namespace Net {

using namespace Internal;
namespace SD = ScriptData;

// Every reply ends in one onTime call; a refusal, a missing "time" and a value that is not a whole
// number, such as 1.5, all arrive as nullopt.
void GameSparksManager::RequestTime(std::function<void(std::optional<DateTime>)> onTime) {
  SendLogEvent("GET_TIME", {}, [onTime = std::move(onTime)](const platform::LogEventResponse& reply) {
    if (reply.HasErrors()) return onTime(std::nullopt);
    const BackendData* data = reply.ScriptData();
    const BackendData* time = data && data->contains("time") ? &(*data)["time"] : nullptr;
    auto ms = time ? SD::WholeNumber(*time) : std::nullopt;
    if (!ms) {
      engine::Log::Warning("GameSparksManager: a server time reply without a \"time\" was dropped");
      return onTime(std::nullopt);
    }
    onTime(DateTime::FromUnixMilliseconds(*ms));
  });
}

void GameSparksManager::SetServerTime(DateTime serverTime) {
  // Taken before the overwrite: a clock at 10:00 and a reading of 12:00 hand the waiting writes a
  // shift of two hours.
  const TimeSpan shift = serverTime - _serverTimeNow;
  _serverTimeNow = serverTime;
  if (_serverTimeKnown) return;
  _serverTimeKnown = true;
  _serverTimeRequested = false;
  // Moved out with the known flag already set, so a write that asks for the time again runs at
  // once instead of growing the list in mid-walk.
  auto waiting = std::move(_waitingForServerTime);
  _waitingForServerTime.clear();
  for (auto& write : waiting) write(shift);
}

void GameSparksManager::WhenServerTimeKnown(Zelvo::Callback<> action) {
  AfterServerTime([action](TimeSpan) {
    // Checked on running, because the target may go away during the wait.
    if (action.IsTargetAlive()) action();
  });
}

void GameSparksManager::AfterServerTime(std::function<void(TimeSpan)> write) {
  if (_serverTimeKnown) {
    write(TimeSpan());
    return;
  }
  _waitingForServerTime.push_back(std::move(write));
  // Only the first waiter sends a request; later ones share its reading.
  if (!_serverTimeRequested) Get_ServerTime();
}

void GameSparksManager::Get_ServerTime() {
  Get_ServerTime(Zelvo::Callback<DateTime>());
}

void GameSparksManager::Get_ServerTime(Zelvo::Callback<DateTime> callback) {
  _serverTimeRequested = true;
  engine::Ref<GameSparksManager> self(this);
  RequestTime([self, callback](std::optional<DateTime> time) {
    GameSparksManager* m = self.Get();
    if (!m) return;
    if (!time) {
      // Writes still waiting for a first reading ask again with the next one.
      if (!m->_serverTimeKnown) m->_serverTimeRequested = false;
      return;
    }
    m->SetServerTime(*time);
    Call(callback, m->_serverTimeNow);
  });
}

// Hands the caller local time and leaves the running clock alone; a failed reading is not
// reported.
void GameSparksManager::Get_Time(Zelvo::Callback<DateTime> callback) {
  RequestTime([callback](std::optional<DateTime> time) {
    if (time) Call(callback, time->ToLocalTime());
  });
}

void GameSparksManager::Get_Time() {
  RequestTime([](std::optional<DateTime> time) {
    if (time) (void)time->ToLocalTime();
  });
}

}  // namespace Net
