#pragma once
// The options panel of the home screen: the language, the hand the match
// controls are laid out for, the master volume, and the account: sign-up
// with a user name and password, log-in to another user-name account,
// log-out, and the games-services link. OptionsPanel holds the settings and
// the account buttons, AccountOptions carries out the account actions, and
// one AccountOptionsForm each is the sign-up and the log-in form.
//
// Logging in or out restarts the game at the boot scene, which signs in
// with the saved credentials. A refused log-in keeps the account that was
// signed in: its credentials stay saved and it is signed in again.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/animation/animation_curve.h"
#include "engine/audio/audio.h"
#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "framework/core/callback.h"
#include "platform/backend_client.h"

class DogList;
class HUD_PanelFade;
class AccountOptions;

// Authored values of the panel (assets "Screens/OptionsPanel").
struct OptionsPanelTuning {
  // Slider value (0 to 1) to the mixer's master level in dB.
  engine::AnimationCurve volumeCurve = engine::AnimationCurve::Linear(0, -80, 1, 0);
  float panelFadeSeconds = 0.3f;
  float formFadeSeconds = 0.2f;

  // The asset's values; the defaults above, with a log line, when it is
  // missing or malformed.
  static OptionsPanelTuning Load(std::string_view assetPath = "Screens/OptionsPanel");
};

class OptionsPanel : public engine::Component {
 public:
  // Below this slider value the volume counts as off and the marker shows.
  static constexpr float kAudioOffBelow = 0.005f;
  static constexpr const char* kSocialCenter = "GooglePlay";

  // The home screen's redraw of its texts after a language change (its
  // RefreshDogInfo); set by the home screen's builder.
  Zelvo::Callback<> refreshHome;

  engine::Ref<engine::Dropdown> languageDropdown;
  engine::Ref<engine::Toggle> rightHandToggle, leftHandToggle;
  engine::Ref<engine::Button> userPasswordSignUpButton, userPasswordLoginButton, userPasswordLogoutButton;
  engine::Ref<engine::Button> linkSocialButton, unlinkSocialButton;
  engine::Ref<engine::GameObject> buttonTooltip;
  engine::Ref<engine::Text> oskelTagText, socialTagText;
  std::shared_ptr<engine::AudioMixer> audioMixer;
  engine::Ref<engine::Slider> audioSlider;
  engine::AnimationCurve audioCurve = engine::AnimationCurve::Linear(0, -80, 1, 0);
  engine::Ref<HUD_PanelFade> disabledAudioGO;

  void SelectedLanguage(int languageID);
  void OnLeftHandedToggleValueChanged(bool value);
  void OnAudioVolumeChanged();
  void PopulateDropdown();
  void PopulateAccountLoginButtons();

  HUD_PanelFade* Panel() const { return _panel.Get(); }
  bool ToggleValueChanged() const { return _toggleValueChanged; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  void SetHandToggles();
  // Shows the audio-off marker below the threshold, hides it otherwise.
  void ShowAudioOff(float volume);

  engine::Ref<HUD_PanelFade> _panel;
  bool _toggleValueChanged = false;
};

class AccountOptionsForm : public engine::Component {
 public:
  enum class FormType { LOGIN = 0, SIGNUP = 1 };

  engine::Ref<AccountOptions> accountOptions;
  FormType formType = FormType::LOGIN;
  engine::Ref<engine::InputField> fieldUsername, fieldPassword;
  // Where the form says why nothing happened or what the backend answered.
  engine::Ref<engine::Text> message;
  engine::Ref<engine::Button> confirmButton;

  void ApplyForm();
  void ClearForm();
  // The message in the current language (its text id, "" clears it).
  void ShowMessage(const std::string& textId);
  // Greyed while its request is on its way.
  void SetWaiting(bool waiting);
};

class AccountOptions : public engine::Component {
 public:
  engine::Ref<OptionsPanel> optionsPanel;
  engine::Ref<AccountOptionsForm> signupForm, loginForm;
  engine::Ref<engine::GameObject> tooltip, toolTipButton;
  std::shared_ptr<const DogList> dogs;
  // How the game starts again at the boot scene; set by the builder to the
  // scene loader's load of "Empty".
  Zelvo::Callback<> restartGame;

  void Login(std::string username, std::string password);
  void ChangeToUsernamePass(std::string username, std::string password);
  void Logout();
  void SocialLink();
  void SocialUnlink();
  void SetToolTip(bool activate);

  void LoginCallback(const platform::AuthenticationResponse& reply);
  void ChangeToUsernamePassCallback(const platform::ChangeUserDetailsResponse& reply);
  void PlayerDataRefreshed(bool result);
  void SocialLink_Callback(bool accountLinked);
  void SocialUnlink_Callback(bool result);

  // Whether the account signed in before a refused log-in has been signed
  // in again (none while nothing was refused or it is on its way).
  std::optional<bool> SignedBackIn() const { return signedBackIn_; }

 protected:
  void Update() override;

 private:
  // The credentials of the account signed in when a log-in started.
  struct Previous {
    std::optional<std::string> username, password;
  };
  void SignInAgain();
  void ForgetLocalDogs();
  void Restart();

  std::optional<Previous> previous_;
  std::optional<bool> signedBackIn_;
};

// The options panel's tree, hidden, under parent (none: a root): the
// language list, the two hand toggles, the volume slider with its audio-off
// marker, the account lines, the account and games-services buttons with
// the tooltip, the sign-up and log-in forms, and the close button. The
// mixer is the game root's when none is given.
struct OptionsPanelSetup {
  std::shared_ptr<engine::AudioMixer> mixer;
  std::shared_ptr<const DogList> dogs;
};
OptionsPanel* BuildOptionsPanel(engine::GameObject* parent, const OptionsPanelSetup& setup = {});
