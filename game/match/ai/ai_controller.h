#pragma once
// A computer-driven dog's input: in place of a touch control it writes the
// movement direction the dog's movement reads. It runs one AI state at a
// time (covering areas, drinking, chasing a rival to use a skill), follows
// the grid's paths or steers straight at a target, pees while it moves,
// and picks the next skill slot to use. Every client has one on every
// computer dog; only the owning client's runs.

#include <memory>
#include <span>
#include <vector>

#include "engine/objects/execution_order.h"
#include "engine/math/vector.h"
#include "engine/objects/object.h"
#include "game/match/grid/a_star.h"
#include "game/match/input/player_input.h"
#include "game/match/roster/participant_faces.h"

class AI_State;
class AI_State_LookingForWater;
class AI_State_Skill;
class AI_State_Splash;
class AI_State_Trigger_Skill;
class FontDynamic;
class GridGenerator;
class NetPlayerController;
class NetPlayersController;
class PlayerGlorp;
class PlayerSkills;
class Skill;
namespace Net {
class RTSessionInfo;
}

class AI_Controller : public PlayerInput, public MatchAIControl {
 public:
  using GridNode = AStar::GridNode;
  // After the controls, before the dog moves.
  static constexpr int kExecutionOrder = engine::ExecutionOrder::AI;

  AI_Controller();
  ~AI_Controller() override;

  // Scene values.
  bool logEnabled = false;
  float distanceThresholdForTargetChange = 8;
  float maxTimeOnPoint;

  int playerID = 0;
  bool isOwner = false;
  // The rush variant of the area choice and path costs, for the rest of the match.
  bool isOnRushMode = false;
  std::vector<engine::Ref<FontDynamic>> fountains;

  // ---- ownership ----
  void SetFirstOwner(int playerNumber) override;
  void SetOwnership() override;
  void ReleaseOwnership() override;
  void SetOwnershipTutorial();

  // ---- states ----
  // Splash goes to water; anything else goes to splash.
  void SwitchState();
  void SwitchState(std::unique_ptr<AI_State_Skill> next);
  AI_State* CurrentState() const { return _currentState; }
  AI_State_Splash* SplashState() const { return _splashState.get(); }
  AI_State_LookingForWater* WaterState() const { return _lookingWaterState.get(); }
  AI_State_Trigger_Skill* TriggerSkillState() const { return _triggerSkillState.get(); }

  // ---- paths and steering ----
  void OnPathReceived(int player, const AStar::GridPath& path);
  void ClearPath() { _pathWaypoints.clear(); }
  // The next waypoint; nothing without a path or once its grid is gone.
  const GridNode* CurrentWaypoint() const { return _pathWaypoints.empty() ? nullptr : Waypoint(_pathWaypoints.front()); }
  // The waypoints left, next first (none once the grid is gone).
  std::vector<const GridNode*> Waypoints() const;
  bool FollowingPath() const { return _followingPath; }
  void FollowTarget(engine::Transform* target);
  void StopFollowTarget();
  engine::Transform* Target() const { return _target.Get(); }
  bool IsFollowingTarget() const { return _followTarget; }
  bool IsDrinking() const;
  engine::Vector3 Direction() const { return _movementDirection; }

  // ---- skills ----
  void SkillTriggered() { _desiredSkill = nullptr; }
  const Skill* DesiredSkill() const { return _desiredSkill; }
  int DesiredSkillOption() const { return _desiredSkillOption; }
  bool EarlySkillMode() const { return _earlySkillMode; }
  bool MatchIsStarted() const { return _matchStarted; }
  float LockElapsedTime() const { return _lockElapsedTime; }

  // ---- what the states read ----
  PlayerGlorp* Glorp() const { return glorpComponent.Get(); }
  PlayerSkills* Skills() const { return _skills.Get(); }
  NetPlayerController* NetPlayer() const { return _netPlayer.Get(); }
  NetPlayersController* NetPlayers() const;
  // The match's participants: the roster's, in its order; without a
  // roster (a tutorial or a test scene) the scene's participants as they
  // were when last gathered (on enabling, on ownership, on entering a
  // trigger state), so no frame scans the scene. References, as one may
  // have gone; read in place, so no frame copies them.
  std::span<const engine::Ref<NetPlayerController>> Participants() const;
  void GatherSceneParticipants();
  // The found match, when there is one: the roster's session, else the
  // online client's once it opened one.
  const Net::RTSessionInfo* FoundMatch() const;
  // The dog's name, for the log.
  const std::string& DogName() const;

  // The bus handlers.
  void MatchStarted() { _matchStarted = true; }
  void HalfTimeMatch() { _earlySkillMode = false; }
  void RushTimeMatch() { isOnRushMode = true; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;
  void OnTriggerEnter(engine::Collider* other) override;

 private:
  void EnterSplash();
  void Enter(AI_State* next);
  void SkillLogic();
  void Steer(float dt);
  void PeeWhileMoving();
  void DeadlockGuard(float dt);
  // The node of the path's grid with that id; nothing once the grid is gone.
  const GridNode* Waypoint(int id) const;
  // A state replaced while one of its own calls may still be running is
  // kept to the next frame.
  void Retire(std::unique_ptr<AI_State> state);
  template <class T>
  void Retire(std::unique_ptr<T>& state) {
    if (state) Retire(std::unique_ptr<AI_State>(std::move(state)));
  }

  engine::Ref<NetPlayersController> _netPlayers;
  engine::Ref<NetPlayerController> _netPlayer;
  engine::Ref<PlayerGlorp> glorpComponent;
  engine::Ref<PlayerSkills> _skills;

  std::vector<engine::Ref<NetPlayerController>> _sceneParticipants;
  // The path as node ids of the grid that answered, looked up on every use:
  // the grid may be destroyed while the dog still follows its path.
  engine::Ref<GridGenerator> _pathGrid;
  std::vector<int> _pathWaypoints;
  float _elapsedTimeTryingToReachPoint = 0;
  bool _followingPath = false;

  AI_State* _currentState = nullptr;
  std::unique_ptr<AI_State_LookingForWater> _lookingWaterState;
  std::unique_ptr<AI_State_Splash> _splashState;
  std::unique_ptr<AI_State_Trigger_Skill> _triggerSkillState;
  std::unique_ptr<AI_State_Skill> _skillState;
  std::vector<std::unique_ptr<AI_State>> _retired;
  // Trigger states replaced earlier, reused by the next skill use of their type.
  std::vector<std::unique_ptr<AI_State_Trigger_Skill>> _spareTriggers;

  float _lockElapsedTime = 0;
  bool _matchStarted = false;
  bool _followTarget = false;
  engine::Ref<engine::Transform> _target;
  bool _earlySkillMode = true;
  const Skill* _desiredSkill = nullptr;
  std::vector<const Skill*> _unusableSkills;
  int _desiredSkillOption = 1;
  float _waitTime = 0;
  bool _isMoving = false;
};
