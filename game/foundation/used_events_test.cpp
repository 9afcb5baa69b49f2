/*
 * Pins down the names, keys, payload types and constants that other code relies on by exact value.
 * The event list is checked at run time against a hand-written copy and against the bus's hash,
 * while the payload rules are checked by static_assert, so a breach there stops the build. One
 * test sends a real event through the bus to show that field and text lead to the same channel.
 * The rest hold blackboard keys, tags, constants and enum numbers to literals, so a rename or a
 * reordering shows up as a failure.
 */
#include "game/foundation/used_events.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "framework/core/const.h"
#include "framework/core/notifications.h"
#include "framework/core/string_helper.h"
#include "game/foundation/blackboard_variables.h"
#include "game/foundation/const.h"
#include "game/foundation/enum_korvane.h"

namespace {

// The event names in declaration order, as the bus must see them.
const std::vector<std::string_view> kEventNames{
    "ResourcesLoaded", "ClearRenderTexture", "IA_AskPath", "IA_ReceivePath", "IA_AskFontPath",
    "UpdatePlayerFillBar", "StartLevelCameraIntro", "OnFinishedLevelCameraIntro", "StartCountdown",
    "StartMatch", "EndMatch", "HalfTimeMatch", "RushTimeMatch", "SetRandomPlayersStartPosition",
    "SetRandomPlayersColors", "RefreshColorSetting", "HUD_SetPlayerGlorpComponent", "HUD_DeactivateGlorp",
    "SendGlorpMapData", "DogDataRetrieved", "Refresh_Positions_Gameplay", "Player_Get_Bone",
    "OnNetLogginError", "OnNetLoggedIn", "OnNetLoggedOut", "OnNetStartMatchmaking",
    "OnNetStartMatchmakingError", "OnMatchMakingCanceled", "OnNetPlayerConnected",
    "OnNetPlayerDisconnected", "OnNetSessionLost", "OnNetGameSessionReady", "OnNetTransformUpdated", "OnNetTransformRotUpdated",
    "OnNetForceTransformRotUpdated", "OnNetPeeUpdated", "OnNetIsPeeingUpdated", "OnNetGlobalResults",
    "OnNetClockSync", "OnNetStartGame", "OnNetRefreshFontState", "OnMatchFound",
    "ClearNetPlayersController", "OnPlayerDataRetrieved", "InstantiateBonestick", "BonestickPicked",
    "RefreshPlayerBonestickCount", "SendPlayerLevel", "UpdatedPlayerLevel", "OnNetAIPlayerConnected",
    "OnNetAIPlayerOwnership", "AIAskAreaData", "GridGeneratorSendAreaData", "EnableLoadingScreen",
    "DisableLoadingScreen", "SetIdleBreakersEnabledOrNot", "ActivityFinished", "ActivityFinished_Water",
    "ActivityFinished_Food", "ActivityFinished_Exercise", "AI_Arrived_Destination", "AI_MoveToDrink",
    "AI_MoveToEat", "AI_FollowBall", "Activity_Exercise_Dog_Arrived", "Bowl_StartDrinking",
    "Bowl_StartEating", "Exercise_DogArrivedWithBall", "Animation_Celebration", "BrushCompleted",
    "PlayMenuMusic", "OnSoundsLoopUpdate", "AddSoftCoins", "CareGrantRefused", "AddHardCoins", "AnimateSoftCoins",
    "GetShopData", "GetDogShelterData", "DogUnlocked", "BuyItemSuccess", "BuyItemError",
    "SetBonesCapacityHUD", "RefreshBonesHUD", "RefreshSkillInteractuable", "PlayerUsesSkill",
    "PlayerClickSkill", "PlayerUnclickSkill", "PlayerPicksUpFakeStickbone", "InstantiateFakeStickBone",
    "ThrowBoomball", "GreenBallBounce", "SkillVictimsChosen", "GameplayTutorial_Finished", "SkillTutorial_Finished",
    "Tutorial_Gift_Onclick", "Tutorial_Gift_Opened", "Tutorial_DogCenter_Opened", "Tutorial_Dog_Picked",
    "Tutorial_Dog_UpgradeClicked", "Tutorial_Dog_Upgraded", "Tutorial_Feelings_MinigameStarted",
    "Tutorial_Feelings_MinigameFinished", "Tutorial_Skill_EnableHUD", "FeelsMinigamesBubbleDisappear",
    "FeelsCelebration", "SendIngameSkillMessage",
};

// All is generated from the macro list and kEventNames is typed by hand, so adding, removing or
// moving an event means editing both, and the count as well.
TEST(UsedEventsTest, EveryNameInDeclarationOrder) {
  // ASSERT stops the test here on a wrong count, before the long comparison of the two lists is
  // printed.
  ASSERT_EQ(UsedEvents::All.size(), 106u);
  EXPECT_EQ(std::vector<std::string_view>(UsedEvents::All.begin(), UsedEvents::All.end()), kEventNames);
}

// The fields declared above the foundation (game/online/online_events.h,
// game/match/match_events.h) are checked alike in game/match/match_events_test.cpp.
TEST(UsedEventsTest, FieldsReadBackTheirOwnNames) {
  // One field of each kind declared in the header is sampled: no payload, several payloads, a
  // single payload, and a bare name.
  EXPECT_EQ(UsedEvents::ResourcesLoaded, "ResourcesLoaded");
  EXPECT_EQ(UsedEvents::RefreshSkillInteractuable, "RefreshSkillInteractuable");
  EXPECT_EQ(UsedEvents::PlayerUsesSkill, "PlayerUsesSkill");
  EXPECT_EQ(UsedEvents::BonestickPicked, "BonestickPicked");
}

// The compiler's key of every field is the bus's hash of its text, so a
// raise through the field and one through the text meet.
TEST(UsedEventsTest, EveryFieldsKeyIsTheHashOfItsText) {
// The event list is expanded a second time, now with a macro that writes one check for each entry.
// The variadic part swallows the payload types, which the key does not depend on, and the name is
// streamed so that a failure says which event it was.
#define GLORP_CHECK_KEY(name, ...) \
  EXPECT_EQ(decltype(UsedEvents::name)::key, Zelvo::StringHelper::Hash(#name)) << #name;
// Entries of the A kind expand to nothing, because their fields are declared in headers this test
// does not include.
#define GLORP_DECLARED_ABOVE(name)
  // The arguments stand for the E, F, A and N kinds in that order; swapping the third with another
  // would name fields that do not exist here.
  GLORP_USED_EVENTS(GLORP_CHECK_KEY, GLORP_CHECK_KEY, GLORP_DECLARED_ABOVE, GLORP_CHECK_KEY)
#undef GLORP_DECLARED_ABOVE
#undef GLORP_CHECK_KEY
}

// A field takes only the payload it is declared with: another payload, or a
// name declared without one, does not compile.
template <class Event, class... Args>
concept RaisableAs = requires(const Event& event, const Args&... args) {
  // Inside a requires expression an ill-formed call makes the concept false instead of breaking
  // the build. That is what lets the refusals below be asserted.
  Zelvo::Notifications<Args...>::Invoke(event, args...);
};
// The same question for subscribing: whether a handler with these argument types can be added to
// the event.
template <class Event, class... Args>
concept HeardAs = requires(const Event& event, const Zelvo::Callback<Args...>& handler) {
  Zelvo::Notifications<Args...>::AddListener(event, handler);
};
using Transform = decltype(UsedEvents::OnNetTransformUpdated);
// The declared payload is a player number and a Vector3, and exactly that is accepted.
static_assert(RaisableAs<Transform, int, engine::Vector3>);
// A payload cut short is refused.
static_assert(!RaisableAs<Transform, int>);
// The right count with a wrong type is refused as well; a Vector4 does not pass for a Vector3.
static_assert(!RaisableAs<Transform, int, engine::Vector4>);
// Subscribers are held to the same payload as publishers, so a handler that could never be called
// does not compile.
static_assert(!HeardAs<Transform, int>);
// An event with several forms accepts each of them, here the int alone and, below, the int with a
// position.
static_assert(RaisableAs<decltype(UsedEvents::RefreshBonesHUD), int>);
static_assert(RaisableAs<decltype(UsedEvents::RefreshBonesHUD), int, engine::Vector3>);
// A bool would convert to int in an ordinary call, but payload types must match exactly.
static_assert(!RaisableAs<decltype(UsedEvents::RefreshBonesHUD), bool>);
// A bare name cannot be raised even without arguments, which sets it apart from an event declared
// with an empty payload.
static_assert(!RaisableAs<decltype(UsedEvents::BonestickPicked)>);

// The subscription uses the text and the raise uses the field, so the count reaches 1 only if both
// resolve to the same channel. The payload types, int and float, must agree on both sides too.
TEST(UsedEventsTest, ARaiseThroughAFieldReachesASubscriberByText) {
  int heard = 0;
  auto listener = Zelvo::Notifications<int, float>::Connect("UpdatePlayerFillBar",
                                                           Zelvo::Callback<int, float>([&](int, float) { ++heard; }));
  Zelvo::Notifications<int, float>::Invoke(UsedEvents::UpdatePlayerFillBar, 1, 0.5f);
  EXPECT_EQ(heard, 1);
}

// Each key's text must equal its own field name, and both are written out so that a typo in either
// shows.
TEST(BlackBoardVariablesTest, KeysReadBackTheirOwnNames) {
  const std::pair<std::string_view, std::string_view> keys[] = {
      {BlackBoardVariables::BlackBoard_Session_Matches_Started, "BlackBoard_Session_Matches_Started"},
      {BlackBoardVariables::BlackBoard_Session_Matches_Completed, "BlackBoard_Session_Matches_Completed"},
      {BlackBoardVariables::BlackBoard_Session_Bubble_Minigame_Completed,
       "BlackBoard_Session_Bubble_Minigame_Completed"},
      {BlackBoardVariables::BlackBoard_Minigame_Started, "BlackBoard_Minigame_Started"},
      {BlackBoardVariables::BlackBoard_Minigame_Completed, "BlackBoard_Minigame_Completed"},
      {BlackBoardVariables::MatchPlayed, "MatchPlayed"},
      {BlackBoardVariables::MatchFirstPlace, "MatchFirstPlace"},
      {BlackBoardVariables::InterstitialTriggerCount, "InterstitialTriggerCount"},
  };
  // Every pair is checked even after a failure, since EXPECT does not end the test.
  for (const auto& [field, name] : keys) EXPECT_EQ(field, name);
}

// Tags and layers are looked up by text, as in the AI's comparison with "Font", so a changed
// spelling would still compile.
TEST(FixedNamesTest, TagsAndLayers) {
  EXPECT_EQ(Tags::Untagged, "Untagged");
  EXPECT_EQ(Tags::Respawn, "Respawn");
  EXPECT_EQ(Tags::Finish, "Finish");
  EXPECT_EQ(Tags::EditorOnly, "EditorOnly");
  EXPECT_EQ(Tags::MainCamera, "MainCamera");
  EXPECT_EQ(Tags::Player, "Player");
  EXPECT_EQ(Tags::GameController, "GameController");
  EXPECT_EQ(Layers::Default, "Default");
}

// The game and the framework each declare these constants, and the two sets must agree. STREQ is
// used for the C strings because EQ would compare their addresses, not their characters.
TEST(FixedNamesTest, ConstMatchesTheFrameworkConst) {
  EXPECT_STREQ(Const::GAMEDATA_FILENAME, Zelvo::Const::GAMEDATA_FILENAME);
  EXPECT_STREQ(Const::GAMEDATA_FILENAME, "data.xml");
  EXPECT_EQ(Const::PIXEL_PER_UNIT, Zelvo::Const::PIXEL_PER_UNIT);
  EXPECT_EQ(Const::MIN_TOUCH_DISTANCE, Zelvo::Const::MIN_TOUCH_DISTANCE);
  // Held to a literal as well as to the framework's value, so changing both declarations together
  // is still noticed.
  EXPECT_EQ(Const::MIN_TOUCH_DISTANCE_SQR, 400);
  EXPECT_EQ(Const::MIN_TOUCH_DISTANCE_SQR, Zelvo::Const::MIN_TOUCH_DISTANCE_SQR);
  EXPECT_EQ(Const::MAX_TOUCHES, 5);
  EXPECT_STREQ(Const::PLAYER_PREFS_GAME_DATA_KEY, "Gamedata");
  EXPECT_EQ(Const::MAX_SFX_AUDIO_AT_TIME, 8);
}

// The numbers themselves are fixed, so inserting a member in front of these shifts them and fails
// the test. CurrencyType is not contiguous in what is checked: NONE is 0 and the coins start at 3.
TEST(EnumKorvaneTest, Values) {
  EXPECT_EQ(static_cast<int>(EnumKorvane::DogSex::BOY), 0);
  EXPECT_EQ(static_cast<int>(EnumKorvane::DogSex::GIRL), 1);
  EXPECT_EQ(static_cast<int>(EnumKorvane::DogSex::UNDEFINED), 2);
  EXPECT_EQ(static_cast<int>(EnumKorvane::CurrencyType::NONE), 0);
  EXPECT_EQ(static_cast<int>(EnumKorvane::CurrencyType::SOFTCOIN), 3);
  EXPECT_EQ(static_cast<int>(EnumKorvane::CurrencyType::HARDCOIN), 4);
  EXPECT_EQ(static_cast<int>(EnumKorvane::CurrencyType::MONEY), 5);
  EXPECT_EQ(static_cast<int>(EnumKorvane::DogActivities::FOOD), 0);
  EXPECT_EQ(static_cast<int>(EnumKorvane::DogActivities::GIFT), 4);
  EXPECT_EQ(static_cast<int>(EnumKorvane::Platforms::ANDROID), 0);
  EXPECT_EQ(static_cast<int>(EnumKorvane::Platforms::IOS), 1);
}

// Stored records hold the member's name, so renaming a member changes what can be read back, while
// renumbering does not.
TEST(EnumKorvaneTest, DogSexIsStoredByMemberName) {
  constexpr auto names = XmlEnum(EnumKorvane::DogSex{});
  // The argument only selects the enum; constexpr requires the name table to be usable at compile
  // time.
  EXPECT_EQ(*names.NameOf(EnumKorvane::DogSex::GIRL), "GIRL");
  EXPECT_EQ(*names.ValueOf("UNDEFINED"), EnumKorvane::DogSex::UNDEFINED);
  // Lookup is case-sensitive, and an unknown name gives a null pointer, so callers must test it
  // before dereferencing.
  EXPECT_EQ(names.ValueOf("boy"), nullptr);
}

}  // namespace
