/*
 * Decides what a computer dog does next: drink at a fountain, cover an area with pee, or close in
 * on a rival and fire a skill. Start hands a state its controller and transform and must come
 * before enter, update and exit, which use the controller unchecked. A state picks a goal, then
 * publishes a path request on the bus or has the controller follow a target. It ends itself
 * through the controller's SwitchState: the water state on a full tank, the splash state on a low
 * one, a trigger state once it has fired. A fixed table at the end turns state names into objects.
 */
#include "game/match/ai/ai_states.h"

#include <cmath>
#include <functional>
#include <limits>
#include <typeinfo>

#include "engine/objects/game_object.h"
#include "engine/objects/layers.h"
#include "engine/app/log.h"
#include "engine/math/random.h"
#include "engine/physics/physics.h"
#include "engine/time/time.h"
#include "framework/core/date_time.h"
#include "framework/core/notifications.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/match/ai/ai_controller.h"
#include "game/match/ai/ai_skill_view.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/match_events.h"
#include "game/match/skills/player_skills.h"
#include "game/match/font_dynamic.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/roster/net_players_controller.h"
#include "game/online/rt_session_info.h"

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kChaseRayLength = 100;

using CostType = GridGenerator::CostConversionType;

// A dog without a PlayerGlorp counts as full, so the water state ends on its first update instead
// of waiting for a tank that cannot fill.
float TankShare(const AI_Controller* controller) {
  const PlayerGlorp* glorp = controller->Glorp();
  return glorp ? glorp->PeePercentage() : 1.0f;
}

void SetPee(const AI_Controller* controller, bool peeing) {
  if (PlayerGlorp* glorp = controller->Glorp()) glorp->IASetPeeState(peeing);
}

// Nothing comes back to the caller, who must not count on a path existing after this; a failed
// search is reported later through OnPathFailed.
void AskFontPath(const AI_Controller* controller, CostType cost, engine::Vector3 from, engine::Vector3 to) {
  GridGenerator::FountainPathRequestData request;
  request.playerID = controller->playerID;
  request.costType = cost;
  request.originalPosition = from;
  request.destination = to;
  Zelvo::Notifications<GridGenerator::FountainPathRequestData>::Invoke(UsedEvents::IA_AskFontPath, request);
}

// Every participant but the controller's own dog (an autoplayed human is
// never its own rival).
template <class F>
void ForEachParticipant(const AI_Controller* controller, F&& f) {
  // Null entries are skipped. The callback cannot stop the walk, so callers that want only the
  // first match keep a flag or pointer of their own.
  for (const engine::Ref<NetPlayerController>& ref : controller->Participants())
    if (NetPlayerController* p = ref.Get(); p && p->gameObject() != controller->gameObject()) f(p);
}

}  // namespace

// ---- AI_State ----

void AI_State::Start(AI_Controller* c, engine::Transform* t) {
  controller = c;
  transform = t;
}

// Also false before Start, which lets Log return before it reads the controller.
bool AI_State::Logging() const { return controller && controller->logEnabled; }

void AI_State::Log(std::string_view line) const {
  if (!Logging()) return;
  std::string text = controller->DogName();
  text += line;
  engine::Log::PrivateInfo(text);
}

// Falls back to the origin when the transform is gone, so distances and path requests made then
// are measured from there.
engine::Vector3 AI_State::DogPosition() const {
  const engine::Transform* t = transform.Get();
  return t ? t->position() : engine::Vector3::Zero();
}

// ---- the water state ----

void AI_State_LookingForWater::Start(AI_Controller* c, engine::Transform* t) {
  AI_State::Start(c, t);
  // The list is copied once: fountains the controller gains later stay unknown to this state until
  // Start runs again. The visited list is likewise emptied only in Start, so it survives leaving
  // and re-entering the state.
  _fountains = c->fountains;
  _distanceThresholdForTargetChange = c->distanceThresholdForTargetChange;
  _visitedFountains.clear();
}

void AI_State_LookingForWater::OnStateEnter() {
  Log(" entered state LookingForWater");
  LookForFountain();
}

void AI_State_LookingForWater::OnStateExit() { Log(" ends state LookingForWater"); }

bool AI_State_LookingForWater::Visited(const FontDynamic* fountain) const {
  for (const auto& v : _visitedFountains)
    if (v.Get() == fountain) return true;
  return false;
}

// Runs the nearest search twice, the second time leaving out the first pick. With fountains at
// distances 7, 3 and 5, the passes pick 3 and then 5.
std::array<FontDynamic*, 2> AI_State_LookingForWater::NearestTwo() const {
  std::array<FontDynamic*, 2> picks{};
  const engine::Vector3 dog = DogPosition();
  for (std::size_t pass = 0; pass < picks.size(); ++pass) {
    FontDynamic* best = nullptr;
    float bestDistance = kInfinity;
    for (const auto& ref : _fountains) {
      FontDynamic* f = ref.Get();
      // In the first pass picks[0] is still null, so this excludes no live fountain.
      if (!f || f == picks[0]) continue;
      const float d = engine::Vector3::Distance(dog, f->transform()->position());
      // The !best test takes the first candidate whatever its distance, so a pass finds something
      // whenever a fountain is left.
      if (d < bestDistance || !best) {
        best = f;
        bestDistance = d;
      }
    }
    if (!best) break;
    picks[pass] = best;
  }
  if (!picks[1]) picks[1] = picks[0];
  return picks;
}

void AI_State_LookingForWater::LookForFountain() {
  // Cleared before the search, so that a scene without fountains leaves no stale goal behind for
  // OnStateUpdate.
  _desiredFountain = nullptr;
  _fountainWasOff = false;
  const auto [first, second] = NearestTwo();
  if (!first) {
    engine::Log::PrivateWarning(controller->DogName() + ": no fountain in the scene to drink at");
    return;
  }
  const bool firstOn = first->IsFontActive(), secondOn = second->IsFontActive();
  FontDynamic* choice = nullptr;
  if (firstOn && secondOn) {
    // The nearest wins unless it was already drunk at and the other was not; when both were
    // visited it is the nearest again.
    choice = Visited(first) && !Visited(second) ? second : first;
  } else if (!firstOn && !secondOn) {
    choice = second;
    // Remembers that the goal was off when chosen. Without it OnStateUpdate would take this
    // fountain for one that has just switched off, and would search again or leave the state on
    // the next update.
    _fountainWasOff = true;
  } else {
    choice = firstOn ? first : second;
  }
  _desiredFountain = choice;
  AskPath(choice);
}

void AI_State_LookingForWater::AskPath(FontDynamic* fountain) {
  AskFontPath(controller, controller->isOnRushMode ? CostType::LookingForWaterRush : CostType::LookingForWaterNormal,
              DogPosition(), fountain->transform()->position());
}

void AI_State_LookingForWater::OnStateUpdate() {
  if (TankShare(controller) == 1.0f) {
    controller->SwitchState();
    return;
  }
  FontDynamic* desired = _desiredFountain.Get();
  if (desired && !desired->IsFontActive() && !_fountainWasOff) {
    // The goal was on when chosen and has gone off since. Below the threshold the dog still needs
    // water and picks again; at or above it, what it has is enough and the state ends.
    if (TankShare(controller) < GlobalVariables::ai_peePercentageThreshold) {
      LookForFountain();
      Log(": Looking for water: The fountains switched off and the player still needs to drink");
    } else {
      controller->SwitchState();
      return;
    }
  } else if (desired && controller->IsDrinking() && !Visited(desired)) {
    // Recorded only once the dog drinks, so a fountain merely headed for stays unvisited. The
    // Visited test keeps a long drink from adding an entry on each update.
    _visitedFountains.emplace_back(desired);
  }
  LookForBetterFountain();
}

// Takes the first active fountain in list order that is nearer than the goal and within the
// threshold, not the nearest of all. With the goal at 12, a threshold of 10 and others at 9 and 4
// in that order, a standing dog switches to 9 now and to 4 on the next call.
void AI_State_LookingForWater::LookForBetterFountain() {
  const engine::Vector3 dog = DogPosition();
  const FontDynamic* desired = _desiredFountain.Get();
  const float d = desired ? engine::Vector3::Distance(dog, desired->transform()->position()) : kInfinity;
  for (const auto& ref : _fountains) {
    FontDynamic* f = ref.Get();
    if (!f || !f->IsFontActive()) continue;
    const float distance = engine::Vector3::Distance(dog, f->transform()->position());
    // The strict comparison keeps the current goal from replacing itself, which would ask for a
    // path on each update. Without a goal, d is infinite and only the threshold limits the choice.
    if (distance < d && distance < _distanceThresholdForTargetChange) {
      _fountainWasOff = false;
      _desiredFountain = f;
      AskPath(f);
      return;
    }
  }
}

// ---- the splash state ----

void AI_State_Splash::Start(AI_Controller* c, engine::Transform* t) {
  AI_State::Start(c, t);
  _visitedAreasID.clear();
  using Channel = Zelvo::Notifications<std::vector<int>, std::vector<engine::Vector3>, GridGenerator*>;
  // Connected before the request below goes out, so an answer delivered during that Invoke is not
  // missed. The handler captures this and must not outlive the state, hence the disconnect in
  // Destroy.
  _areasSubscription = Channel::Connect(
      UsedEvents::GridGeneratorSendAreaData,
      Channel::Handler([this](std::vector<int> ids, std::vector<engine::Vector3> points, GridGenerator* grid) {
        ReceiveAreasData(ids, points, grid);
      }));
  Zelvo::Notifications<>::Invoke(UsedEvents::AIAskAreaData);
}

void AI_State_Splash::Destroy() { _areasSubscription.Disconnect(); }

void AI_State_Splash::ReceiveAreasData(const std::vector<int>& ids, const std::vector<engine::Vector3>& points,
                                       GridGenerator* grid) {
  // The lists run in parallel: points[i] belongs to ids[i]. Their lengths are not checked here, so
  // the readers stop at the shorter one.
  _areasID = ids;
  _areasAveragePoint = points;
  _grid = grid;
}

std::optional<engine::Vector3> AI_State_Splash::AreaPoint(int areaID) const {
  for (std::size_t i = 0; i < _areasID.size() && i < _areasAveragePoint.size(); ++i)
    if (_areasID[i] == areaID) return _areasAveragePoint[i];
  return std::nullopt;
}

// An id without a point counts as infinitely far, so it loses to an area whose distance is finite.
float AI_State_Splash::DistanceToArea(int areaID) const {
  const std::optional<engine::Vector3> point = AreaPoint(areaID);
  return point ? engine::Vector3::Distance(DogPosition(), *point) : kInfinity;
}

void AI_State_Splash::OnStateEnter() {
  Log(" entered state Splash");
  SetPee(controller, true);
  _currentAreaID = 0;
  if (controller->isOnRushMode) {
    // The rival comes first, because RushChoice measures how much of each area _currentRivalID
    // holds.
    _currentRivalID = EvaluateRival();
    _currentAreaID = RushChoice();
  } else {
    _currentAreaID = NormalChoice();
  }
}

void AI_State_Splash::OnStateExit() {
  Log(" ends state Splash");
  SetPee(controller, false);
}

int AI_State_Splash::EvaluateRival() const {
  const Net::RTSessionInfo* match = controller->FoundMatch();
  const GridGenerator* grid = _grid.Get();
  if (!match || !grid) return 0;
  const int count = match->GetPlayerCount();
  engine::Log::Info("Number of players on match detected when evaluating rival: " + std::to_string(count));
  return count < 2 ? grid->GetRivalID_SoloPlayer(controller->playerID)
                   : grid->GetRivalID_MultiplePlayers(controller->playerID);
}

// Draws one of the two nearest unvisited areas and marks it visited when chosen, not when covered,
// so calling this changes the state. With three distinct areas, three calls return each of them
// once; the fourth finds none left, turns on the controller's rush mode and answers with
// RushChoice.
int AI_State_Splash::NormalChoice() {
  if (_areasID.empty()) return 0;  // the grid has not answered yet
  std::vector<int> candidates;
  for (int id : _areasID)
    if (std::find(_visitedAreasID.begin(), _visitedAreasID.end(), id) == _visitedAreasID.end())
      candidates.push_back(id);
  if (candidates.empty()) {
    controller->isOnRushMode = true;
    return RushChoice();
  }
  int choice = candidates.front();
  if (candidates.size() >= 2) {
    // Returns an index into candidates, not an area id, and skip is such an index too. With at
    // least two candidates, leaving one out still leaves one, so neither call below returns -1.
    const auto nearestExcept = [&](std::optional<int> skip) {
      int best = -1;
      float bestDistance = kInfinity;
      for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (skip && static_cast<int>(i) == *skip) continue;
        const float d = DistanceToArea(candidates[i]);
        if (best < 0 || d < bestDistance) {
          best = static_cast<int>(i);
          bestDistance = d;
        }
      }
      return best;
    };
    const int nearest = nearestExcept(std::nullopt);
    const int next = nearestExcept(nearest);
    choice = candidates[static_cast<std::size_t>(engine::Random::Range(0, 2) == 0 ? nearest : next)];
  }
  _visitedAreasID.push_back(choice);
  return choice;
}

// Goes through the areas from nearest to farthest and returns the first where the rival's share
// passes the domination threshold; failing that, the one with the largest share. With a threshold
// of 0.6 and shares of 0.3, 0.7 and 0.9 in order of distance, the 0.7 area wins although the rival
// holds more of the last.
int AI_State_Splash::RushChoice() const {
  const GridGenerator* grid = _grid.Get();
  std::vector<int> ids = _areasID;
  std::vector<engine::Vector3> points = _areasAveragePoint;
  // Drops ids without a point, so that points[i] is valid for each index the loop uses.
  ids.resize(std::min(ids.size(), points.size()));
  int best = 0;
  float bestShare = 0;
  const engine::Vector3 dog = DogPosition();
  while (!ids.empty()) {
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < ids.size(); ++i)
      if (engine::Vector3::Distance(dog, points[i]) < engine::Vector3::Distance(dog, points[nearest])) nearest = i;
    const float share = grid ? grid->CheckAreaPercentagePlayer(ids[nearest], _currentRivalID) : 0.0f;
    // Being strict, this never picks an area where the rival holds nothing; if that is so
    // everywhere and no share passes the threshold, the result stays 0.
    if (share > bestShare) {
      best = ids[nearest];
      bestShare = share;
    }
    if (share > GlobalVariables::ai_areaDominationThreshold) return ids[nearest];
    // Both local copies lose the same index, which keeps each id paired with its point.
    ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(nearest));
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(nearest));
  }
  return best;
}

void AI_State_Splash::OnStateUpdate() {
  // A new path is asked for only when no waypoint is left. A failed search merely sets _wander,
  // and the replacement request goes out from here, outside the delivery of the answer.
  if (!controller->CurrentWaypoint()) {
    if (_wander)
      AskWander();
    else
      AskNewPath();
  }
  if (TankShare(controller) < GlobalVariables::ai_peePercentageThreshold) controller->SwitchState();
}

void AI_State_Splash::AskNewPath() {
  if (const GridGenerator* grid = _grid.Get()) {
    const float own = grid->CheckAreaPercentagePlayer(_currentAreaID, controller->playerID);
    const float threshold = controller->isOnRushMode ? GlobalVariables::ai_reevaluateAreaThreshold_Rush
                                                     : GlobalVariables::ai_reevaluateAreaThreshold_Normal;
    // The area is kept until the dog's own share passes the threshold and the grid's iteration
    // check agrees; that check runs only after the share test has passed.
    if (own > threshold && grid->CheckMaxIterationsOnZone(_currentAreaID, controller->playerID))
      _currentAreaID = controller->isOnRushMode ? RushChoice() : NormalChoice();
  }
  GridGenerator::GlorpPathRequestData request;
  request.playerID = controller->playerID;
  // Read after the area choice, since NormalChoice may have just turned rush mode on.
  request.costType = controller->isOnRushMode ? CostType::GlorpRush : CostType::GlorpNormal;
  request.originalPosition = DogPosition();
  request.areaID = _currentAreaID;
  request.rivalID = _currentRivalID;
  Log(": State Splash: Asking for new path");
  Zelvo::Notifications<GridGenerator::GlorpPathRequestData>::Invoke(UsedEvents::IA_AskPath, request);
}

void AI_State_Splash::AskWander() {
  // Reset before the request, so that a failure reported during the Invoke can set it again
  // without being overwritten.
  _wander = false;
  Log(": State Splash: No way into the area; wandering");
  // Same event as in AskNewPath; the different argument types make it the request without an area.
  Zelvo::Notifications<int, engine::Vector3>::Invoke(UsedEvents::IA_AskPath, controller->playerID, DogPosition());
}

// ---- the trigger states ----

void AI_State_Trigger_Skill::Start(AI_Controller* c, engine::Transform* t) {
  AI_State::Start(c, t);
  _skills = c->Skills();
}

// Must be called before OnStateEnter for the area variant, which reads the skill's radius there.
// The skill is held as a plain pointer, so the asset has to outlive its use here.
void AI_State_Trigger_Skill::SetSkill(const Skill* skill, int skillNumber, float waitTime) {
  _skillToTrigger = skill;
  _desiredSkillOption = skillNumber;
  _waitTime = waitTime;
}

void AI_State_Trigger_Skill::OnStateEnter() {
  target = EvaluateRival();
  // Drawn once per enter, so the reach stays the same for the whole chase.
  distanceToTriggerSkill = engine::Random::Range(GlobalVariables::ai_Skill_Trigger_Default_Distance_Min,
                                                 GlobalVariables::ai_Skill_Trigger_Default_Distance_Max);
}

void AI_State_Trigger_Skill::OnStateExit() { Log(" ends trigger skill (default) state"); }

engine::Transform* AI_State_Trigger_Skill::EvaluateRival() const {
  engine::Transform* best = nullptr;
  float bestDistance = kInfinity;
  const engine::Vector3 dog = DogPosition();
  ForEachParticipant(controller, [&](NetPlayerController* p) {
    if (p->IsAI()) return;
    const float d = engine::Vector3::Distance(dog, p->transform()->position());
    if (!best || d < bestDistance) {
      best = p->transform();
      bestDistance = d;
    }
  });
  return best;
}

// Fires when the wait runs out or when any human comes into reach, not just the target. With 5
// seconds left and a reach of 4, a human at 3.5 sets the wait to 0 and the skill is used in the
// same update.
void AI_State_Trigger_Skill::OnStateUpdate() {
  if (!_skillToTrigger) return;
  _waitTime -= engine::Time::DeltaTime();
  float best = kInfinity;
  bool inReach = false;
  const engine::Vector3 dog = DogPosition();
  ForEachParticipant(controller, [&](NetPlayerController* p) {
    if (inReach || p->IsAI()) return;
    const float d = engine::Vector3::Distance(dog, p->transform()->position());
    // best holds a distance already found to be out of reach, so a participant at least that far
    // away cannot be in reach either.
    if (d >= best) return;
    if (d < distanceToTriggerSkill) {
      _waitTime = 0;
      inReach = true;
    } else {
      best = d;
    }
  });
  if (_waitTime <= 0)
    Use();
  else
    Chase();
}

// The steps after the skill call run even if PlayerSkills is gone, so the state still ends. Each
// SwitchState call is the last thing done on its path, so no member is read after the controller
// has changed state.
void AI_State_Trigger_Skill::Use() {
  if (PlayerSkills* skills = _skills.Get()) AISkillView::Use(*skills, _desiredSkillOption);
  const std::string followUp = AISkillView::FollowUpStateName(*_skillToTrigger);
  controller->SkillTriggered();
  controller->StopFollowTarget();
  target = nullptr;
  if (followUp.empty()) {
    controller->SwitchState();
    return;
  }
  std::unique_ptr<AI_State_Skill> next = AIStates::CreateFollowUp(followUp);
  if (!next) {
    controller->SwitchState();
    return;
  }
  // The new state needs its controller and transform before it is handed over.
  next->Start(controller, transform.Get());
  controller->SwitchState(std::move(next));
}

bool AI_State_Trigger_Skill::HitCountsAsBlocked(engine::Vector3) const { return true; }

void AI_State_Trigger_Skill::Chase() {
  engine::Transform* t = target.Get();
  if (!t) return;
  const engine::Vector3 dog = DogPosition();
  const engine::Vector3 toTarget = t->position() - dog;
  const float length = toTarget.Magnitude();
  std::optional<engine::RaycastHit> hit;
  // Guards the division when the dog stands on the target; no ray is cast then, and the way counts
  // as free.
  if (length > 1e-5f)
    hit = engine::Physics::Raycast(engine::Ray{dog, toTarget / length}, kChaseRayLength,
                                   engine::LayerMask::GetMask({"Obstacles"}));
  if (!hit || !HitCountsAsBlocked(hit->point)) {
    controller->FollowTarget(t);
    if (Logging()) Log(" following " + t->gameObject()->Name());
    return;
  }
  const double now = engine::Time::GameTime();
  // Limits path searches while the way is blocked. With a refresh time of 2 and the last request
  // at 10.0, an update at 11.9 asks nothing and one at 12.0 asks again.
  if (now - _timeLastAStarCalculation >= GlobalVariables::ai_Skill_Follow_AStar_RefreshTime) {
    _timeLastAStarCalculation = now;
    if (Logging()) Log(" following A* " + t->gameObject()->Name());
    AskFontPath(controller, CostType::NONE, dog, t->position());
  }
}

void AI_State_Trigger_Skill_Area::OnStateEnter() {
  Log(" entered trigger skill state");
  target = EvaluateRival();
  // Without a target Chase does nothing, so the path the dog already has is left in place.
  if (target.Get()) controller->ClearPath();
  // If no radius is found, both ends of the range below are 0; no distance is less than that, so
  // only the wait can fire the skill.
  float r = 0;
  if (const std::optional<float> radius = _skillToTrigger ? AISkillView::RadiusAtLevel1(*_skillToTrigger)
                                                           : std::nullopt)
    r = *radius;
  else
    engine::Log::Error("AI Error: Parameter Radius not found on skill");
  // The reach is a random part of the radius: with limits of 0.5 and 0.8 and a radius of 10, it
  // lies between 5 and 8.
  distanceToTriggerSkill = engine::Random::Range(GlobalVariables::ai_Skill_Trigger_Area_RadiusPercentage_Min * r,
                                                 GlobalVariables::ai_Skill_Trigger_Area_RadiusPercentage_Max * r);
}

void AI_State_Trigger_Skill_Area::OnStateExit() {
  Log(" ends trigger skill (area) state");
  controller->StopFollowTarget();
}

// An obstacle hit closer to the target than the trigger distance does not block, because a dog
// running straight gets that near before it meets the obstacle. With a distance of 6, a hit 4 from
// the target is ignored and one 9 away calls for a path search.
bool AI_State_Trigger_Skill_Area::HitCountsAsBlocked(engine::Vector3 hitPoint) const {
  const engine::Transform* t = target.Get();
  return !t || engine::Vector3::Distance(hitPoint, t->position()) >= distanceToTriggerSkill;
}

float AI_State_Trigger_Skill_Area::SoloTargetProbability() {
  const Data::DataManager* data = Comp::MainGame::dataManager;
  if (!data) return GlobalVariables::ai_SkillTarget_SoloRival_4;
  const Data::GameData& record = data->GameData();
  return SoloTargetProbability(record.LastMatchesPositions, record.LastMatchDate, Zelvo::DateTime::UtcNow());
}

// Maps the average recent place to one of five chances; no places, or a last match three or more
// days away, gives the fourth. Places 1, 2 and 2 average 1.67 and give the second. The limits are
// exclusive, so an average of exactly 2 already gives the third.
float AI_State_Trigger_Skill_Area::SoloTargetProbability(const std::vector<int>& places, Zelvo::DateTime lastMatch,
                                                         Zelvo::DateTime now) {
  if (places.empty()) return GlobalVariables::ai_SkillTarget_SoloRival_4;
  // The absolute value treats a date one day ahead, as after a clock change, like one a day ago.
  const double days = std::fabs((now - lastMatch).TotalDays());
  if (!(days < 3)) return GlobalVariables::ai_SkillTarget_SoloRival_4;
  float sum = 0;
  for (int place : places) sum += static_cast<float>(place);
  const float avg = sum / static_cast<float>(places.size());
  if (avg < 1.5f) return GlobalVariables::ai_SkillTarget_SoloRival_1;
  if (avg < 2.0f) return GlobalVariables::ai_SkillTarget_SoloRival_2;
  if (avg < 3.0f) return GlobalVariables::ai_SkillTarget_SoloRival_3;
  if (avg < 3.5f) return GlobalVariables::ai_SkillTarget_SoloRival_4;
  return GlobalVariables::ai_SkillTarget_SoloRival_5;
}

engine::Transform* AI_State_Trigger_Skill_Area::EvaluateRival() const {
  if (const Net::RTSessionInfo* match = controller->FoundMatch(); match && match->GetPlayerCount() >= 2)
    return AI_State_Trigger_Skill::EvaluateRival();
  const float p = SoloTargetProbability();
  if (engine::Random::Value() < p) {
    engine::Transform* human = nullptr;
    ForEachParticipant(controller, [&](NetPlayerController* c) {
      if (!human && !c->IsAI()) human = c->transform();
    });
    return human;
  }
  int b = 0;
  do {
    // Drawn again while it is the dog's own number, since ForEachParticipant leaves that dog out
    // and the search would find no target.
    b = engine::Random::Range(1, 4);
  } while (b == controller->playerID);
  // By player number among those present: the roster's order is not the numbers'.
  engine::Transform* rival = nullptr;
  ForEachParticipant(controller, [&](NetPlayerController* c) {
    if (!rival && c->PlayerNumber() == b) rival = c->transform();
  });
  if (!rival)
    engine::Log::PrivateWarning(controller->DogName() + ": no participant has player number " + std::to_string(b) +
                         "; the area skill has no target");
  return rival;
}

// ---- the states by name ----

namespace AIStates {
namespace {

using Spares = std::vector<std::unique_ptr<AI_State_Trigger_Skill>>;

// A spare of that very type set back to a new one's state, else a new one.
template <class T>
std::unique_ptr<AI_State_Trigger_Skill> Renew(Spares& spares) {
  for (auto it = spares.begin(); it != spares.end(); ++it) {
    const AI_State_Trigger_Skill& kept = **it;
    // Compares exact types: the area state derives from the plain trigger state, so a cast test
    // would accept it where the base type is wanted.
    if (typeid(kept) != typeid(T)) continue;
    std::unique_ptr<AI_State_Trigger_Skill> state = std::move(*it);
    spares.erase(it);
    // Assigning a fresh T resets the fields of base and derived class alike, so no skill, target
    // or controller of the last use remains; the allocation is kept.
    static_cast<T&>(*state) = T();
    return state;
  }
  return std::make_unique<T>();
}

// A null function means that the name is known but the state cannot serve in that role, which lets
// the error messages tell a wrong role from an unknown name.
struct Entry {
  std::string_view name;
  std::unique_ptr<AI_State_Trigger_Skill> (*trigger)(Spares&);
  std::function<std::unique_ptr<AI_State_Skill>()> followUp;
};

const std::vector<Entry>& Table() {
  static const std::vector<Entry> table = {
      {AI_State_Splash::kName, nullptr, nullptr},
      {AI_State_LookingForWater::kName, nullptr, nullptr},
      {AI_State_Trigger_Skill::kName, &Renew<AI_State_Trigger_Skill>, nullptr},
      {AI_State_Trigger_Skill_Area::kName, &Renew<AI_State_Trigger_Skill_Area>, nullptr},
  };
  return table;
}

// The pointer stays valid after the call, since the table is static and const.
const Entry* Find(std::string_view name) {
  for (const Entry& e : Table())
    if (e.name == name) return &e;
  return nullptr;
}

}  // namespace

std::unique_ptr<AI_State_Trigger_Skill> CreateTrigger(std::string_view name) {
  // With no spares to take from, Renew makes a new state.
  Spares none;
  return CreateTrigger(name, none);
}

std::unique_ptr<AI_State_Trigger_Skill> CreateTrigger(std::string_view name, Spares& spares) {
  const Entry* e = Find(name);
  if (e && e->trigger) return e->trigger(spares);
  engine::Log::Error("AI Error: \"" + std::string(name) + "\" is " + (e ? "not a skill trigger state" : "no AI state") +
                     "; the skill is not used");
  return nullptr;
}

void AddSpareTriggers(Spares& spares) {
  for (const Entry& e : Table()) {
    if (!e.trigger) continue;
    // An empty list forces a new object; passing spares itself would let Renew take out a state
    // already stored there and add nothing.
    Spares none;
    spares.push_back(e.trigger(none));
  }
}

// No table entry has a follow-up function, so each name ends in the error and a null result, on
// which Use falls back to the plain SwitchState.
std::unique_ptr<AI_State_Skill> CreateFollowUp(std::string_view name) {
  const Entry* e = Find(name);
  if (e && e->followUp) return e->followUp();
  engine::Log::Error("AI Error: \"" + std::string(name) + "\" is " +
                     (e ? "not a state to follow a skill" : "no AI state") + "; back to covering areas");
  return nullptr;
}

// The views point at the classes' constant names, so they stay valid after the returned vector is
// gone.
std::vector<std::string_view> Names() {
  std::vector<std::string_view> names;
  for (const Entry& e : Table()) names.push_back(e.name);
  return names;
}

}  // namespace AIStates
