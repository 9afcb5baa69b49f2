#pragma once
// The behaviours of a computer-driven dog, one running at a time under its
// AI_Controller. States never move the dog: they ask the arena grid for
// paths over the bus (answered to the controller) or tell the controller
// to steer straight at a target.
//
// A skill's asset names the state that approaches a target and fires it,
// and optionally one to run after; those names are looked up in the fixed
// table of the states the game has (AIStates::Create...), never turned
// into code any other way.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/objects/connection.h"
#include "engine/math/vector.h"
#include "framework/core/date_time.h"
#include "engine/objects/object.h"
#include "engine/objects/game_object.h"

class AI_Controller;
class FontDynamic;
class GridGenerator;
class NetPlayerController;
class PlayerSkills;
class Skill;

class AI_State {
 public:
  AI_State() = default;
  // Copied only to set a kept state back to a new one's (AIStates::CreateTrigger).
  AI_State(const AI_State&) = default;
  AI_State& operator=(const AI_State&) = default;
  virtual ~AI_State() = default;
  virtual void Start(AI_Controller* controller, engine::Transform* transform);
  virtual void Destroy() {}
  virtual void OnStateEnter() {}
  virtual void OnStateUpdate() {}
  virtual void OnStateExit() {}
  // A search asked for could not reach its goal; the controller follows
  // nothing of it. Inside the answer's delivery: a state asks again later.
  virtual void OnPathFailed() {}
  virtual const char* Name() const = 0;

 protected:
  // Optional log lines (the controller's logEnabled).
  // The dog's name and the line, when the controller logs; nothing is built otherwise.
  void Log(std::string_view line) const;
  bool Logging() const;
  engine::Vector3 DogPosition() const;

  AI_Controller* controller = nullptr;
  engine::Ref<engine::Transform> transform;
};

class AI_State_LookingForWater : public AI_State {
 public:
  static constexpr const char* kName = "AI_State_LookingForWater";
  const char* Name() const override { return kName; }

  void Start(AI_Controller* controller, engine::Transform* transform) override;
  void OnStateEnter() override;
  void OnStateUpdate() override;
  void OnStateExit() override;

  FontDynamic* DesiredFountain() const { return _desiredFountain.Get(); }
  bool FountainWasOff() const { return _fountainWasOff; }
  const std::vector<engine::Ref<FontDynamic>>& VisitedFountains() const { return _visitedFountains; }

 private:
  void LookForFountain();
  void LookForBetterFountain();
  void AskPath(FontDynamic* fountain);
  bool Visited(const FontDynamic* fountain) const;
  // The n fountains nearest to the dog, nearest first (array order on ties).
  // The two fountains nearest the dog, nearest first; the second is the
  // first when there is one only, both nullptr when there is none.
  std::array<FontDynamic*, 2> NearestTwo() const;

  std::vector<engine::Ref<FontDynamic>> _fountains;
  std::vector<engine::Ref<FontDynamic>> _visitedFountains;
  float _distanceThresholdForTargetChange = 0;
  engine::Ref<FontDynamic> _desiredFountain;
  bool _fountainWasOff = false;
};

class AI_State_Splash : public AI_State {
 public:
  static constexpr const char* kName = "AI_State_Splash";
  const char* Name() const override { return kName; }

  void Start(AI_Controller* controller, engine::Transform* transform) override;
  void Destroy() override;
  void OnStateEnter() override;
  void OnStateUpdate() override;
  void OnStateExit() override;
  // The next request is a path to a random destination, then the area again.
  void OnPathFailed() override { _wander = true; }

  void ReceiveAreasData(const std::vector<int>& areaIDs, const std::vector<engine::Vector3>& areaAveragePoints,
                        GridGenerator* grid);

  // The choices, for the state's own use and its tests.
  int NormalChoice();
  int RushChoice() const;
  int EvaluateRival() const;

  int CurrentAreaID() const { return _currentAreaID; }
  int CurrentRivalID() const { return _currentRivalID; }
  const std::vector<int>& VisitedAreasID() const { return _visitedAreasID; }
  bool HasAreas() const { return !_areasID.empty(); }

 private:
  void AskNewPath();
  void AskWander();
  // The mean point of the zone with that id, found by its place in the list.
  std::optional<engine::Vector3> AreaPoint(int areaID) const;
  float DistanceToArea(int areaID) const;

  engine::Ref<GridGenerator> _grid;
  std::vector<int> _areasID;
  std::vector<engine::Vector3> _areasAveragePoint;
  std::vector<int> _visitedAreasID;
  int _currentAreaID = 0;
  int _currentRivalID = 0;
  bool _wander = false;
  engine::Connection _areasSubscription;
};

// A state a skill may name to run after it was used. The game has none yet.
class AI_State_Skill : public AI_State {};

class AI_State_Trigger_Skill : public AI_State {
 public:
  static constexpr const char* kName = "AI_State_Trigger_Skill";
  const char* Name() const override { return kName; }

  void Start(AI_Controller* controller, engine::Transform* transform) override;
  void OnStateEnter() override;
  void OnStateUpdate() override;
  void OnStateExit() override;
  virtual void SetSkill(const Skill* skill, int skillNumber, float waitTime);
  // The nearest participant that is not computer-driven.
  virtual engine::Transform* EvaluateRival() const;

  engine::Transform* Target() const { return target.Get(); }
  float DistanceToTriggerSkill() const { return distanceToTriggerSkill; }
  float WaitTime() const { return _waitTime; }
  const Skill* SkillToTrigger() const { return _skillToTrigger; }

 protected:
  // How the area state treats an obstacle between the dog and the target.
  virtual bool HitCountsAsBlocked(engine::Vector3 hitPoint) const;
  void Use();
  void Chase();

  engine::Ref<PlayerSkills> _skills;
  const Skill* _skillToTrigger = nullptr;
  int _desiredSkillOption = 1;
  float _waitTime = 0;
  engine::Ref<engine::Transform> target;
  float distanceToTriggerSkill = 0;
  double _timeLastAStarCalculation = 0;
};

class AI_State_Trigger_Skill_Area : public AI_State_Trigger_Skill {
 public:
  static constexpr const char* kName = "AI_State_Trigger_Skill_Area";
  const char* Name() const override { return kName; }

  void OnStateEnter() override;
  void OnStateExit() override;
  // One human against computer dogs: the human with a probability from how
  // it did lately, else one of the other computer dogs by player number.
  engine::Transform* EvaluateRival() const override;
  // The chance that a lone human is the target.
  static float SoloTargetProbability();
  // The same from the recent places and the date of the last match.
  static float SoloTargetProbability(const std::vector<int>& places, Zelvo::DateTime lastMatch, Zelvo::DateTime now);

 protected:
  bool HitCountsAsBlocked(engine::Vector3 hitPoint) const override;
};

namespace AIStates {

// A trigger state by the name a skill gives; nothing (logged) for a name
// the game has no trigger state of.
std::unique_ptr<AI_State_Trigger_Skill> CreateTrigger(std::string_view name);
// The same, taking a state of that type out of `spares` when there is one,
// set back to a new one's state, instead of making one.
std::unique_ptr<AI_State_Trigger_Skill> CreateTrigger(std::string_view name,
                                                      std::vector<std::unique_ptr<AI_State_Trigger_Skill>>& spares);
// One new state of each trigger type, for CreateTrigger to take from.
void AddSpareTriggers(std::vector<std::unique_ptr<AI_State_Trigger_Skill>>& spares);
// A follow-up state by name; nothing (logged) for a name the game has no
// follow-up state of.
std::unique_ptr<AI_State_Skill> CreateFollowUp(std::string_view name);
// Every state name the game knows.
std::vector<std::string_view> Names();

}  // namespace AIStates
