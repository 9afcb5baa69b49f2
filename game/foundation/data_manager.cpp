/*
 * Keeps one player record in memory and moves it to and from the preference store as text.
 * Starting up either takes over the stored record or puts a new one in its place, and saving
 * encodes the live record before the store is touched. The record pointer is filled in the
 * constructor and never becomes null, which the reference accessors in the header rely on.
 */
#include "game/foundation/data_manager.h"

#include <exception>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "framework/core/debug_log.h"
#include "framework/core/player_prefs.h"
#include "framework/core/string_helper.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/resource_loader.h"

namespace Data {

using Zelvo::PlayerPrefs;

DataManager::DataManager() : gameData_(std::make_unique<Data::GameData>()) {}
DataManager::~DataManager() = default;

// The dog list has to be set before this call, because the load uses it to bound the indexes.
void DataManager::Initialize(const Zelvo::Parameters& parameters) {
  Manager::Initialize(parameters);
  LoadGameData();
}

void DataManager::DeInitialize() { Manager::DeInitialize(); }

void DataManager::NewGameData() {
  gameData_ = std::make_unique<Data::GameData>();
  SaveGameData();
}

void DataManager::LoadGameData() {
  const std::string stored = PlayerPrefs::GetString(GameDataKey, "");
  bool loaded = false;
  if (!stored.empty()) {
    try {
      // A throw while decoding happens before the assignment, so the old record is still in place
      // in the handler.
      gameData_ = std::make_unique<Data::GameData>(Zelvo::StringHelper::Load<Data::GameData>(stored));
      loaded = true;
    } catch (const std::exception&) {
      engine::Log::Error("Error while loading savefile. Creating a new one");
      // Kept aside before the new record takes its key.
      PlayerPrefs::SetString(DamagedGameDataKey, stored);
      NewGameData();
    }
  }
  if (loaded) {
    // The catalogue decides when there is one, even an empty one, which gives 0. Otherwise the
    // dogs in the record are counted, and -1 means neither gave a number.
    const int dogCount = dogList                       ? static_cast<int>(dogList->list.size())
                         : !gameData_->DogsData.empty() ? static_cast<int>(gameData_->DogsData.size())
                                                        : -1;
    gameData_->ClampIndexes(dogCount);
  }
  // The flag is set after the wipe, which would otherwise take it too. A first run then falls
  // through to a new record even if one was read.
  if (PlayerPrefs::GetInt(FirstInstallationKey, 0) == 0) {
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt(FirstInstallationKey, 1);
  } else if (loaded) {
    Zelvo::DebugLog::Log("Data loaded");
    return;
  }
  Zelvo::DebugLog::Log(" gamedata not loaded maybe empty or first time? Creating a new one.");
  NewGameData();
  Zelvo::DebugLog::Log("Data loaded");
}

bool DataManager::SaveGameData() {
  std::string text;
  try {
    text = Zelvo::StringHelper::Save(*gameData_);
  } catch (const std::exception& e) {
    // The stored record stays as it was rather than being replaced by half a one.
    engine::Log::Error(std::string("DataManager::SaveGameData: the record cannot be written: ") + e.what());
    return false;
  }
  PlayerPrefs::SetString(GameDataKey, std::move(text));
  if (!PlayerPrefs::Save()) {
    engine::Log::Error("DataManager::SaveGameData: the record was not saved; the next save tries again");
    return false;
  }
  Zelvo::DebugLog::Log("Data saved");
  return true;
}

void DataManager::SetGameData(std::unique_ptr<Data::GameData> record) {
  if (record) gameData_ = std::move(record);
}

void DataManager::SetResourceLoader(engine::GameObject* resourceLoaderContainer) {
  // A reference to a destroyed loader tests false, so a later call can fill the slot again.
  if (resourceLoader_ || !resourceLoaderContainer) return;
  resourceLoader_ = resourceLoaderContainer->GetComponent<ResourceLoader>();
}

}  // namespace Data
