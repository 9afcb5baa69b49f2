#pragma once
// The match scene's roster: it turns the relay's announcements into dogs in
// the arena, keyed by peer id. The local player and the remote humans come
// with the start of the game (op 203) and later connections, the rivals
// with op 400; each gets a dog on its start spot, the wiring of whether
// this client drives it, and, for a rival, a made-up profile every client
// derives alike. The roster applies the match's colours (op 206), moves a
// rival to this client when the relay says so (op 401), and hands the
// pose and pee packets of the other dogs to their participants. A second
// after the colours it tells the others the levels of the dogs it drives
// (op 204); a human first heard from after that missed them and is told
// again, alone, so its copies of those dogs have the drivers' levels.
//
// Participant dogs are made by the scene's dog builder; a participant who
// leaves takes its dog with it (each participant gets a fresh dog, so a
// dog never carries another role's wiring).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "engine/math/vector.h"
#include "engine/objects/object.h"
#include "game/online/match_records.h"
#include "game/online/rt_session_info.h"

class AI_Names;
class AI_RandomCountry;
class ColorInfo;
class NetPlayerController;

class NetPlayersController : public engine::Component {
 public:
  using DogBuilder = std::function<engine::GameObject*(engine::Vector3 position)>;

  // The roster that started last; none once it is destroyed.
  static NetPlayersController* Instance() { return instance_.Get(); }

  // Scene values.
  std::shared_ptr<ColorInfo> colorInfo;
  std::shared_ptr<const AI_RandomCountry> ai_CountryData;
  std::shared_ptr<const AI_Names> ai_NamesData;  // loaded when the roster starts, when unset
  DogBuilder dogBuilder;
  // The session the participants come from; none: the online client's.
  const Net::RTSessionInfo* sessionInfo = nullptr;

  // The participants in the order they were added.
  const std::vector<engine::Ref<NetPlayerController>>& Players() const { return players; }
  // The dog of the first participant with that player number; none.
  engine::Transform* GetPlayer(int playerID) const;
  NetPlayerController* Participant(int peerId) const;
  int MyPeerId() const { return _myPeerId; }
  bool MatchReady() const { return _matchReady; }
  const Net::PlayerListInfo& CurrentMatchPlayerInfo() const { return _currentMatchPlayerInfo; }

  // Bus handlers.
  void OnNetSessionStarted(int myPeerId, const std::vector<int>& peerIds);
  void OnNetStartGame(int myPeerId, const std::vector<int>& peerIds, const Net::PlayerListInfo& playerInfo);
  void OnNetPlayerConnected(int peerId);
  void OnNetPlayerDisconnected(int peerId);
  void OnAIPlayerConnected(int peerId, int ownerId, int aiName);
  void OnAIChangeOwnership(int player, int owner);
  void OnPlayerLevel(int player, int level);
  void OnSetRandomColors(const std::vector<int>& newColors);
  void OnNetLoggedOut() { Reset(); }
  void Reset();
  void InvokeRefreshColors();
  void UpdateOpponentPosRot(int senderId, engine::Vector3 position, engine::Vector4 rotation);
  void UpdateOpponentForcePosRot(int senderId, engine::Vector3 position, engine::Vector4 rotation);
  void UpdateOpponentPee(int senderId, float peeAmount, int isDrinking);
  void UpdateOpponentPeeingState(int senderId, bool isPeeing);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  static inline engine::Ref<NetPlayersController> instance_;

  const Net::RTSessionInfo* Session() const;
  NetPlayerController* TakeDog();
  void Add(int peerId, NetPlayerController* participant);
  void TakeProfile(NetPlayerController* participant, int peerId);
  // Puts the dog on start spot k (a child of the scene's "LevelMatch").
  bool Place(NetPlayerController* participant, int spot) const;
  NetPlayerController* Opponent(int senderId) const;
  // Op 204 for every participant driven here; to: those peers, none: all.
  void SendDrivenLevels(const std::vector<int>& to);
  void LogParticipants() const;

  std::map<int, engine::Ref<NetPlayerController>> _playersDict;
  std::vector<engine::Ref<NetPlayerController>> players;
  int _myPeerId = -1;
  bool _matchReady = false;
  Net::PlayerListInfo _currentMatchPlayerInfo;
  int _aiOwnershipCount = 0;
  bool _levelsTold = false;  // the levels of the dogs driven here went out
};
