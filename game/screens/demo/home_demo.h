#pragma once
// The home screen shown step by step: on the backend in this process, a
// player with an adopted dog (the demonstration adopts the free first dog
// through the backend when the account has none) boots to the home scene,
// and every step prints what a person would see and what was sent and
// answered: the header, the dog panel, the carousel, the dog asleep at
// night and woken by taps, a cancelled search, then a found match and the
// match scene loading, and a summary.
//
// Each step group is a function of its own, so other runs (the intro
// tutorial before it, the options inside it) can be put around them.

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "engine/math/vector.h"
#include "game/online/game_services.h"
#include "game/screens/main_menu_scene.h"

class DogList;
class HUD_MainMenu;
class SceneLoader;

namespace engine {
class Button;
class ManualClock;
}

namespace HomeDemo {

// One run: the services, the home scene and what was seen.
struct Run {
  std::ostream* out = nullptr;
  std::optional<Net::GameServices> services;
  std::shared_ptr<DogList> dogs;
  std::shared_ptr<engine::ManualClock> clock;  // the device's; none: the system clock
  // Changes the services' options before they start (another catalogue, say).
  std::function<void(Net::GameServices::Options&)> configure;
  SceneLoader* loader = nullptr;
  MainMenuScene::Scene home;
  int steps = 0;
  bool failed = false;
  std::string matchScene;  // the scene the found match loaded
  // Frames of 1/30 s until done (or the limit); whether it came.
  bool Until(const std::function<bool()>& done, int maxFrames = 300);
  void Frames(int frames);
  // A step's heading.
  void Step(const std::string& title);
  // Says what failed; the run ends with code 1.
  void Fail(const std::string& what);
};

// The services on the backend in this process (the application-data
// folder), the scene loader, the catalogue and the match scene in the build.
bool StartServices(Run& run);
// How a person sees a button: "missing", "hidden", "greyed" or "shown".
std::string ButtonState(const engine::Button* button);
// Device sign-in and the account read.
bool SignIn(Run& run);
// The free first dog adopted through the backend when the account has no
// adopted dog.
bool EnsureAdoptedDog(Run& run);
// The home scene loaded through the scene loader, and its first frames.
bool OpenHome(Run& run);
// The home screen of the scene being loaded (by OpenHome, or by the game's
// own flow): its parts found once it is there (a screen other than the one
// the load replaces), and its first frames.
bool AttachHome(Run& run, HUD_MainMenu* replaced = nullptr);
// What the home screen shows.
void PrintHeader(Run& run);
void PrintDogPanel(Run& run);
void PrintCarousel(Run& run);
// The current dog's body on the screen, through the scene's camera (the
// screen's centre without a camera or a dog).
engine::Vector3 DogOnScreen(const Run& run);
// A tap on the dog's body (offsetX pixels to its right), as the
// touch-start event hands it to the screen.
void TapDog(Run& run, float offsetX = 0);
// The dog asleep at 22:00 local, then woken by taps.
void SleepAndWake(Run& run);
// Where play leads while the backend lacks the tutorials' reports, and
// both reported (a player past them), so that play matchmakes.
bool PastTheTutorials(Run& run);
// The gift tutorial reported as played when the backend lacks it, so that
// the home screen opens with its shop and shelter tabs unlocked (call it
// before OpenHome).
bool PastTheGift(Run& run);
// Signed in, the first dog adopted, past the gift tutorial, then the home
// scene loaded: where the shelter, shop and upgrade demonstrations start.
bool OpenHomePastTheGift(Run& run);
// A search started and cancelled.
void CancelledSearch(Run& run);
// The play button finding a match, and the match scene loading.
void PlayMatch(Run& run);
// The options and account panels used as a person would (their own run).
void UseOptions(Run& run);
// The run's end: a summary, the services closed.
int Finish(Run& run);

// Whether the account of this device (the application-data folder) has an
// adopted dog: when not, the player is new and the intro comes first.
bool HasAdoptedDog();

// The whole demonstration: 0 done, 1 failed.
int RunHomeDemo(std::ostream& out);

}  // namespace HomeDemo
