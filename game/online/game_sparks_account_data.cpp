// The account read into the saved record.

#include "game/online/game_sparks_manager.h"

#include <algorithm>

#include "engine/math/random.h"
#include "game/foundation/global_variables.h"
#include "game/online/game_sparks_internal.h"
#include "game/online/script_data.h"

namespace Net {

using namespace Internal;
namespace SD = ScriptData;

// The shared path of the account reads below. On success onSuccess runs before the callback gets
// true, so the caller finds the record already updated. An error reply gives false and changes
// nothing, and when the manager is gone the callback is not called at all.
void GameSparksManager::ReadAccount(std::function<void(const platform::AccountDetailsResponse&)> onSuccess,
                                    Zelvo::Callback<bool> callback) {
  // The reply may come after the manager is destroyed. The onSuccess lambdas below hold a plain
  // this, so they may run only after the check on this reference.
  engine::Ref<GameSparksManager> self(this);
  _accountDetailsRequest->Send([self, onSuccess = std::move(onSuccess), callback](
                                   const platform::AccountDetailsResponse& reply) {
    if (!self) return;
    if (reply.HasErrors()) {
      Call(callback, false);
      return;
    }
    // ProcessScriptData sets this too, but it is skipped for a reply without script data, whose
    // balances are still kept here.
    self->_currenciesData = reply.Currencies();
    onSuccess(reply);
    if (self->_resumeOwnedGoods) {
      // The first read after a sign-in finishes purchases an earlier run left half done.
      self->_resumeOwnedGoods = false;
      // The flag is already down at this point, so another account read started from in here does
      // not resume the same goods again.
      self->ResumeOwnedGoods(reply.VirtualGoods());
    }
    Call(callback, true);
  });
}

// Copies currencies 1 to 4 and the country into the record, then applies the script data. Unlike
// the two reads below, it does not call SaveRecord itself.
void GameSparksManager::RefreshPlayerData(Zelvo::Callback<bool> callback) {
  ReadAccount(
      [this](const platform::AccountDetailsResponse& reply) {
        if (Data::GameData* record = Record()) {
          // A balance the reply lacks keeps its last known value.
          auto copy = [&](int number, std::int64_t& field) {
            if (auto v = reply.Currency(number))
              field = *v;
            else
              engine::Log::Warning("GameSparksManager::RefreshPlayerData: the account has no currency " +
                                   std::to_string(number));
          };
          copy(1, record->XPPoints);
          copy(2, record->EloPoints);
          copy(3, record->SoftCurrency);
          copy(4, record->HardCurrency);
          if (auto country = reply.LocationCountry())
            record->CountryCode = *country;
          else
            engine::Log::Warning("GameSparksManager::RefreshPlayerData: the account has no country");
        }
        // Raised before the script data is applied: listeners see the new balances, but dogs,
        // cards and shop still as they were. It is raised even when there is no record.
        Raise(UsedEvents::OnPlayerDataRetrieved);
        if (reply.ScriptData()) ProcessScriptData(reply);
      },
      callback);
}

void GameSparksManager::RetrieveDogData(Zelvo::Callback<bool> callback) {
  ReadAccount(
      [this](const platform::AccountDetailsResponse& reply) {
        if (reply.ScriptData()) ProcessScriptData(reply);
        // Saved before the event, so its listeners run after the save. Both happen even when the
        // reply has no script data.
        SaveRecord();
        Raise(UsedEvents::DogDataRetrieved);
      },
      callback);
}

// Takes no callback and raises no event, so a caller does not learn when the read ends or that it
// failed.
void GameSparksManager::RetrieveCardData() {
  ReadAccount(
      [this](const platform::AccountDetailsResponse& reply) {
        if (reply.ScriptData()) ProcessScriptData(reply);
        SaveRecord();
      },
      {});
}

// Applies the groups one after another; a group that is skipped does not stop those after it. The
// balances come first because ApplyDogGroup counts cards from them, and the check for a record
// must stay ahead of the groups, which use it without checking.
void GameSparksManager::ProcessScriptData(const platform::AccountDetailsResponse& reply) {
  _currenciesData = reply.Currencies();
  const BackendData* scriptData = reply.ScriptData();
  if (!Record() || !scriptData) return;
  ApplyDogGroup(*scriptData);
  ApplyCardGroup(*scriptData);
  ApplyShelterGroup(*scriptData);
  ApplyShopGroup(*scriptData);
  ApplyLastMatchesGroup(*scriptData);
  ApplyTutorialsGroup(*scriptData);
  ApplyFlagsAndUserId(reply);
}

namespace {

// Returns nothing, so the void methods below can warn and leave in one return statement.
void LogSkipped(const char* group, const std::string& error) {
  engine::Log::Warning(std::string("GameSparksManager::ProcessScriptData: ") + group + " skipped: " + error);
}

}  // namespace

// A reply without the group changes nothing and logs nothing. A bad entry ends the loop but keeps
// what came before: if the third of five dogs is bad, the first two are updated and the other
// three keep their old data.
void GameSparksManager::ApplyDogGroup(const BackendData& scriptData) {
  if (!scriptData.contains("DOGS")) return;
  std::string error;
  const BackendData* dogs = SD::GroupList(scriptData, "DOGS", "dogs", error);
  if (!dogs) return LogSkipped("dogs", error);
  Data::GameData& record = *Record();
  for (const BackendData& item : *dogs) {
    auto entry = SD::ReadDogEntry(item, error);
    if (!entry) return LogSkipped("dogs", error);
    const int id = entry->id;
    // The id is used as an index into DogsData. With 10 dogs, ids 0 to 9 pass, while -1 and 10 end
    // the group.
    if (id < 0 || static_cast<std::size_t>(id) >= record.DogsData.size())
      return LogSkipped("dogs", "no dog with id " + std::to_string(id));
    int cards = 0;
    auto name = GlobalVariables::DogCards.find(id);
    // A dog with no card name only gets a warning and zero cards, whereas a count that cannot be
    // read ends the group.
    if (name == GlobalVariables::DogCards.end()) {
      engine::Log::Warning("GameSparksManager::ProcessScriptData: dog " + std::to_string(id) + " has no card name");
    } else {
      auto count = SD::CardCount(_currenciesData, name->second, error);
      if (!count) return LogSkipped("dogs", error);
      cards = *count;
    }
    // Every check that can reject the entry is above this line, so a dog is updated whole or not
    // at all.
    Data::PlayerDogData* dog = &record.DogsData[id];
    dog->adopted = entry->unlocked;
    dog->name = entry->name;
    dog->level = entry->level;
    dog->cards = cards;
    dog->healthState.lastFeed = entry->timeFood;
    dog->healthState.lastDrink = entry->timeWater;
    dog->healthState.lastWash = entry->timeWash;
    dog->healthState.lastExercise = entry->timeExercise;
    dog->victories = entry->victories;
    dog->lastGiftTime = entry->timeGift;
    DogFeelings feelings;
    feelings.Love(ClampToInt(entry->feelings.love));
    feelings.Joy(ClampToInt(entry->feelings.joy));
    feelings.Discipline(ClampToInt(entry->feelings.discipline));
    feelings.timeLastRefresh = entry->feelings.timeLastRefresh;
    feelings.touchesToWakeUp =
        engine::Random::Range(GlobalVariables::feelTouchesToWakeUpMin, GlobalVariables::feelTouchesToWakeUpMax);
    // Carried over from the record, since the fresh feelings object replaces the old one whole.
    // The touches to wake up are drawn anew on each read.
    feelings.timeLastAwake = dog->feelingsState.timeLastAwake;
    dog->feelingsState = feelings;
    dog->sex = SexFromWire(entry->sex);
  }
}

// As with the dogs, entries before a bad one stay applied.
void GameSparksManager::ApplyCardGroup(const BackendData& scriptData) {
  if (!scriptData.contains("CARDS")) return;
  std::string error;
  const BackendData* cards = SD::GroupList(scriptData, "CARDS", "cards", error);
  if (!cards) return LogSkipped("cards", error);
  Data::GameData& record = *Record();
  for (const BackendData& item : *cards) {
    auto entry = SD::ReadCardEntry(item, error);
    if (!entry) return LogSkipped("cards", error);
    record.RefreshCardInfo(Data::PlayerCardData(entry->id, entry->unlocked, entry->level));
  }
}

void GameSparksManager::ApplyShelterGroup(const BackendData& scriptData) {
  std::string error;
  auto year = SD::IntOr(scriptData, "REFRESH_DOGSHELTER_YEAR", 2015, error);
  // Once one part fails the next ones are not read, so a single check of day covers all three and
  // error still holds the first failure.
  auto month = year ? SD::IntOr(scriptData, "REFRESH_DOGSHELTER_MONTH", 1, error) : std::nullopt;
  auto day = month ? SD::IntOr(scriptData, "REFRESH_DOGSHELTER_DAY", 1, error) : std::nullopt;
  if (!day) return LogSkipped("shelter", error);
  auto date = DateTime::FromParts(*year, *month, *day);
  if (!date) return LogSkipped("shelter", "impossible date");
  Data::GameData& record = *Record();
  // Each value is stored as soon as it passes. A bad quarter therefore leaves the new date in the
  // record and the next refresh time unchanged.
  record.DogShelterRefreshDate = *date;
  auto quarter = SD::IntOr(scriptData, "REFRESH_DOGSHELTER_QUARTER", 0, error);
  if (!quarter) return LogSkipped("shelter", error);
  record.DogShelterRefreshQuarter = *quarter;
  auto dogID = SD::IntOr(scriptData, "REFRESH_DOGSHELTER_DOGID", 0, error);
  if (!dogID) return LogSkipped("shelter", error);
  record.DogShelterCurrentDogID = *dogID;
  const int perDay = Remote::dogShelterRefreshPerDay;
  // Must come before the division below.
  if (perDay <= 0) return LogSkipped("shelter", "no rotation slots per day");
  // The quarter counts from zero, so one is added to reach the slot's end. With 4 slots a day,
  // quarter 1 gives 24 / 4 * 2 = 12 hours after the date's start.
  const float slotHours = 24.0f / static_cast<float>(perDay) * static_cast<float>(*quarter + 1);
  // The slot's end on the server's calendar, where the server time runs.
  _nextShopRefreshTime = date->AddHours(static_cast<double>(slotHours));
}

void GameSparksManager::ApplyShopGroup(const BackendData& scriptData) {
  Data::GameData& record = *Record();
  std::string error;
  // Pairs each key with the record field it fills. The loop stops at the first bad value, and
  // fields already written keep their new values.
  const std::pair<const char*, int*> fields[] = {
      {"REFRESH_SHOP_DOGCARD_ID", &record.ShopCurrentDogCardID},
      {"REFRESH_SHOP_DOGCARD_BOUGHT", &record.ShopCurrentDogCardBought},
      {"REFRESH_SHOP_SKILLCARD_ID", &record.ShopCurrentSkillCardID},
      {"REFRESH_SHOP_SKILLCARD_BOUGHT", &record.ShopCurrentSkillCardBought},
  };
  for (const auto& [key, field] : fields) {
    auto value = SD::IntOr(scriptData, key, 0, error);
    if (!value) return LogSkipped("shop", error);
    *field = *value;
  }
}

void GameSparksManager::ApplyLastMatchesGroup(const BackendData& scriptData) {
  std::string error;
  auto places = SD::ReadLastMatches(scriptData, error);
  if (!places) {
    // No list and no error text means there is nothing to apply: the saved places stay, without a
    // warning.
    if (!error.empty()) LogSkipped("last matches", error);
    return;
  }
  Record()->LastMatchesPositions = *places;
}

void GameSparksManager::ApplyTutorialsGroup(const BackendData& scriptData) {
  std::string error;
  auto ids = SD::ReadTutorials(scriptData, error);
  if (!ids) return LogSkipped("tutorials", error);
  // Replaces the whole list, so ids missing from the reply no longer count as reported.
  _tutorialsReported = std::move(*ids);
}

bool GameSparksManager::IsTutorialReported(int tutorialID) const {
  // A binary search needs ascending ids. ApplyTutorialsGroup stores the list without sorting it,
  // so ReadTutorials has to deliver it in order.
  return std::binary_search(_tutorialsReported.begin(), _tutorialsReported.end(), tutorialID);
}

// The caller must have checked that the reply has script data. A bad flag returns false before the
// user id is looked at, with the earlier flags already set; ProcessScriptData ignores the result.
bool GameSparksManager::ApplyFlagsAndUserId(const platform::AccountDetailsResponse& reply) {
  const BackendData& scriptData = *reply.ScriptData();
  std::string error;
  const std::pair<const char*, bool*> flags[] = {
      {"LOGIN_GC", &_isGameCenterLinked},
      {"LOGIN_GY", &_isGooglePlayLinked},
      {"LOGIN_UP", &_isUserPasswordAccount},
      {"TUTORIAL_GIFT", &_tutorialGift},
  };
  for (const auto& [key, field] : flags) {
    auto value = SD::FlagOr(scriptData, key, error);
    if (!value) {
      LogSkipped("flags", error);
      return false;
    }
    *field = *value;
  }
  const std::string userId = reply.UserId();
  if (userId.empty()) {
    engine::Log::Warning("GameSparksManager::ProcessScriptData: the account reply has no user id");
    return false;
  }
  // Reached only with a non-empty id, so a reply without one keeps the known player id.
  _playerID = userId;
  return true;
}

}  // namespace Net
