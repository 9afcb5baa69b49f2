/*
 * Turns the start and finish of a care activity into counters, analytics events and backend
 * reports. A start is counted first and then reported; a finish sends the dog's state to the
 * backend, tells the game's listeners, and only then reports the end and counts it. The player
 * record is looked up anew on each call, and the steps that don't need it still run when it is
 * missing.
 */
#include "game/care/dog_activity.h"

#include <exception>

#include "engine/app/log.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "game/care/care_reports.h"
#include "game/foundation/blackboard_variables.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/game_data.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/match/match_analytics.h"

// Without a running game nothing is counted, so callers need no check of their own.
void CountOnBlackboard(std::string_view key) {
  if (!Zelvo::Game::Instance()) return;
  auto& board = Zelvo::Game::Blackboard();
  int value = 0;
  try {
    // When this throws, value stays 0 and the write below stores 1.
    value = board.GetVariable<int>(key, true);
  } catch (const std::exception&) {
    engine::Log::Warning("DogActivity: the counter " + std::string(key) + " is not a whole number; it starts again at 0");
  }
  board.SetVariable(key, value + 1, true);
}

namespace {

// The backend's timer of a served need (food 0, water 1, wash 2, exercise 3).
int TimerOf(DogHealth::HealthStates need) {
  // Needs outside these four give -1, which makes ReportFinish send no timer.
  switch (need) {
    case DogHealth::HealthStates::HUNGRY: return 0;
    case DogHealth::HealthStates::THIRSTY: return 1;
    case DogHealth::HealthStates::DIRTY: return 2;
    case DogHealth::HealthStates::OUT_OF_FIT: return 3;
    default: return -1;
  }
}

}  // namespace

std::string DogActivity::SelectedDogName() {
  const Data::DataManager* data = Comp::MainGame::dataManager;
  if (!data || !data->dogList) return {};
  const DogInfo* dog = data->dogList->GetDog(data->GameData().SelectedDog);
  return dog ? dog->developmentName : std::string{};
}

void DogActivity::ReportStart(std::string_view activityName, std::unique_ptr<Analytics_Events::Event> ownStart) {
  CountOnBlackboard(BlackBoardVariables::BlackBoard_Minigame_Started);
  // The name is read once, so both events carry the same dog; a null ownStart leaves only the
  // general event.
  const std::string dog = SelectedDogName();
  auto start = std::make_unique<Analytics_Events::Activity_Start>();
  start->SetActivity_Name(std::string(activityName));
  start->SetDog_Name(dog);
  MatchAnalytics::Report(std::move(start));
  if (ownStart) {
    ownStart->SetProperty("Dog_Name", dog);
    MatchAnalytics::Report(std::move(ownStart));
  }
}

void DogActivity::ReportFinish(DogHealth::HealthStates need, std::string_view activityName, int earns, bool gift) {
  if (Data::DataManager* data = Comp::MainGame::dataManager) {
    Data::GameData& record = data->GameData();
    const int dog = record.SelectedDog;
    // The index is checked at both ends before it reaches the vector: with 3 records only 0 to 2
    // pass.
    if (dog >= 0 && static_cast<std::size_t>(dog) < record.DogsData.size()) {
      CareReports& reports = CareReports::Get();
      reports.SendFeelings(dog, record.DogsData[static_cast<std::size_t>(dog)].feelingsState.GetVector3Feelings());
      if (const int timer = TimerOf(need); timer >= 0) reports.SendTimer(dog, timer);
    } else {
      engine::Log::Warning("DogActivity: the selected dog " + std::to_string(dog) + " has no record; nothing reported");
    }
  } else {
    engine::Log::Warning("DogActivity: no player record; the finished activity is not reported");
  }
  // Reached even when nothing went to the backend, so listeners still hear that the activity
  // ended.
  Zelvo::Notifications<bool>::Invoke(UsedEvents::ActivityFinished, gift);
  auto end = std::make_unique<Analytics_Events::Activity_End>();
  end->SetActivity_Name(std::string(activityName));
  end->SetDog_Name(SelectedDogName());
  end->SetEarns(earns);
  MatchAnalytics::Report(std::move(end));
  CountOnBlackboard(BlackBoardVariables::BlackBoard_Minigame_Completed);
}
