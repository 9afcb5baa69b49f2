#pragma once
// A scripted run of the options and account panels, as a person would use
// them on the home screen: open the options, switch to Spanish, change the
// hand, set a volume, then try a wrong password on a user-name account that
// a second device signed up first. Every step prints what is seen (texts,
// buttons shown or greyed) and what was sent and answered; the run ends with
// a short summary. The player stays signed in to its own account.

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "engine/objects/game_object.h"
#include "platform/backend_client.h"

namespace Net {
class EmbeddedBackend;
}

namespace OptionsDemo {

// Another device on the same backend: a client of its own, with its own
// device id, that signs in by device and gives its account a user name and
// password. Its replies come when Pump runs (each frame).
class SecondDevice {
 public:
  SecondDevice(Net::EmbeddedBackend& backend, std::string deviceId);
  ~SecondDevice();

  // Signs in by device, then asks for the user name and password; done gets
  // whether both were accepted, and the backend's errors when not.
  void SignUp(const std::string& username, const std::string& password,
              std::function<void(bool accepted, std::string errors)> done);
  void Pump() { client_.Pump(); }
  bool Answered() const { return answered_; }

 private:
  platform::BackendClient client_;
  bool answered_ = false;
};

struct Summary {
  bool spanish = false;         // the list and the texts are in Spanish
  bool handChangedOnce = false; // the record's hand changed once for one tap
  bool volumeSet = false;       // the record and the mixer have the volume
  bool secondDeviceSignedUp = false;
  bool refusalShown = false;    // the log-in form shows the refusal
  bool stillSignedIn = false;   // signed in again to the player's own account
  bool ok() const {
    return spanish && handChangedOnce && volumeSet && secondDeviceSignedUp && refusalShown && stillSignedIn;
  }
};

// Runs the script on the options panel it builds under screenRoot, against
// the game's services (MainGame's fields, signed in) and, for the second
// device, the backend in this process; prints to out. Nothing when the
// services are missing (it says which).
std::optional<Summary> Run(engine::GameObject* screenRoot, Net::EmbeddedBackend& backend, std::ostream& out);

}  // namespace OptionsDemo
