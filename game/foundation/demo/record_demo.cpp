/*
 * Obtains the player data service, starting it when nothing has done so yet, and prints the
 * record's state, stored text and decoded XML. The stored text is read before the service is
 * obtained and again afterwards, and comparing the two tells a kept record from a new one. Only a
 * new record is saved here. The result is 1 when the service cannot be had or the store does not
 * hold the record, otherwise 0.
 */
#include "game/foundation/demo/record_demo.h"

#include "engine/files/preferences.h"
#include "framework/core/game.h"
#include "framework/core/player_prefs.h"
#include "framework/core/string_helper.h"
#include "framework/services/demo/demo_root.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/main_game.h"

namespace Data {

int PrintRecordDemo(std::ostream& out, std::ostream& err) {
  using Zelvo::PlayerPrefs;
  // What the store held before the data service looked: a record is kept
  // only when it is still there, unchanged, afterwards.
  const std::string before = PlayerPrefs::GetInt(DataManager::FirstInstallationKey, 0) == 1
                                 ? PlayerPrefs::GetString(DataManager::GameDataKey, "")
                                 : std::string();
  DataManager* data = Comp::MainGame::dataManager;
  if (!data) {
    Zelvo::Demo::EnsureRoot();
    data = Zelvo::Game::GetManager<DataManager>();
    if (!data) data = Zelvo::Game::AddManager<DataManager>();
  }
  if (!data) {
    err << "No player record: the data service could not start\n";
    return 1;
  }
  // As at start-up. A new record is stored as the game leaves it at its
  // first quit; a kept one is only printed.
  if (!data->dogList) data->dogList = DogList::Load("Dogs/DogList");
  if (data->dogList) data->GameData().Reset(*data->dogList);
  // Two empty texts would compare equal, so an empty earlier text is ruled out first; otherwise a
  // first run could pass for a kept one and skip its save.
  const bool kept = !before.empty() && PlayerPrefs::GetString(DataManager::GameDataKey, "") == before;
  // A kept record counts as saved only while the store has no changes still waiting to be written.
  const bool saved = kept ? !engine::Preferences::Get().HasUnsavedChanges() : data->SaveGameData();
  // Read once more, because SaveGameData may just have changed the text.
  const std::string stored = PlayerPrefs::GetString(DataManager::GameDataKey, "");
  std::string state = kept            ? "kept from an earlier run"
                      : before.empty() ? "new on this run"
                                       : "new on this run (the stored one could not be read; its text is kept under \"" +
                                             std::string(DataManager::DamagedGameDataKey) + "\")";
  if (!saved) state += ", NOT saved";

  const auto bytes = Zelvo::StringHelper::DecodeStoredText(stored);
  std::string xml(bytes.begin(), bytes.end());
  // The three bytes of a UTF-8 byte order mark are dropped so that the printed XML begins with its
  // declaration.
  if (xml.starts_with("\xEF\xBB\xBF")) xml.erase(0, 3);

  const GameData& record = data->GameData();
  out << "Player record: " << state << "\n"
      << "Preference store: " << engine::Preferences::Get().File().string() << "\n"
      << "Installed: " << record.InstallationTime.ToXmlString() << ", dogs: " << record.DogsData.size()
      << ", selected dog: " << record.SelectedDog << "\n"
      << "Stored text (\"" << DataManager::GameDataKey << "\"):\n"
      << stored << "\n"
      << "Decoded XML:\n"
      << xml << (xml.ends_with('\n') ? "" : "\n");
  if (!saved) {
    err << "glorp: the player record could not be saved in " << engine::Preferences::Get().File().string()
        << " (see the log above)\n";
    return 1;
  }
  return 0;
}

}  // namespace Data
