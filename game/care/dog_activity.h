#pragma once
// The care activities of the home scene: one component per kind (food,
// water, wash, exercise, the gift), started by the home screen one at a
// time, which hears their end on the bus ("ActivityFinished"). This is
// what they share: the five operations the home screen and the tools call,
// the type the home screen reads, and the bookkeeping of a start and a
// finish (the blackboard counters, analytics, the backend reports).

#include <string>
#include <string_view>

#include "engine/objects/component.h"
#include "game/foundation/analytics_events.h"
#include "game/foundation/dog_health.h"

// One more on a persistent blackboard counter; a counter never set reads 0.
void CountOnBlackboard(std::string_view key);

class DogActivity : public engine::Component {
 public:
  enum class ActivityType { Water = 0, Food = 1, Gift = 2, Exercise = 3, Wash = 4 };

  // Set by each kind at the start of StartActivity; the home screen picks
  // the activity's icon and bonus by it.
  ActivityType currentActivity = ActivityType::Water;

  virtual void StartActivity() = 0;
  // The home screen's answer to "ActivityFinished": the tool goes and the
  // activity's object is deactivated.
  virtual void EndActivity() = 0;
  virtual void ActivityCompleted() = 0;
  // The tool was released after enough dragging / too early.
  virtual void DraggablePlaced() = 0;
  virtual void DraggableNotPlaced() = 0;

 protected:
  // Start steps 3 and 4: the started counter, then "Activity_Start" and
  // the kind's own start event, both with the selected dog's name.
  static void ReportStart(std::string_view activityName, std::unique_ptr<Analytics_Events::Event> ownStart);
  // The five steps of every finish: the selected dog's feelings and the
  // served need's timer to the backend (sent again until acknowledged,
  // CareReports), "ActivityFinished" with gift, "Activity_End", the
  // completed counter.
  static void ReportFinish(DogHealth::HealthStates need, std::string_view activityName, int earns, bool gift = false);

 public:
  // The catalogue name of the selected dog; "" without a record.
  static std::string SelectedDogName();
};
