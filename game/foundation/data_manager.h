#pragma once
// The service that owns the player record: loads it from the preference
// store when it starts, writes it back when asked, and hands it to the rest
// of the game.

#include <memory>
#include <string_view>

#include "engine/objects/object.h"
#include "framework/core/manager.h"
#include "game/foundation/game_data.h"

class DogList;
class ResourceLoader;
namespace engine {
class GameObject;
}

namespace Data {

class DataManager : public Zelvo::Manager {
 public:
  // Preference keys.
  static constexpr std::string_view GameDataKey = "Gamedata";
  static constexpr std::string_view FirstInstallationKey = "FirstInstallation";
  // Where the text of a record that could not be read is kept, so a
  // damaged record is never silently lost.
  static constexpr std::string_view DamagedGameDataKey = "Gamedata_Damaged";

  // The dog catalogue, set by the root right after creating the service.
  std::shared_ptr<const DogList> dogList;

  DataManager();
  ~DataManager() override;

  void Initialize(const Zelvo::Parameters& parameters) override;
  void DeInitialize() override;

  void LoadGameData();
  // Writes the live record to the preference store file. False when it
  // could not be written (logged); the stored record is then the earlier one.
  bool SaveGameData();

  Data::GameData& GameData() { return *gameData_; }
  const Data::GameData& GameData() const { return *gameData_; }
  // Replaces the live record; a missing record is ignored.
  void SetGameData(std::unique_ptr<Data::GameData> record);

  // Takes the scene object's ResourceLoader unless a live one is held.
  void SetResourceLoader(engine::GameObject* resourceLoaderContainer);
  ResourceLoader* GetResourceLoader() const { return resourceLoader_.Get(); }

 protected:
  void ManagerStart() override {}
  void ManagerUpdate() override {}

 private:
  void NewGameData();

  std::unique_ptr<Data::GameData> gameData_;
  engine::Ref<ResourceLoader> resourceLoader_;
};

}  // namespace Data
