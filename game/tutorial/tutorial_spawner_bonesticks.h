#pragma once
// A bonestick point of the skills tutorial. Offline there is no relay to
// fill the points: each one grows its stick back by itself, a random while
// after the stick was taken, and tells nobody of a pickup.

#include "game/match/spawner_bonestick.h"

class Tutorial_Spawner_Bonesticks : public Spawner_Bonestick {
 public:
  // Authored: whether the stick grows back on its own, and the bounds of
  // the wait in seconds (drawn from the engine's random source each time).
  bool invokeInstantiation = true;
  float minTime = 0;
  float maxTime = 0;

  // The base pickup, never reported whatever was asked; a stick taken here
  // grows back after a new wait.
  bool GetBonestick(bool sendToServer, int picker) override;
  bool ReportsPickup() const override { return false; }
  // This point's stick appears (the delayed call).
  using Spawner_Bonestick::InstantiateBonestick;
  void InstantiateBonestick();

 protected:
  void Awake() override;
  void Start() override;

 private:
  void ScheduleRespawn();
};
