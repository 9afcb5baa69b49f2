#pragma once
// The game's events on the bus. Each name's text is its own field name;
// publishers and subscribers pass the field, never a copy of the text. Each
// field is the event's one declaration with its payload (Zelvo::BusEvent), so
// a raise or a subscription with other payload types does not compile, and a
// raise through a field needs no hashing. Each field converts to its text.
//
// An event whose payload is a type of a higher area is declared there, beside
// that type, in this same namespace: game/online/online_events.h (records the
// backend and the relay's packets carry) and game/match/match_events.h (the
// grid's requests and paths, the dog, the skill feed). This list still names
// it, so the list of names stays whole.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"
#include "framework/core/bus_event.h"

namespace engine {
class Transform;
}

// Every event name, in declaration order:
//   E(name, payload types...)     declared here with its payload (none: no payload);
//   F(name, Zelvo::Payload<...>...)  declared here with several payloads, each its own channel;
//   A(name)                       declared with its payload by the area that owns the payload's type;
//   N(name)                       a name only: nothing raises or hears it.
#define GLORP_USED_EVENTS(E, F, A, N) \
  E(ResourcesLoaded) \
  E(ClearRenderTexture) \
  A(IA_AskPath) \
  A(IA_ReceivePath) \
  A(IA_AskFontPath) \
  E(UpdatePlayerFillBar, int, float) \
  E(StartLevelCameraIntro) \
  E(OnFinishedLevelCameraIntro) \
  E(StartCountdown) \
  E(StartMatch) \
  E(EndMatch) \
  E(HalfTimeMatch) \
  E(RushTimeMatch) \
  E(SetRandomPlayersStartPosition, std::vector<int>) \
  E(SetRandomPlayersColors, std::vector<int>) \
  E(RefreshColorSetting) \
  A(HUD_SetPlayerGlorpComponent) \
  E(HUD_DeactivateGlorp) \
  A(SendGlorpMapData) \
  E(DogDataRetrieved) \
  E(Refresh_Positions_Gameplay, int) \
  E(Player_Get_Bone) \
  A(OnNetLogginError) \
  E(OnNetLoggedIn) \
  E(OnNetLoggedOut) \
  E(OnNetStartMatchmaking) \
  A(OnNetStartMatchmakingError) \
  E(OnMatchMakingCanceled) \
  E(OnNetPlayerConnected, int) \
  E(OnNetPlayerDisconnected, int) \
  E(OnNetSessionLost, std::string) \
  E(OnNetGameSessionReady, int, std::vector<int>) \
  E(OnNetTransformUpdated, int, engine::Vector3) \
  E(OnNetTransformRotUpdated, int, engine::Vector3, engine::Vector4) \
  E(OnNetForceTransformRotUpdated, int, engine::Vector3, engine::Vector4) \
  E(OnNetPeeUpdated, int, float, int) \
  E(OnNetIsPeeingUpdated, int, bool) \
  A(OnNetGlobalResults) \
  E(OnNetClockSync, int, std::int64_t) \
  A(OnNetStartGame) \
  A(OnNetRefreshFontState) \
  E(OnMatchFound) \
  E(ClearNetPlayersController) \
  E(OnPlayerDataRetrieved) \
  E(InstantiateBonestick, int) \
  N(BonestickPicked) \
  E(RefreshPlayerBonestickCount, int, int) \
  E(SendPlayerLevel, int, int) \
  N(UpdatedPlayerLevel) \
  E(OnNetAIPlayerConnected, int, int, int) \
  E(OnNetAIPlayerOwnership, int, int) \
  E(AIAskAreaData) \
  A(GridGeneratorSendAreaData) \
  E(EnableLoadingScreen) \
  E(DisableLoadingScreen) \
  E(SetIdleBreakersEnabledOrNot, bool) \
  E(ActivityFinished, bool) \
  E(ActivityFinished_Water) \
  E(ActivityFinished_Food) \
  E(ActivityFinished_Exercise) \
  E(AI_Arrived_Destination) \
  E(AI_MoveToDrink, engine::Vector3) \
  E(AI_MoveToEat, engine::Vector3) \
  F(AI_FollowBall, Zelvo::Payload<engine::Transform*>, Zelvo::Payload<engine::Vector3>) \
  E(Activity_Exercise_Dog_Arrived) \
  E(Bowl_StartDrinking) \
  E(Bowl_StartEating) \
  E(Exercise_DogArrivedWithBall, int) \
  E(Animation_Celebration) \
  E(BrushCompleted) \
  E(PlayMenuMusic) \
  E(OnSoundsLoopUpdate, bool) \
  E(AddSoftCoins, int) \
  E(CareGrantRefused, int) \
  E(AddHardCoins, int) \
  E(AnimateSoftCoins) \
  A(GetShopData) \
  A(GetDogShelterData) \
  E(DogUnlocked) \
  E(BuyItemSuccess) \
  E(BuyItemError) \
  E(SetBonesCapacityHUD, int) \
  F(RefreshBonesHUD, Zelvo::Payload<int>, Zelvo::Payload<int, engine::Vector3>) \
  F(RefreshSkillInteractuable, Zelvo::Payload<engine::Vector3>, Zelvo::Payload<engine::Vector3, engine::Vector3>) \
  E(PlayerUsesSkill, int, int) \
  E(PlayerClickSkill, int, int) \
  E(PlayerUnclickSkill, int, int) \
  E(PlayerPicksUpFakeStickbone, int, int) \
  E(InstantiateFakeStickBone, int) \
  E(ThrowBoomball, int) \
  A(GreenBallBounce) \
  A(SkillVictimsChosen) \
  E(GameplayTutorial_Finished) \
  E(SkillTutorial_Finished) \
  E(Tutorial_Gift_Onclick) \
  E(Tutorial_Gift_Opened) \
  E(Tutorial_DogCenter_Opened) \
  E(Tutorial_Dog_Picked) \
  E(Tutorial_Dog_UpgradeClicked) \
  E(Tutorial_Dog_Upgraded) \
  E(Tutorial_Feelings_MinigameStarted) \
  E(Tutorial_Feelings_MinigameFinished) \
  E(Tutorial_Skill_EnableHUD) \
  E(FeelsMinigamesBubbleDisappear) \
  E(FeelsCelebration) \
  A(SendIngameSkillMessage)

namespace UsedEvents {

#define GLORP_LIST_NAME(name, ...) std::string_view(#name),
inline constexpr std::array All{GLORP_USED_EVENTS(GLORP_LIST_NAME, GLORP_LIST_NAME, GLORP_LIST_NAME, GLORP_LIST_NAME)};
#undef GLORP_LIST_NAME

// Whether a name is in the list above: every declaration made elsewhere checks it.
constexpr bool Lists(std::string_view name) {
  for (std::string_view listed : All)
    if (listed == name) return true;
  return false;
}

#define GLORP_DECLARE_EVENT(name, ...) inline constexpr Zelvo::BusEvent<#name __VA_OPT__(, ) __VA_ARGS__> name{};
#define GLORP_DECLARE_FORMS(name, ...) inline constexpr Zelvo::BusEventForms<#name, __VA_ARGS__> name{};
#define GLORP_DECLARED_ABOVE(name)
#define GLORP_DECLARE_NAME(name) inline constexpr Zelvo::EventName<#name> name{};
GLORP_USED_EVENTS(GLORP_DECLARE_EVENT, GLORP_DECLARE_FORMS, GLORP_DECLARED_ABOVE, GLORP_DECLARE_NAME)
#undef GLORP_DECLARE_NAME
#undef GLORP_DECLARED_ABOVE
#undef GLORP_DECLARE_FORMS
#undef GLORP_DECLARE_EVENT

}  // namespace UsedEvents
