/*
 * Puts a fresh player record through the real save path and prints how it was stored, both as the
 * raw preference text and as the XML decoded from it. It uses the running game's data service if
 * there is one, and otherwise finds or adds one on a demo root.
 */
#include "game/foundation/record_demo.h"

#include "engine/preferences.h"
#include "framework/core/game.h"
#include "framework/core/player_prefs.h"
#include "framework/core/string_helper.h"
#include "framework/services/demo/demo_root.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/main_game.h"

namespace Data {

void PrintRecordDemo(std::ostream& out) {
  using Zelvo::PlayerPrefs;
  // Has to be read before anything else, because the save below fills the same key and would make
  // a first run look like a later one.
  const bool kept = PlayerPrefs::GetInt(DataManager::FirstInstallationKey, 0) == 1 &&
                    !PlayerPrefs::GetString(DataManager::GameDataKey, "").empty();
  DataManager* data = Comp::MainGame::dataManager;
  if (!data) {
    Zelvo::Demo::EnsureRoot();
    data = Zelvo::Game::GetManager<DataManager>();
    if (!data) data = Zelvo::Game::AddManager<DataManager>();
  }
  if (!data) {
    out << "No player record: the data service could not start\n";
    return;
  }
  if (!data->dogList) data->dogList = DogList::Load("Dogs/DogList");
  if (data->dogList) data->GameData().Reset(*data->dogList);
  data->SaveGameData();

  const std::string stored = PlayerPrefs::GetString(DataManager::GameDataKey, "");
  const auto bytes = Zelvo::StringHelper::DecodeStoredText(stored);
  std::string xml(bytes.begin(), bytes.end());
  // Drops the three-byte UTF-8 byte order mark, so the printed XML starts with its first visible
  // character.
  if (xml.starts_with("\xEF\xBB\xBF")) xml.erase(0, 3);

  const GameData& record = data->GameData();
  out << "Player record: " << (kept ? "kept from an earlier run" : "new on this run") << "\n"
      << "Preference store: " << engine::Preferences::Get().File().string() << "\n"
      << "Installed: " << record.InstallationTime.ToXmlString() << ", dogs: " << record.DogsData.size()
      << ", selected dog: " << record.SelectedDog << "\n"
      << "Stored text (\"" << DataManager::GameDataKey << "\"):\n"
      << stored << "\n"
      << "Decoded XML:\n"
      << xml << (xml.ends_with('\n') ? "" : "\n");
}

}  // namespace Data
