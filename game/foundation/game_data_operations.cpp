// The operations the game applies to the player record: skill cards, the
// selected dog's feelings and needs, its daily gift, and the mean of the
// last match places. None of them saves the record; the backend client
// saves when its replies change it.

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/app/log.h"
#include "game/foundation/backend_clock.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/game_data.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"

namespace Data {

namespace {

using Need = DogHealth::HealthStates;

// Ties a need to the DogHealth field that holds its last care, the hours after which it falls due,
// and the activity sent to the backend. The member pointer lets one formula serve each need.
struct NeedInfo {
  Zelvo::DateTime DogHealth::*careTime;
  float threshold;  // hours
  EnumKorvane::DogActivities activity;
};

// The four needs; nothing for HEALTHY, SICK or an unknown value.
std::optional<NeedInfo> InfoOf(Need need) {
  // The threshold is read from GlobalVariables at each call, so a value changed there takes effect
  // at the next check.
  switch (need) {
    case Need::HUNGRY: return NeedInfo{&DogHealth::lastFeed, GlobalVariables::hoursHungry, EnumKorvane::DogActivities::FOOD};
    case Need::THIRSTY:
      return NeedInfo{&DogHealth::lastDrink, GlobalVariables::hoursThirsty, EnumKorvane::DogActivities::WATER};
    case Need::DIRTY: return NeedInfo{&DogHealth::lastWash, GlobalVariables::hoursDirty, EnumKorvane::DogActivities::WASH};
    case Need::OUT_OF_FIT:
      return NeedInfo{&DogHealth::lastExercise, GlobalVariables::hoursOutOfFit, EnumKorvane::DogActivities::EXERCISE};
    default: return std::nullopt;
  }
}

// ApplyChangeInFeels dereferences InfoOf for each entry without a check, so an entry added here
// needs a case there. The order is also the order in which timers are sent.
constexpr Need kNeeds[] = {Need::HUNGRY, Need::THIRSTY, Need::DIRTY, Need::OUT_OF_FIT};

// A float cut toward zero into the int range.
int CutToInt(float value) {
  // Clamping would let NaN through, and converting NaN to int is undefined.
  if (std::isnan(value)) return 0;
  // A double holds both int limits exactly, while a float would round 2147483647 up to 2147483648,
  // which is out of range. 10.7 gives 10 and -0.4 gives 0.
  const double t = std::trunc(static_cast<double>(value));
  return static_cast<int>(std::clamp<double>(t, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

Net::GameSparksClient* Backend(const char* operation) {
  Net::GameSparksClient* backend = Comp::MainGame::gamesparksManager;
  if (!backend) engine::Log::Error(std::string("GameData::") + operation + ": there is no backend client");
  return backend;
}

}  // namespace

// SelectedDog is used as an index into DogsData, not searched for as GetDog does with its id. Null
// means the index was out of range and has already been logged under the operation's name, so
// callers just return.
PlayerDogData* GameData::SelectedDogData(const char* operation) {
  if (SelectedDog < 0 || static_cast<std::size_t>(SelectedDog) >= DogsData.size()) {
    engine::Log::Error(std::string("GameData::") + operation + ": no dog with id " + std::to_string(SelectedDog));
    return nullptr;
  }
  return &DogsData[SelectedDog];
}

// Constness is cast away only to share the range check, which holds as long as the other overload
// writes nothing to the record.
const PlayerDogData* GameData::SelectedDogData(const char* operation) const {
  return const_cast<GameData*>(this)->SelectedDogData(operation);
}

// --- Cards ---

void GameData::AddNewCard(const PlayerCardData& newCard) { CardsData.push_back(newCard); }

// Compares the id member, whatever the dog's index. The pointer goes into the vector, so it must
// not be kept across a change of DogsData's size.
PlayerDogData* GameData::GetDog(int id) {
  for (auto& dog : DogsData)
    if (dog.id == id) return &dog;
  return nullptr;
}

// With duplicate ids the first entry wins, and the operations below then change that entry alone.
// Adding a card can invalidate the pointer.
PlayerCardData* GameData::GetCard(int id) {
  for (auto& card : CardsData)
    if (card.id == id) return &card;
  return nullptr;
}

const PlayerCardData* GameData::GetCard(int id) const { return const_cast<GameData*>(this)->GetCard(id); }

// Takes level and lock state exactly as given, even when that lowers the level or locks the card,
// unlike UnlockCard.
void GameData::RefreshCardInfo(const PlayerCardData& card) {
  if (PlayerCardData* held = GetCard(card.id)) {
    held->level = card.level;
    held->unlocked = card.unlocked;
    return;
  }
  AddNewCard(card);
}

void GameData::UnlockCard(int id) {
  if (PlayerCardData* held = GetCard(id)) {
    // Unlocking never takes back a level already reached; the backend keeps it too.
    held->unlocked = true;
    // A card held at level 0 rises to 1, and one at level 3 stays at 3.
    held->level = std::max(held->level, 1);
    return;
  }
  AddNewCard(PlayerCardData(id, true, 1));
}

bool GameData::IsCardUnlocked(int id) const {
  const PlayerCardData* card = GetCard(id);
  return card && card->unlocked;
}

void GameData::LevelUpCard(int id) {
  PlayerCardData* card = GetCard(id);
  if (!card) {
    engine::Log::Error("Error: Card is not unlocked for this player");
    return;
  }
  // At the largest int the level stays where it is, because adding one would overflow.
  if (card->level < std::numeric_limits<int>::max()) card->level += 1;
}

// --- The selected dog's feelings and needs ---

void GameData::ChangeInFeels(engine::Vector3 changes) {
  Net::GameSparksClient* backend = Backend("ChangeInFeels");
  if (!backend) return;
  if (backend->HasServerTime()) {
    ApplyChangeInFeels(changes);
    return;
  }
  // The decay and the times sent need the backend's clock: before its first
  // reading the change waits for it, and then goes to the live record.
  backend->WhenServerTimeKnown([changes] {
    // The record is looked up when the action runs, not captured now, since this object may be
    // gone by then. Without a data manager the change is dropped.
    if (Data::DataManager* data = Comp::MainGame::dataManager) data->GameData().ApplyChangeInFeels(changes);
  });
}

// Adds the changes to the current feelings, cuts each sum to a whole number and sends what the
// setters kept, not the raw sum. Love at 95 plus 10.7 is cut to 105, stored as 100 and sent as
// 100.
void GameData::ApplyChangeInFeels(engine::Vector3 changes) {
  PlayerDogData* dog = SelectedDogData("ChangeInFeels");
  Net::GameSparksClient* backend = Backend("ChangeInFeels");
  if (!dog || !backend) return;
  const engine::Vector3 v = dog->feelingsState.GetVector3Feelings();
  DogFeelings& feelings = dog->feelingsState;
  feelings.Love(CutToInt(v.x + changes.x));
  feelings.Joy(CutToInt(v.y + changes.y));
  feelings.Discipline(CutToInt(v.z + changes.z));
  const int dogID = SelectedDog;
  backend->UpdateDogFeelings(dogID,
                             engine::Vector3(static_cast<float>(feelings.Love()), static_cast<float>(feelings.Joy()),
                                             static_cast<float>(feelings.Discipline())),
                             {});
  // An overdue need becomes just due again, so its hours restart from zero.
  for (Need need : kNeeds) {
    // Less than one full hour overdue counts as 0 and is left alone. With a 12 hour threshold,
    // care 13.5 hours ago gives 1, and the time sent is 12 hours ago.
    if (HoursBeingInThisState(need) < 1) continue;
    const NeedInfo info = *InfoOf(need);
    backend->UpdateDogTimer(dogID, static_cast<int>(info.activity),
                            backend->ServerTimeNow() - Zelvo::TimeSpan::FromHours(info.threshold), {});
  }
}

void GameData::ChangeHealth(DogHealth::HealthStates action) {
  const auto info = InfoOf(action);
  if (!info) return;
  Net::GameSparksClient* backend = Backend("ChangeHealth");
  if (!backend || !SelectedDogData("ChangeHealth")) return;
  const int dogID = SelectedDog;
  const int activity = static_cast<int>(info->activity);
  // The clock is read inside the action, so a call made before the first reading still sends the
  // real time. The dog's id is fixed beforehand, so a later change of selection does not redirect
  // it.
  backend->WhenServerTimeKnown([backend, dogID, activity] {
    backend->UpdateDogTimer(dogID, activity, backend->ServerTimeNow(), {});
  });
}

bool GameData::IsOutOfHealth(DogHealth::HealthStates action) const {
  const auto info = InfoOf(action);
  const PlayerDogData* dog = info ? SelectedDogData("IsOutOfHealth") : nullptr;
  if (!dog) return false;
  // The comparison is strict: at exactly the threshold the need is not yet due.
  const double seconds = (BackendTimeNow() - dog->healthState.*(info->careTime)).TotalSeconds();
  return seconds > static_cast<double>(info->threshold * 3600.0f);
}

// Counts whole hours since the need fell due. Before that the result is negative: with a 36 hour
// threshold, 38.9 hours since care gives 2 and 30.5 gives -5. Zero covers just under an hour on
// either side.
int GameData::HoursBeingInThisState(DogHealth::HealthStates action) const {
  const auto info = InfoOf(action);
  const PlayerDogData* dog = info ? SelectedDogData("HoursBeingInThisState") : nullptr;
  if (!dog) return 0;
  const Zelvo::DateTime begins =
      (dog->healthState.*(info->careTime)).AddSeconds(static_cast<double>(info->threshold * 3600.0f));
  const double hours = std::trunc((BackendTimeNow() - begins).TotalHours());
  return static_cast<int>(std::clamp<double>(hours, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool GameData::IsGiftEnabled() const {
  const PlayerDogData* dog = SelectedDogData("IsGiftEnabled");
  if (!dog) return false;
  const Zelvo::DateTime now = BackendTimeNow();
  const Zelvo::DateTime& last = dog->lastGiftTime;
  // A later year or month settles the answer before days are compared, so 31 December to 1 January
  // enables the gift although 1 is less than 31.
  if (last.Year() < now.Year()) return true;
  if (last.Month() < now.Month()) return true;
  return last.Day() < now.Day();
}

// Leaves lastGiftTime untouched and only sends the time. On the early return the callback is not
// called.
void GameData::UpdateGiftTime(Zelvo::Callback<bool> callback) {
  Net::GameSparksClient* backend = Backend("UpdateGiftTime");
  if (!backend || !SelectedDogData("UpdateGiftTime")) return;
  const int dogID = SelectedDog;
  backend->WhenServerTimeKnown([backend, dogID, callback] {
    backend->UpdateDogTimer(dogID, static_cast<int>(EnumKorvane::DogActivities::GIFT), backend->ServerTimeNow(),
                            callback);
  });
}

// --- Last match places ---

float GameData::GetLastMatchesPositionsAverage() const {
  // 3 is the answer both for no places and for places that are out of date.
  if (LastMatchesPositions.empty()) return 3.0f;
  const Zelvo::TimeSpan since = Zelvo::DateTime::UtcNow() - LastMatchDate;
  // The absolute value makes a match date three or more days in the future count as out of date
  // too.
  if (std::abs(since.TotalDays()) >= 3.0) return 3.0f;
  float sum = 0;
  for (int place : LastMatchesPositions) sum += static_cast<float>(place);
  return sum / static_cast<float>(LastMatchesPositions.size());
}

}  // namespace Data
