/*
 * Plays a person using the options panel, with clicks, typing and frames run one after another,
 * against a backend in the same process, then checks the widgets, the saved record, the mixer and
 * the log. The fixture owns the services, the text manager and the screen object; a test signs in
 * first where it needs an account, sets the record, and then opens the panel, which reads both as
 * it opens. Backend answers arrive over later frames, so the tests wait on a condition with a
 * frame limit. Restarts and home redraws are counted, not carried out, which lets a test look at
 * the state left for the boot scene.
 */
#include "game/screens/options_panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <sstream>

#include "engine/app/application.h"
#include "engine/testing/log_capture.h"
#include "engine/ui/tree.h"
#include "engine/ui/ui_driver.h"
#include "framework/core/game.h"
#include "framework/core/player_prefs.h"
#include "framework/core/rich_text.h"
#include "framework/services/i18n/localization_manager.h"
#include "framework/services/testing/frame_test_support.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/main_game.h"
#include "game/online/game_services.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/testing/online_test_support.h"
#include "game/screens/demo/options_demo.h"
#include "game/screens/hud_panel_fade.h"
#include "platform/games_services.h"

namespace {

using engine::UiDriver;
namespace tree = engine::tree;

// The options panel on a home screen of its own, against the backend in
// this process, signed in by device, in English.
struct OptionsPanelTest : Zelvo::Testing::FrameTest {
  std::filesystem::path folder;
  // Optional so that TearDown can end the services at a chosen point, after the screen and the
  // text manager are gone.
  std::optional<Net::GameServices> services;
  Zelvo::I18n::LocalizationManager* texts = nullptr;
  std::shared_ptr<engine::AudioMixer> mixer = engine::AudioMixer::Create("Master");
  std::shared_ptr<DogList> dogs = std::make_shared<DogList>(Net::testing::Catalogue(4));
  engine::GameObject* screen = nullptr;
  OptionsPanel* panel = nullptr;
  AccountOptions* account = nullptr;
  int restarts = 0;
  int homeRefreshes = 0;

  void SetUp() override {
    FrameTest::SetUp();
    std::random_device rd;
    // Two random numbers in the name keep test processes that run side by side out of each other's
    // folder.
    folder = std::filesystem::temp_directory_path() / ("options_panel_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(folder);
    // Set before the services start, so that what they and the game keep under the data path lands
    // in the temporary folder.
    engine::Application::SetDataPath(folder);
    Net::GameServices::Options options;
    // The tests sign up and log in many times and check nothing about hash strength, so the least
    // costly setting is enough.
    options.backend.hashStrength = server::HashStrength::Minimum;
    // Games-services codes are the stand-in's own, as the game's run has them.
    options.backend.gamesServicesVerifier = [](const std::string& code, const std::string&) {
      return platform::GamesServices::Get().RedeemServerAuthCode(code);
    };
    services = Net::GameServices::Start(std::move(options));
    // A failure here ends SetUp early and skips the test body, but TearDown still runs; that is
    // why it checks screen for null.
    ASSERT_TRUE(services);
    // Fills the record from the four-dog catalogue; the account tests index into DogsData and
    // expect four entries after the local dogs are forgotten.
    Record().RefreshDogIndexing(*dogs);
    texts = Zelvo::Game::AddManager<Zelvo::I18n::LocalizationManager>();
    texts->LoadLanguage("English");
    Comp::MainGame::i18nManager = texts;
    // The volume test reads this parameter back from the mixer by name, so it has to be exposed
    // before a panel is built.
    mixer->ExposeParameter("MasterVolume", 0);
    screen = engine::GameObject::Create("Screen");
  }

  void TearDown() override {
    // The screen goes first, while the record, the texts and the services its components work with
    // still exist.
    if (screen) engine::World::Get().DestroyImmediate(screen);
    // A static pointer that outlives the test: cleared before the manager it points to is removed,
    // so that it never dangles.
    Comp::MainGame::i18nManager = nullptr;
    Zelvo::Game::RemoveManager<Zelvo::I18n::LocalizationManager>();
    // The client is one instance for the whole process, so it is reset here to keep one test's
    // session and requests out of the next.
    platform::BackendClient::Instance().Reset();
    services.reset();
    // The saved record lives in the player prefs, not with the services, and would otherwise be
    // there for the next test.
    Zelvo::PlayerPrefs::DeleteKey(Data::DataManager::GameDataKey);
    // With an error code given, remove_all reports a failure there instead of throwing, so a file
    // still in use does not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    FrameTest::TearDown();
  }

  Data::GameData& Record() { return services->Record().GameData(); }
  Net::GameSparksManager& Online() { return services->Manager(); }

  // Runs frames until done holds, 900 at most, and returns whether it holds. A condition true at
  // the start costs no frame. It is asked once more after the loop, so what the last frame brings
  // still counts; it must therefore bear being called repeatedly. A second device has a connection
  // of its own and gets its answers when pumped after each frame.
  bool Until(const std::function<bool()>& done, OptionsDemo::SecondDevice* other = nullptr) {
    for (int i = 0; i < 900 && !done(); ++i) {
      Frame();
      if (other) other->Pump();
    }
    return done();
  }

  // Waits for the player id as well as the log-in, because tests compare the id later. A failed
  // ASSERT in this and the other helpers leaves the helper alone; the calling test runs on,
  // already marked as failed.
  void SignInByDevice() {
    Online().DeviceLoginPlayer({});
    ASSERT_TRUE(Until([&] { return Online().IsPlayerAuthenticated() && !Online().PlayerID().empty(); }));
  }

  // Builds the panel and opens it as the home screen does, until a person can use it.
  void Open() {
    panel = BuildOptionsPanel(screen, {mixer, dogs});
    account = panel->gameObject()->GetComponent<AccountOptions>();
    // Takes the place of the builder's scene load, so the test stays on its screen and can count
    // the restarts.
    account->restartGame = Zelvo::Callback<>([this] { ++restarts; });
    panel->refreshHome = Zelvo::Callback<>([this] { ++homeRefreshes; });
    // The panel is built hidden and fades in, so the wait goes on until the language list can
    // really be touched, not just until the panel is active.
    panel->gameObject()->GetComponent<HUD_PanelFade>()->Enable({});
    ASSERT_TRUE(Until([&] { return UiDriver::IsReachable(panel->languageDropdown.Get()); }));
  }

  // A user-name account made by another device, as the demonstration makes it.
  void OtherDeviceSignsUp(const std::string& user, const std::string& password) {
    // Lives just for this call; the account it makes stays in the backend, where the player's
    // device then meets it as somebody else's.
    OptionsDemo::SecondDevice other(*services->Backend(), "second-device");
    bool accepted = false;
    other.SignUp(user, password, [&](bool ok, const std::string&) { accepted = ok; });
    // Waits for an answer of either kind and then checks which it was, so a refusal fails at the
    // check instead of running out the frame limit.
    ASSERT_TRUE(Until([&] { return other.Answered(); }, &other));
    ASSERT_TRUE(accepted);
  }

  // Types into a form and confirms, as a person would.
  void Submit(AccountOptionsForm* form, const std::string& user, const std::string& password) {
    engine::Button* opener = form->formType == AccountOptionsForm::FormType::SIGNUP
                                 ? panel->userPasswordSignUpButton.Get()
                                 : panel->userPasswordLoginButton.Get();
    // A test may submit the same form twice in a row, as the one for empty fields does; the form
    // is then still open and its opener is left alone.
    if (!UiDriver::IsShown(form->gameObject())) {
      ASSERT_TRUE(UiDriver::Click(opener));
    }
    ASSERT_TRUE(Until([&] { return UiDriver::IsReachable(form->confirmButton.Get()); }));
    // Cleared first because a form keeps what was typed when nothing was sent or the backend
    // refused.
    UiDriver::Clear(form->fieldUsername.Get());
    UiDriver::Clear(form->fieldPassword.Get());
    if (!user.empty()) {
      ASSERT_TRUE(UiDriver::Type(form->fieldUsername.Get(), user));
    }
    if (!password.empty()) {
      ASSERT_TRUE(UiDriver::Type(form->fieldPassword.Get(), password));
    }
    ASSERT_TRUE(UiDriver::Click(form->confirmButton.Get()));
  }

  // Looks the words up by id, so the expectations hold whatever the text files say and in
  // whichever language is loaded.
  std::string Message(std::string_view id) const { return texts->GetMessage(id, "missing"); }
};

TEST_F(OptionsPanelTest, OpensWithTheLanguagesTheAccountLinesAndTheDeviceAccountButtons) {
  SignInByDevice();
  Open();
  const engine::Dropdown* list = panel->languageDropdown.Get();
  ASSERT_EQ(list->options().size(), 3u);
  EXPECT_EQ(list->options()[0].text, "English");
  EXPECT_EQ(list->options()[1].text, "Spanish");
  EXPECT_EQ(list->options()[2].text, "Portuguese");
  // The list selects the loaded language, and SetUp loaded English, the first entry.
  EXPECT_EQ(list->value(), 0);
  EXPECT_EQ(panel->oskelTagText->text, "Account: ");
  EXPECT_EQ(panel->socialTagText->text, "Games services: GooglePlay");
  EXPECT_EQ(tree::Find<engine::Text>(panel->gameObject(), "Title")->text, "Options");
  // A device account: sign up or log in, no log-out; not linked: the link and its hint.
  EXPECT_TRUE(UiDriver::IsClickable(panel->userPasswordSignUpButton.Get()));
  EXPECT_TRUE(UiDriver::IsClickable(panel->userPasswordLoginButton.Get()));
  EXPECT_FALSE(UiDriver::IsShown(panel->userPasswordLogoutButton->gameObject()));
  EXPECT_TRUE(UiDriver::IsClickable(panel->linkSocialButton.Get()));
  EXPECT_FALSE(UiDriver::IsShown(panel->unlinkSocialButton->gameObject()));
  EXPECT_TRUE(UiDriver::IsShown(panel->buttonTooltip.Get()));
}

TEST_F(OptionsPanelTest, TheSavedUserNameShowsAsWrittenWithoutOpeningMarkup) {
  // The name reads like a bold tag. Unescaped, it would switch the label to bold and hide part of
  // the name. No sign-in is needed, since the line takes the name from the record.
  Record().Username = "<b>rex";
  Open();
  EXPECT_EQ(panel->oskelTagText->text, "Account: " + Zelvo::EscapeRichText("<b>rex"));
}

TEST_F(OptionsPanelTest, WithoutTheirTextsTheAccountLinesSayTheIdIsMissing) {
  // Removed before the panel opens, because the account lines get their texts while it opens.
  Zelvo::Game::RemoveManager<Zelvo::I18n::LocalizationManager>();
  Comp::MainGame::i18nManager = nullptr;
  Open();
  EXPECT_EQ(panel->oskelTagText->text, "OSKEL_LOGIN_LABEL not found!");
  EXPECT_EQ(panel->socialTagText->text, "SOCIAL_LOGIN_LABEL not found!");
}

TEST_F(OptionsPanelTest, ChoosingSpanishStoresItReloadsTheTextsAndRelabelsTheList) {
  Open();
  ASSERT_TRUE(UiDriver::PickOption(panel->languageDropdown.Get(), "Spanish"));
  Frame();
  EXPECT_EQ(Record().currentLanguage, "Spanish");
  EXPECT_EQ(texts->Language(), "Spanish");
  const engine::Dropdown* list = panel->languageDropdown.Get();
  // The names in the list are translated too, so the entries change while their order stays:
  // Spanish is still entry 1.
  EXPECT_EQ(list->options()[0].text, "Inglés");
  EXPECT_EQ(list->options()[1].text, "Español");
  EXPECT_EQ(list->options()[2].text, "Portugués");
  EXPECT_EQ(list->value(), 1);
  EXPECT_EQ(list->captionText->text, "Español");
  EXPECT_EQ(tree::Find<engine::Text>(panel->gameObject(), "Title")->text, "Opciones");
  EXPECT_EQ(homeRefreshes, 1);
  // Picked by position, because after the switch to Spanish no entry reads "Portuguese" any more.
  ASSERT_TRUE(UiDriver::PickOption(panel->languageDropdown.Get(), 2));
  Frame();
  EXPECT_EQ(Record().currentLanguage, "Portuguese");
  EXPECT_EQ(list->captionText->text, "Português");
}

TEST_F(OptionsPanelTest, WithNoLanguageOfTheListLoadedTheFirstEntryIsSelected) {
  Open();
  // Moves the selection off entry 0 first; otherwise the later check for 0 would pass even if
  // PopulateDropdown left the selection as it was.
  ASSERT_TRUE(UiDriver::PickOption(panel->languageDropdown.Get(), 1));
  EXPECT_EQ(panel->languageDropdown->value(), 1);
  // No text service: no language is loaded, and the names are the codes.
  Zelvo::Game::RemoveManager<Zelvo::I18n::LocalizationManager>();
  Comp::MainGame::i18nManager = nullptr;
  panel->PopulateDropdown();
  EXPECT_EQ(panel->languageDropdown->value(), 0);
  EXPECT_EQ(panel->languageDropdown->options()[1].text, "Spanish");
}

TEST_F(OptionsPanelTest, AnUnknownLanguageNumberIsLoggedAndChangesNothing) {
  Open();
  const auto saved = Record().currentLanguage;
  engine::LogCapture log;
  // One number past the three entries and one below them, to try both ends of the range check.
  panel->SelectedLanguage(7);
  panel->SelectedLanguage(-1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "OptionsPanel: there is no language 7"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "OptionsPanel: there is no language -1"));
  EXPECT_EQ(texts->Language(), "English");
  EXPECT_EQ(Record().currentLanguage, saved);
  EXPECT_EQ(homeRefreshes, 0);
}

TEST_F(OptionsPanelTest, OneTapOnAHandToggleSetsTheHandOnceThoughBothTogglesChange) {
  Record().LeftHanded = true;
  Open();
  // LeftHanded true goes with the right toggle on, and false with the left one; the expectations
  // after each tap follow the same pairing.
  EXPECT_TRUE(panel->rightHandToggle->isOn());
  EXPECT_FALSE(panel->leftHandToggle->isOn());
  int events = 0;
  // Counts the change events of both toggles, to show that one tap really raises two and that the
  // panel has a second one to ignore.
  for (engine::Toggle* t : {panel->rightHandToggle.Get(), panel->leftHandToggle.Get()})
    t->onValueChanged.AddListener(t, "count", [&](bool) { ++events; });
  // Overwrites the saved record, so that what is found there after the tap must have been written
  // by the tap.
  Zelvo::PlayerPrefs::SetString(Data::DataManager::GameDataKey, "");
  ASSERT_TRUE(UiDriver::Toggle(panel->leftHandToggle.Get()));
  EXPECT_EQ(events, 2);  // both changed
  EXPECT_FALSE(Record().LeftHanded);
  EXPECT_FALSE(panel->rightHandToggle->isOn());
  EXPECT_TRUE(panel->leftHandToggle->isOn());
  EXPECT_TRUE(panel->ToggleValueChanged());
  EXPECT_NE(Zelvo::PlayerPrefs::GetString(Data::DataManager::GameDataKey, ""), "");  // saved
  // A second event in the same frame is the pair's echo, and is ignored.
  panel->OnLeftHandedToggleValueChanged(true);
  // The call passed true, yet the flag kept the value from the tap: the first event of a frame
  // wins.
  EXPECT_FALSE(Record().LeftHanded);
  // The end of the frame lowers the guard, so the next tap counts again. Without that, the hand
  // could be changed just once.
  Frame();
  EXPECT_FALSE(panel->ToggleValueChanged());
  ASSERT_TRUE(UiDriver::Toggle(panel->rightHandToggle.Get()));
  EXPECT_TRUE(Record().LeftHanded);
  EXPECT_TRUE(panel->rightHandToggle->isOn());
  EXPECT_FALSE(panel->leftHandToggle->isOn());
}

TEST_F(OptionsPanelTest, TheVolumeFollowsTheCurveIntoTheRecordAndTheMixer) {
  Open();
  // Loaded from the asset as the builder would, so the check also shows that the panel works with
  // the authored curve.
  const engine::AnimationCurve curve = OptionsPanelTuning::Load().volumeCurve;
  for (const float fraction : {0.0f, 0.1f, 0.4f, 1.0f}) {
    SCOPED_TRACE(fraction);
    ASSERT_TRUE(UiDriver::DragSlider(panel->audioSlider.Get(), fraction));
    EXPECT_FLOAT_EQ(Record().MasterVolume, fraction);
    EXPECT_FLOAT_EQ(Record().MasterVolumeDB, curve.Evaluate(fraction));
    // Starts at 1, above the 0 dB the curve ends at, so a GetFloat that left it untouched could
    // not pass the comparison.
    float level = 1;
    ASSERT_TRUE(mixer->GetFloat("MasterVolume", level));
    EXPECT_FLOAT_EQ(level, Record().MasterVolumeDB);
  }
  // Ours: silent at the bottom, full at the top, louder all the way up.
  EXPECT_FLOAT_EQ(curve.Evaluate(0), -80);
  EXPECT_FLOAT_EQ(curve.Evaluate(1), 0);
  // Compares points 0.01 apart, the first pair being 0.01 and 0. Equal neighbours pass, so flat
  // stretches of the curve are allowed.
  for (float v = 0.01f; v <= 1; v += 0.01f) EXPECT_GE(curve.Evaluate(v), curve.Evaluate(v - 0.01f)) << v;
}

TEST_F(OptionsPanelTest, OpenedAtTheLowestVolumeTheAudioOffMarkerShowsAndMovingUpHidesIt) {
  // Just under kAudioOffBelow, which is 0.005, so the volume counts as off although it is not
  // zero.
  Record().MasterVolume = 0.004f;
  Open();
  engine::GameObject* marker = panel->disabledAudioGO->gameObject();
  EXPECT_FLOAT_EQ(panel->audioSlider->value(), 0.004f);
  EXPECT_TRUE(UiDriver::IsShown(marker));
  // Exactly the threshold: the test is "below", so 0.005 already counts as on and the marker goes.
  panel->audioSlider->SetValue(0.005f);
  // The marker fades out before it is deactivated, hence the wait.
  ASSERT_TRUE(Until([&] { return !marker->activeSelf(); }));
  EXPECT_FLOAT_EQ(Record().MasterVolume, 0.005f);
}

TEST_F(OptionsPanelTest, ASavedVolumeOutOfRangeIsLoggedAndMadeSafe) {
  const struct {
    // Too high is cut to 1 and too low to 0. NaN compares false with both bounds, so a plain clamp
    // would not catch it; it is expected to become full volume.
    float saved, shown;
  } cases[] = {{1.5f, 1}, {-0.2f, 0}, {std::nanf(""), 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    // Set before Open, since the saved volume is checked and corrected while the panel opens.
    Record().MasterVolume = c.saved;
    engine::LogCapture log;
    Open();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "is not between 0 and 1"));
    EXPECT_FLOAT_EQ(panel->audioSlider->value(), c.shown);
    EXPECT_FLOAT_EQ(Record().MasterVolume, c.shown);
    EXPECT_FLOAT_EQ(Record().MasterVolumeDB, panel->audioCurve.Evaluate(c.shown));
    // The next case needs a freshly built panel that reads the record again; the screen itself is
    // kept.
    engine::World::Get().DestroyImmediate(panel->gameObject());
  }
}

TEST_F(OptionsPanelTest, ClosingThePanelSavesTheRecord) {
  Open();
  Record().LeftHanded = false;
  Zelvo::PlayerPrefs::SetString(Data::DataManager::GameDataKey, "");
  ASSERT_TRUE(UiDriver::Click(tree::Find<engine::Button>(panel->gameObject(), "Close")));
  // Closing fades first and then deactivates the panel, so the save is looked for once the panel
  // is off.
  ASSERT_TRUE(Until([&] { return !panel->gameObject()->activeSelf(); }));
  EXPECT_NE(Zelvo::PlayerPrefs::GetString(Data::DataManager::GameDataKey, ""), "");
}

TEST_F(OptionsPanelTest, TheLoadedTuningFallsBackWithALogLineWhenTheAssetIsMissing) {
  engine::LogCapture log;
  const OptionsPanelTuning tuning = OptionsPanelTuning::Load("Screens/NoSuchPanel");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "OptionsPanel: Screens/NoSuchPanel is missing"));
  EXPECT_FLOAT_EQ(tuning.volumeCurve.Evaluate(0), -80);
  EXPECT_FLOAT_EQ(tuning.volumeCurve.Evaluate(1), 0);
  EXPECT_GT(tuning.panelFadeSeconds, 0);
}

// ---- the account ----

TEST_F(OptionsPanelTest, SigningUpGivesTheDeviceAccountAUserNameAndTheNextOpeningShowsLogOut) {
  SignInByDevice();
  // Kept to show afterwards that signing up gives the same player a user name and does not make a
  // second player.
  const std::string own = Online().PlayerID();
  Open();
  engine::LogCapture log;
  Submit(account->signupForm.Get(), "pup_owner", "s3cret-bone");
  EXPECT_FALSE(UiDriver::IsClickable(account->signupForm->confirmButton.Get()));  // greyed while it waits
  ASSERT_TRUE(Until([&] { return !account->signupForm->message->text.empty(); }));
  EXPECT_EQ(account->signupForm->message->text, Message("ACCOUNT_SIGNUP_DONE"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Success Changing player auth data..."));
  EXPECT_EQ(account->signupForm->fieldUsername->text(), "");
  EXPECT_EQ(account->signupForm->fieldPassword->text(), "");
  EXPECT_EQ(Record().Username, "pup_owner");
  EXPECT_EQ(Online().PlayerID(), own);
  // The capture began before the form was sent, so this covers the request and its answer: neither
  // the password nor the user name may reach the log.
  for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find("s3cret-bone"), std::string::npos) << line.text;
  for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find("pup_owner"), std::string::npos) << line.text;
  // The buttons change at the next start of the panel.
  Online().RefreshPlayerData({});
  ASSERT_TRUE(Until([&] { return Online().IsUserPasswordAccount(); }));
  engine::World::Get().DestroyImmediate(panel->gameObject());
  Open();
  EXPECT_EQ(panel->oskelTagText->text, "Account: pup_owner");
  EXPECT_TRUE(UiDriver::IsClickable(panel->userPasswordLogoutButton.Get()));
  EXPECT_FALSE(UiDriver::IsShown(panel->userPasswordSignUpButton->gameObject()));
  EXPECT_FALSE(UiDriver::IsShown(panel->userPasswordLoginButton->gameObject()));
  EXPECT_FALSE(UiDriver::IsShown(panel->buttonTooltip.Get()));  // a user-name account, not linked
}

TEST_F(OptionsPanelTest, ARefusedSignUpIsShownAndKeepsWhatWasTyped) {
  // The name is taken before this player signs in, so the refusal comes from the backend, not from
  // a check in the form.
  OtherDeviceSignsUp("taken_name", "their-pass");
  SignInByDevice();
  Open();
  engine::LogCapture log;
  Submit(account->signupForm.Get(), "taken_name", "my-own-pass");
  ASSERT_TRUE(Until([&] { return !account->signupForm->message->text.empty(); }));
  EXPECT_EQ(account->signupForm->message->text, Message("ACCOUNT_SIGNUP_REFUSED"));
  EXPECT_TRUE(log.Contains("Error Changing player auth data... "));
  EXPECT_EQ(account->signupForm->fieldUsername->text(), "taken_name");
  EXPECT_EQ(account->signupForm->fieldPassword->text(), "my-own-pass");
  // The field still holds the password while the screen shows one star for each of its eleven
  // characters.
  EXPECT_EQ(account->signupForm->fieldPassword->textComponent->text, "***********");
  EXPECT_FALSE(Record().Username.has_value());
  EXPECT_TRUE(UiDriver::IsClickable(account->signupForm->confirmButton.Get()));
  for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find("my-own-pass"), std::string::npos) << line.text;
}

TEST_F(OptionsPanelTest, AnEmptyFieldSendsNothingAndSaysWhy) {
  SignInByDevice();
  Open();
  const struct {
    AccountOptionsForm* form;
    const char *user, *password;
  } cases[] = {{account->signupForm.Get(), "", "pass"},
               {account->signupForm.Get(), "name", ""},
               {account->loginForm.Get(), "", "pass"},
               {account->loginForm.Get(), "name", ""}};
  // The count of requests on their way; if it is the same right after a confirm, nothing was sent.
  const std::size_t before = platform::BackendClient::Instance().Outstanding();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.user) + "/" + c.password);
    engine::LogCapture log;
    Submit(c.form, c.user, c.password);
    EXPECT_EQ(c.form->message->text, Message("ACCOUNT_FIELDS_EMPTY"));
    EXPECT_TRUE(log.Contains("needs a user name and a password; nothing was sent"));
    EXPECT_EQ(platform::BackendClient::Instance().Outstanding(), before);
    EXPECT_TRUE(Online().IsPlayerAuthenticated());
  }
  // Called from code too: nothing happens.
  account->Login("", "x");
  // Goes past the form and its message, so AccountOptions has to refuse the empty value by itself.
  account->ChangeToUsernamePass("x", "");
  EXPECT_EQ(platform::BackendClient::Instance().Outstanding(), before);
  EXPECT_TRUE(Online().IsPlayerAuthenticated());
}

TEST_F(OptionsPanelTest, AWrongPasswordKeepsThePlayerSignedInToItsOwnAccount) {
  // A user-name account that another device signed up.
  OtherDeviceSignsUp("rival_owner", "right-pass");
  // Signing in again takes a different path for each kind of account: by device when no user name
  // is saved, by the saved credentials otherwise. Both passes must end at the player they started
  // with.
  for (const bool ownUserName : {false, true}) {
    SCOPED_TRACE(ownUserName ? "own user-name account" : "own device account");
    SignInByDevice();
    if (ownUserName) {
      bool done = false;
      // Becomes true on success alone, so a refused registration shows as a wait that runs out.
      Online().RegisterWithUsernamePassword("me_myself", "my-pass", Zelvo::Callback<platform::ChangeUserDetailsResponse>(
                                                                        [&](const auto& r) { done = !r.HasErrors(); }));
      ASSERT_TRUE(Until([&] { return done; }));
    }
    const std::string own = Online().PlayerID();
    const auto savedUser = Record().Username;
    const auto savedPassword = Record().Password;
    Open();
    engine::LogCapture log;
    Submit(account->loginForm.Get(), "rival_owner", "wrong-pass");
    EXPECT_FALSE(UiDriver::IsClickable(account->loginForm->confirmButton.Get()));
    // Stays empty until the sign-in after the refusal has been answered, so this one wait covers
    // both round trips.
    ASSERT_TRUE(Until([&] { return account->SignedBackIn().has_value(); }));
    EXPECT_TRUE(*account->SignedBackIn());
    EXPECT_TRUE(Online().IsPlayerAuthenticated());
    EXPECT_EQ(Online().PlayerID(), own);
    EXPECT_EQ(Record().Username, savedUser);
    EXPECT_EQ(Record().Password, savedPassword);
    EXPECT_EQ(account->loginForm->message->text, Message("ACCOUNT_LOGIN_REFUSED"));
    EXPECT_TRUE(log.Contains("Error login: "));
    // A mistyped password is an ordinary event: its log line exists, but below warning level.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning) + log.Count(engine::LogLevel::Error), 0u);
    EXPECT_EQ(account->loginForm->fieldUsername->text(), "rival_owner");
    EXPECT_EQ(restarts, 0);
    for (const auto& line : log.Lines()) {
      EXPECT_EQ(line.text.find("wrong-pass"), std::string::npos) << line.text;
      EXPECT_EQ(line.text.find("rival_owner"), std::string::npos) << line.text;
    }
    engine::World::Get().DestroyImmediate(panel->gameObject());
    // Leaves the next pass to start signed out and with no panel, as the first one did.
    Online().LogoutPlayer();
  }
}

TEST_F(OptionsPanelTest, ARightPasswordSwitchesAccountsForgetsTheLocalDogsAndRestarts) {
  OtherDeviceSignsUp("rival_owner", "right-pass");
  SignInByDevice();
  const std::string own = Online().PlayerID();
  // A level that a fresh entry does not have, so its absence later shows that the old account's
  // dogs were dropped.
  Record().DogsData.at(1).level = 7;
  Open();
  Submit(account->loginForm.Get(), "rival_owner", "right-pass");
  ASSERT_TRUE(Until([&] { return restarts == 1; }));
  EXPECT_EQ(Record().Username, "rival_owner");
  EXPECT_EQ(Record().Password, "right-pass");
  // Forgetting the dogs puts fresh entries in their place: all four catalogue dogs remain, with
  // their progress gone.
  EXPECT_EQ(Record().DogsData.size(), 4u);
  EXPECT_NE(Record().DogsData.at(1).level, 7);
  EXPECT_EQ(account->loginForm->fieldPassword->text(), "");
  // Signed out for the boot scene, which signs in with the saved credentials.
  EXPECT_FALSE(Online().IsPlayerAuthenticated());
  // Plays the boot scene's part, to show that the saved credentials are enough to get into the
  // other account.
  Online().LoginPlayer(*Record().Username, *Record().Password, Net::GameSparksClient::AuthenticationCallback());
  ASSERT_TRUE(Until([&] { return Online().IsPlayerAuthenticated(); }));
  EXPECT_NE(Online().PlayerID(), own);
}

TEST_F(OptionsPanelTest, LoggingOutForgetsTheCredentialsAndTheLocalDogsAndRestarts) {
  SignInByDevice();
  bool done = false;
  Online().RegisterWithUsernamePassword(
      "pup_owner", "pass", Zelvo::Callback<platform::ChangeUserDetailsResponse>([&](const auto&) { done = true; }));
  ASSERT_TRUE(Until([&] { return done; }));
  Online().RefreshPlayerData({});
  ASSERT_TRUE(Until([&] { return Online().IsUserPasswordAccount(); }));
  Record().DogsData.at(2).level = 7;
  Open();
  ASSERT_TRUE(UiDriver::Click(panel->userPasswordLogoutButton.Get()));
  // No frame runs between the click and these checks: logging out finishes within the click and
  // waits for no answer.
  EXPECT_EQ(restarts, 1);
  EXPECT_FALSE(Online().IsPlayerAuthenticated());
  EXPECT_FALSE(Record().Username.has_value());
  EXPECT_FALSE(Record().Password.has_value());
  EXPECT_EQ(Record().DogsData.at(2).level, 1);
  EXPECT_EQ(Record().DogsData.size(), 4u);
}

TEST_F(OptionsPanelTest, LinkingTheGamesServicesSwapsTheButtonsAndItsDebugLogIsForDebugBuildsOnly) {
  platform::GamesServices::Get().SetTestAccount(platform::GamesServicesAccount{"gp-1", "Gamer"});
  const bool debugBuild = engine::Application::IsDebugBuild();
  // These settings belong to the whole process. The destructor puts them back even when an ASSERT
  // leaves the test early.
  struct PutBack {
    bool debugBuild;
    ~PutBack() {
      engine::Application::SetDebugBuild(debugBuild);
      platform::GamesServices::Get().SetTestAccount(std::nullopt);
      platform::GamesServices::Get().SignOut();
    }
  } putBack{debugBuild};
  SignInByDevice();
  Open();
  // Linking and then unlinking returns to the starting state, so the second pass can repeat the
  // same steps as a debug build.
  for (const bool debug : {false, true}) {
    SCOPED_TRACE(debug);
    engine::Application::SetDebugBuild(debug);
    account->SocialLink();
    EXPECT_EQ(platform::GamesServices::Get().DebugLog(), debug);
    ASSERT_TRUE(Until([&] { return !UiDriver::IsShown(panel->linkSocialButton->gameObject()); }));
    EXPECT_TRUE(UiDriver::IsShown(panel->unlinkSocialButton->gameObject()));
    // A device account cannot unlink; the hint says why.
    EXPECT_FALSE(UiDriver::IsClickable(panel->unlinkSocialButton.Get()));
    EXPECT_TRUE(UiDriver::IsShown(account->toolTipButton.Get()));
    // Called directly, because the button cannot be clicked for a device account.
    account->SocialUnlink();
    ASSERT_TRUE(Until([&] { return UiDriver::IsShown(panel->linkSocialButton->gameObject()); }));
    EXPECT_FALSE(UiDriver::IsShown(panel->unlinkSocialButton->gameObject()));
    EXPECT_FALSE(UiDriver::IsShown(account->toolTipButton.Get()));
    // Unlinking hid the hint's button; it is shown again so that the second pass starts like the
    // first.
    account->toolTipButton->SetActive(true);
  }
}

TEST_F(OptionsPanelTest, AFailedGamesServicesSignInLeavesTheButtons) {
  platform::GamesServices::Get().SetTestAccount(std::nullopt);
  SignInByDevice();
  Open();
  account->SocialLink();
  // Nothing on screen is going to change, so there is no condition to wait for; ten frames give a
  // late change the chance to show.
  Frames(10);
  EXPECT_TRUE(UiDriver::IsClickable(panel->linkSocialButton.Get()));
  EXPECT_FALSE(UiDriver::IsShown(panel->unlinkSocialButton->gameObject()));
}

TEST_F(OptionsPanelTest, TheTooltipShowsOnItsButtonAndGoesAtTheNextTouch) {
  Open();
  ASSERT_TRUE(UiDriver::Click(tree::Find<engine::Button>(panel->gameObject(), "TooltipButton")));
  EXPECT_TRUE(UiDriver::IsShown(account->tooltip.Get()));
  // The tooltip must outlast the click that opened it, so a frame without a new press leaves it in
  // place.
  Frame();
  EXPECT_TRUE(UiDriver::IsShown(account->tooltip.Get()));
  // A raw press aimed at no widget: any touch closes the tooltip.
  engine::InputDevice::SetMouseButton(0, true);
  Frame();
  EXPECT_FALSE(account->tooltip->activeSelf());
  // The input state is shared, so the button is let go here, or the next test would start with it
  // held down.
  engine::InputDevice::SetMouseButton(0, false);
}

// ---- the scripted run ----

TEST_F(OptionsPanelTest, TheScriptedRunEndsSignedInToTheOwnAccountAndLogsNoWarning) {
  SignInByDevice();
  const std::string own = Online().PlayerID();
  engine::LogCapture log;
  std::ostringstream out;
  const auto summary = OptionsDemo::Run(screen, *services->Backend(), out);
  // Checked on its own first, because the next line reads the summary; the run's output is printed
  // to show how far it came.
  ASSERT_TRUE(summary) << out.str();
  EXPECT_TRUE(summary->ok()) << out.str();
  EXPECT_EQ(Online().PlayerID(), own);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning) + log.Count(engine::LogLevel::Error), 0u) << out.str();
  const std::string text = out.str();
  // Each piece is searched for in the whole output, so their order in this list does not matter.
  for (const char* step : {"1. Options opened: \"Options\"", "2. Picked Spanish: language Spanish, saved Spanish",
                           "language list: Español (of Inglés, Español, Portugués)", 
                           "4. Volume slider at 0.400", "3. Tapped the ", "5. Second device:", "accepted", "6. Log-in form",
                           "password \"************\"", "confirm greyed while it waits",
                           "7. Signed in again to the player's own account: yes", "all as expected"})
    EXPECT_NE(text.find(step), std::string::npos) << step << "\n" << text;
  // The run types passwords, and the report may show them as stars but not in clear.
  EXPECT_EQ(text.find("wrong-bone"), std::string::npos) << text;
  EXPECT_EQ(text.find("right-bone"), std::string::npos) << text;
}

TEST_F(OptionsPanelTest, TheScriptedRunSaysWhatIsMissingWithoutASignedInPlayer) {
  std::ostringstream out;
  // Nobody signed in, so the run gives no summary. The exact match on its output shows that it
  // stopped before the first step.
  EXPECT_FALSE(OptionsDemo::Run(screen, *services->Backend(), out));
  EXPECT_EQ(out.str(), "Options demo: the player is not signed in\n");
}

}  // namespace
