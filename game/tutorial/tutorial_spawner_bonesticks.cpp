/*
 * Makes a bonestick grow back by a local timer: Start schedules the first stick, and each
 * successful pick schedules the next after a random wait between minTime and maxTime.
 */
#include "game/tutorial/tutorial_spawner_bonesticks.h"

#include <algorithm>
#include <string>

#include "engine/app/log.h"
#include "engine/math/random.h"

namespace {
constexpr const char* kRespawn = "InstantiateBonestick";
}

void Tutorial_Spawner_Bonesticks::Awake() {
  Spawner_Bonestick::Awake();
  // Invoke finds the method by this name, so it must be registered before Start schedules
  // anything.
  RegisterMethod(kRespawn, [this] { InstantiateBonestick(); });
}

void Tutorial_Spawner_Bonesticks::Start() {
  // Bounds of [5, 3] become [5, 5], a fixed wait.
  if (minTime < 0 || maxTime < minTime) {
    engine::Log::Warning("Tutorial_Spawner_Bonesticks " + std::to_string(spawnerID) + ": respawn wait [" +
                         std::to_string(minTime) + ", " + std::to_string(maxTime) + "] s is no range; [" +
                         std::to_string(std::max(minTime, 0.0f)) + "] s used");
    minTime = std::max(minTime, 0.0f);
    maxTime = minTime;
  }
  if (invokeInstantiation) ScheduleRespawn();
}

void Tutorial_Spawner_Bonesticks::ScheduleRespawn() {
  Invoke(kRespawn, engine::Random::Range(minTime, maxTime));
}

bool Tutorial_Spawner_Bonesticks::GetBonestick(bool /*sendToServer*/, int picker) {
  // The caller's flag is ignored: a pick in the tutorial is never passed on as one to send.
  const bool taken = Spawner_Bonestick::GetBonestick(false, picker);
  // Only a stick that was there grows back: two dogs touching it in one
  // step start one wait.
  if (taken && invokeInstantiation) ScheduleRespawn();
  return taken;
}

void Tutorial_Spawner_Bonesticks::InstantiateBonestick() { Spawner_Bonestick::InstantiateBonestick(spawnerID); }
