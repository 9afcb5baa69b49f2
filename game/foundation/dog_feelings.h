#pragma once
// A dog's feelings: love, joy and discipline, each a whole number from -100
// to 100, falling by a fixed amount per whole hour since they were last
// stored on the backend, and classed into one feeling state. Also whether
// the dog sleeps, by the device's clock.

#include <map>

#include "engine/math/vector.h"
#include "framework/core/date_time.h"
#include "framework/core/serialization/xml_record.h"

class DogFeelings {
 public:
  enum class FeelingStates {
    HAPPY = 0,
    LAZY = 1,
    ANXIOUS = 2,
    OVEREXCITED = 3,
    SAD = 4,
    FRIGHTENED = 5,
    NAUGHTY = 6,
    SAD2 = 7,
    NAUGHTY2 = 8,
  };

  // Reference points of the states (x love, y joy, z discipline). LAZY and
  // FRIGHTENED have none.
  static const std::map<FeelingStates, engine::Vector3> feelingStates;

  // Backend time, at the start of its hour, of the last store on the backend.
  Zelvo::DateTime timeLastRefresh;
  // Device local time at which the dog was last woken.
  Zelvo::DateTime timeLastAwake;
  // Touches still needed to wake the sleeping dog.
  int touchesToWakeUp = 0;

  DogFeelings() = default;

  int Love() const { return love; }
  void Love(int value) { love = Clamp(value); }
  int Joy() const { return joy; }
  void Joy(int value) { joy = Clamp(value); }
  int Discipline() const { return discipline; }
  void Discipline(int value) { discipline = Clamp(value); }

  // The feelings now, after the decay of the whole hours since
  // timeLastRefresh.
  engine::Vector3 GetVector3Feelings() const;
  FeelingStates GetCurrentFeeling() const { return GetCurrentFeeling(GetVector3Feelings()); }
  static FeelingStates GetCurrentFeeling(engine::Vector3 feelings);
  static bool IsHappy(engine::Vector3 feelings);
  bool DogIsSleeping() const;

  bool operator==(const DogFeelings&) const = default;

  static constexpr auto XmlMembers() {
    return Zelvo::Xml::Record<DogFeelings>("DogFeelings")
        .Field("timeLastRefresh", &DogFeelings::timeLastRefresh)
        .Field("timeLastAwake", &DogFeelings::timeLastAwake)
        .Field("touchesToWakeUp", &DogFeelings::touchesToWakeUp)
        .Property("Love", [](const DogFeelings& f) { return f.Love(); },
                  [](DogFeelings& f, int v) { f.Love(v); })
        .Property("Joy", [](const DogFeelings& f) { return f.Joy(); },
                  [](DogFeelings& f, int v) { f.Joy(v); })
        .Property("Discipline", [](const DogFeelings& f) { return f.Discipline(); },
                  [](DogFeelings& f, int v) { f.Discipline(v); });
  }

 private:
  static constexpr int Clamp(int v) { return v < -100 ? -100 : v > 100 ? 100 : v; }

  int love = 0;
  int joy = 0;
  int discipline = 0;
};
