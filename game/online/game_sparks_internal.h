#pragma once
// Shared by the backend client's source files: the saved record, the dog
// sex on the wire, number cuts, callbacks that may be absent, bus raises.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "engine/app/log.h"
#include "framework/core/callback.h"
#include "framework/core/date_time.h"
#include "framework/core/notifications.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/enum_korvane.h"
#include "game/foundation/game_data.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/online/online_events.h"
#include "platform/backend_client.h"

namespace Net::Internal {

using platform::BackendData;
using Zelvo::DateTime;
using Zelvo::TimeSpan;

inline Data::GameData* Record() {
  Data::DataManager* data = Comp::MainGame::dataManager;
  return data ? &data->GameData() : nullptr;
}

inline void SaveRecord() {
  if (Data::DataManager* data = Comp::MainGame::dataManager) data->SaveGameData();
}

// The dog at id, or nothing (logged) when the record has no such dog.
inline Data::PlayerDogData* DogAt(int dogID, const char* operation) {
  Data::GameData* record = Record();
  if (!record) {
    engine::Log::Error(std::string("GameSparksManager::") + operation + ": there is no saved record");
    return nullptr;
  }
  auto& dogs = record->DogsData;
  if (dogID < 0 || static_cast<std::size_t>(dogID) >= dogs.size()) {
    engine::Log::Error(std::string("GameSparksManager::") + operation + ": no dog with id " + std::to_string(dogID));
    return nullptr;
  }
  return &dogs[dogID];
}

inline EnumKorvane::DogSex SexFromWire(const std::string& sex) {
  if (sex == "M") return EnumKorvane::DogSex::BOY;
  if (sex == "F") return EnumKorvane::DogSex::GIRL;
  return EnumKorvane::DogSex::UNDEFINED;
}

inline const char* SexToWire(EnumKorvane::DogSex sex) {
  switch (sex) {
    case EnumKorvane::DogSex::BOY: return "M";
    case EnumKorvane::DogSex::GIRL: return "F";
    default: return "U";
  }
}

// A float cut toward zero, held within the whole numbers sent.
inline std::int64_t CutTowardZero(float value) {
  if (std::isnan(value)) return 0;
  const double t = std::trunc(static_cast<double>(value));
  if (t <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  if (t >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(t);
}

inline int ClampToInt(std::int64_t v) {
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(v);
}


template <class... Args>
void Call(const Zelvo::Callback<Args...>& callback, const Args&... args) {
  if (callback) callback(args...);
}

// Raises a declared event (every UsedEvents field) with the payload it is declared with.
using Zelvo::Raise;

constexpr int Activity(EnumKorvane::DogActivities a) { return static_cast<int>(a); }

}  // namespace Net::Internal
