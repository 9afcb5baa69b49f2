/*
 * Runs the options screen: language, hand and volume settings kept in the saved record, and
 * account actions sent to the backend client. BuildOptionsPanel creates the objects and wires
 * their events to OptionsPanel and AccountOptions. The two forms pass what was typed to
 * AccountOptions, whose callbacks update the form, the buttons or the record when a reply arrives;
 * a completed log-in or a log-out ends in a restart of the game. The record, client and texts are
 * reached through MainGame's static members, which may be null, so the code checks them at each
 * use. Language and volume changes are saved when the panel is disabled, a hand change at once.
 */
#include "game/screens/options_panel.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/files/assets.h"
#include "engine/input/input.h"
#include "engine/ui/tree.h"
#include "framework/core/rich_text.h"
#include "framework/services/i18n/localization_manager.h"
#include "framework/services/i18n/localized_text.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/main_game.h"
#include "game/foundation/scene_loader.h"
#include "game/foundation/scenes_names.h"
#include "game/online/game_sparks_manager.h"
#include "game/screens/hud_panel_fade.h"
#include "platform/games_services.h"

namespace {

// Null while there is no data manager; callers must test the pointer before they read or write a
// setting.
Data::GameData* Record() {
  Data::DataManager* data = Comp::MainGame::dataManager;
  return data ? &data->GameData() : nullptr;
}

void SaveRecord() {
  if (Data::DataManager* data = Comp::MainGame::dataManager) data->SaveGameData();
}

// The cast also gives null when the manager is of another type, so callers treat that case like
// having no backend client.
Net::GameSparksManager* Online() { return dynamic_cast<Net::GameSparksManager*>(Comp::MainGame::gamesparksManager); }

// Also false without a client, in which case Awake offers sign-up and log-in instead of log-out.
bool UserNameAccount() {
  const Net::GameSparksManager* online = Online();
  return online && online->IsUserPasswordAccount();
}

// The fallback is used when there is no localization manager as well as when the manager finds no
// text, so a label gets some text either way.
std::string Message(std::string_view id, std::string_view fallback) {
  const Zelvo::I18n::LocalizationManager* texts = Comp::MainGame::i18nManager;
  return texts ? texts->GetMessage(id, fallback) : std::string(fallback);
}

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (engine::GameObject* o = object.Get()) o->SetActive(active);
}

// Switches the whole game object that carries the component, not the component alone. An empty
// reference is ignored, as in the overload above.
template <class C>
void SetActive(const engine::Ref<C>& component, bool active) {
  if (C* c = component.Get()) c->gameObject()->SetActive(active);
}

void SetInteractable(const engine::Ref<engine::Button>& button, bool interactable) {
  if (engine::Button* b = button.Get()) b->interactable = interactable;
}

// The backend's errors as the log shows them; never what was typed.
std::string ErrorsText(const platform::BackendResponse& reply) { return reply.Errors().dump(); }

}  // namespace

// ---- authored values ----

OptionsPanelTuning OptionsPanelTuning::Load(std::string_view assetPath) {
  // Starts from the built-in values and overwrites them one by one, so a bad entry costs that
  // entry alone and the rest of the asset still counts.
  OptionsPanelTuning tuning;
  const std::string where = "OptionsPanel: " + std::string(assetPath);
  const auto json = engine::Assets::LoadJson(assetPath);
  if (!json || !json->is_object()) {
    engine::Log::Error(where + " is missing or not an object; using the built-in values");
    return tuning;
  }
  std::vector<engine::Keyframe> keys;
  for (const auto& key : json->value("volumeCurve", nlohmann::json::array())) {
    if (!key.is_array() || key.size() != 2 || !key[0].is_number() || !key[1].is_number()) {
      engine::Log::Error(where + ": a volume curve key is not [slider value, dB]; using the built-in curve");
      // One bad key discards the whole curve: with three keys of which the second is malformed,
      // keys ends up empty, the size test below fails and the built-in curve stays. That case logs
      // both errors.
      keys.clear();
      break;
    }
    keys.emplace_back(key[0].get<float>(), key[1].get<float>());
  }
  if (keys.size() >= 2) {
    tuning.volumeCurve = engine::AnimationCurve(std::move(keys));
  } else {
    engine::Log::Error(where + " needs \"volumeCurve\" with two keys or more; using the built-in curve");
  }
  // A missing name keeps the built-in time without a log line. A wrong type, a negative number or
  // a non-finite one keeps it too, but is logged; 0 is accepted.
  auto seconds = [&](const char* name, float& out) {
    const auto it = json->find(name);
    if (it == json->end()) return;
    if (!it->is_number() || it->get<float>() < 0 || !std::isfinite(it->get<float>())) {
      engine::Log::Error(where + ": \"" + name + "\" is not a time in seconds; using " + std::to_string(out));
      return;
    }
    out = it->get<float>();
  };
  seconds("panelFadeSeconds", tuning.panelFadeSeconds);
  seconds("formFadeSeconds", tuning.formFadeSeconds);
  return tuning;
}

// ---- options panel ----

void OptionsPanel::Awake() {
  _panel = gameObject()->GetComponent<HUD_PanelFade>();
  PopulateDropdown();
  const bool userName = UserNameAccount();
  SetActive(userPasswordLogoutButton, userName);
  SetActive(userPasswordSignUpButton, !userName);
  SetActive(userPasswordLoginButton, !userName);
  const Data::GameData* record = Record();
  // The user name is escaped before it goes into the label, since markup characters in it would
  // otherwise be read as rich text tags. Without a record or a name the placeholder becomes empty.
  if (engine::Text* tag = oskelTagText.Get())
    tag->text = Zelvo::FillPlaceholders(
        Message("OSKEL_LOGIN_LABEL", "OSKEL_LOGIN_LABEL not found!"),
        {{"<oskelid>", Zelvo::EscapeRichText(record ? record->Username.value_or("") : "")}});
  if (engine::Text* tag = socialTagText.Get())
    tag->text = Zelvo::FillPlaceholders(Message("SOCIAL_LOGIN_LABEL", "SOCIAL_LOGIN_LABEL not found!"),
                                        {{"<socialcenter>", kSocialCenter}});
  PopulateAccountLoginButtons();
  SetHandToggles();
}

// Puts the saved volume on the slider at each activation and repairs a value outside 0 to 1. For
// example 1.4 becomes 1, -0.2 becomes 0, and a NaN or an infinity becomes 1.
void OptionsPanel::OnEnable() {
  Data::GameData* record = Record();
  if (!record) return;
  const float volume = record->MasterVolume;
  const bool inRange = std::isfinite(volume) && volume >= 0 && volume <= 1;
  const float safe = inRange ? volume : std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
  // Set without notifying, so that opening the panel with a valid volume does not write the record
  // or touch the mixer.
  if (engine::Slider* slider = audioSlider.Get()) slider->SetValueWithoutNotify(safe);
  ShowAudioOff(safe);
  if (inRange) return;
  engine::Log::Warning("OptionsPanel: the saved master volume " + std::to_string(volume) +
                       " is not between 0 and 1; using " + std::to_string(safe));
  // Written here as well because OnAudioVolumeChanged returns early when there is no slider, which
  // would leave the bad value in the record.
  record->MasterVolume = safe;
  OnAudioVolumeChanged();  // the level and the mixer follow the safe value
}

// The save point for language and volume, whose handlers change the record in memory without
// saving it. Dragging the slider therefore does not cause a save per step.
void OptionsPanel::OnDisable() { SaveRecord(); }

// Ends the one-change-per-frame guard of OnLeftHandedToggleValueChanged. Without this reset the
// second and later hand changes would be ignored.
void OptionsPanel::LateUpdate() { _toggleValueChanged = false; }

// The marker shows strictly below kAudioOffBelow; a volume equal to it hides the marker.
void OptionsPanel::ShowAudioOff(float volume) {
  HUD_PanelFade* marker = disabledAudioGO.Get();
  if (!marker) return;
  if (volume < kAudioOffBelow) {
    marker->Enable({});
  } else {
    marker->Disable();
  }
}

// Rebuilds the list in the order of supportedLanguages, so an option's index is also the index
// that SelectedLanguage receives. If the current language is not in the list, the first entry is
// shown as selected.
void OptionsPanel::PopulateDropdown() {
  engine::Dropdown* list = languageDropdown.Get();
  if (!list) return;
  const std::string current =
      Comp::MainGame::i18nManager ? Comp::MainGame::i18nManager->Language() : std::string();
  std::vector<std::string> names;
  int selected = 0;
  for (std::size_t i = 0; i < Comp::MainGame::supportedLanguages.size(); ++i) {
    const std::string_view code = Comp::MainGame::supportedLanguages[i];
    // The language code doubles as the text id and as the fallback, so an untranslated entry shows
    // its code.
    names.push_back(Message(code, code));
    if (code == current) selected = static_cast<int>(i);
  }
  list->ClearOptions();
  list->AddOptions(names);
  // SelectedLanguage calls this method itself; a notifying setter here would call it back through
  // the dropdown's event.
  list->SetValueWithoutNotify(selected);
  list->RefreshShownValue();
}

// Shows either the link or the unlink button. Unlinking can be pressed only with a user name
// account. The hint button is hidden in just one case, an unlinked user name account.
void OptionsPanel::PopulateAccountLoginButtons() {
  const Net::GameSparksManager* online = Online();
  const bool linked = online && online->IsGooglePlayLinked();
  const bool userName = UserNameAccount();
  SetActive(linkSocialButton, !linked);
  SetActive(unlinkSocialButton, linked);
  if (linked) SetInteractable(unlinkSocialButton, userName);
  SetActive(buttonTooltip, linked || !userName);
}

// Shows the record's flag on the pair: LeftHanded true turns rightHandToggle on and leftHandToggle
// off, false does the reverse. Without a record the flag counts as true. No events are raised, so
// the handler below can call this to bring the pair in line.
void OptionsPanel::SetHandToggles() {
  const Data::GameData* record = Record();
  const bool leftHanded = record ? record->LeftHanded : true;
  if (engine::Toggle* right = rightHandToggle.Get()) right->SetIsOnWithoutNotify(leftHanded);
  if (engine::Toggle* left = leftHandToggle.Get()) left->SetIsOnWithoutNotify(!leftHanded);
}

void OptionsPanel::SelectedLanguage(int languageID) {
  const auto& languages = Comp::MainGame::supportedLanguages;
  if (languageID < 0 || languageID >= static_cast<int>(languages.size())) {
    engine::Log::Warning("OptionsPanel: there is no language " + std::to_string(languageID) +
                         "; the language stays as it is");
    // The dropdown may already show the refused choice, so it is rebuilt to show the language that
    // is really loaded.
    PopulateDropdown();
    return;
  }
  const std::string code(languages[static_cast<std::size_t>(languageID)]);
  if (Data::GameData* record = Record()) record->currentLanguage = code;
  // Must come before PopulateDropdown, which looks up the language names in the loaded language
  // and marks the manager's current one.
  if (Zelvo::I18n::LocalizationManager* texts = Comp::MainGame::i18nManager) texts->LoadLanguage(code);
  PopulateDropdown();
  if (refreshHome) refreshHome();
}

void OptionsPanel::OnLeftHandedToggleValueChanged(bool value) {
  // The two toggles share a group, so one tap can raise an event for the toggle going on and
  // another for the one going off. The first is handled and the rest are ignored until LateUpdate.
  if (_toggleValueChanged) return;
  _toggleValueChanged = true;
  Data::GameData* record = Record();
  if (!record) return;
  // Both branches read the toggles' state, not which toggle sent the event. Once the pair has
  // switched to leftHandToggle on and rightHandToggle off, either branch stores LeftHanded as
  // false.
  if (value) {
    if (const engine::Toggle* right = rightHandToggle.Get()) record->LeftHanded = right->isOn();
  } else {
    if (const engine::Toggle* left = leftHandToggle.Get()) record->LeftHanded = !left->isOn();
  }
  SetHandToggles();
  SaveRecord();
}

// Takes the volume from the slider, not from an argument, so OnEnable can call it too. The curve
// turns the slider value into the mixer's level; the record keeps both, the first to restore the
// slider and the second as the level in dB.
void OptionsPanel::OnAudioVolumeChanged() {
  const engine::Slider* slider = audioSlider.Get();
  if (!slider) return;
  const float volume = slider->value();
  const float level = audioCurve.Evaluate(volume);
  if (Data::GameData* record = Record()) {
    record->MasterVolume = volume;
    record->MasterVolumeDB = level;
  }
  if (audioMixer && !audioMixer->SetFloat("MasterVolume", level))
    engine::Log::Warning("OptionsPanel: the mixer has no exposed \"MasterVolume\"");
  ShowAudioOff(volume);
}

// ---- forms ----

void AccountOptionsForm::ApplyForm() {
  AccountOptions* account = accountOptions.Get();
  const engine::InputField* user = fieldUsername.Get();
  const engine::InputField* password = fieldPassword.Get();
  if (!account || !user || !password) return;
  if (user->text().empty() || password->text().empty()) {
    engine::Log::Info(std::string("AccountOptionsForm: the ") + (formType == FormType::SIGNUP ? "sign-up" : "log-in") +
                      " needs a user name and a password; nothing was sent");
    ShowMessage("ACCOUNT_FIELDS_EMPTY");
    return;
  }
  // Clears the message of an earlier attempt, so that it does not stand beside the new one while
  // the reply is awaited.
  ShowMessage("");
  if (formType == FormType::SIGNUP) {
    account->ChangeToUsernamePass(user->text(), password->text());
  } else {
    account->Login(user->text(), password->text());
  }
}

void AccountOptionsForm::ClearForm() {
  if (engine::InputField* user = fieldUsername.Get()) user->SetText("");
  if (engine::InputField* password = fieldPassword.Get()) password->SetText("");
}

// An empty id blanks the label; an id without a text is shown as it is.
void AccountOptionsForm::ShowMessage(const std::string& textId) {
  if (engine::Text* label = message.Get()) label->text = textId.empty() ? std::string() : Message(textId, textId);
}

// Blocks the confirm button while a request is under way, which prevents the same form from being
// sent twice. The reply callbacks release it before they look at the result.
void AccountOptionsForm::SetWaiting(bool waiting) {
  if (engine::Button* confirm = confirmButton.Get()) confirm->interactable = !waiting;
}

// ---- account actions ----

void AccountOptions::ChangeToUsernamePass(std::string username, std::string password) {
  if (username.empty() || password.empty()) return;
  Net::GameSparksManager* online = Online();
  if (!online) {
    engine::Log::Error("AccountOptions: no backend client; the sign-up was not sent");
    return;
  }
  // Done after the checks above, since an early return has no callback that would enable the
  // button again.
  if (AccountOptionsForm* form = signupForm.Get()) form->SetWaiting(true);
  online->RegisterWithUsernamePassword(
      std::move(username), std::move(password),
      Zelvo::Callback<platform::ChangeUserDetailsResponse>::Bind<&AccountOptions::ChangeToUsernamePassCallback>(this));
}

// Success empties the fields and leaves the game running; unlike a log-in, it needs no restart.
void AccountOptions::ChangeToUsernamePassCallback(const platform::ChangeUserDetailsResponse& reply) {
  AccountOptionsForm* form = signupForm.Get();
  if (form) form->SetWaiting(false);
  if (reply.HasErrors()) {
    // A refusal is the backend's answer, shown to the player; what was typed stays.
    engine::Log::PrivateInfo("Error Changing player auth data... " + ErrorsText(reply));
    if (form) form->ShowMessage("ACCOUNT_SIGNUP_REFUSED");
    return;
  }
  engine::Log::Info("Success Changing player auth data...");
  if (form) {
    form->ClearForm();
    form->ShowMessage("ACCOUNT_SIGNUP_DONE");
  }
}

void AccountOptions::Login(std::string username, std::string password) {
  if (username.empty() || password.empty()) return;
  Net::GameSparksManager* online = Online();
  Data::GameData* record = Record();
  if (!online || !record) {
    engine::Log::Error("AccountOptions: no backend client or record; the log-in was not sent");
    return;
  }
  // The current account's credentials stay saved until the new log-in
  // succeeds (the client saves them then); a refusal signs it in again.
  previous_ = Previous{record->Username, record->Password};
  // Has no value until the attempt to return to the former account is answered; then it tells
  // whether that worked.
  signedBackIn_.reset();
  if (AccountOptionsForm* form = loginForm.Get()) form->SetWaiting(true);
  // The current session ends before the new one is asked for. From here on a refusal needs
  // SignInAgain to get the player back.
  online->LogoutPlayer();
  online->LoginPlayer(std::move(username), std::move(password),
                      Net::GameSparksClient::AuthenticationCallback::Bind<&AccountOptions::LoginCallback>(this));
}

// On success the path is: clear the old dogs, fetch the new account's data, then
// PlayerDataRefreshed logs out and restarts. On refusal the typed values stay in the form and the
// former account is signed in again.
void AccountOptions::LoginCallback(const platform::AuthenticationResponse& reply) {
  AccountOptionsForm* form = loginForm.Get();
  if (form) form->SetWaiting(false);
  if (reply.HasErrors()) {
    engine::Log::Info("Error login: " + ErrorsText(reply));
    if (form) form->ShowMessage("ACCOUNT_LOGIN_REFUSED");
    SignInAgain();
    return;
  }
  // The new account is accepted, so the copy of the former credentials is no longer needed.
  previous_.reset();
  ForgetLocalDogs();
  if (Net::GameSparksManager* online = Online())
    online->RefreshPlayerData(Zelvo::Callback<bool>::Bind<&AccountOptions::PlayerDataRefreshed>(this));
  SaveRecord();
  if (form) form->ClearForm();
}

// Puts the former credentials back into the record and saves them before it signs in, then uses
// the log-in that matches the former account. Does nothing unless Login has stored them.
void AccountOptions::SignInAgain() {
  Net::GameSparksManager* online = Online();
  Data::GameData* record = Record();
  if (!online || !record || !previous_) return;
  record->Username = previous_->username;
  record->Password = previous_->password;
  SaveRecord();
  // The reply can arrive after this component is gone, so the callback goes through a reference
  // that it can test instead of a plain this.
  engine::Ref<AccountOptions> self(this);
  auto done = Net::GameSparksClient::AuthenticationCallback(this, [self](const platform::AuthenticationResponse& r) {
    AccountOptions* account = self.Get();
    if (!account) return;
    account->signedBackIn_ = !r.HasErrors();
    if (r.HasErrors())
      engine::Log::PrivateWarning("AccountOptions: signing in again to the account of before failed: " + ErrorsText(r));
  });
  // Both the name and the password must be present and non-empty. A former account with just one
  // of them, or neither, is signed in by device.
  const bool userName = previous_->username && !previous_->username->empty() && previous_->password &&
                        !previous_->password->empty();
  if (userName) {
    online->LoginPlayer(*previous_->username, *previous_->password, done);
  } else {
    online->DeviceLoginPlayer(done);
  }
}

void AccountOptions::PlayerDataRefreshed(bool result) {
  (void)result;  // the boot scene reads the account again either way
  // The session is closed before the restart whatever the result was, so the boot scene begins
  // without one.
  if (Net::GameSparksManager* online = Online()) online->LogoutPlayer();
  Restart();
}

// The credentials and dogs are removed and the record is saved before the restart; otherwise the
// saved record could still hold the former account when the boot scene loads.
void AccountOptions::Logout() {
  if (Net::GameSparksManager* online = Online()) online->LogoutPlayer();
  if (Data::GameData* record = Record()) {
    record->Username.reset();
    record->Password.reset();
  }
  ForgetLocalDogs();
  SaveRecord();
  Restart();
}

void AccountOptions::ForgetLocalDogs() {
  Data::GameData* record = Record();
  if (!record) return;
  // Keeps the number of entries but replaces each with a default one: five dogs with progress
  // become five blank dogs. The catalogue then fills in their indexing again.
  record->DogsData = std::vector<Data::PlayerDogData>(record->DogsData.size());
  if (const DogList* catalogue = dogs.get()) {
    record->RefreshDogIndexing(*catalogue);
  } else {
    engine::Log::Warning("AccountOptions: no dog catalogue; the dog list stays empty until the next sign-in");
  }
}

// The restart is a callback so that this class does not need to know the scene loader;
// BuildOptionsPanel supplies it. Unset, it leaves the player on the current screen with an error
// in the log.
void AccountOptions::Restart() {
  if (restartGame) {
    restartGame();
  } else {
    engine::Log::Error("AccountOptions: nothing restarts the game; the boot scene is not loaded");
  }
}

void AccountOptions::SocialLink() {
  platform::GamesServices& services = platform::GamesServices::Get();
  // The server auth code has to be requested before Authenticate, because the callback passes that
  // code to the backend for the link.
  services.Configure({.requestServerAuthCode = true, .forceRefresh = false});
  // Its debug log is for developers only.
  services.SetDebugLog(engine::Application::IsDebugBuild());
  services.Activate();
  // Authentication finishes later, possibly after the panel is destroyed, so the callback tests
  // the reference and looks up the client again.
  engine::Ref<AccountOptions> self(this);
  services.Authenticate([self](bool success) {
    AccountOptions* account = self.Get();
    Net::GameSparksManager* online = Online();
    if (!account || !success || !online) return;
    const platform::GamesServices& signedIn = platform::GamesServices::Get();
    online->GooglePlayLink(signedIn.GetServerAuthCode(), signedIn.UserDisplayName(),
                           Zelvo::Callback<bool>::Bind<&AccountOptions::SocialLink_Callback>(account));
  });
}

// A failed link leaves the buttons as they were. On success they are switched here because
// PopulateAccountLoginButtons ran in Awake, before the link existed.
void AccountOptions::SocialLink_Callback(bool accountLinked) {
  if (!accountLinked) return;
  const OptionsPanel* panel = optionsPanel.Get();
  if (!panel) return;
  const bool userName = UserNameAccount();
  SetActive(panel->linkSocialButton, false);
  SetActive(panel->unlinkSocialButton, true);
  SetInteractable(panel->unlinkSocialButton, userName);
  SetActive(toolTipButton, !userName);
}

void AccountOptions::SocialUnlink() {
  Net::GameSparksManager* online = Online();
  if (!online) return;
  online->GooglePlayUnlink(Zelvo::Callback<bool>::Bind<&AccountOptions::SocialUnlink_Callback>(this));
}

void AccountOptions::SocialUnlink_Callback(bool result) {
  if (!result) return;
  if (const OptionsPanel* panel = optionsPanel.Get()) {
    SetActive(panel->linkSocialButton, true);
    SetActive(panel->unlinkSocialButton, false);
  }
  // Unlinking needs a user name account, and for such an account without a link the hint button is
  // hidden, the same result as PopulateAccountLoginButtons gives.
  SetActive(toolTipButton, false);
}

void AccountOptions::SetToolTip(bool activate) { SetActive(tooltip, activate); }

// Closes the open hint at the next press, wherever on the screen it lands. Returns first while the
// hint is hidden, so input is not read for nothing.
void AccountOptions::Update() {
  const engine::GameObject* hint = tooltip.Get();
  if (!hint || !hint->activeSelf()) return;
  const bool down = engine::Input::GetMouseButtonDown(0) ||
                    (engine::Input::TouchCount() > 0 && engine::Input::GetTouch(0).phase == engine::TouchPhase::Began);
  if (down) SetToolTip(false);
}

// ---- the tree ----

namespace {

namespace tree = engine::tree;

// The id serves first as the label's initial text and is then moved into the LocalizedText
// component, so the label must be created before the move.
engine::Text* LocalizedLabel(engine::GameObject* parent, std::string_view name, std::string textId) {
  engine::Text* label = tree::Label(parent, name, textId);
  label->gameObject()->AddComponent<Zelvo::I18n::LocalizedText>()->SetTextID(std::move(textId));
  return label;
}

// Relies on the caption being a child named "Text"; a button without one keeps its caption as
// built.
void Localize(engine::Button* button, std::string textId) {
  if (engine::GameObject* caption = tree::Find(button->gameObject(), "Text"))
    caption->AddComponent<Zelvo::I18n::LocalizedText>()->SetTextID(std::move(textId));
}

engine::Button* LocalizedButton(engine::GameObject* parent, std::string_view name, const std::string& textId) {
  engine::Button* button = tree::ButtonOn(parent, name, textId);
  Localize(button, textId);
  return button;
}

HUD_PanelFade* FadingPanel(engine::GameObject* panel, float seconds) {
  auto* fade = panel->AddComponent<HUD_PanelFade>();
  fade->timeToFade = seconds;
  return fade;
}

// Builds the sign-up and the log-in form with the same layout. The type picks the captions here
// and, in ApplyForm, the AccountOptions method that receives the input.
AccountOptionsForm* BuildForm(engine::GameObject* parent, std::string_view name, AccountOptionsForm::FormType type,
                              AccountOptions* account, float fadeSeconds) {
  engine::GameObject* panel = tree::Panel(parent, name);
  FadingPanel(panel, fadeSeconds);
  auto* form = panel->AddComponent<AccountOptionsForm>();
  form->accountOptions = account;
  form->formType = type;
  const bool signup = type == AccountOptionsForm::FormType::SIGNUP;
  LocalizedLabel(panel, "Title", signup ? "ACCOUNT_SIGNUP_TITLE" : "ACCOUNT_LOGIN_TITLE");
  form->fieldUsername = tree::InputFieldOn(panel, "UserName", "ACCOUNT_USERNAME");
  form->fieldPassword = tree::InputFieldOn(panel, "Password", "ACCOUNT_PASSWORD");
  form->fieldPassword->contentType = engine::InputField::ContentType::Password;
  for (engine::InputField* field : {form->fieldUsername.Get(), form->fieldPassword.Get()})
    if (engine::GameObject* placeholder = tree::Find(field->gameObject(), "Placeholder"))
      placeholder->AddComponent<Zelvo::I18n::LocalizedText>()->SetTextID(
          field == form->fieldUsername.Get() ? "ACCOUNT_USERNAME" : "ACCOUNT_PASSWORD");
  form->message = tree::Label(panel, "Message", "");
  form->confirmButton = LocalizedButton(panel, "Confirm", signup ? "ACCOUNT_SIGNUP" : "ACCOUNT_LOGIN");
  form->confirmButton->onClick.AddListener(form, "ApplyForm", [form] { form->ApplyForm(); });
  engine::Button* close = LocalizedButton(panel, "Close", "OPTIONS_CLOSE");
  // Clears the fields and the message before fading out, so a typed password or an old refusal is
  // not there when the form is opened again.
  close->onClick.AddListener(form, "Close", [form, panel] {
    form->ClearForm();
    form->ShowMessage("");
    if (auto* fade = panel->GetComponent<HUD_PanelFade>()) fade->Disable();
  });
  return form;
}

// Null when the running game is not a MainGame. OnAudioVolumeChanged then still stores the volume
// and skips the mixer.
std::shared_ptr<engine::AudioMixer> RootMixer() {
  const auto* root = dynamic_cast<const Comp::MainGame*>(Zelvo::Game::Instance());
  return root ? root->audioMixer : nullptr;
}

}  // namespace

// Creates the components first, then the controls, then the listeners. The forms must exist before
// the loop that binds the buttons opening them. A mixer or catalogue given in the setup takes
// precedence over the game's own.
OptionsPanel* BuildOptionsPanel(engine::GameObject* parent, const OptionsPanelSetup& setup) {
  const OptionsPanelTuning tuning = OptionsPanelTuning::Load();
  engine::GameObject* root = tree::Panel(parent, "OptionsPanel");
  HUD_PanelFade* fade = FadingPanel(root, tuning.panelFadeSeconds);
  LocalizedLabel(root, "Title", "OPTIONS_TITLE");

  // Added first so that the references are set before the panel's Awake
  // runs, at its first activation.
  auto* panel = root->AddComponent<OptionsPanel>();
  auto* account = root->AddComponent<AccountOptions>();
  panel->audioMixer = setup.mixer ? setup.mixer : RootMixer();
  panel->audioCurve = tuning.volumeCurve;
  account->optionsPanel = panel;
  account->dogs = setup.dogs;
  if (!account->dogs) {
    // May still leave the catalogue unset; ForgetLocalDogs then blanks the dogs without indexing
    // them.
    if (const auto* game = dynamic_cast<const Comp::MainGame*>(Zelvo::Game::Instance())) account->dogs = game->dogList;
  }
  account->restartGame = Zelvo::Callback<>(account, [] {
    if (SceneLoader* loader = Comp::MainGame::sceneLoader) {
      loader->LoadScene(ScenesNames::Empty, 0);
    } else {
      engine::Log::Error("AccountOptions: no scene loader; the boot scene is not loaded");
    }
  });

  LocalizedLabel(root, "LanguageLabel", "OPTIONS_LANGUAGE");
  panel->languageDropdown = tree::DropdownOn(root, "Language", {});
  panel->languageDropdown->onValueChanged.AddListener(panel, "SelectedLanguage",
                                                      [panel](int id) { panel->SelectedLanguage(id); });

  engine::GameObject* hands = tree::Child(root, "Hands");
  // The group makes the two toggles exclusive, which is why their shared handler has to expect two
  // events for one tap.
  auto* handGroup = hands->AddComponent<engine::ToggleGroup>();
  panel->rightHandToggle = tree::ToggleOn(hands, "RightHand", "OPTIONS_HAND_RIGHT", handGroup);
  panel->leftHandToggle = tree::ToggleOn(hands, "LeftHand", "OPTIONS_HAND_LEFT", handGroup);
  for (engine::Toggle* toggle : {panel->rightHandToggle.Get(), panel->leftHandToggle.Get()}) {
    if (engine::GameObject* label = tree::Find(toggle->gameObject(), "Label"))
      label->AddComponent<Zelvo::I18n::LocalizedText>()->SetTextID(
          toggle == panel->rightHandToggle.Get() ? "OPTIONS_HAND_RIGHT" : "OPTIONS_HAND_LEFT");
    toggle->onValueChanged.AddListener(panel, "OnLeftHandedToggleValueChanged",
                                       [panel](bool value) { panel->OnLeftHandedToggleValueChanged(value); });
  }

  LocalizedLabel(root, "VolumeLabel", "OPTIONS_VOLUME");
  panel->audioSlider = tree::SliderOn(root, "Volume");
  panel->audioSlider->onValueChanged.AddListener(panel, "OnAudioVolumeChanged",
                                                 [panel](float) { panel->OnAudioVolumeChanged(); });
  engine::GameObject* audioOff = tree::Panel(root, "VolumeOff");
  // ShowAudioOff fades this marker in and out, using the forms' fade time rather than the panel's.
  panel->disabledAudioGO = FadingPanel(audioOff, tuning.formFadeSeconds);
  tree::Node<engine::Image>(audioOff, "Icon");

  panel->oskelTagText = tree::Label(root, "AccountTag", "");
  panel->socialTagText = tree::Label(root, "SocialTag", "");

  account->signupForm =
      BuildForm(root, "SignUpForm", AccountOptionsForm::FormType::SIGNUP, account, tuning.formFadeSeconds);
  account->loginForm =
      BuildForm(root, "LogInForm", AccountOptionsForm::FormType::LOGIN, account, tuning.formFadeSeconds);

  panel->userPasswordSignUpButton = LocalizedButton(root, "SignUp", "ACCOUNT_SIGNUP");
  panel->userPasswordLoginButton = LocalizedButton(root, "LogIn", "ACCOUNT_LOGIN");
  panel->userPasswordLogoutButton = LocalizedButton(root, "LogOut", "ACCOUNT_LOGOUT");
  panel->linkSocialButton = LocalizedButton(root, "LinkSocial", "SOCIAL_LINK");
  panel->unlinkSocialButton = LocalizedButton(root, "UnlinkSocial", "SOCIAL_UNLINK");
  // Pairs each button with its form so that one listener body serves both. The form is held by
  // reference and tested at the click, as is its fade component.
  for (auto [button, form] : {std::pair{panel->userPasswordSignUpButton.Get(), account->signupForm.Get()},
                              std::pair{panel->userPasswordLoginButton.Get(), account->loginForm.Get()}}) {
    button->onClick.AddListener(account, "OpenForm", [form = engine::Ref<AccountOptionsForm>(form)] {
      if (AccountOptionsForm* f = form.Get())
        if (auto* formFade = f->gameObject()->GetComponent<HUD_PanelFade>()) formFade->Enable({});
    });
  }
  panel->userPasswordLogoutButton->onClick.AddListener(account, "Logout", [account] { account->Logout(); });
  panel->linkSocialButton->onClick.AddListener(account, "SocialLink", [account] { account->SocialLink(); });
  panel->unlinkSocialButton->onClick.AddListener(account, "SocialUnlink", [account] { account->SocialUnlink(); });

  engine::Button* hint = tree::ButtonOn(root, "TooltipButton", "?");
  hint->onClick.AddListener(account, "SetToolTip", [account] { account->SetToolTip(true); });
  // Both components keep the same button: the panel sets its first visibility in Awake, and
  // AccountOptions changes it after a link or an unlink.
  panel->buttonTooltip = hint->gameObject();
  account->toolTipButton = hint->gameObject();
  engine::GameObject* tip = tree::Child(root, "Tooltip");
  // Starts hidden; SetToolTip shows it from the button, and Update hides it again.
  tip->SetActive(false);
  LocalizedLabel(tip, "Text", "SOCIAL_TOOLTIP");
  account->tooltip = tip;

  engine::Button* close = LocalizedButton(root, "Close", "OPTIONS_CLOSE");
  close->onClick.AddListener(panel, "Close", [fade] { fade->Disable(); });
  return panel;
}
