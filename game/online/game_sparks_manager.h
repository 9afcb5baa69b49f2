#pragma once
// The game's one client of its backend: sign-in and account linking, the
// account read into the saved record, a server-side event for every change
// of progress, and a running copy of the backend's clock. Requests go out
// through the backend client library; every reply arrives later, on the
// main thread, from the library's pump that this service runs each frame.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/time/routine.h"
#include "framework/core/callback.h"
#include "framework/core/date_time.h"
#include "game/foundation/enum_korvane.h"
#include "engine/objects/connection.h"
#include "game/foundation/game_sparks_client.h"
#include "game/online/match_records.h"
#include "game/online/rt_session_info.h"
#include "game/online/offer_records.h"
#include "platform/ad_network.h"
#include "platform/backend_client.h"
#include "platform/rt_session.h"
#include "wire/rt_ops.h"

namespace Zelvo::Analytics {
class CustomEvent;
}
namespace platform {
class MatchmakingRequest;
class Product;
}

namespace Net {

class GameSparksManager : public GameSparksClient {
 public:
  using AuthenticationResponse = platform::AuthenticationResponse;
  using ChangeUserDetailsResponse = platform::ChangeUserDetailsResponse;

  GameSparksManager();
  ~GameSparksManager() override;

  void Initialize(const Zelvo::Parameters& parameters) override;
  void DeInitialize() override;

  // --- State ---
  bool IsPlayerAuthenticated() const override { return _playerAuthenticated; }
  bool IsMatchmakingActive() const override { return _matchMakingStarted; }
  const platform::BackendData& Currencies() const { return _currenciesData; }
  const std::string& DisplayName() const { return _displayName; }
  Zelvo::DateTime ServerTimeNow() const override { return _serverTimeNow; }
  bool HasServerTime() const override { return _serverTimeKnown; }
  void WhenServerTimeKnown(Zelvo::Callback<> action) override;
  Zelvo::DateTime NextShopRefreshTime() const { return _nextShopRefreshTime; }
  bool IsGameCenterLinked() const { return _isGameCenterLinked; }
  bool IsGooglePlayLinked() const { return _isGooglePlayLinked; }
  bool IsUserPasswordAccount() const { return _isUserPasswordAccount; }
  bool Tutorial_Gift() const { return _tutorialGift; }
  // The tutorials the backend has kept as reported (its "TUTORIALS"), in
  // order: read with the account and added to by each accepted report.
  const std::vector<int>& TutorialsReported() const { return _tutorialsReported; }
  bool IsTutorialReported(int tutorialID) const;
  // The backend's user id of the signed-in account ("" before any account read).
  const std::string& PlayerID() const { return _playerID; }

  // --- Sign-in and account linking ---
  void DeviceLoginPlayer(AuthenticationCallback callback);
  void DeviceLoginPlayer(std::string displayName, AuthenticationCallback callback) override;
  // Register, or sign in when the user name exists already.
  void LoginPlayer(std::string displayname, std::string username, std::string password);
  void LoginPlayer(std::string username, std::string password, AuthenticationCallback callback) override;
  void RegisterWithUsernamePassword(std::string username, std::string password,
                                    Zelvo::Callback<ChangeUserDetailsResponse> callback);
  void AccountLoginDataEvent(std::string loginType, int loginValue);
  void GooglePlayLogin(std::string AuthCode, std::string displayName, AuthenticationCallback callback) override;
  void GooglePlayLink(std::string AuthCode, std::string displayName, Zelvo::Callback<bool> callback);
  void GooglePlayUnlink(Zelvo::Callback<bool> callback);
  void PlayerChangeData(std::string displayName, Zelvo::Callback<bool> callback);
  void LogoutPlayer() override;

  // --- Account data ---
  void RefreshPlayerData(Zelvo::Callback<bool> callback) override;
  void RetrieveDogData(Zelvo::Callback<bool> callback) override;
  void RetrieveCardData();

  // --- Dog and progress events ---
  void UnlockDog(int dogID, std::string name, EnumKorvane::DogSex sex, std::string acquisitionType, Zelvo::Callback<bool> callback);
  void UpdateDogTimer(int dogID, int activityID, Zelvo::DateTime time, Zelvo::Callback<bool> callback) override;
  void UpdateDogFeelings(int dogID, engine::Vector3 feelingValues, Zelvo::Callback<bool> callback) override;
  void AddVictory(int dogID, Zelvo::Callback<bool> callback);
  void TutorialCompleted(int tutorialID, Zelvo::Callback<bool> callback);
  void ChangeDogName(int dogID, std::string name, EnumKorvane::DogSex sex, Zelvo::Callback<bool> callback);
  void UnlockCard(int cardID) override;
  void Grant_ELO(int eloAmount);
  void Grant_SoftCoins(int softCoins, Zelvo::Callback<bool> callback);
  // A match's pay: the backend pays what it booked for this match and says
  // how much; callback(paid) on an answer, nothing when refused. softCoins
  // is this device's own count, sent as the amount.
  void Grant_MatchPay(int softCoins, const std::string& matchId, Zelvo::Callback<std::optional<int>> callback);
  void Grant_HardCoins(int hardCoins, Zelvo::Callback<bool> callback);
  void AddLastMatchPosition(int newPosition, Zelvo::Callback<bool> callback);

  // --- Server time ---
  void Get_ServerTime() override;
  void Get_ServerTime(Zelvo::Callback<Zelvo::DateTime> callback);
  void Get_Time(Zelvo::Callback<Zelvo::DateTime> callback);
  void Get_Time();

  // --- Matchmaking and the real-time session ---
  static constexpr const char* MULTI_MATCH_SHORT_CODE = "MULTI_MCH";
  void StartMatchmaking(int elo);
  void EndMatchmaking();
  void CancelMatchMakingOnMainMenu();
  void CloseSession();
  const RTSessionInfo& SessionInfo() const { return _sessionInfo; }
  // The session of the current match; nothing before the first match.
  const platform::RTSession* Session() const { return _session.get(); }
  // Hooked on the root's level-loaded event: op 202 two seconds after the
  // gameplay scene loaded, "ClearNetPlayersController" after any other.
  void LevelLoaded(int level);

  // --- Real-time packets ---
  // Each sender returns 0 when the packet went out, else the session's error
  // (1 also when there is no session).
  using Targets = std::vector<int>;
  static constexpr int OC_GAMEPLAY_POSITION = wire::op::kPosition;
  static constexpr int OC_GAMEPLAY_POSITION_ROTATION = wire::op::kPositionRotation;
  static constexpr int OC_GAMEPLAY_PEE_AMOUNT = wire::op::kPeeAmount;
  static constexpr int OC_GAMEPLAY_PEE_STATE = wire::op::kPeeState;
  static constexpr int OC_GAMEPLAY_FORCE_POSITION_ROTATION = wire::op::kForcePositionRotation;
  int SendData(engine::Vector3 value, const Targets& targetPlayers);
  int SendPositionRotation(int player, engine::Vector3 position, engine::Quaternion rotation,
                           const Targets& targetPlayers);
  int SendPeeAmount(int player, float value, int isDrinking, const Targets& targetPlayers);
  int SendData(int player, int value, const Targets& targetPlayers);
  int SendForcePositionRotation(int player, engine::Vector3 position, engine::Quaternion rotation,
                                const Targets& targetPlayers);
  // A fountain's table: its id and six parameters (isOn is not sent).
  int SendFontData(const FontData& font, const Targets& targetPlayers);
  int SendFontParameterChange(const FontModification& modification, const Targets& targetPlayers);
  int SendGlorpData(const GlorpMapData& glorpMap, const Targets& targetPlayers);
  int SendPlayerReady(int dogID, const Targets& targetPlayers);
  int SendPlayerLevel(int playerID, int level, const Targets& targetPlayers);
  // picker: the player number of the dog that took the stick; the relay
  // credits a human's own pickups to it, none to the rivals a device drives.
  int SendPickedBonestick(int spawnerID, int groupId, int picker, const Targets& targetPlayers);
  int SendBonestickSpawnerData(int spawnerID, int spawnerGroupId, const Targets& targetPlayers);
  int SendBonestickSpawnerModification(float minTime, float maxTime, const Targets& targetPlayers);
  int SendBonestickGroupModification(int groupId, float activation, float activation_maxValue, float deactivation,
                                     float deactivation_maxValue, int biscuitsMax, const Targets& targetPlayers);
  int SendBonestickAmount(int player, int bonesticks, const Targets& targetPlayers);
  int SendPlayerUsesSkill(int playerID, int skillID, const Targets& targetPlayers);
  int SendPlayerClickSkill(int playerID, int skillID, const Targets& targetPlayers);
  int SendPlayerUnclickSkill(int playerID, int skillID, const Targets& targetPlayers);
  int SendGreenBallBounce(int ballID, engine::Vector3 position, engine::Vector3 direction, bool hasCollisionWithPlayer,
                          int playerID, const Targets& targetPlayers);
  int SendSkillVictims(const SkillVictims& choice, const Targets& targetPlayers);
  // Every packet the session hands over becomes its bus event here.
  void OnPacketReceived(const platform::RTPacket& packet);
  // Packets dropped on receipt: malformed, out of range, or not from the peer
  // allowed to send them.
  std::size_t DroppedPackets() const { return _droppedPackets; }

  // --- Virtual goods, shop and shelter rotation ---
  // Lists the goods; the shop's offers are raised as "GetShopData", then the rotation runs.
  void ListVirtualGoods();
  // Lists the goods; the shelter's offers are kept and raised as
  // "GetDogShelterData", then the rotation runs.
  void ListVirtualGoodsDogs() override;
  // The shelter's offers of the last listing; nothing before the first.
  const std::optional<std::vector<DogShelterItem::DogShelterItemData>>& virtualGoodsDogShelter() const {
    return _virtualGoodsDogShelter;
  }
  void DogShelterTimeCalculation(Zelvo::DateTime serverTimeNow);
  bool CheckShelterRefresh(Zelvo::DateTime serverNow);
  void PopulateDogShelterSequenceRandomly();
  void PopulateDogCardSequence();
  void PopulateSkillCardSequence();
  static int EvaluatePlayerLevel(std::int64_t eloPoints);
  bool RandomSequenceContainsID(int id) const;
  void RefreshShelterDate(int year, int month, int day, int quarter);
  void RefreshShelterDog(int currentDog, int currentDogCard, int numDogCards, int currentSkillCard, int numSkillCards);
  void RetrieveDogShelterRefreshData();

  // --- Purchases and economy events ---
  // The two parts of a store receipt the backend verifies; both empty when
  // the receipt cannot be read.
  struct GooglePurchaseData {
    explicit GooglePurchaseData(const std::string& receipt);
    std::string inAppPurchaseData;
    std::string inAppDataSignature;  // empty when the store left the signing to its side beside the backend
    bool parsed = false;
    bool Parsed() const { return parsed && !inAppPurchaseData.empty(); }
  };
  void BuyShopItem(std::string itemID, int currency);
  void ConsumeShopItem(std::string itemID);
  void AdoptDog(std::string itemID, int currency, int dogID, Zelvo::Callback<bool> callback);
  void ConsumeDogShelterItem(std::string itemID, int dogID, Zelvo::Callback<bool> callback);
  void BuyShopItemWithRealMoney(std::string itemID, std::string appStoreID);
  // The store reports a product bought (the purchase service's notification).
  void ProductBought(platform::Product* product);
  void ConvertSoftcoinsToHardcoins(int softCoins, int hardCoins, Zelvo::Callback<bool> callback);
  void Grant_Card(std::string cardName, int numCards);
  void Upgrade_Dog(int dogID, int numCards, int numSoftcoins, Zelvo::Callback<bool> callback);
  void Upgrade_Card(int cardID, int numCards, int numSoftcoins, Zelvo::Callback<bool> callback);
  void BuyCard(std::string cardName, int cardAmount, int softcurrencyAmount, int type, Zelvo::Callback<bool> callback);
  void GrantLootbox(std::string lootbox, Zelvo::Callback<bool> callback);

  // The redirect address of the games-services sign-in (a deployment
  // setting: GLORP_GAMES_SERVICES_REDIRECT_URI).
  static std::string GamesServicesRedirectUri();

 protected:
  void ManagerUpdate() override;
  void ManagerPause(bool paused) override;

 private:
  using LogEventHandler = std::function<void(const platform::LogEventResponse&)>;
  struct Attribute {
    std::string name;
    bool isText;
    std::int64_t number;
    std::string text;
  };
  static Attribute Number(std::string name, std::int64_t value) { return {std::move(name), false, value, {}}; }
  static Attribute Text(std::string name, std::string value) { return {std::move(name), true, 0, std::move(value)}; }

  // A new log-event request with its attributes in order, sent at once.
  void SendLogEvent(const std::string& eventKey, const std::vector<Attribute>& attributes, LogEventHandler onReply);
  // A completion-callback event: callback(true) after onSuccess, false on errors.
  void SendWithCallback(const std::string& eventKey, const std::vector<Attribute>& attributes,
                        std::function<void()> onSuccess, Zelvo::Callback<bool> callback);

  // Sends the account read; onSuccess runs before callback(true).
  void ReadAccount(std::function<void(const platform::AccountDetailsResponse&)> onSuccess,
                   Zelvo::Callback<bool> callback);
  void AuthorizingPlayer(std::string username, std::string password);
  void OnSignInFailed(const AuthenticationResponse& reply);
  // The backend has ended the session: signs the same account in again the
  // way it last signed in, without the events of a new sign-in; done(false),
  // and signed out, when that fails or gives another account.
  void SignInAgain(std::function<void(bool renewed)> done);
  void ProcessScriptData(const platform::AccountDetailsResponse& reply);
  void ApplyDogGroup(const platform::BackendData& scriptData);
  void ApplyCardGroup(const platform::BackendData& scriptData);
  void ApplyShelterGroup(const platform::BackendData& scriptData);
  void ApplyShopGroup(const platform::BackendData& scriptData);
  void ApplyLastMatchesGroup(const platform::BackendData& scriptData);
  void ApplyTutorialsGroup(const platform::BackendData& scriptData);
  bool ApplyFlagsAndUserId(const platform::AccountDetailsResponse& reply);

  // Server time: one "GET_TIME" whose answer goes to onTime (UTC).
  void RequestTime(std::function<void(std::optional<Zelvo::DateTime>)> onTime);
  void SetServerTime(Zelvo::DateTime serverTime);
  // Runs the write now, or once the first server reading arrives; it gets the
  // distance by which that reading moved the clock copy.
  void AfterServerTime(std::function<void(Zelvo::TimeSpan)> write);
  void SendDogTimer(int dogID, int activityID, Zelvo::DateTime time, Zelvo::Callback<bool> callback);
  void SendDogFeelings(int dogID, engine::Vector3 feelingValues, Zelvo::Callback<bool> callback);

  void ReportDogUnlocked(int dogID, const std::string& acquisitionType);
  // Registers the event with the analytics service, marks it ready and keeps it until sent.
  void SendAnalytics(std::unique_ptr<Zelvo::Analytics::CustomEvent> event);

  // Sign-in succeeded: receipts the store handed over before are sent, and
  // goods left owned by an interrupted purchase are consumed with the next read.
  void OnSignedIn();
  void ResumeOwnedGoods(const platform::BackendData& owned);
  void ConsumeAnswered(const std::string& itemID);

  // Rotation: the slot whose report is on its way, and the rotation state
  // before it, put back when the backend refuses the slot.
  struct RotationState {
    std::vector<int> shelter, dogCards, skillCards;
    int currentDog = 0, currentDogCard = 0, dogCardsBought = 0, currentSkillCard = 0, skillCardsBought = 0;
  };
  struct SlotInFlight {
    int year, month, day, quarter;
    std::optional<RotationState> before;
  };
  RotationState TakeRotationState() const;
  void PutRotationStateBack(const RotationState& state);
  std::vector<int> AvailableShelterDogs() const;
  void ReadListing(const platform::ListVirtualGoodsResponse& reply, bool shelter);

  // Purchases.
  void SendPurchaseAnalytics(const std::string& itemID);
  void VerifyReceipt(std::string productId, GooglePurchaseData data);
  // A text a vendor's stand-in beside the backend signs; done gets the
  // signature, or nothing when it was refused.
  void SignByStandIn(const char* kind, std::string data, std::function<void(std::optional<std::string>)> done);
  void SendAdReward(platform::Reward proof);
  // A reward's answer came (or it was never sent): grants waiting for it go.
  void AdRewardAnswered();
  // A refused economy event: the record goes back to the backend's values.
  void PutRecordBack();
  // An economy event: onAccepted on an answer without errors; else
  // callback(false) and the record put back.
  void SendEconomyEvent(const std::string& eventKey, const std::vector<Attribute>& attributes,
                        std::function<void(GameSparksManager&)> onAccepted, Zelvo::Callback<bool> callback);
  void OnRewardedAdCompleted(bool completed);
  // A soft-coin grant waits while a rewarded ad's reward is on its way to the backend.
  void SendSoftCoins(int softCoins, Zelvo::Callback<bool> callback);

  // Matchmaking and the session.
  void HookMatchmakingMessages();
  void SendEndMatchmaking(bool raiseCanceled);
  void OnMatchFoundMessage(const platform::BackendMessage& message);
  void OnMatchNotFoundMessage(const platform::BackendMessage& message);
  void OnSessionTerminatedMessage(const platform::BackendMessage& message);
  void StartNewRTSession();
  void OnPlayerConnectedToGame(int peerId);
  void OnPlayerDisconnected(int peerId);
  void OnSessionLost(const std::string& reason);
  void OnRTReady(bool isReady);
  engine::Routine DelayStart(std::uint64_t sceneLoad);
  int SendPacket(int opCode, platform::RTDelivery delivery, const platform::RTData& data, const Targets& targets,
                 bool skipWithoutSession);
  void DropPacket(const platform::RTPacket& packet, const std::string& why);
  // May this sender speak for that player (own dog, or the rival it drives)?
  bool SpeaksFor(int sender, int player) const;
  // The receive path's handler of each op (game_sparks_packets.cpp).
  friend struct PacketHandlers;

  platform::BackendClient& Client() const { return platform::BackendClient::Instance(); }

  std::string _currentMatchType;
  bool _playerAuthenticated = false;
  // How the session was opened, so that it can be opened again the same way.
  enum class SignedInBy { Nobody, Device, UserName, GamesServices };
  SignedInBy _signedInBy = SignedInBy::Nobody;
  std::string _playerID;
  bool _matchMakingStarted = false;
  platform::BackendData _currenciesData = platform::BackendData::object();
  std::string _displayName;
  Zelvo::DateTime _serverTimeNow;
  Zelvo::DateTime _nextShopRefreshTime;
  bool _isGameCenterLinked = false;
  bool _isGooglePlayLinked = false;
  bool _isUserPasswordAccount = false;
  bool _tutorialGift = false;
  std::vector<int> _tutorialsReported;

  std::unique_ptr<platform::RegistrationRequest> _registrationRequest;
  std::unique_ptr<platform::AuthenticationRequest> _authenticationRequest;
  std::unique_ptr<platform::ChangeUserDetailsRequest> _changeUserDetailsRequest;
  std::unique_ptr<platform::AccountDetailsRequest> _accountDetailsRequest;
  std::unique_ptr<platform::MatchmakingRequest> _startMatchmakingRequest;
  std::unique_ptr<platform::MatchmakingRequest> _endMatchmakingRequest;
  std::unique_ptr<platform::RTSession> _session;
  RTSessionInfo _sessionInfo;
  // Callbacks of a session that is no longer current carry an old number.
  std::uint64_t _sessionGeneration = 0;
  bool _matchFoundSinceStart = false;
  bool _pauseCancelSent = false;
  // Counts scene loads, so op 202 goes only for a scene still shown.
  std::uint64_t _sceneLoads = 0;
  int _rivalDrivers[5] = {};  // rival peer id -> the peer driving it (ops 400, 401)
  std::size_t _droppedPackets = 0;

  bool _serverTimeKnown = false;
  bool _serverTimeRequested = false;
  std::vector<std::function<void(Zelvo::TimeSpan)>> _waitingForServerTime;

  // Analytics events, kept until the analytics service has sent them.
  std::vector<std::unique_ptr<Zelvo::Analytics::CustomEvent>> _analyticsEvents;

  // Goods and rotation.
  std::optional<std::vector<DogShelterItem::DogShelterItemData>> _virtualGoodsDogShelter;
  std::optional<SlotInFlight> _slotInFlight;

  // Purchases.
  std::string _itemIDToBeConsumed;
  engine::Connection _productPurchased;
  engine::Connection _rewardedAdCompleted;
  struct PendingReceipt {
    std::string productId;
    GooglePurchaseData data;
  };
  std::vector<PendingReceipt> _receiptsBeforeSignIn;
  bool _resumeOwnedGoods = false;
  std::map<std::string, int> _goodsBeingConsumed;  // consumptions on their way, by short code
  int _adRewardsInFlight = 0;
  std::vector<std::function<void()>> _grantsAfterAdReward;
};

}  // namespace Net
