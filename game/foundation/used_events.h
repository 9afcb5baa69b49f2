#pragma once
// The game's event names on the bus. Each name's text is its own field
// name; publishers and subscribers pass the field, never a copy of the text.
// Fields are compile-time names: a raise through one needs no hashing, and
// each converts to its text.

#include <array>
#include <string_view>

#include "framework/core/event_name.h"

// Every event name, in declaration order.
#define GLORP_USED_EVENTS(X) \
  X(ResourcesLoaded) \
  X(ClearRenderTexture) \
  X(IA_AskPath) \
  X(IA_ReceivePath) \
  X(IA_AskFontPath) \
  X(UpdatePlayerFillBar) \
  X(StartLevelCameraIntro) \
  X(OnFinishedLevelCameraIntro) \
  X(StartCountdown) \
  X(StartMatch) \
  X(EndMatch) \
  X(HalfTimeMatch) \
  X(RushTimeMatch) \
  X(SetRandomPlayersStartPosition) \
  X(SetRandomPlayersColors) \
  X(RefreshColorSetting) \
  X(HUD_SetPlayerGlorpComponent) \
  X(HUD_DeactivateGlorp) \
  X(SendGlorpMapData) \
  X(DogDataRetrieved) \
  X(Refresh_Positions_Gameplay) \
  X(Player_Get_Bone) \
  X(OnNetLogginError) \
  X(OnNetLoggedIn) \
  X(OnNetLoggedOut) \
  X(OnNetStartMatchmaking) \
  X(OnNetStartMatchmakingError) \
  X(OnMatchMakingCanceled) \
  X(OnNetPlayerConnected) \
  X(OnNetPlayerDisconnected) \
  X(OnNetGameSessionReady) \
  X(OnNetTransformUpdated) \
  X(OnNetTransformRotUpdated) \
  X(OnNetForceTransformRotUpdated) \
  X(OnNetPeeUpdated) \
  X(OnNetIsPeeingUpdated) \
  X(OnNetGlobalResults) \
  X(OnNetClockSync) \
  X(OnNetStartGame) \
  X(OnNetRefreshFontState) \
  X(OnMatchFound) \
  X(ClearNetPlayersController) \
  X(OnPlayerDataRetrieved) \
  X(InstantiateBonestick) \
  X(BonestickPicked) \
  X(RefreshPlayerBonestickCount) \
  X(SendPlayerLevel) \
  X(UpdatedPlayerLevel) \
  X(OnNetAIPlayerConnected) \
  X(OnNetAIPlayerOwnership) \
  X(AIAskAreaData) \
  X(GridGeneratorSendAreaData) \
  X(EnableLoadingScreen) \
  X(DisableLoadingScreen) \
  X(SetIdleBreakersEnabledOrNot) \
  X(ActivityFinished) \
  X(ActivityFinished_Water) \
  X(ActivityFinished_Food) \
  X(ActivityFinished_Exercise) \
  X(AI_Arrived_Destination) \
  X(AI_MoveToDrink) \
  X(AI_MoveToEat) \
  X(AI_FollowBall) \
  X(Activity_Exercise_Dog_Arrived) \
  X(Bowl_StartDrinking) \
  X(Bowl_StartEating) \
  X(Exercise_DogArrivedWithBall) \
  X(Animation_Celebration) \
  X(BrushCompleted) \
  X(PlayMenuMusic) \
  X(OnSoundsLoopUpdate) \
  X(AddSoftCoins) \
  X(AddHardCoins) \
  X(AnimateSoftCoins) \
  X(GetShopData) \
  X(GetDogShelterData) \
  X(DogUnlocked) \
  X(BuyItemSuccess) \
  X(BuyItemError) \
  X(SetBonesCapacityHUD) \
  X(RefreshBonesHUD) \
  X(RefreshSkillInteractuable) \
  X(PlayerUsesSkill) \
  X(PlayerClickSkill) \
  X(PlayerUnclickSkill) \
  X(PlayerPicksUpFakeStickbone) \
  X(InstantiateFakeStickBone) \
  X(ThrowBoomball) \
  X(GreenBallBounce) \
  X(GameplayTutorial_Finished) \
  X(SkillTutorial_Finished) \
  X(Tutorial_Gift_Onclick) \
  X(Tutorial_Gift_Opened) \
  X(Tutorial_DogCenter_Opened) \
  X(Tutorial_Dog_Picked) \
  X(Tutorial_Dog_UpgradeClicked) \
  X(Tutorial_Dog_Upgraded) \
  X(Tutorial_Feelings_MinigameStarted) \
  X(Tutorial_Feelings_MinigameFinished) \
  X(Tutorial_Skill_EnableHUD) \
  X(FeelsMinigamesBubbleDisappear) \
  X(FeelsCelebration) \
  X(SendIngameSkillMessage)

class UsedEvents {
 public:
#define GLORP_DECLARE_NAME(name) static constexpr Zelvo::EventName<#name> name{};
  GLORP_USED_EVENTS(GLORP_DECLARE_NAME)
#define GLORP_LIST_NAME(name) std::string_view(name),
  static constexpr std::array All{GLORP_USED_EVENTS(GLORP_LIST_NAME)};
#undef GLORP_LIST_NAME
#undef GLORP_DECLARE_NAME
};
