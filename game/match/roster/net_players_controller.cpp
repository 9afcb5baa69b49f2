/*
 * Turns online bus events into participants held in a table keyed by peer id, and routes later
 * events to the participant they concern. Start connects the handlers, the session event supplies
 * this client's peer id, and the start of the game supplies the dog choices; until both are known,
 * connection events build nothing. Humans and rivals are then built by the same steps: take a dog,
 * add it to the table, set up who drives it, place it. Level, driver and pose events look the
 * participant up and do nothing when it is not there. Leaving and resetting undo the table entries
 * and the dogs together.
 */
#include "game/match/roster/net_players_controller.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "game/foundation/color_info.h"
#include "game/foundation/used_events.h"
#include "game/match/arena/arena.h"
#include "game/match/camera_movement.h"
#include "game/match/match_online.h"
#include "game/match/roster/ai_names.h"
#include "game/match/roster/ai_profile.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/roster/participant_faces.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/online_events.h"

namespace {

using Zelvo::Callback;
using Zelvo::Notifications;

std::string Text(const std::vector<int>& values) {
  // The break comes before each number, so the result can be appended to a log line: {1, 2} gives
  // "\n1\n2", and an empty list adds nothing.
  std::string s;
  for (int v : values) s += "\n" + std::to_string(v);
  return s;
}

}  // namespace

void NetPlayersController::Awake() {
  // OnSetRandomColors schedules this method by its string name, so the name here and the one
  // passed to Invoke must stay identical.
  RegisterMethod("InvokeRefreshColors", [this] { InvokeRefreshColors(); });
}

void NetPlayersController::Start() {
  instance_ = this;
  using C = NetPlayersController;
  // In each connection the type list of the Notifications, that of the Callback and the handler's
  // parameters have to agree; change them together when an event gains a value.
  Keep(Notifications<int, std::vector<int>>::Connect(UsedEvents::OnNetGameSessionReady,
                                                     Callback<int, std::vector<int>>::Bind<&C::OnNetSessionStarted>(this)));
  Keep(Notifications<int, std::vector<int>, Net::PlayerListInfo>::Connect(
      UsedEvents::OnNetStartGame, Callback<int, std::vector<int>, Net::PlayerListInfo>::Bind<&C::OnNetStartGame>(this)));
  Keep(Notifications<int>::Connect(UsedEvents::OnNetPlayerConnected, Callback<int>::Bind<&C::OnNetPlayerConnected>(this)));
  Keep(Notifications<int>::Connect(UsedEvents::OnNetPlayerDisconnected,
                                   Callback<int>::Bind<&C::OnNetPlayerDisconnected>(this)));
  Keep(Notifications<int, int, int>::Connect(UsedEvents::OnNetAIPlayerConnected,
                                             Callback<int, int, int>::Bind<&C::OnAIPlayerConnected>(this)));
  Keep(Notifications<int, int>::Connect(UsedEvents::OnNetAIPlayerOwnership,
                                        Callback<int, int>::Bind<&C::OnAIChangeOwnership>(this)));
  Keep(Notifications<int, int>::Connect(UsedEvents::SendPlayerLevel, Callback<int, int>::Bind<&C::OnPlayerLevel>(this)));
  Keep(Notifications<std::vector<int>>::Connect(UsedEvents::SetRandomPlayersColors,
                                                Callback<std::vector<int>>::Bind<&C::OnSetRandomColors>(this)));
  Keep(Notifications<>::Connect(UsedEvents::OnNetLoggedOut, Callback<>::Bind<&C::OnNetLoggedOut>(this)));
  // Clearing on request and logging out both end in Reset, so whatever is added there runs for
  // either event.
  Keep(Notifications<>::Connect(UsedEvents::ClearNetPlayersController, Callback<>::Bind<&C::Reset>(this)));
  using Pose = Callback<int, engine::Vector3, engine::Vector4>;
  Keep(Notifications<int, engine::Vector3, engine::Vector4>::Connect(UsedEvents::OnNetTransformRotUpdated,
                                                                     Pose::Bind<&C::UpdateOpponentPosRot>(this)));
  Keep(Notifications<int, engine::Vector3, engine::Vector4>::Connect(UsedEvents::OnNetForceTransformRotUpdated,
                                                                     Pose::Bind<&C::UpdateOpponentForcePosRot>(this)));
  Keep(Notifications<int, float, int>::Connect(UsedEvents::OnNetPeeUpdated,
                                               Callback<int, float, int>::Bind<&C::UpdateOpponentPee>(this)));
  Keep(Notifications<int, bool>::Connect(UsedEvents::OnNetIsPeeingUpdated,
                                         Callback<int, bool>::Bind<&C::UpdateOpponentPeeingState>(this)));
  if (!ai_NamesData) ai_NamesData = AI_Names::Load("AI_Names/AI_Names");
  // The scene the play button loads comes after the loading screen: the
  // session may have been ready, and said so, before this heard it.
  if (const Net::GameSparksManager* online = MatchOnline::Manager())
    if (const platform::RTSession* session = online->Session(); session && session->Ready() && _myPeerId < 0)
      OnNetSessionStarted(session->PeerId(), session->ActivePeers());
}

void NetPlayersController::OnDestroy() {
  // A newer roster may have started and taken the slot already; only the one still registered
  // clears it.
  if (instance_.Get() == this) instance_ = nullptr;
}

const Net::RTSessionInfo* NetPlayersController::Session() const {
  if (sessionInfo) return sessionInfo;
  const Net::GameSparksManager* online = MatchOnline::Manager();
  // The pointer is borrowed from the manager, and is null when there is no manager, so callers
  // test it before use.
  return online ? &online->SessionInfo() : nullptr;
}

// Searches by player number, which is the peer id less one: peer 2's dog is GetPlayer(1). Use
// Participant for a peer id. References whose object is gone are skipped.
engine::Transform* NetPlayersController::GetPlayer(int playerID) const {
  for (const auto& p : players)
    if (NetPlayerController* c = p.Get(); c && c->PlayerNumber() == playerID) return c->Dog();
  return nullptr;
}

NetPlayerController* NetPlayersController::Participant(int peerId) const {
  auto it = _playersDict.find(peerId);
  // Null means either an unknown peer or one whose object is gone. The connect handlers treat both
  // as absent and build a dog.
  return it == _playersDict.end() ? nullptr : it->second.Get();
}

void NetPlayersController::OnNetSessionStarted(int myPeerId, const std::vector<int>&) {
  engine::Log::Info("Session Ready: " + std::to_string(myPeerId));
  // The build handlers refuse to work while this is negative, so it has to be set before the game
  // starts. The list of peers is ignored here; participants come from the later events.
  _myPeerId = myPeerId;
  // Ready again mid-match: the session was lost and got back in. The others
  // built this player's dog anew, so they hear its level again.
  if (NetPlayerController* me = _matchReady ? Participant(_myPeerId) : nullptr; me && me->IsPlayer() && !me->IsAI())
    me->SendPlayerLevel();
}

// Gives a participant on a dog that is not yet in the table, set up or placed; the caller does
// those steps. Without a builder, or when it returns null, a bare object named "Dog" stands in, so
// the result does not depend on the scene having one.
NetPlayerController* NetPlayersController::TakeDog() {
  engine::GameObject* dog = dogBuilder ? dogBuilder(transform()->position()) : nullptr;
  if (!dog) {
    dog = engine::GameObject::Create("Dog");
    dog->transform()->SetPosition(transform()->position());
  }
  // A built dog may already carry the component; it is reused, since a second one would leave two
  // controllers on one dog.
  NetPlayerController* participant = dog->GetComponent<NetPlayerController>();
  return participant ? participant : dog->AddComponent<NetPlayerController>();
}

void NetPlayersController::Add(int peerId, NetPlayerController* participant) {
  // The list keeps the order of arrival and the map gives lookup by peer. Both must name the same
  // participants, so removal has to touch both. Callers check first that the peer has no
  // participant: the map entry would be replaced while the list gained a second one.
  players.emplace_back(participant);
  _playersDict[peerId] = participant;
}

void NetPlayersController::TakeProfile(NetPlayerController* participant, int peerId) {
  const Net::RTSessionInfo* session = Session();
  // Without a session the dog keeps its default name and no rating is set; the participant still
  // joins.
  if (!session) return;
  for (const auto& entry : session->GetPlayerList()) {
    if (entry._peerId != peerId) continue;
    participant->gameObject()->SetName(entry._displayName);
    // Missing recent matches are passed on as an empty list.
    participant->SetELO(entry._elo, entry._lastMatches.value_or(std::vector<int>{}), entry._countryCode);
  }
}

// Spots are the children of "LevelMatch", counted from 0, so with four children 0 to 3 are valid.
// A missing parent or a spot out of range logs a warning, returns false and leaves the dog where
// it was built.
bool NetPlayersController::Place(NetPlayerController* participant, int spot) const {
  engine::GameObject* spots = engine::GameObject::Find("LevelMatch");
  if (!spots || spot < 0 || spot >= spots->transform()->childCount()) {
    engine::Log::Warning("NetPlayersController: there is no start spot " + std::to_string(spot) + " for player " +
                         std::to_string(participant->PlayerNumber()));
    return false;
  }
  const engine::Transform* at = spots->transform()->GetChild(spot);
  participant->PlaceAt(at->position(), at->rotation());
  return true;
}

void NetPlayersController::OnNetStartGame(int myPeerId, const std::vector<int>& peerIds,
                                          const Net::PlayerListInfo& playerInfo) {
  // Stored before the loop below, because OnNetPlayerConnected reads each peer's dog from it.
  _currentMatchPlayerInfo = playerInfo;
  // Also needed before the loop: OnNetPlayerConnected returns at once while this is false, and no
  // other human would be built.
  _matchReady = true;
  engine::Log::Info("(iii) OnNetStartGame myPeerId " + std::to_string(myPeerId) + ", " +
                    std::to_string(peerIds.size()) + Text(peerIds));
  // This client's own peer is left out because it is built below as a driven dog. The comparison
  // uses the id from the session event; the myPeerId parameter is only logged.
  for (int peer : peerIds)
    if (peer != _myPeerId) OnNetPlayerConnected(peer);
  if (_myPeerId < 0) return engine::Log::Warning("OnNetStartGame ::: _myPeerId is negative: the session is not ready");
  // A repeated start gets this far and stops, so the local dog is not built twice; the calls above
  // likewise skip peers that already have one.
  if (Participant(_myPeerId)) return engine::Log::Warning("OnNetStartGame ::: this player is in the arena already");
  engine::Log::Info("OnNetStartGame ::: Instantiate this player");
  NetPlayerController* me = TakeDog();
  TakeProfile(me, _myPeerId);
  Add(_myPeerId, me);
  // Peer ids count from 1, player numbers and start spots from 0: peer 3 becomes player 2 on spot
  // 2. The first flag says this client drives the dog, the last that it is a rival.
  me->Setup(true, _myPeerId - 1, static_cast<int>(playerInfo.GetDogID(_myPeerId)), false);
  Place(me, _myPeerId - 1);
  // Only the local human's dog is given to the camera. A scene without a main camera or without
  // CameraMovement on it still gets its participants.
  if (engine::Camera* camera = engine::Camera::main())
    if (auto* follow = camera->gameObject()->GetComponent<CameraMovement>()) follow->SetPlayer(me->Dog());
}

// Reached from the bus and from the loop in OnNetStartGame. An announcement before the start is
// dropped without loss as long as the start's peer list names that peer.
void NetPlayersController::OnNetPlayerConnected(int peerId) {
  engine::Log::Info("OnNetPlayerConnected ::: " + std::to_string(peerId));
  if (!_matchReady) return engine::Log::Info("OnNetPlayerConnected ::: match not ready");
  if (_myPeerId < 0) return engine::Log::Info("OnNetPlayerConnected ::: _myPeerId is negative: " + std::to_string(_myPeerId));
  // A second announcement of a connected peer keeps the dog it has.
  if (Participant(peerId)) return engine::Log::Info("OnNetPlayerConnected ::: peer " + std::to_string(peerId) +
                                                    " is in the arena already");
  engine::Log::Info("(iii) OnNetPlayerConnected myPeerId " + std::to_string(_myPeerId) + ", " + std::to_string(peerId));
  engine::Log::Info("OnNetPlayerConnected ::: Instantiate other players");
  NetPlayerController* other = TakeDog();
  TakeProfile(other, peerId);
  Add(peerId, other);
  // The dog comes from the list saved at the start, so a peer that leaves and returns gets the
  // same choice again.
  other->Setup(false, peerId - 1, static_cast<int>(_currentMatchPlayerInfo.GetDogID(peerId)), false);
  other->gameObject()->SetLayer(Arena::EnsureLayer("RemotePlayer"));
  Place(other, peerId - 1);
}

// Builds a rival whose profile is computed locally from the event's numbers and the session. Its
// start spot is wrapped into 0 to 3 even for odd ids: peer 5 gives 4 % 4 = 0, while peer 0 gives
// -1 % 4 = -1, then -1 + 4 = 3.
void NetPlayersController::OnAIPlayerConnected(int peerId, int ownerId, int aiName) {
  engine::Log::Info("OnAIPlayerConnected ::: " + std::to_string(peerId));
  if (!_matchReady || _myPeerId < 0) return;
  if (Participant(peerId))
    return engine::Log::Info("OnAIPlayerConnected ::: rival " + std::to_string(peerId) + " is in the arena already");
  engine::Log::Info("(iii) OnAIPlayerConnected myPeerId " + std::to_string(_myPeerId) + ", " + std::to_string(peerId) +
                    ", OwnerID: " + std::to_string(ownerId));
  engine::Log::Info("OnAIPlayerConnected ::: Instantiate other players");
  NetPlayerController* rival = TakeDog();
  // The rival is in the list from here on, which is why the search for taken names below has to
  // leave it out.
  Add(peerId, rival);
  const int dog = static_cast<int>(_currentMatchPlayerInfo.GetDogID(peerId));
  const bool mine = ownerId == _myPeerId;
  if (mine) {
    // Numbers the rivals this client is given when they connect: the first gets 0, the next 1. A
    // rival taken over later through OnAIChangeOwnership gets no number here.
    rival->aiCountNumber = _aiOwnershipCount++;
    rival->Setup(true, peerId - 1, dog, true);
  } else {
    rival->Setup(false, peerId - 1, dog, true);
    rival->gameObject()->SetLayer(Arena::EnsureLayer("RemotePlayer"));
  }
  const Net::RTSessionInfo* session = Session();
  static const std::vector<Net::RTSessionInfo::RTPlayer> nobody;
  // Names of the rivals already in the arena, so that the draw can avoid them; human names are not
  // collected. This makes the profile depend on which rivals came before, so clients agree on it
  // only if they add rivals in the same order.
  std::vector<std::string> taken;
  for (const auto& p : players)
    if (const NetPlayerController* other = p.Get(); other && other != rival && other->IsAI())
      taken.push_back(other->gameObject()->Name());
  const AIProfile profile = DrawAIProfile(peerId, ownerId, aiName, session ? session->GetPlayerList() : nobody,
                                          session ? session->GetMatchID() : std::string(), ai_NamesData.get(),
                                          ai_CountryData.get(), taken);
  // The name on the object is what the next rival's search for taken names reads, so it must be
  // set before another rival is built.
  rival->gameObject()->SetName(profile.name);
  rival->SetELO(profile.elo, profile.recentPositions, profile.countryCode);
  // Every client places the rival on the same spot by itself, so its start
  // pose goes to nobody (a rival's own peer has no client to take it).
  Place(rival, ((peerId - 1) % 4 + 4) % 4);
}

// A human whose session ended takes its dog out of the arena here (its
// paint stays on the floor). Should it come back (its session lost to a cut
// and joined again), "OnNetPlayerConnected" builds the dog anew on its start
// spot and its own poses move it from there: the simplest way that needs no
// stand-in driver while it is away and no hand-back of its dog.
void NetPlayersController::OnNetPlayerDisconnected(int peerId) {
  auto it = _playersDict.find(peerId);
  if (it == _playersDict.end()) return;
  // Fetched before the erase, which invalidates the iterator.
  NetPlayerController* participant = it->second.Get();
  _playersDict.erase(it);
  // Also sweeps out references whose objects are already gone. If this participant is itself gone,
  // the sweep is all that remains to do and the next line returns.
  std::erase_if(players, [&](const auto& p) { return p.Get() == participant || !p; });
  if (!participant) return;
  // Both containers have let go by now, so lookups no longer find the peer and a reconnect builds
  // a new dog. Rivals the peer was driving are untouched; they wait for OnAIChangeOwnership to
  // name a new driver.
  participant->SetActive(false);
  engine::World::Get().Destroy(participant->gameObject());
}

void NetPlayersController::Reset() {
  for (auto& [peer, ref] : _playersDict) {
    if (NetPlayerController* participant = ref.Get()) {
      participant->SetActive(false);
      engine::World::Get().Destroy(participant->gameObject());
    }
  }
  // Cleared after the loop rather than entry by entry, as erasing inside it would invalidate the
  // iteration.
  _playersDict.clear();
  players.clear();
  // The next roster starts untold, so first levels heard before its own telling are not answered
  // one by one.
  _levelsTold = false;
}

void NetPlayersController::LogParticipants() const {
  for (const auto& [peer, ref] : _playersDict)
    engine::Log::PrivateInfo("Key = " + std::to_string(peer) + ", Value = " +
                      (ref ? ref->gameObject()->Name() : std::string("(gone)")));
}

namespace {

// Finds the rival's controller through the MatchAIControl interface, whatever its concrete type.
// Components about to be destroyed are skipped, so one being replaced is not picked; if several
// remain, the last wins. Null when no controller is attached.
MatchAIControl* AIOf(const NetPlayerController& rival) {
  MatchAIControl* ai = nullptr;
  for (const auto& c : rival.gameObject()->components())
    if (auto* face = engine::ComponentCast<MatchAIControl>(c.get()); face && !c->IsDestroyRequested()) ai = face;
  return ai;
}

}  // namespace

void NetPlayersController::OnAIChangeOwnership(int player, int owner) {
  engine::Log::Info("OnAIChangeOwnership ::: Owner = " + std::to_string(owner) + " | My peer Id = " +
                    std::to_string(_myPeerId) + " | Player: " + std::to_string(player));
  // The relay names one driver per rival. Any owner other than this client means it must not, or
  // must no longer, drive the rival; the rest of the method is the takeover.
  if (owner != _myPeerId) {
    // Given back to the client it came from: this one drove it meanwhile.
    NetPlayerController* rival = Participant(player);
    // Acts only on a rival driven here. A change between two other clients needs nothing, and the
    // IsAI test keeps a human's dog from being turned remote.
    if (!rival || !rival->IsAI() || !rival->IsPlayer()) return;
    engine::Log::Info("OnAIChangeOwnership ::: rival " + std::to_string(player) + " goes back to peer " +
                      std::to_string(owner));
    if (MatchAIControl* ai = AIOf(*rival)) ai->ReleaseOwnership();
    rival->SetAsRemote();
    return;
  }
  LogParticipants();
  NetPlayerController* rival = Participant(player);
  if (!rival) return;
  // From here IsPlayer is true for the rival, so SendDrivenLevels includes it and a later change
  // of owner can hand it back.
  rival->SetAsPlayer();
  if (MatchAIControl* ai = AIOf(*rival)) {
    ai->SetOwnership();
  } else if (NetTransform* net = rival->gameObject()->GetComponent<NetTransform>()) {
    // No controller runs the rival yet: its pose still goes out from here.
    net->SetEnabled(true);
    // Poses go out under the player number, not the peer id: the rival of peer 4 sends as player
    // 3.
    net->StartNetTransformSync(rival->PlayerNumber());
  }
}

void NetPlayersController::OnPlayerLevel(int player, int level) {
  LogParticipants();
  engine::Log::Info("Received level " + std::to_string(level) + " for player nº " + std::to_string(player));
  // The packet carries a player number, the table is keyed by peer id: player 1 is peer 2.
  NetPlayerController* participant = Participant(player + 1);
  if (!participant) return;
  // A human's first level heard after this client told its own: that human
  // got the start after the telling (late, or back in) and missed it.
  const bool missedTheTelling =
      _levelsTold && !participant->HasPlayerLevel() && !participant->IsPlayer() && !participant->IsAI();
  // Must come after the check above: once the level is set, HasPlayerLevel is true and a first
  // level could not be told from a later one.
  participant->SetPlayerLevel(level);
  // Answers that human alone: a first level for player 1 sends this client's levels to {2}. Its
  // next levels find HasPlayerLevel true and get no answer, so two clients do not keep replying to
  // each other.
  if (missedTheTelling) SendDrivenLevels({player + 1});
}

void NetPlayersController::SendDrivenLevels(const std::vector<int>& to) {
  // Covers the local human and the rivals driven here, one message each. If peer 1 also drives the
  // rival of peer 3, levels go out for players 0 and 2.
  for (const auto& [peer, ref] : _playersDict)
    if (NetPlayerController* participant = ref.Get(); participant && participant->IsPlayer())
      participant->SendPlayerLevel(to);
}

void NetPlayersController::OnSetRandomColors(const std::vector<int>& newColors) {
  std::array<int, 4> perm{};
  std::array<bool, 4> seen{};
  // A list of any other length fails here and the loop never runs, so newColors is not indexed
  // past its end.
  bool ok = newColors.size() == 4;
  for (std::size_t i = 0; ok && i < 4; ++i) {
    const int c = newColors[i];
    // The range is tested before seen is indexed. {0, 1, 2, 7} fails on 7 by range; {0, 0, 1, 2}
    // fails on the second 0, already seen. Four distinct values from 0 to 3 are necessarily an
    // order of the palette.
    ok = c >= 0 && c < 4 && !seen[static_cast<std::size_t>(c)];
    if (ok) seen[static_cast<std::size_t>(c)] = true, perm[i] = c;
  }
  // Two teams of one colour could not be told apart on the floor.
  if (!ok) return engine::Log::Warning("NetPlayersController: the match colours are no order of the four palette colours; "
                                       "the colours stay as they were");
  // Position is the match slot and value the palette index: {3, 2, 1, 0} gives slot 0 palette
  // colour 3.
  if (colorInfo) colorInfo->SetMatchColors(perm);
  Invoke("InvokeRefreshColors", 1);
}

void NetPlayersController::InvokeRefreshColors() {
  Notifications<>::Invoke(UsedEvents::RefreshColorSetting);
  // The empty list addresses everyone.
  SendDrivenLevels({});
  // From now on a remote human's first level means it may have missed this message, and
  // OnPlayerLevel answers it.
  _levelsTold = true;
}

// Looks up the dog an incoming packet is for. This client's own dog is moved locally, so its id
// gives null, as does a peer with no dog, and the update handlers drop the packet.
NetPlayerController* NetPlayersController::Opponent(int senderId) const {
  if (senderId == _myPeerId) return nullptr;
  return Participant(senderId);
}

void NetPlayersController::UpdateOpponentPosRot(int senderId, engine::Vector3 position, engine::Vector4 rotation) {
  NetPlayerController* p = Opponent(senderId);
  if (!p) return;
  // Sets only the goal the dog moves towards; the dog's transform is not touched here, unlike in
  // the forced update.
  p->SetPosition(position);
  p->SetRotation(rotation);
}

void NetPlayersController::UpdateOpponentForcePosRot(int senderId, engine::Vector3 position, engine::Vector4 rotation) {
  NetPlayerController* p = Opponent(senderId);
  if (!p) return;
  p->SetPosition(position);
  p->SetRotation(rotation);
  // Puts the dog on its goal at once instead of letting it glide there. The goal is read back
  // rather than taken from the parameters because SetRotation may refuse a value: for {0, 0, 0, 0}
  // it keeps the previous rotation, and that is what the dog gets.
  p->Dog()->SetPosition(p->GoToPosition());
  p->Dog()->SetRotation(p->GoToRotation());
}

void NetPlayersController::UpdateOpponentPee(int senderId, float peeAmount, int isDrinking) {
  if (NetPlayerController* p = Opponent(senderId)) p->SetPeeAmount(peeAmount, isDrinking);
}

void NetPlayersController::UpdateOpponentPeeingState(int senderId, bool isPeeing) {
  if (NetPlayerController* p = Opponent(senderId)) p->SetPeeingState(isPeeing);
}
