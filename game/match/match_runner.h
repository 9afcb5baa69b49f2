#pragma once
// The one way a match is played, headless: it seeds every draw, builds the
// match scene and runs its frames, as fast as the machine allows or paced
// to 30 a second, until play is over, a stop is asked or the mode has what
// it came for.
//
// With a relay (the backend and relay in this process, or a glorp-server)
// it signs in by device, matchmakes, builds the scene when the match is
// found, sends the ready 2 s later, takes over the local dog once the
// roster has made it, and lets the relay run the clock. Without one it
// starts play itself and, for a whole match, raises the half-time and
// rush-time cues at their times and "EndMatch" after the last frame.
//
// A mode (the main job, the rivals match, the demonstrations) hears each
// step through Mode, prints its own lines and reads what it needs.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/objects/object.h"
#include "game/match/match_scene.h"
#include "game/online/network_backend.h"

namespace Data {
class DataManager;
}
namespace Net {
class GameSparksManager;
}
namespace platform {
class AuthenticationResponse;
}
class PlayerInput;

namespace MatchRunner {

inline constexpr float kFrameTime = 1.0f / 30;

enum class Relay {
  None,
  Embedded,  // the backend and relay in this process
  Remote,    // a glorp-server; its relay keeps the wall clock, so frames are paced
};

// Who drives the local dog the roster makes.
enum class LocalDog {
  Control,   // its touch control
  Computer,  // the rivals' AI controller
  LoopWalk,  // a slow loop, steered all the time
};

struct Options {
  Relay relay = Relay::None;
  std::optional<Net::ServerAddress> server;  // with Relay::Remote
  // Seeds the game's draws (and the embedded relay's); none: nothing is seeded.
  std::optional<std::uint32_t> seed;
  // Seconds of play. With a relay, over the authored length; without one, a
  // whole match of that length with its cues. None: the authored length,
  // or play until the mode is done (or for the frames below).
  std::optional<float> matchLength;
  std::optional<int> frames;  // without a relay or a length: the frames of play
  bool realTime = false;      // pace frames to 30 a second
  const std::atomic<bool>* stop = nullptr;
  LocalDog localDog = LocalDog::Control;  // with a relay
  double maxGameSeconds = 400;            // with a relay: gives up after this much game time
  // Without a relay: the scene goes once play is over and the world steps
  // once, so it is left as it was found.
  bool clearAfter = false;
  MatchScene::Options scene;
};

// What a mode hears of the run. Every hook has a default that does nothing.
class Mode {
 public:
  virtual ~Mode() = default;
  // With a relay: the backend in this process could not start; the run ends.
  virtual void BackendFailed(const std::filesystem::path& /*folder*/) {}
  // The game's draws are seeded and its root is there (with a relay, the
  // record and the backend client's manager too: both none without one);
  // nothing else has happened yet.
  virtual void Prepared(Data::DataManager* /*data*/, Net::GameSparksManager* /*online*/) {}
  // With a relay: the device sign-in's reply (a refusal ends the run).
  virtual void SignedIn(const platform::AuthenticationResponse& /*reply*/) {}
  // With a relay: a match was found; its scene is built next.
  virtual void MatchFound() {}
  // The scene is built and has not run a frame; false ends the run (the
  // mode says why).
  virtual bool SceneBuilt(MatchScene::Scene& /*scene*/) { return true; }
  // With a relay: the ready went, for this dog.
  virtual void ReadySent(int /*dog*/) {}
  // With a relay: the game time ran out; the run ends.
  virtual void TimedOut(double /*seconds*/) {}
  // Without a relay: every part has started and "StartMatch" comes next.
  virtual void Starting() {}
  // Without a relay: "StartMatch" was raised; the first frame comes next.
  virtual void Started() {}
  virtual void BeforeFrame(int /*frame*/) {}
  // After each frame (with a relay, each once the scene is there); true:
  // the mode has what it came for and play ends.
  virtual bool AfterFrame(int /*frame*/) { return false; }
  // Without a relay: play is over (after "EndMatch" for a whole match) and
  // the scene is still there.
  virtual void Ended() {}
  // The run is over (with a relay, its connections closed and the backend in
  // this process still up).
  virtual void Finished() {}
};

// The local dog's touch control goes for the driver given (not Control), so
// the movement and the tank both read it. Nothing while the roster has not
// made the dog. The match, when it has started, is told the controller.
engine::Ref<PlayerInput> TakeLocalDog(const NetPlayersController* roster, const LevelMatch* match, LocalDog driver);

struct Outcome {
  bool built = false;  // the scene was built, and the mode took it
  bool done = false;   // the mode had what it came for
  int frames = 0;      // of play
};

Outcome Play(const Options& options, Mode& mode);

// The match's picture, rows from the bottom, RGBA8 words: the glorp render
// texture when the scene has one, else the grid, a square of eight pixels a
// cell in the team colours (grey-green unpainted, dark grey not walkable).
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> words;
};
Picture PictureOf(const MatchScene::Scene& scene);
// As a PNG, its folder made when missing; false, with the reason, when it
// cannot be written.
bool WritePicture(const Picture& picture, const std::filesystem::path& file, std::string& error);

}  // namespace MatchRunner
