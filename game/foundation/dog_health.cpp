/*
 * Lists the care needs whose last service lies longer ago than their threshold, measured on the
 * backend's clock.
 */
#include "game/foundation/dog_health.h"

#include "game/foundation/backend_clock.h"
#include "game/foundation/global_variables.h"

std::vector<DogHealth::HealthStates> DogHealth::GetCurrentHealthState() const {
  const Zelvo::DateTime now = Data::BackendTimeNow();
  const struct {
    HealthStates need;
    const Zelvo::DateTime& careTime;
    float threshold;
  } needs[] = {
      {HealthStates::HUNGRY, lastFeed, GlobalVariables::hoursHungry},
      {HealthStates::THIRSTY, lastDrink, GlobalVariables::hoursThirsty},
      {HealthStates::DIRTY, lastWash, GlobalVariables::hoursDirty},
      {HealthStates::OUT_OF_FIT, lastExercise, GlobalVariables::hoursOutOfFit},
  };
  std::vector<HealthStates> due;
  // Strictly greater, so a need exactly at its threshold is not due.
  for (const auto& n : needs)
    if ((now - n.careTime).TotalHours() > n.threshold) due.push_back(n.need);
  if (due.empty()) return {HealthStates::HEALTHY};
  // 4 is the number of rows above and must change with them.
  if (due.size() == 4) return {HealthStates::SICK};
  return due;
}
