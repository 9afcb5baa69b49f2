/*
 * Runs the boot canvas against a scripted backend and checks which calls it makes, in what order,
 * and which scene it ends up loading. The fixture registers the scene names, installs a data
 * manager, a scene loader and the scripted client as services, and records the name of each loaded
 * scene. A typical test prepares the record, calls Boot, lets game time pass the sign-in delay,
 * raises the remote-settings update and then plays the backend by invoking the stored callbacks.
 * No backend call answers by itself, so the test decides how far a sign-in chain gets.
 */
#include "game/foundation/empty_scene.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/testing/log_capture.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_driver.h"
#include "engine/objects/world.h"
#include "framework/core/game.h"
#include "game/foundation/blackboard_variables.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/scene_loader.h"
#include "game/foundation/scenes_names.h"
#include "game/foundation/testing/foundation_test_support.h"
#include "platform/games_services.h"
#include "platform/remote_settings.h"

namespace {

using Reply = platform::AuthenticationResponse;
using platform::BackendData;

// A backend client that records the boot's calls and answers when told.
class ScriptedBackend : public FoundationTesting::ClockOnlyBackend {
 public:
  // In order of arrival. Comparing the whole vector also catches a wrong order and an unexpected
  // extra call.
  std::vector<std::string> calls;
  // Each holds the callback of the latest call of its kind. A retry overwrites it, so the next
  // reply goes to the new chain.
  AuthenticationCallback login, google, device;
  Zelvo::Callback<bool> dogData;
  std::string googleCode, googleName, deviceName;

  // The password is dropped and only the user name is recorded, hence the expected entry
  // "LoginPlayer walker".
  void LoginPlayer(std::string user, std::string, AuthenticationCallback cb) override {
    calls.push_back("LoginPlayer " + user);
    login = cb;
  }
  void GooglePlayLogin(std::string code, std::string name, AuthenticationCallback cb) override {
    calls.push_back("GooglePlayLogin");
    googleCode = code;
    googleName = name;
    google = cb;
  }
  void DeviceLoginPlayer(std::string name, AuthenticationCallback cb) override {
    calls.push_back("DeviceLoginPlayer");
    deviceName = name;
    device = cb;
  }
  void Get_ServerTime() override { calls.push_back("Get_ServerTime"); }
  // The callback is discarded, so a boot that waited for this reply would load no scene in these
  // tests.
  void RefreshPlayerData(Zelvo::Callback<bool>) override { calls.push_back("RefreshPlayerData"); }
  void RetrieveDogData(Zelvo::Callback<bool> cb) override {
    calls.push_back("RetrieveDogData");
    dogData = cb;
  }
  void ListVirtualGoodsDogs() override { calls.push_back("ListVirtualGoodsDogs"); }
  // Matches whole entries: after a stored-account sign-in, Count("LoginPlayer") is 0, because the
  // entry also carries the user name.
  int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
};

Reply Ok(bool newPlayer = false) { return Reply(BackendData{{"displayName", "Rex"}, {"newPlayer", newPlayer}}); }
Reply Refused(const char* why) { return Reply(BackendData{{"error", {{"DETAILS", why}}}}); }

// A panel that shows and hides at once.
class InstantPanel : public PanelFade {
 public:
  // Counts calls instead of reading the state, so a test can require that the panel was asked for
  // exactly once.
  int enables = 0;
  // The callback is dropped: whatever the caller passes to Enable does not run here.
  void Enable(Zelvo::Callback<>) override {
    ++enables;
    gameObject()->SetActive(true);
  }
  void Disable() override { gameObject()->SetActive(false); }
  bool PanelEnabled() const override { return gameObject()->activeSelf(); }
};

// The pointers to the canvas parts are null until Boot sets them, and a further Boot in the same
// test overwrites them.
struct EmptySceneTest : FoundationTesting::FoundationTest {
  engine::World& world = engine::World::Get();
  ScriptedBackend scripted;
  Data::DataManager* data = nullptr;
  EmptyScene* boot = nullptr;
  InstantPanel* retry = nullptr;
  InstantPanel* update = nullptr;
  engine::Button* button = nullptr;
  std::vector<std::string> loaded;
  engine::Connection token;

  void SetUp() override {
    FoundationTest::SetUp();
    // The match scene must be among these: without a "Level" setting it is Gameplayv7, and the
    // boot signs nobody in while the match scene is missing from the build.
    for (const char* s : {"Empty", "MainMenu", "Gameplayv7", "Tutorial_Intro"}) world.AddSceneToBuild(s, nullptr);
    token = world.SceneLoaded().Connect([this](const engine::Scene& s) { loaded.push_back(s.name()); });
    auto* root = engine::GameObject::Create("Game");
    // The data manager and the loader must outlive the boot scene, which goes away when the next
    // scene loads; some tests boot again after that.
    world.DontDestroyOnLoad(root);
    data = root->AddComponent<Data::DataManager>();
    data->dogList = DogList::Load("Dogs/DogList");
    data->Initialize({});
    // Builds one DogsData entry per catalogue dog, which AdoptDog needs to find its index.
    data->GameData().Reset(*data->dogList);
    services.Set(Comp::MainGame::dataManager, data);
    auto* loader = root->AddComponent<SceneLoader>();
    loader->Initialize({});
    services.Set(Comp::MainGame::sceneLoader, loader).Set(Comp::MainGame::gamesparksManager, &scripted);
    // Without an account the chain passes games services by and ends at the device sign-in, the
    // default path of these tests.
    platform::GamesServices::Get().SetTestAccount(std::nullopt);
    engine::Application::SetVersion("1.0");
    platform::RemoteSettings::Get().SetValues(BackendData::object());
    world.Step();
  }
  void TearDown() override {
    // The handler captures this fixture, so it must be disconnected before the fixture is
    // destroyed.
    token.Disconnect();
    // What the boot signed in to and the settings the test gave it.
    platform::GamesServices::Get().SignOut();
    platform::RemoteSettings::Get().SetValues(BackendData::object());
    FoundationTest::TearDown();
  }

  // The boot scene's canvas as the game builds it, its panels showing at once.
  void Boot() {
    const BootCanvas canvas = BuildBootCanvas(PanelOf<InstantPanel>());
    boot = canvas.controller;
    // The cast is valid only because the canvas was built with PanelOf<InstantPanel>().
    retry = static_cast<InstantPanel*>(canvas.retryPanel);
    button = canvas.retryButton;
    update = static_cast<InstantPanel*>(canvas.updatePanel);
  }
  // The values go in before the signal is raised, so a handler that reads the settings during
  // Updated sees the new ones.
  void RemoteUpdate(const BackendData& values = BackendData::object()) {
    platform::RemoteSettings::Get().SetValues(values);
    platform::RemoteSettings::Get().Updated().Raise();
  }
  // Steps whole frames until the end is reached, so it may overshoot by part of a frame. The 1e-6
  // keeps a rounding error from costing an extra frame: from 2.0, RunSeconds(0.5) stops once the
  // time is at least 2.499999.
  void RunSeconds(double s) {
    const double end = engine::Time::GameTime() + s;
    while (engine::Time::GameTime() < end - 1e-6) world.Step();
  }
  // Takes the id as the index into DogsData; at() throws when the catalogue has no such entry.
  void AdoptDog(int id) { data->GameData().DogsData.at(static_cast<std::size_t>(id)).adopted = true; }
  void StoredAccount() {
    data->GameData().Username = "walker";
    data->GameData().Password = "secret";
  }
};

TEST_F(EmptySceneTest, AStoredAccountWithADogGoesHomeAfterAskingForTheShelter) {
  StoredAccount();
  AdoptDog(1);
  Boot();
  // Half a second is past kSignInDelay (0.3), so the update signs in within the call itself, and
  // the assertion below needs no step before it.
  RunSeconds(0.5);
  RemoteUpdate();
  ASSERT_EQ(scripted.calls, std::vector<std::string>{"LoginPlayer walker"});
  scripted.login(Ok());
  // The destination hangs on this reply: true with an adopted dog leads home, true without one to
  // the intro, and false to the retry panel.
  scripted.dogData(true);
  EXPECT_EQ(scripted.calls, (std::vector<std::string>{"LoginPlayer walker", "Get_ServerTime", "RefreshPlayerData",
                                                      "RetrieveDogData", "ListVirtualGoodsDogs"}));
  EXPECT_TRUE(boot->SceneChosen());
  // The scene is chosen at once but loaded later in game time; 2.5 s leaves room for the load.
  RunSeconds(2.5);
  EXPECT_EQ(loaded, std::vector<std::string>{"MainMenu"});
}

TEST_F(EmptySceneTest, TheChainFallsThroughToTheDeviceAndANewPlayerGetsTheIntro) {
  struct Case {
    const char* what;
    bool stored;
    bool gamesAccount;
    std::vector<std::string> before;  // the calls before the device sign-in
  };
  const Case cases[] = {
      {"no stored account, no games services", false, false, {}},
      {"stored account refused, no games services", true, false, {"LoginPlayer walker"}},
      {"stored account refused, games services refused by the backend", true, true,
       {"LoginPlayer walker", "GooglePlayLogin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scripted.calls.clear();
    loaded.clear();
    // Reset and HardReset leave the user name and password alone, so an account stored by one case
    // would otherwise carry over to the next.
    data->GameData().Username.reset();
    if (c.stored) StoredAccount();
    data->GameData().DisplayName = "Player 7";
    AdoptDog(0);  // a new account resets the record whatever it held
    platform::GamesServices::Get().SetTestAccount(
        c.gamesAccount ? std::optional(platform::GamesServicesAccount{"g-1", "Gamer"}) : std::nullopt);
    Boot();
    // The id is kept because the load destroys the controller, after which the pointer must not be
    // used.
    const engine::ObjectId bootId = boot->Id();
    RunSeconds(0.5);
    RemoteUpdate();
    if (c.stored) scripted.login(Refused("UNRECOGNISED"));
    world.Step();  // the games-services answer comes a frame later
    if (c.gamesAccount) {
      EXPECT_EQ(scripted.googleName, "Gamer");
      EXPECT_EQ(scripted.googleCode.size(), 48u);
      scripted.google(Refused("code"));
    }
    std::vector<std::string> expected = c.before;
    expected.push_back("DeviceLoginPlayer");
    EXPECT_EQ(scripted.calls, expected);
    EXPECT_EQ(scripted.deviceName, "Player 7");
    // A new player needs no dog data: the intro loads although no RetrieveDogData reply is given.
    scripted.device(Ok(/*newPlayer=*/true));
    EXPECT_FALSE(data->GameData().DogsData[0].adopted);
    RunSeconds(2.5);
    EXPECT_EQ(loaded, std::vector<std::string>{"Tutorial_Intro"});
    EXPECT_FALSE(engine::Object::IsAlive(bootId)) << "the boot scene went with the load";
  }
}

// An existing player without an adopted dog also gets the intro, but only after the dog data has
// arrived, and the shelter list is not requested.
TEST_F(EmptySceneTest, GamesServicesSignInGoesToTheDestination) {
  platform::GamesServices::Get().SetTestAccount(platform::GamesServicesAccount{"g-1", "Gamer"});
  Boot();
  RunSeconds(0.5);
  RemoteUpdate();
  world.Step();
  ASSERT_EQ(scripted.calls, std::vector<std::string>{"GooglePlayLogin"});
  scripted.google(Ok());
  scripted.dogData(true);  // no adopted dog
  RunSeconds(2.5);
  EXPECT_EQ(loaded, std::vector<std::string>{"Tutorial_Intro"});
  EXPECT_EQ(scripted.Count("ListVirtualGoodsDogs"), 0);
}

TEST_F(EmptySceneTest, ADogDataFailureOffersARetryInsteadOfTheIntro) {
  // The local record has an adopted dog, yet the failed fetch must load neither scene until a
  // retry succeeds.
  AdoptDog(2);
  Boot();
  RunSeconds(0.5);
  RemoteUpdate();
  world.Step();
  scripted.device(Ok());
  scripted.dogData(false);
  RunSeconds(2.5);
  EXPECT_TRUE(loaded.empty());
  EXPECT_TRUE(retry->gameObject()->activeSelf());
  ASSERT_TRUE(engine::UiDriver::Click(button));
  EXPECT_FALSE(retry->gameObject()->activeSelf());
  // The fresh chain asks games services again, and that answer takes a frame before the device
  // sign-in follows.
  world.Step();
  EXPECT_EQ(scripted.Count("DeviceLoginPlayer"), 2);
  scripted.device(Ok());
  scripted.dogData(true);
  RunSeconds(2.5);
  EXPECT_EQ(loaded, std::vector<std::string>{"MainMenu"});
}

TEST_F(EmptySceneTest, AnyDeviceFailureOffersOneRetryHandler) {
  for (const char* why : {"timeout", "UNRECOGNISED", "malformed"}) {
    SCOPED_TRACE(why);
    scripted.calls.clear();
    Boot();
    RunSeconds(0.5);
    RemoteUpdate();
    world.Step();
    engine::LogCapture log;
    scripted.device(Refused(why));
    EXPECT_TRUE(retry->gameObject()->activeSelf());
    // One handler while the panel is offered and none after the tap; a leftover one would start an
    // extra chain on a later tap.
    EXPECT_EQ(button->onClick.Count(), 1u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "EmptyScene::DeviceLogin"));
    ASSERT_TRUE(engine::UiDriver::Click(button));
    EXPECT_EQ(button->onClick.Count(), 0u);
    world.Step();
    EXPECT_EQ(scripted.Count("DeviceLoginPlayer"), 2);
    // No scene loads in this test, so the canvas is removed by hand; otherwise the earlier
    // controller would still be there for the next round's update.
    engine::DestroyImmediate(boot->gameObject());
    engine::DestroyImmediate(retry->gameObject());
  }
}

TEST_F(EmptySceneTest, TheRetryPanelComesAfterTenSecondsWithoutAValidMatchScene) {
  Boot();
  engine::LogCapture log;
  RemoteUpdate({{"Level", "NoSuchArena"}});
  EXPECT_EQ(ScenesNames::Gameplay(), "");
  // The wait is said, with the setting that caused it.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "\"Level\" (\"NoSuchArena\") names no match scene of the build"));
  // 9.9 s is short of kRetryAfterSeconds (10); the further 0.2 s brings the wait to about 10.1 s,
  // past the limit.
  RunSeconds(9.9);
  EXPECT_FALSE(retry->gameObject()->activeSelf());
  RunSeconds(0.2);
  ASSERT_TRUE(retry->gameObject()->activeSelf());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "the retry panel is shown"));
  EXPECT_TRUE(scripted.calls.empty());

  // The settings are fixed meanwhile; the tap re-runs the remote step.
  platform::RemoteSettings::Get().SetValues(BackendData::object());
  ASSERT_TRUE(engine::UiDriver::Click(button));
  world.Step();
  EXPECT_EQ(scripted.calls, std::vector<std::string>{"DeviceLoginPlayer"});
  // A failure now swaps the handler instead of adding a second one.
  scripted.device(Refused("timeout"));
  EXPECT_EQ(button->onClick.Count(), 1u);
}

TEST_F(EmptySceneTest, TheSignInWaitsForTheFirstThirdOfASecond) {
  Boot();
  RemoteUpdate();  // within the first 0.3 s
  EXPECT_TRUE(scripted.calls.empty());
  // 0.2 s and one step are still short of kSignInDelay (0.3); the second 0.2 s passes it and the
  // delayed sign-in runs.
  RunSeconds(0.2);
  world.Step();
  EXPECT_TRUE(scripted.calls.empty());
  RunSeconds(0.2);
  world.Step();
  EXPECT_EQ(scripted.calls, std::vector<std::string>{"DeviceLoginPlayer"});
}

TEST_F(EmptySceneTest, OneChainAtATime) {
  Boot();
  RunSeconds(0.5);
  RemoteUpdate();
  RemoteUpdate();
  // Lets the games-services answer arrive; a second chain would show up as a second device
  // sign-in.
  world.Step();
  EXPECT_EQ(scripted.Count("DeviceLoginPlayer"), 1);
  EXPECT_EQ(boot->SignInChainsStarted(), 1);
}

TEST_F(EmptySceneTest, TheVersionGate) {
  struct Case {
    const char* published;
    const char* preview;
    const char* installed;
    bool passes;
  };
  // Versions are compared as exact text: 1.0.0 is not 1.0, and V1 is not v1. An installed 1.1 is
  // refused beside a published 1.0 unless the preview version is 1.1 too.
  const Case cases[] = {{"1.0", "", "1.0", true},    {"1.0", "", "1.1", false},  {"1.0", "1.1", "1.1", true},
                        {"", "", "0.9", true},       {"1.0", "", "1.0.0", false}, {"v1", "", "V1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.published) + "/" + c.preview + " installed " + c.installed);
    scripted.calls.clear();
    // These values are global and outlive a case; a version left from the case before could let
    // this one pass.
    Remote::publishedVersion.clear();
    Remote::previewVersion.clear();
    engine::Application::SetVersion(c.installed);
    Boot();
    RunSeconds(0.5);
    engine::LogCapture log;
    RemoteUpdate({{"App_Version", c.published}, {"App_Version_Preview", c.preview}});
    world.Step();
    EXPECT_EQ(scripted.Count("DeviceLoginPlayer"), c.passes ? 1 : 0);
    EXPECT_EQ(update->enables, c.passes ? 0 : 1);
    EXPECT_EQ(log.Contains(engine::LogLevel::Error, "The app is not updated. Try to update the app and re-open the app."),
              !c.passes);
    engine::DestroyImmediate(boot->gameObject());
    engine::DestroyImmediate(update->gameObject());
  }
}

TEST_F(EmptySceneTest, TheRemoteValuesReachTheTuningFieldsAndTheTriggerCount) {
  Boot();
  // With both limits at 4 there is no range to draw from, so the trigger count is exactly 4.
  RemoteUpdate({{"Notification_Time_Hungry", 6.0}, {"Rewarded_Bonus_Wash", 7}, {"Ad_Interstitial_Count_Min", 4},
                {"Ad_Interstitial_Count_Max", 4}});
  EXPECT_FLOAT_EQ(GlobalVariables::hoursHungry, 6);
  EXPECT_EQ(Remote::rewardedAdMultiplierWash, 7);
  EXPECT_EQ(ScenesNames::Gameplay(), "Gameplayv7");
  auto trigger = [] {
    return Zelvo::Game::Blackboard().GetVariable<int>(BlackBoardVariables::InterstitialTriggerCount, true);
  };
  EXPECT_EQ(trigger(), 4);
  // The draw is random, hence the repeats. The top limit is excluded, so 5 and 10 give 5 to 9. The
  // chain begun by the first update is still unanswered, and the values are applied all the same.
  for (int i = 0; i < 50; ++i) {
    RemoteUpdate({{"Ad_Interstitial_Count_Min", 5}, {"Ad_Interstitial_Count_Max", 10}});
    EXPECT_GE(trigger(), 5);
    EXPECT_LE(trigger(), 9);
  }
}

}  // namespace
