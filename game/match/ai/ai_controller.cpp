/*
 * Drives a computer-played dog through a small state machine and turns its decisions into a
 * movement direction. Splash and looking-for-water alternate; from splash a ready skill leads to a
 * trigger state, and a skill state can be switched in from outside. Each frame, once the match has
 * started and this instance owns the dog, Update runs the current state, then skill choice,
 * steering, the pee switch and the deadlock check. Paths arrive over the bus and are kept as node
 * ids. _currentState only points at a state owned by another member, so it must be changed or
 * cleared before that state goes.
 */
#include "game/match/ai/ai_controller.h"

#include <algorithm>
#include <array>
#include <typeinfo>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/math/random.h"
#include "engine/physics/physics.h"
#include "engine/time/time.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "framework/core/random_helper.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/used_events.h"
#include "game/match/ai/ai_skill_view.h"
#include "game/match/ai/ai_states.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/font_dynamic.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/match_events.h"
#include "game/match/match_online.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/roster/net_players_controller.h"
#include "game/match/skills/player_skills.h"
#include "game/online/game_sparks_manager.h"

namespace {

// A waypoint counts as reached within this distance, so the dog need not stand on it exactly.
constexpr float kReachDistance = 1.9f;
constexpr float kLockSeconds = 0.4f;
// Chances of skill slots 1 to 3, each set adding up to 1. Early on slot 1 is drawn 45% of the
// time, later slot 3 is.
constexpr std::array<float, 3> kEarlyWeights{0.45f, 0.325f, 0.225f};
constexpr std::array<float, 3> kLateWeights{0.225f, 0.325f, 0.45f};

// Limits a direction to length 1 and leaves shorter ones alone: (3, 0, 4) becomes (0.6, 0, 0.8),
// (0.3, 0, 0) stays. A zero vector is never divided.
engine::Vector3 ClampLength(engine::Vector3 v) {
  const float length = v.Magnitude();
  return length > 1 ? v / length : v;
}

// A level outside the range gives one of the end values, not one beyond them.
float LerpClamped(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

}  // namespace

AI_Controller::AI_Controller() : maxTimeOnPoint(GlobalVariables::maxTimeOnPoint) {}

AI_Controller::~AI_Controller() = default;

void AI_Controller::Awake() {
  AIStates::AddSpareTriggers(_spareTriggers);
  _netPlayers = engine::World::Get().FindObjectOfType<NetPlayersController>();
  glorpComponent = gameObject()->GetComponent<PlayerGlorp>();
  _skills = gameObject()->GetComponent<PlayerSkills>();
  _netPlayer = gameObject()->GetComponent<NetPlayerController>();
  maxTimeOnPoint = GlobalVariables::maxTimeOnPoint;
  _pathWaypoints.clear();
  using Path = Zelvo::Notifications<int, AStar::GridPath>;
  Keep(Path::Connect(UsedEvents::IA_ReceivePath, Path::Handler::Bind<&AI_Controller::OnPathReceived>(this)));
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::StartMatch,
                                       Zelvo::Callback<>::Bind<&AI_Controller::MatchStarted>(this)));
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::HalfTimeMatch,
                                       Zelvo::Callback<>::Bind<&AI_Controller::HalfTimeMatch>(this)));
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::RushTimeMatch,
                                       Zelvo::Callback<>::Bind<&AI_Controller::RushTimeMatch>(this)));
}

void AI_Controller::OnEnable() {
  // Refreshed first, because the states started below may ask for the participants.
  GatherSceneParticipants();
  fountains.clear();
  for (FontDynamic* font : engine::World::Get().FindObjectsOfType<FontDynamic>()) fountains.emplace_back(font);

  // Worked out before the two states are replaced, since _currentState is a raw pointer and would
  // otherwise point at an old one.
  const bool wasCurrent = _currentState && (_currentState == _lookingWaterState.get() ||
                                            _currentState == _splashState.get());
  if (_lookingWaterState) _lookingWaterState->Destroy();
  if (_splashState) _splashState->Destroy();
  Retire(_lookingWaterState);
  Retire(_splashState);
  if (wasCurrent) _currentState = nullptr;

  _lookingWaterState = std::make_unique<AI_State_LookingForWater>();
  _splashState = std::make_unique<AI_State_Splash>();
  _lookingWaterState->Start(this, transform());
  _splashState->Start(this, transform());
  // A dog owned elsewhere gets its states but enters none, so it stays passive until ownership is
  // handed over.
  if (isOwner) EnterSplash();
  _earlySkillMode = true;
  isOnRushMode = false;
  // Update does no more than free retired states while this is false.
  _matchStarted = false;
}

void AI_Controller::OnDestroy() {
  if (_lookingWaterState) _lookingWaterState->Destroy();
  if (_splashState) _splashState->Destroy();
  if (_triggerSkillState) _triggerSkillState->Destroy();
  if (_skillState) _skillState->Destroy();
  _currentState = nullptr;
}

// Holds a replaced state until the next Update. A state may ask for the switch from inside its own
// method, and deleting it at once would pull the object from under the running call.
void AI_Controller::Retire(std::unique_ptr<AI_State> state) { _retired.push_back(std::move(state)); }

// ---- ownership ----

void AI_Controller::EnterSplash() {
  // The list is renewed before the state is entered, so OnStateEnter sees the current players.
  GatherSceneParticipants();
  _currentState = _splashState.get();
  if (_currentState) _currentState->OnStateEnter();
}

// Sets only the number and the flag; unlike SetOwnership it leaves the input module and network
// sync alone.
void AI_Controller::SetFirstOwner(int playerNumber) {
  playerID = playerNumber;
  isOwner = true;
  EnterSplash();
}

void AI_Controller::SetOwnership() {
  // Read first, because the sync below is started under this number.
  if (NetPlayerController* net = _netPlayer.Get()) playerID = net->PlayerNumber();
  isOwner = true;
  if (auto* movement = gameObject()->GetComponent<PlayerMovement>()) movement->SetInputModule(this);
  if (auto* net = gameObject()->GetComponent<NetTransform>()) {
    net->SetEnabled(true);
    net->StartNetTransformSync(playerID);
  }
  // Entered last, once the number, input and sync are in place.
  EnterSplash();
}

void AI_Controller::ReleaseOwnership() {
  isOwner = false;
  if (_currentState) _currentState->OnStateExit();
  _currentState = nullptr;
  ClearPath();
  // Update stops steering once isOwner is false, so a direction left here would never be reset.
  _movementDirection = engine::Vector3::Zero();
  if (auto* net = gameObject()->GetComponent<NetTransform>()) {
    net->StopNetTransformSync();
    net->SetEnabled(false);
  }
}

// The tutorial's variant takes over input but starts no network sync and keeps playerID as it is.
void AI_Controller::SetOwnershipTutorial() {
  isOwner = true;
  if (auto* movement = gameObject()->GetComponent<PlayerMovement>()) movement->SetInputModule(this);
  EnterSplash();
}

// ---- states ----

void AI_Controller::Enter(AI_State* next) {
  // The old state leaves while it is still current, and the new one is current before it is
  // entered, so each sees itself in _currentState during its own call.
  if (_currentState) _currentState->OnStateExit();
  _currentState = next;
  if (_currentState) _currentState->OnStateEnter();
}

void AI_Controller::SwitchState() {
  // Only splash leads to looking for water; from any other state, or none, the dog goes to splash.
  Enter(_currentState == _splashState.get() && _currentState ? static_cast<AI_State*>(_lookingWaterState.get())
                                                              : _splashState.get());
}

void AI_Controller::SwitchState(std::unique_ptr<AI_State_Skill> next) {
  if (_currentState) _currentState->OnStateExit();
  // A skill state that is still current has just had its OnStateExit and is not given Destroy here
  // as well.
  if (_skillState && _currentState != _skillState.get()) _skillState->Destroy();
  Retire(_skillState);
  _skillState = std::move(next);
  _currentState = _skillState.get();
  if (_currentState) _currentState->OnStateEnter();
}

// ---- paths and steering ----

void AI_Controller::OnPathReceived(int player, const AStar::GridPath& path) {
  // Answers are broadcast to every listener, so each dog picks out its own by number.
  if (player != playerID) return;
  _elapsedTimeTryingToReachPoint = 0;
  _pathWaypoints.clear();
  if (!path.found && !path.empty()) {
    // The way to where a search gave up leads nowhere the state wanted: the
    // dog stops, and the state chooses what to ask next.
    _followingPath = true;
    if (logEnabled) engine::Log::PrivateInfo(DogName() + " - No path to the destination");
    if (_currentState) _currentState->OnPathFailed();
    return;
  }
  _pathGrid = path.empty() ? nullptr : path.front()->Grid();
  for (const GridNode* node : path) {
    // Only nodes of one grid can be held by id; an answer of others is dropped.
    if (!node || node->Grid() != _pathGrid.Get() || Waypoint(node->id) != node) {
      engine::Log::PrivateWarning(DogName() + ": a path answer holds nodes of no grid or of two; it is dropped");
      _pathWaypoints.clear();
      break;
    }
    // Ids are stored, not node pointers: if the grid is destroyed, Waypoint returns null for them,
    // where a pointer would dangle.
    _pathWaypoints.push_back(node->id);
  }
  // Set for an empty answer too. With no waypoints and no follow target, the next Steer then
  // brings the dog to a halt.
  _followingPath = true;
  if (logEnabled && !_pathWaypoints.empty())
    engine::Log::PrivateInfo(DogName() + " - Distance to destination new path: " +
                      std::to_string(engine::Vector3::Distance(transform()->position(), path.back()->position)));
}

const AStar::GridNode* AI_Controller::Waypoint(int id) const {
  const GridGenerator* grid = _pathGrid.Get();
  // Valid ids run from 0 to NodeCount() - 1, so with 100 nodes id 100 is refused.
  if (!grid || id < 0 || id >= grid->NodeCount()) return nullptr;
  return &grid->Nodes()[static_cast<std::size_t>(id)];
}

// Ids that no longer resolve are left out, so the result can be shorter than the stored path.
std::vector<const AStar::GridNode*> AI_Controller::Waypoints() const {
  std::vector<const GridNode*> nodes;
  for (int id : _pathWaypoints)
    if (const GridNode* node = Waypoint(id)) nodes.push_back(node);
  return nodes;
}

void AI_Controller::FollowTarget(engine::Transform* target) {
  // The target takes effect only when no waypoints are left, as Steer puts a path first.
  _target = target;
  _followTarget = true;
}

void AI_Controller::StopFollowTarget() {
  _target = nullptr;
  _followTarget = false;
}

bool AI_Controller::IsDrinking() const {
  const PlayerGlorp* glorp = glorpComponent.Get();
  return glorp && glorp->IsDrinking();
}

NetPlayersController* AI_Controller::NetPlayers() const {
  // The roster found in Awake is preferred; the shared instance covers one that appeared later or
  // replaced it.
  if (NetPlayersController* roster = _netPlayers.Get()) return roster;
  return NetPlayersController::Instance();
}

// The span views a list owned by the roster or by this object, so it should not be kept while
// either may change.
std::span<const engine::Ref<NetPlayerController>> AI_Controller::Participants() const {
  if (const NetPlayersController* roster = NetPlayers()) return roster->Players();
  return _sceneParticipants;
}

void AI_Controller::GatherSceneParticipants() {
  _sceneParticipants.clear();
  // With a roster present the local list stays empty, because Participants reads the roster
  // directly.
  if (NetPlayers()) return;
  NetPlayerController::All().ForEachActive([this](NetPlayerController* p) { _sceneParticipants.emplace_back(p); });
}

// Looks at the roster's match first and then at the online session; the result may be null and
// belongs to whoever holds it.
const Net::RTSessionInfo* AI_Controller::FoundMatch() const {
  if (const NetPlayersController* roster = NetPlayers(); roster && roster->sessionInfo) return roster->sessionInfo;
  if (const Net::GameSparksManager* online = MatchOnline::Manager(); online && online->Session())
    return &online->SessionInfo();
  return nullptr;
}

const std::string& AI_Controller::DogName() const { return gameObject()->Name(); }

void AI_Controller::OnTriggerEnter(engine::Collider* other) {
  // Touching a fountain while looking for water ends the walk, as the destination has been
  // reached.
  if (other && other->gameObject()->CompareTag("Font") && _currentState && _currentState == _lookingWaterState.get())
    ClearPath();
}

// ---- the frame ----

void AI_Controller::Update() {
  // Done at the start of the frame, before any state runs, so nothing freed here is still
  // executing from this Update.
  _retired.clear();
  if (!_matchStarted || !isOwner) return;
  const float dt = engine::Time::DeltaTime();
  // The order matters: the state and the skill choice may change the path or the state, Steer
  // turns the outcome into a direction, and the last two steps read what Steer left behind.
  if (_currentState) _currentState->OnStateUpdate();
  SkillLogic();
  Steer(dt);
  PeeWhileMoving();
  DeadlockGuard(dt);
}

// A path comes before a followed target, and stopping comes last. Exactly one of the three applies
// in a frame.
void AI_Controller::Steer(float dt) {
  const engine::Vector3 position = transform()->position();
  if (!_pathWaypoints.empty()) {
    const GridNode* next = CurrentWaypoint();
    if (!next) {
      ClearPath();  // its grid is gone
    } else if (_elapsedTimeTryingToReachPoint < maxTimeOnPoint) {
      // The time allowed is per waypoint: it starts again at each one reached, and running out
      // drops the whole path.
      _elapsedTimeTryingToReachPoint += dt;
      const engine::Vector3 waypoint = next->position;
      _movementDirection = ClampLength(waypoint - position);
      if (engine::Vector3::Distance(position, waypoint) < kReachDistance) {
        _elapsedTimeTryingToReachPoint = 0;
        // After the last waypoint the direction stays for one more frame; the branch for a
        // finished path then clears it.
        _pathWaypoints.erase(_pathWaypoints.begin());
      }
    } else {
      ClearPath();
    }
  } else if (_followTarget) {
    if (engine::Transform* target = _target.Get()) {
      engine::Vector3 d = target->position() - position;
      // Height is ignored, so a target above or below does not shorten the step along the ground.
      d.y = 0;
      _movementDirection = ClampLength(d);
    }
  } else if (_followingPath) {
    // Runs once after a path has ended, because clearing the flag closes this branch until another
    // answer arrives.
    _movementDirection = engine::Vector3::Zero();
    _followingPath = false;
    _elapsedTimeTryingToReachPoint = 0;
  }
}

void AI_Controller::PeeWhileMoving() {
  PlayerGlorp* glorp = glorpComponent.Get();
  // The dog is told only when moving starts or stops, not on every frame in between.
  if (IsZero(_movementDirection)) {
    if (_isMoving) {
      _isMoving = false;
      if (glorp) glorp->IASetPeeState(false);
    }
  } else if (!_isMoving) {
    _isMoving = true;
    if (glorp) glorp->IASetPeeState(true);
  }
}

void AI_Controller::DeadlockGuard(float dt) {
  // Counts only while the dog looks for water without drinking or having a path to follow, which
  // is when nothing else would move it on.
  if (!_currentState || _currentState != _lookingWaterState.get() || IsDrinking() || _followingPath) return;
  _lockElapsedTime += dt;
  // At 0.15 s a frame the sum passes 0.4 on the third frame (0.45). The current state is looking
  // for water, so SwitchState leads to splash.
  if (_lockElapsedTime > kLockSeconds) {
    if (logEnabled) engine::Log::Info("LOCK TIME");
    SwitchState();
    _lockElapsedTime = 0;
  }
}

// Works over several frames: one draws a skill and returns, later ones wait until it is ready, and
// then a trigger state is built and entered.
void AI_Controller::SkillLogic() {
  if (_triggerSkillState && _currentState == _triggerSkillState.get()) return;
  PlayerSkills* skills = _skills.Get();
  if (!skills) return;
  if (!_desiredSkill) {
    const auto& weights = _earlySkillMode ? kEarlyWeights : kLateWeights;
    const int c = Zelvo::RandomHelper::DiceWithWeights(weights);
    // The draw counts from 0 and slots from 1, so a draw of 2 means slot 3.
    _desiredSkillOption = c + 1;
    _desiredSkill = AISkillView::Slot(*skills, _desiredSkillOption);
    // A skill whose state name the game does not know is never used, nor
    // one whose use the dog would refuse.
    if (std::find(_unusableSkills.begin(), _unusableSkills.end(), _desiredSkill) != _unusableSkills.end()) {
      // A null skill makes the next frame draw again, so an unusable slot costs one frame and does
      // not block the others.
      _desiredSkill = nullptr;
    } else if (_desiredSkill && !AISkillView::HasEffect(*skills, *_desiredSkill)) {
      _unusableSkills.push_back(_desiredSkill);
      _desiredSkill = nullptr;
    }
    return;
  }
  // The skill stays chosen while it cools down or the dog is in another state; it is used only
  // from splash.
  if (AISkillView::Cooldown(*skills, _desiredSkillOption) > 0 || !_currentState ||
      _currentState != _splashState.get())
    return;
  const NetPlayerController* net = _netPlayer.Get();
  const float level = static_cast<float>(net ? net->PlayerLevel() : 1);
  // The level's place in its range, 0 at the lowest and 1 at the highest. If the limits were 1 and
  // 11, level 6 would give 0.5.
  const float t = (level - GlobalVariables::minDogLevel) / (GlobalVariables::maxDogLevel - GlobalVariables::minDogLevel);
  // Both ends of the random wait shift with the level, each between its own pair of values.
  _waitTime = engine::Random::Range(
      LerpClamped(GlobalVariables::aiSkillTriggerTimeMin_LevelMin, GlobalVariables::aiSkillTriggerTimeMin_LevelMax, t),
      LerpClamped(GlobalVariables::aiSkillTriggerTimeMax_LevelMin, GlobalVariables::aiSkillTriggerTimeMax_LevelMax, t));
  const std::string& name = AISkillView::TriggerStateName(*_desiredSkill);
  if (name.empty()) {
    engine::Log::Error("AI Error: State behaviour not found");
    return;
  }
  // Made before the old trigger joins the spares, so the state that is about to be replaced cannot
  // be handed back for this use.
  std::unique_ptr<AI_State_Trigger_Skill> trigger = AIStates::CreateTrigger(name, _spareTriggers);
  if (!trigger) {
    // Logged by the registry, once: the slot is drawn afresh next frame.
    _unusableSkills.push_back(_desiredSkill);
    _desiredSkill = nullptr;
    return;
  }
  if (_triggerSkillState) {
    _triggerSkillState->Destroy();
    // Kept for a later use of a skill (a frame later at the soonest), one of each type.
    const auto& old = *_triggerSkillState;
    const bool spare = std::none_of(_spareTriggers.begin(), _spareTriggers.end(),
                                    [&](const auto& s) {
                                      // typeid needs a reference to the object to give its actual
                                      // class; applied to the pointer it would give the declared
                                      // type and every trigger would look alike.
                                      const AI_State_Trigger_Skill& kept = *s;
                                      return typeid(kept) == typeid(old);
                                    });
    if (spare) _spareTriggers.push_back(std::move(_triggerSkillState));
    else Retire(_triggerSkillState);
  }
  _triggerSkillState = std::move(trigger);
  // Renewed before Start, so the trigger works with the players present now.
  GatherSceneParticipants();
  _triggerSkillState->Start(this, transform());
  // The skill, slot and wait must be set before Enter, which calls OnStateEnter at once.
  _triggerSkillState->SetSkill(_desiredSkill, _desiredSkillOption, _waitTime);
  Enter(_triggerSkillState.get());
}
