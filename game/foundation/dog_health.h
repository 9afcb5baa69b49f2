#pragma once
// A dog's care times on the backend's clock, and the needs that are due.

#include <vector>

#include "framework/core/date_time.h"
#include "framework/core/serialization/xml_record.h"

class DogHealth {
 public:
  enum class HealthStates { HEALTHY = 0, HUNGRY = 1, THIRSTY = 2, DIRTY = 3, OUT_OF_FIT = 4, SICK = 5 };

  Zelvo::DateTime lastFeed;
  Zelvo::DateTime lastDrink;
  Zelvo::DateTime lastWash;
  Zelvo::DateTime lastExercise;

  DogHealth() = default;

  // The needs due now, in the order HUNGRY, THIRSTY, DIRTY, OUT_OF_FIT;
  // [HEALTHY] when none, [SICK] when all four.
  std::vector<HealthStates> GetCurrentHealthState() const;

  bool operator==(const DogHealth&) const = default;

  static constexpr auto XmlMembers() {
    return Zelvo::Xml::Record<DogHealth>("DogHealth")
        .Field("lastFeed", &DogHealth::lastFeed)
        .Field("lastDrink", &DogHealth::lastDrink)
        .Field("lastWash", &DogHealth::lastWash)
        .Field("lastExercise", &DogHealth::lastExercise);
  }
};
