// Dog and progress events.

#include "game/online/game_sparks_manager.h"

#include <algorithm>

#include "framework/core/debug_log.h"
#include "framework/services/analytics/analytics_manager.h"
#include "game/foundation/analytics_events.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/global_variables.h"
#include "game/online/game_sparks_internal.h"
#include "game/online/script_data.h"

namespace Net {

using namespace Internal;
namespace SD = ScriptData;

// Asks the server to unlock the dog and changes nothing locally until it agrees. On success the
// order is: local record, DogUnlocked event, callback, analytics, feelings, need timers. An error
// leads to callback(false) and none of these.
void GameSparksManager::UnlockDog(int dogID, std::string name, EnumKorvane::DogSex sex, std::string acquisitionType,
                                  Zelvo::Callback<bool> callback) {
  engine::Ref<GameSparksManager> self(this);
  SendLogEvent("UNLOCK_DOG", {Number("DOG_ID", dogID), Text("DOG_NAME", name), Text("DOG_SEX", SexToWire(sex))},
               [self, dogID, name, sex, acquisitionType, callback](const platform::LogEventResponse& reply) {
                 GameSparksManager* m = self.Get();
                 if (reply.HasErrors()) {
                   Call(callback, false);
                   return;
                 }
                 // A dog that is not found skips the local update only. The server has already
                 // accepted the unlock, so the event, the callback and the later requests still
                 // follow.
                 if (Data::PlayerDogData* dog = DogAt(dogID, "UnlockDog")) {
                   dog->adopted = true;
                   dog->name = name;
                   dog->sex = sex;
                   SaveRecord();
                 }
                 // Raised after the save, so that a listener reading the record already finds the
                 // dog adopted.
                 Raise(UsedEvents::DogUnlocked);
                 Call(callback, true);
                 m->ReportDogUnlocked(dogID, acquisitionType);
                 // The new dog starts with neutral feelings and every need just due.
                 m->UpdateDogFeelings(dogID, engine::Vector3(0, 0, 0), {});
                 // The timers are computed from the server's clock and so wait until it is known.
                 // The shift passed in is ignored because the clock is read afresh inside, after
                 // any correction.
                 m->AfterServerTime([self, dogID](TimeSpan) {
                   GameSparksManager* m = self.Get();
                   if (!m) return;
                   const DateTime now = m->_serverTimeNow;
                   // Hours since the default DateTime. The same origin is added back when the
                   // times are built, so it cancels out: with a threshold of 8, the stored time is
                   // eight hours before now and the need is due at once.
                   const double hours = (now - DateTime()).TotalHours();
                   Zelvo::DebugLog::Log(std::to_string(hours) + " | " + now.ToXmlString());
                   const std::pair<int, float> needs[] = {
                       {Activity(EnumKorvane::DogActivities::FOOD), GlobalVariables::hoursHungry},
                       {Activity(EnumKorvane::DogActivities::WATER), GlobalVariables::hoursThirsty},
                       {Activity(EnumKorvane::DogActivities::WASH), GlobalVariables::hoursDirty},
                       {Activity(EnumKorvane::DogActivities::EXERCISE), GlobalVariables::hoursOutOfFit},
                   };
                   for (const auto& [activity, threshold] : needs)
                     m->SendDogTimer(dogID, activity, DateTime().AddHours(hours - threshold), {});
                 });
               });
}

// Reports the dog under its development name from the dog list, not the name the player chose. If
// the list or the dog cannot be found, the event still goes out with an empty name.
void GameSparksManager::ReportDogUnlocked(int dogID, const std::string& acquisitionType) {
  std::string developmentName;
  if (Data::DataManager* data = Comp::MainGame::dataManager; data && data->dogList)
    if (const auto* info = data->dogList->GetDog(dogID)) developmentName = info->developmentName;
  auto event = std::make_unique<Analytics_Events::Dog_Unlocked>();
  event->SetDog_Name(developmentName);
  event->SetProperty("Acquisition", acquisitionType);
  SendAnalytics(std::move(event));
}

// Takes ownership of the event and keeps it alive in _analyticsEvents, because the service is
// given only a raw pointer. Finished events are removed on the next call, not when they finish.
void GameSparksManager::SendAnalytics(std::unique_ptr<Zelvo::Analytics::CustomEvent> event) {
  // Events the analytics service has sent and emptied are done with.
  std::erase_if(_analyticsEvents, [](const auto& e) { return !e->DataReady() && e->Data().empty(); });
  Zelvo::Analytics::AnalyticsManager* analytics = Comp::MainGame::analyticsManager;
  // Without a service the event is destroyed on return.
  if (!analytics) return;
  analytics->RegisterEvent(event.get());
  // Set before the event joins the list, where the clean-up above keeps anything still marked
  // ready. Moving the unique_ptr does not move the event, so the registered pointer stays valid.
  event->SetDataReady(true);
  _analyticsEvents.push_back(std::move(event));
}

void GameSparksManager::UpdateDogTimer(int dogID, int activityID, DateTime time, Zelvo::Callback<bool> callback) {
  // A time taken from the clock copy before its first reading is moved along
  // with the copy when that reading comes.
  engine::Ref<GameSparksManager> self(this);
  // If the first reading moves the clock five minutes forward, a time of 10:00 is sent as 10:05.
  // The Ref is checked because the manager may be gone by the time this runs.
  AfterServerTime([self, dogID, activityID, time, callback](TimeSpan shift) {
    if (GameSparksManager* m = self.Get()) m->SendDogTimer(dogID, activityID, time + shift, callback);
  });
}

// Sends the time as given, without waiting for the clock. Callers must already be inside
// AfterServerTime, as UpdateDogTimer and UnlockDog are.
void GameSparksManager::SendDogTimer(int dogID, int activityID, DateTime time, Zelvo::Callback<bool> callback) {
  SendWithCallback(
      "UPDATE_DOG_TIMER",
      {Number("DOG_ID", dogID), Number("ACTIVITY", activityID), Number("TIME", SD::SecondsOf(time))},
      [dogID, activityID, time] {
        Data::PlayerDogData* dog = DogAt(dogID, "UpdateDogTimer");
        if (!dog) return;
        // Case labels must be constant expressions, so Activity has to remain usable at compile
        // time.
        switch (activityID) {
          case Activity(EnumKorvane::DogActivities::FOOD): dog->healthState.lastFeed = time; break;
          case Activity(EnumKorvane::DogActivities::WATER): dog->healthState.lastDrink = time; break;
          case Activity(EnumKorvane::DogActivities::WASH): dog->healthState.lastWash = time; break;
          case Activity(EnumKorvane::DogActivities::EXERCISE): dog->healthState.lastExercise = time; break;
          default: break;  // the gift keeps its own local time
        }
        SaveRecord();
      },
      callback);
}

// Waits for the server's clock but ignores the shift, since SendDogFeelings reads the corrected
// clock itself.
void GameSparksManager::UpdateDogFeelings(int dogID, engine::Vector3 feelingValues, Zelvo::Callback<bool> callback) {
  engine::Ref<GameSparksManager> self(this);
  AfterServerTime([self, dogID, feelingValues, callback](TimeSpan) {
    if (GameSparksManager* m = self.Get()) m->SendDogFeelings(dogID, feelingValues, callback);
  });
}

void GameSparksManager::SendDogFeelings(int dogID, engine::Vector3 feelingValues, Zelvo::Callback<bool> callback) {
  // The start of the hour; the fraction of a second stays.
  const DateTime now = _serverTimeNow;
  // For example, 14:37:25.4 becomes 14:00:00.4. The same value goes to the server and into the
  // record, so the two agree.
  const DateTime feelingsTime = now - TimeSpan(0, now.Minute(), now.Second());
  // Fractions are cut, not rounded: 2.9 gives 2 and -2.9 gives -2. The 64-bit result is sent as it
  // is, and only the local copy is clamped to an int.
  const std::int64_t love = CutTowardZero(feelingValues.x);
  const std::int64_t joy = CutTowardZero(feelingValues.y);
  const std::int64_t discipline = CutTowardZero(feelingValues.z);
  SendLogEvent("UPDATE_DOG_FEELINGS",
               {Number("DOG_ID", dogID), Number("LOVE", love), Number("JOY", joy), Number("DISCIPLINE", discipline),
                Number("TIME", SD::SecondsOf(feelingsTime))},
               [dogID, love, joy, discipline, feelingsTime, callback](const platform::LogEventResponse& reply) {
                 if (reply.HasErrors()) {
                   Call(callback, false);
                   return;
                 }
                 // Stored and saved before the caller hears of it, so a
                 // caller that reads the record sees the new feelings.
                 if (Data::PlayerDogData* dog = DogAt(dogID, "UpdateDogFeelings")) {
                   dog->feelingsState.Love(ClampToInt(love));
                   dog->feelingsState.Joy(ClampToInt(joy));
                   dog->feelingsState.Discipline(ClampToInt(discipline));
                   dog->feelingsState.timeLastRefresh = feelingsTime;
                   SaveRecord();
                 }
                 Call(callback, true);
               });
}

// The request carries no total. The local count is raised by one on its own, so calling this twice
// for one win would count it twice.
void GameSparksManager::AddVictory(int dogID, Zelvo::Callback<bool> callback) {
  SendWithCallback(
      "ADD_VICTORY", {Number("DOG_ID", dogID)},
      [dogID] {
        if (Data::PlayerDogData* dog = DogAt(dogID, "AddVictory")) {
          dog->victories += 1;
          SaveRecord();
        }
      },
      callback);
}

void GameSparksManager::TutorialCompleted(int tutorialID, Zelvo::Callback<bool> callback) {
  engine::Ref<GameSparksManager> self(this);
  SendWithCallback(
      "TUTORIAL_COMPLETED", {Number("TUTORIAL_ID", tutorialID)},
      [self, tutorialID] {
        GameSparksManager* m = self.Get();
        if (!m) return;
        if (tutorialID == 4) m->_tutorialGift = true;
        auto& kept = m->_tutorialsReported;
        // The list is kept sorted and without duplicates, which lower_bound relies on. With {1, 3,
        // 4}, reporting 2 inserts it before 3, and reporting 3 again changes nothing.
        auto at = std::lower_bound(kept.begin(), kept.end(), tutorialID);
        if (at == kept.end() || *at != tutorialID) kept.insert(at, tutorialID);
      },
      callback);
}

// Name and sex travel together and both are overwritten, so a caller changing one must pass the
// current value of the other.
void GameSparksManager::ChangeDogName(int dogID, std::string name, EnumKorvane::DogSex sex,
                                      Zelvo::Callback<bool> callback) {
  SendWithCallback(
      "CHANGE_DOG_NAME", {Number("DOG_ID", dogID), Text("DOG_NAME", name), Text("DOG_SEX", SexToWire(sex))},
      [dogID, name, sex] {
        if (Data::PlayerDogData* dog = DogAt(dogID, "ChangeDogName")) {
          dog->name = name;
          dog->sex = sex;
          SaveRecord();
        }
      },
      callback);
}

// There is no callback, so a caller is not told of a failure. The card is added to the local
// record only after a reply without errors.
void GameSparksManager::UnlockCard(int cardID) {
  SendLogEvent("UNLOCK_CARD", {Number("CARD_ID", cardID)}, [cardID](const platform::LogEventResponse& reply) {
    if (reply.HasErrors()) return;
    if (Data::GameData* record = Record()) {
      record->UnlockCard(cardID);
      SaveRecord();
    }
  });
}

// Sent without a reply handler, so neither success nor failure is reported. The amount may be
// negative.
void GameSparksManager::Grant_ELO(int eloAmount) { SendLogEvent("GRANT_ELO", {Number("AMOUNT", eloAmount)}, nullptr); }

void GameSparksManager::Grant_SoftCoins(int softCoins, Zelvo::Callback<bool> callback) {
  SendSoftCoins(softCoins, std::move(callback));
}

// The callback gets an empty optional only when the request failed. After an accepted request it
// always holds an amount: the server's own figure if it sent one, otherwise the amount asked for.
void GameSparksManager::Grant_MatchPay(int softCoins, const std::string& matchId,
                                       Zelvo::Callback<std::optional<int>> callback) {
  SendLogEvent("GRANT_SOFTCOIN", {Number("AMOUNT", softCoins), Text("MATCH_ID", matchId)},
               [softCoins, callback](const platform::LogEventResponse& reply) {
                 if (reply.HasErrors()) {
                   Call(callback, std::optional<int>{});
                   return;
                 }
                 const platform::BackendData* data = reply.ScriptData();
                 std::optional<int> paid;
                 // The key is tested first because the const lookup must not be used on a missing
                 // one, and the type because reading text as a number would throw. A fractional
                 // number also counts as no amount.
                 if (data && data->contains("bones") && (*data)["bones"].is_number_integer())
                   paid = Internal::ClampToInt((*data)["bones"].get<std::int64_t>());
                 if (!paid) {
                   engine::Log::Warning("GameSparksManager: the match's pay was accepted without its amount; " +
                                        std::to_string(softCoins) + " bones shown");
                   paid = softCoins;
                 }
                 Call(callback, paid);
               });
}

// Passes no local step, so this method itself leaves the record as it is and the caller learns
// just the outcome.
void GameSparksManager::Grant_HardCoins(int hardCoins, Zelvo::Callback<bool> callback) {
  SendWithCallback("GRANT_HARDCOIN", {Number("AMOUNT", hardCoins)}, nullptr, callback);
}

void GameSparksManager::AddLastMatchPosition(int newPosition, Zelvo::Callback<bool> callback) {
  SendWithCallback("UPDATE_LAST_MATCHES", {Number("NEW_MATCH_POSITION", newPosition)}, nullptr, callback);
}

}  // namespace Net
