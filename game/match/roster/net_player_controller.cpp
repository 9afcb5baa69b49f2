/*
 * Wires one dog object for whoever drives it, then moves it to suit. Setup stores the identity,
 * switches pose sending on or off and removes the inputs that do not fit the role. For a dog
 * driven elsewhere, the setters for received poses and tank levels only store targets, and
 * LateUpdate glides toward them while _isPlayer is false. NetTransform works the other way: a
 * repeating timer, started by Setup and stopped by SetAsRemote or a logout, sends the pose of a
 * dog driven here.
 */
#include "game/match/roster/net_player_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/math/random.h"
#include "engine/math/rotation.h"
#include "engine/time/time.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/input/player_input.h"
#include "game/match/match_events.h"
#include "game/match/match_online.h"
#include "game/match/roster/participant_faces.h"
#include "game/match/skills/dog_selector.h"
#include "game/match/skills/player_skills.h"
#include "game/online/game_sparks_manager.h"

namespace {

// The level of the local player's selected dog in the saved record; 1 without one.
int LocalDogLevel() {
  const Data::DataManager* data = Comp::MainGame::dataManager;
  if (!data) return 1;
  const Data::GameData& record = data->GameData();
  // The tests on the next line turn away a negative choice as well as one past the end, so a
  // damaged record gives level 1 instead of a read outside DogsData.
  const auto at = static_cast<std::size_t>(record.SelectedDog);
  if (record.SelectedDog < 0 || at >= record.DogsData.size()) return 1;
  return record.DogsData[at].level;
}

// Goes through the components for the first that can be cast to Face. One already marked for
// destruction is passed over, so a control that was just removed is not handed out again; null
// when none is left.
template <class Face>
Face* FaceOn(engine::GameObject* go) {
  for (const auto& c : go->components())
    if (auto* face = engine::ComponentCast<Face>(c.get()); face && !c->IsDestroyRequested()) return face;
  return nullptr;
}

}  // namespace

engine::ComponentIndex<NetPlayerController>& NetPlayerController::Index() {
  // Built on first use, so it exists by the time the first Awake adds to it, whatever the order in
  // which statics are set up.
  static engine::ComponentIndex<NetPlayerController> index;
  return index;
}

const engine::ComponentIndex<NetPlayerController>& NetPlayerController::All() { return Index(); }

void NetPlayerController::Awake() { Index().Add(this); }

void NetPlayerController::OnDestroy() { Index().Remove(this); }

// Looks up only the references that are still empty, so a part set in the scene is kept and the
// call can be repeated, as LateUpdate does each frame.
void NetPlayerController::FindParts() {
  if (!_glorp) _glorp = gameObject()->GetComponent<PlayerGlorp>();
  if (!_movement) _movement = gameObject()->GetComponent<PlayerMovement>();
}

void NetPlayerController::SetPlayerLevel(int value) {
  // The lower end of 1 matters to HasPlayerLevel, which reads 0 as not yet set: a value of 0 or
  // less still counts as a level after this.
  _playerLevel = std::clamp(value, 1, static_cast<int>(GlobalVariables::maxDogLevel));
  FindParts();
  if (PlayerGlorp* glorp = _glorp.Get()) glorp->RefreshDogData(_playerLevel);
  if (PlayerMovement* movement = _movement.Get()) movement->RefreshDogData(_playerLevel);
}

void NetPlayerController::SetupTutorial(bool isPlayer, int playerNumber) {
  _playerNumber = playerNumber;
  _isPlayer = isPlayer;
}

void NetPlayerController::SetIdentity(bool isPlayer, int playerNumber, bool isAI) {
  _isPlayer = isPlayer;
  _playerNumber = playerNumber;
  _isAI = isAI;
}

void NetPlayerController::SetActive(bool active) { gameObject()->SetActive(active); }

// The identity is stored first because the steps below read it: WireAI passes _playerNumber on as
// the first owner. A level is chosen only for a dog driven here; for the others it stays as it was
// until SetPlayerLevel is called.
void NetPlayerController::Setup(bool isPlayer, int playerNumber, int dogId, bool isAI) {
  _isAI = isAI;
  _isPlayer = isPlayer;
  _playerNumber = playerNumber;
  FindParts();
  NetTransform* net = gameObject()->GetComponent<NetTransform>();
  if (isPlayer) {
    if (net) {
      net->SetEnabled(true);
      // The first pose is sent inside this call, so it is the one the dog has at this moment;
      // place the dog before Setup.
      net->StartNetTransformSync(playerNumber);
    }
    if (isAI) {
      SetPlayerLevel(ChooseAILevel());
      WireAI(true);
    } else {
      if (auto* tag = dynamic_cast<MatchNameTag*>(ingameObjectHUD.Get())) tag->SetAsPlayer();
      Zelvo::Notifications<PlayerGlorp*>::Invoke(UsedEvents::HUD_SetPlayerGlorpComponent, _glorp.Get());
      SetPlayerLevel(LocalDogLevel());
      RemoveAIController();
    }
  } else {
    if (net) net->SetEnabled(false);
    // For a remote human the touch input is only switched off and stays on the object. For a
    // rival, WireAI goes on to destroy it.
    RemoveTouchInput(false);
    if (isAI)
      WireAI(false);
    else
      RemoveAIController();
  }
  // The tag placement after this looks only at the last child, so a child without a DogAnimator
  // added behind the model would leave the tag where it was.
  if (DogSelector* selector = gameObject()->GetComponent<DogSelector>()) selector->SetDog(playerNumber, dogId);
  // The name tag sits two units above the model's head.
  if (transform()->childCount() > 0)
    if (auto* animator = transform()->GetChild(transform()->childCount() - 1)->gameObject()->GetComponent<DogAnimator>())
      if (engine::Transform* head = animator->headTransform.Get())
        if (auto* tag = ingameObjectHUD.Get()) tag->transform()->SetPosition(head->position() + engine::Vector3::Up() * 2);
  // isPlayer is true for rivals driven here too, so isAI is tested as well; otherwise each of them
  // would switch on a listener beside the local player's.
  if (engine::Transform* listener = transform()->Find("AudioListener"))
    listener->gameObject()->SetActive(isPlayer && !isAI);
  gameObject()->SetActive(true);
}

void NetPlayerController::WireAI(bool owned) {
  RemoveTouchInput(true);
  MatchAIControl* ai = FaceOn<MatchAIControl>(gameObject());
  // A rival driven by another client gets the same input wiring but no first owner from here.
  if (ai && owned) ai->SetFirstOwner(_playerNumber);
  // dynamic_cast turns null into null, so a dog without an AI control hands null to
  // SetInputModule.
  if (PlayerMovement* movement = _movement.Get()) movement->SetInputModule(dynamic_cast<PlayerInput*>(ai));
  if (PlayerSkills* skills = gameObject()->GetComponent<PlayerSkills>()) skills->SetAsAIPlayer();
}

void NetPlayerController::RemoveAIController() {
  if (auto* ai = FaceOn<MatchAIControl>(gameObject()))
    if (auto* component = dynamic_cast<engine::Component*>(ai)) engine::World::Get().Destroy(component);
}

void NetPlayerController::RemoveTouchInput(bool destroy) {
  for (PlayerInput* input : gameObject()->GetComponents<PlayerInput>()) {
    // The AI control can itself be a PlayerInput, so it is spared; without this test WireAI would
    // destroy the input it is about to connect.
    if (dynamic_cast<MatchAIControl*>(input)) continue;
    if (destroy)
      engine::World::Get().Destroy(input);
    else
      input->SetEnabled(false);
  }
}

void NetPlayerController::PlaceAt(engine::Vector3 position, engine::Quaternion rotation) {
  transform()->SetPosition(position);
  transform()->SetRotation(rotation);
  // The targets move along with the dog; with the transform alone set, LateUpdate would pull a
  // remote dog back toward its old target.
  _goToPosition = position;
  _goToRotation = rotation;
}

void NetPlayerController::SetAsRemote() {
  _isPlayer = false;
  if (NetTransform* net = gameObject()->GetComponent<NetTransform>()) {
    net->StopNetTransformSync();
    net->SetEnabled(false);
  }
  // LateUpdate leaves the targets alone while the dog is driven here, so they may hold an old
  // pose. Making the present pose the target keeps the dog from gliding back there.
  PlaceAt(transform()->position(), transform()->rotation());
}

void NetPlayerController::SetPosition(engine::Vector3 position) { _goToPosition = position; }

void NetPlayerController::SetRotation(engine::Vector4 r) {
  const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
  // Written as a negated test so that a NaN length fails it too; an infinite one is caught by
  // isfinite. Dividing by such a length would spoil the target, and Slerp would carry that into
  // the dog's rotation.
  if (!(length > 1e-6f) || !std::isfinite(length)) {
    // Logged once per participant, since poses come many times a second.
    if (!_warnedRotation)
      engine::Log::Warning("NetPlayerController: player " + std::to_string(_playerNumber) +
                           " was sent a rotation of zero length; its last rotation is kept");
    _warnedRotation = true;
    return;
  }
  // Scaled to unit length, which a rotation quaternion needs: (0, 0, 3, 4) has length 5 and
  // becomes (0, 0, 0.6, 0.8).
  _goToRotation = {r.x / length, r.y / length, r.z / length, r.w / length};
}

void NetPlayerController::SetPeeAmount(float amount, int isDrinking) {
  _goToPeeAmount = amount;
  // From here on LateUpdate steers the tank. Without the flag it would drain every remote dog
  // toward the starting target of 0.
  _peeTargetSet = true;
  FindParts();
  if (PlayerGlorp* glorp = _glorp.Get()) glorp->SetIsDrinking(isDrinking > 0);
}

void NetPlayerController::SetPeeingState(bool isPeeing) {
  FindParts();
  if (PlayerGlorp* glorp = _glorp.Get()) glorp->PeeingState(isPeeing);
}

void NetPlayerController::SetELO(int elo, const std::vector<int>& recentPositions, const std::string& countryCode) {
  _elo = elo;
  _recentPositions = recentPositions;
  _countryCode = countryCode;
  // The profile is stored above in any case; without a MatchNameTag the cast gives null and
  // nothing is shown.
  if (auto* tag = dynamic_cast<MatchNameTag*>(ingameObjectHUD.Get())) tag->SetELO(elo, recentPositions, countryCode);
}

void NetPlayerController::SendPlayerLevel(const std::vector<int>& to) {
  if (Net::GameSparksManager* online = MatchOnline::Manager()) online->SendPlayerLevel(_playerNumber, _playerLevel, to);
}

// Picks a row by the mean place and a column by the rival's rank, then adds the two offsets to the
// local level L. With L 5 and a mean of 2.5, rank 0 gives 5 - O1 to 5 + O1 and rank 1 gives
// exactly 5. The result is not clamped here; SetPlayerLevel does that.
NetPlayerController::LevelRange NetPlayerController::AILevelRange(int L, float avg, int k) {
  constexpr int O1 = GlobalVariables::aiLevelOffset1, O2 = GlobalVariables::aiLevelOffset2,
                O3 = GlobalVariables::aiLevelOffset3;
  // Every rank other than 0 and 1 shares the last column.
  const int column = k == 0 ? 0 : k == 1 ? 1 : 2;
  struct Band {
    float below;
    const char* message;
    LevelRange cells[3];
  };
  // Rows must stay in rising order of their limit, since the first match wins. The limits are
  // exclusive: a mean of exactly 2.0 goes to the third row. The cells' own messages stay null; the
  // row's message is put in on return.
  static const Band bands[] = {
      {1.5f, "AI level on the first interval", {{O1, O3, nullptr}, {O1, O2, nullptr}, {0, O1, nullptr}}},
      {2.0f, "AI level on the second interval", {{O1, O2, nullptr}, {0, O1, nullptr}, {0, 0, nullptr}}},
      {3.0f, "AI level on the third interval", {{-O1, O1, nullptr}, {0, 0, nullptr}, {-O1, 0, nullptr}}},
      {3.5f, "AI level on the fourth interval", {{-O2, -O1, nullptr}, {-O1, 0, nullptr}, {0, 0, nullptr}}},
      {INFINITY, "AI level on the fifth interval", {{-O3, -O1, nullptr}, {-O2, -O1, nullptr}, {-O1, 0, nullptr}}},
  };
  // A mean that is no number fails every strict test, as it would in order.
  const Band* band = &bands[4];
  for (const Band& b : bands)
    if (avg < b.below) {
      band = &b;
      break;
    }
  const LevelRange offsets = band->cells[column];
  return {L + offsets.low, L + offsets.high, band->message};
}

int NetPlayerController::ChooseAILevel() {
  const Data::DataManager* data = Comp::MainGame::dataManager;
  // Without saved data the mean of 3.0 falls in the fourth row, as it is not below 3.0.
  const float avg = data ? data->GameData().GetLastMatchesPositionsAverage() : 3.0f;
  const LevelRange range = AILevelRange(LocalDogLevel(), avg, aiCountNumber);
  engine::Log::Info(range.band);
  // The integer Range leaves out its upper end, hence the + 1: levels 4 to 6 ask for Range(4, 7).
  // A range of one level takes no draw and leaves the generator where it was.
  return range.low == range.high ? range.low : engine::Random::Range(range.low, range.high + 1);
}

void NetPlayerController::LateUpdate() {
  if (_isPlayer) return;
  const float dt = engine::Time::DeltaTime();
  // The share of the remaining way covered this frame: 0.016 s at a rate of 0.1 gives 0.16. A
  // frame longer than the rate is held at 1, so the dog lands on the target instead of passing it;
  // a rate of 0 or less jumps there without dividing.
  const float t = _updateRate > 0 ? std::clamp(dt / _updateRate, 0.0f, 1.0f) : 1.0f;
  engine::Transform* dog = transform();
  dog->SetPosition(dog->position() + (_goToPosition - dog->position()) * t);
  dog->SetRotation(engine::Slerp(dog->rotation(), _goToRotation, t));
  FindParts();
  // Before its first tank packet the dog keeps the tank it started with.
  if (PlayerGlorp* glorp = _glorp.Get(); glorp && _peeTargetSet)
    glorp->peeAmount = engine::Lerp(glorp->peeAmount, _goToPeeAmount, t);
}

// ---- NetTransform ----

void NetTransform::Awake() { RegisterMethod("SendPosition", [this] { SendPosition(); }); }

void NetTransform::Start() {
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::OnNetLoggedOut,
                                       Zelvo::Callback<>::Bind<&NetTransform::OnLoggedOut>(this)));
}

// The timer is known only by this name, so it has to match the one registered in Awake and used to
// start and cancel it.
bool NetTransform::IsSending() const { return IsInvoking("SendPosition"); }

void NetTransform::StartNetTransformSync(int id) {
  // Set before the test below, so a second call with another number changes whose pose is sent
  // without adding a second timer.
  playerId = id;
  if (IsSending()) return;
  // Sent by hand because the repeating timer waits one full _updateRate before its first call.
  SendPosition();
  InvokeRepeating("SendPosition", _updateRate, _updateRate);
}

void NetTransform::StopNetTransformSync() { CancelInvoke("SendPosition"); }

void NetTransform::SendPosition() {
  // Without a manager the send is skipped but the timer keeps running, so sending picks up again
  // once there is one.
  if (Net::GameSparksManager* online = MatchOnline::Manager())
    online->SendPositionRotation(playerId, transform()->position(), transform()->rotation(), {});
}

void NetTransform::OnLoggedOut() { CancelInvoke("SendPosition"); }
