/*
 * Uses the options and account panels as a person would and compares the result with the saved
 * record. Run changes the language, the hand and the volume, lets a SecondDevice create another
 * account on the same backend, and then tries to log in to that account with a wrong password. The
 * player must see the refusal and end up signed in to their own account again. Each outcome is one
 * flag of the Summary, and the last line printed is drawn from those flags.
 */
#include "game/screens/demo/options_demo.h"

#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <string_view>

#include "engine/objects/world.h"
#include "engine/ui/tree.h"
#include "engine/ui/ui_driver.h"
#include "framework/services/i18n/localization_manager.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/main_game.h"
#include "game/online/embedded_backend.h"
#include "game/online/game_sparks_manager.h"
#include "game/screens/hud_panel_fade.h"
#include "game/screens/options_panel.h"

namespace OptionsDemo {

namespace {

using engine::UiDriver;

// A user-name account made by the second device for this run.
constexpr const char* kOtherPassword = "right-bone-42";
// Must differ from the password above, since the log-in step depends on being refused.
constexpr const char* kWrongPassword = "wrong-bone-7";
constexpr int kMaxFrames = 900;  // thirty seconds of frames for any answer

const char* YesNo(bool value) { return value ? "yes" : "no"; }

std::string Shown(const engine::GameObject* object) { return UiDriver::IsShown(object) ? "shown" : "hidden"; }

// How a person sees a button: hidden, greyed or there to tap.
std::string Seen(const engine::Button* button) {
  // A missing button counts as hidden here.
  if (!button || !UiDriver::IsShown(button->gameObject())) return "hidden";
  return UiDriver::IsClickable(button) ? "shown" : "greyed";
}

std::string Label(const engine::Text* text) { return text ? "\"" + text->text + "\"" : "(none)"; }

std::string Decimal(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
  return text;
}

std::string Options(const engine::Dropdown* list) {
  std::string names;
  // The separator goes before each name except the first, so two options read "English, Spanish".
  for (const auto& option : list->options()) names += (names.empty() ? "" : ", ") + option.text;
  return names;
}

std::string Caption(const engine::Dropdown* list) {
  const engine::Text* caption = list->captionText.Get();
  return caption ? caption->text : std::string();
}

}  // namespace

// This device has a client of its own, apart from the one the game uses, and its transport calls
// the backend's service directly. The service is captured as a plain pointer, so the backend must
// outlive this object.
SecondDevice::SecondDevice(Net::EmbeddedBackend& backend, std::string deviceId) {
  server::BackendService* service = &backend.Service();
  client_.SetTransport(std::make_shared<platform::InProcessTransport>(
      [service](std::string_view request) { return service->HandleText(request); }));
  client_.SetDeviceId(std::move(deviceId));
}

SecondDevice::~SecondDevice() { client_.Reset(); }

// Signs in by device first, then gives that new account a user name and password, so it takes two
// answers. Whichever answer is the last marks the device as answered and calls "done" once, with
// the errors as text or an empty string. The callbacks use this object, so it must live until
// then.
void SecondDevice::SignUp(const std::string& username, const std::string& password,
                          std::function<void(bool, std::string)> done) {
  // Cleared first, so that an earlier sign-up's answer is not taken for this one's.
  answered_ = false;
  platform::DeviceAuthenticationRequest(client_).Send(
      [this, username, password, done](const platform::AuthenticationResponse& signedIn) {
        if (signedIn.HasErrors()) {
          answered_ = true;
          return done(false, signedIn.Errors().dump());
        }
        platform::ChangeUserDetailsRequest(client_).SetUserName(username).SetNewPassword(password).Send(
            [this, done](const platform::ChangeUserDetailsResponse& changed) {
              answered_ = true;
              done(!changed.HasErrors(), changed.HasErrors() ? changed.Errors().dump() : std::string());
            });
      });
}

std::optional<Summary> Run(engine::GameObject* screenRoot, Net::EmbeddedBackend& backend, std::ostream& out) {
  // The cast gives null both when no manager is set and when it is of another type; either way the
  // run cannot go on.
  auto* online = dynamic_cast<Net::GameSparksManager*>(Comp::MainGame::gamesparksManager);
  Data::DataManager* data = Comp::MainGame::dataManager;
  Zelvo::I18n::LocalizationManager* texts = Comp::MainGame::i18nManager;
  if (!online || !data || !texts) {
    out << "Options demo: needs the backend client, the record and the text service"
        << (online ? "" : " (no backend client)") << (data ? "" : " (no record)") << (texts ? "" : " (no texts)")
        << "\n";
    return std::nullopt;
  }
  // The last steps sign out and back in, and they compare the player with the one signed in now.
  if (!online->IsPlayerAuthenticated()) {
    out << "Options demo: the player is not signed in\n";
    return std::nullopt;
  }
  Data::GameData& record = data->GameData();
  // A new second device and user name each run, so that a data folder the
  // demonstration ran in before does not already hold them.
  const std::string run = std::to_string(100000 + std::random_device{}() % 900000);
  const std::string otherUser = "walker_" + run;
  SecondDevice other(backend, "options-demo-second-device-" + run);
  // Both sides are driven in each turn: the game's frame, and the second device's client through
  // Pump. The condition is asked once more at the end, so an answer in the last frame still
  // counts.
  auto until = [&](const std::function<bool()>& done) {
    for (int frame = 0; frame < kMaxFrames && !done(); ++frame) {
      UiDriver::Step();
      other.Pump();
    }
    return done();
  };
  Summary summary;
  // Kept to prove at the end that the player came back to this same account.
  const std::string ownId = online->PlayerID();

  // The screen's own options panel, else one built for the run.
  OptionsPanel* panel = engine::World::Get().FindObjectOfType<OptionsPanel>(true);
  if (!panel) panel = BuildOptionsPanel(screenRoot);
  auto* account = panel->gameObject()->GetComponent<AccountOptions>();
  // The panel's own fade is preferred; a panel without one uses the fade on its object.
  HUD_PanelFade* fade = panel->Panel() ? panel->Panel() : panel->gameObject()->GetComponent<HUD_PanelFade>();
  fade->Enable({});
  // The controls cannot be used until the panel has opened far enough for the dropdown to be
  // reachable.
  until([&] { return UiDriver::IsReachable(panel->languageDropdown.Get()); });
  auto buttons = [&] {
    out << "  buttons: sign up " << Seen(panel->userPasswordSignUpButton.Get()) << ", log in "
        << Seen(panel->userPasswordLoginButton.Get()) << ", log out " << Seen(panel->userPasswordLogoutButton.Get())
        << ", link " << Seen(panel->linkSocialButton.Get()) << ", unlink " << Seen(panel->unlinkSocialButton.Get())
        << ", hint " << Shown(panel->buttonTooltip.Get()) << "\n";
  };
  out << "1. Options opened: \"" << engine::tree::Find<engine::Text>(panel->gameObject(), "Title")->text << "\"\n";
  out << "  language list: " << Caption(panel->languageDropdown.Get()) << " (of "
      << Options(panel->languageDropdown.Get()) << ")\n";
  out << "  account line " << Label(panel->oskelTagText.Get()) << ", games services "
      << Label(panel->socialTagText.Get()) << "\n";
  buttons();

  UiDriver::PickOption(panel->languageDropdown.Get(), "Spanish");
  // One frame passes between the pick and the reading of the labels, as after the toggle and the
  // slider below.
  UiDriver::Step();
  const std::string title = engine::tree::Find<engine::Text>(panel->gameObject(), "Title")->text;
  out << "2. Picked Spanish: language " << texts->Language() << ", saved "
      << record.currentLanguage.value_or("(none)") << "\n";
  out << "  language list: " << Caption(panel->languageDropdown.Get()) << " (of "
      << Options(panel->languageDropdown.Get()) << "), title \"" << title << "\"\n";
  // All three must agree: the text service's language, the saved one, and the list's caption,
  // which has to show the name of Spanish as Spanish itself writes it.
  summary.spanish = texts->Language() == "Spanish" && record.currentLanguage == "Spanish" &&
                    Caption(panel->languageDropdown.Get()) == texts->GetMessage("Spanish", "Spanish");

  const bool leftHandedBefore = record.LeftHanded;
  // The check below expects the right toggle on exactly while LeftHanded is true, so this picks
  // the toggle that should be off. Starting from false, the right one is tapped and LeftHanded
  // becomes true.
  engine::Toggle* tapped = leftHandedBefore ? panel->leftHandToggle.Get() : panel->rightHandToggle.Get();
  UiDriver::Toggle(tapped);
  UiDriver::Step();
  out << "3. Tapped " << (tapped == panel->leftHandToggle.Get() ? "the left hand" : "the right hand")
      << ": LeftHanded " << YesNo(leftHandedBefore) << " -> " << YesNo(record.LeftHanded) << "; toggles right "
      << (panel->rightHandToggle->isOn() ? "on" : "off") << ", left " << (panel->leftHandToggle->isOn() ? "on" : "off")
      << "\n";
  // Comparing with the value before the tap also catches a double change: false to true and back
  // to false would fail.
  summary.handChangedOnce = record.LeftHanded != leftHandedBefore &&
                            panel->rightHandToggle->isOn() == record.LeftHanded &&
                            panel->leftHandToggle->isOn() == !record.LeftHanded;

  UiDriver::DragSlider(panel->audioSlider.Get(), 0.4f);
  UiDriver::Step();
  float mixerLevel = 0;
  // False when there is no mixer as well as when its level cannot be read; the check below tells
  // the two cases apart.
  const bool mixerRead = panel->audioMixer && panel->audioMixer->GetFloat("MasterVolume", mixerLevel);
  out << "4. Volume slider at " << Decimal(panel->audioSlider->value()) << ": saved " << Decimal(record.MasterVolume)
      << ", level " << Decimal(record.MasterVolumeDB) << " dB, mixer "
      << (mixerRead ? Decimal(mixerLevel) + " dB" : std::string("(none)")) << ", audio-off marker "
      << Shown(panel->disabledAudioGO->gameObject()) << "\n";
  // The saved volume must equal the slider's exactly. A panel without a mixer passes on that
  // alone, but one that has a mixer must give a level, and that level must equal the saved
  // decibels.
  summary.volumeSet = record.MasterVolume == panel->audioSlider->value() && (!panel->audioMixer || mixerRead) &&
                      (!mixerRead || mixerLevel == record.MasterVolumeDB);

  std::string otherErrors;
  other.SignUp(otherUser, kOtherPassword, [&](bool accepted, std::string errors) {
    summary.secondDeviceSignedUp = accepted;
    otherErrors = std::move(errors);
  });
  // The callback above writes to local variables, and its result is printed right after this wait.
  until([&] { return other.Answered(); });
  out << "5. Second device: signed in by device and sent a sign-up with a user name of "
      << otherUser.size() << " characters: "
      << (summary.secondDeviceSignedUp ? "accepted" : "refused " + otherErrors) << "\n";

  UiDriver::Click(panel->userPasswordLoginButton.Get());
  AccountOptionsForm* form = account->loginForm.Get();
  until([&] { return UiDriver::IsReachable(form->fieldUsername.Get()); });
  // The user name is the one the second device signed up with, so what is wrong about this log-in
  // is the password and not the name.
  UiDriver::Type(form->fieldUsername.Get(), otherUser);
  UiDriver::Type(form->fieldPassword.Get(), kWrongPassword);
  // Read from the fields' text components, which hold what is drawn, and not from the text typed
  // in.
  out << "6. Log-in form " << Label(engine::tree::Find<engine::Text>(form->gameObject(), "Title")) << ": user name \"" << form->fieldUsername->textComponent->text
      << "\", password \"" << form->fieldPassword->textComponent->text << "\"\n";
  UiDriver::Click(form->confirmButton.Get());
  out << "  sent: sign-out, then a log-in to that user name; confirm " << Seen(form->confirmButton.Get())
      << " while it waits\n";
  // The value stays empty until the outcome of signing in again is known, so this waits for the
  // whole round: sign-out, refused log-in and return to the own account.
  until([&] { return account->SignedBackIn().has_value(); });
  out << "  answered: refused; the form shows " << Label(form->message.Get()) << "\n";
  summary.refusalShown = form->message->text == texts->GetMessage("ACCOUNT_LOGIN_REFUSED", "");
  // Being signed in is not enough. The player id must be the one from the start, or the player
  // could have ended up in some other account.
  summary.stillSignedIn = account->SignedBackIn().value_or(false) && online->IsPlayerAuthenticated() &&
                          online->PlayerID() == ownId;
  out << "7. Signed in again to the player's own account: " << YesNo(summary.stillSignedIn)
      << "; confirm " << Seen(form->confirmButton.Get()) << "; saved user name "
      << (record.Username ? "kept" : "none, as before") << "\n";

  // The form is closed and gone before the panel beneath it is closed, and each wait ends when the
  // object is switched off.
  UiDriver::Click(engine::tree::Find<engine::Button>(form->gameObject(), "Close"));
  until([&] { return !form->gameObject()->activeSelf(); });
  UiDriver::Click(engine::tree::Find<engine::Button>(panel->gameObject(), "Close"));
  until([&] { return !panel->gameObject()->activeSelf(); });
  out << "Summary: Spanish " << YesNo(summary.spanish) << ", hand " << YesNo(summary.handChangedOnce) << ", volume "
      << YesNo(summary.volumeSet) << ", second device signed up " << YesNo(summary.secondDeviceSignedUp)
      << ", refusal shown " << YesNo(summary.refusalShown) << ", still signed in " << YesNo(summary.stillSignedIn)
      << (summary.ok() ? " - all as expected" : " - NOT as expected") << "\n";
  return summary;
}

}  // namespace OptionsDemo
