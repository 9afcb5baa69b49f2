#pragma once
// glorp --care-demo pet|love|bone|stick|whistle: a feels minigame on the
// home yard's dog, on the backend in this process and the stage host (the
// home screen's stand-in): the bubble made and tapped, the play by script,
// each phase with its time, the feelings change (draw, rounding, labels,
// indicator levels, state), the backend's requests and answers in order,
// and a summary. The rig is shared with the feelings tutorial's run.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/pointer_router.h"
#include "engine/objects/connection.h"
#include "game/care/demo/demo_backend.h"
#include "game/care/feels/feel_minigame_ball.h"
#include "game/care/feels/feels_stage.h"
#include "engine/app/log.h"
#include "game/care/home_yard.h"

namespace Data {
class DataManager;
}
namespace Net {
class GameSparksManager;
}
namespace Zelvo::I18n {
class LocalizationManager;
}

namespace CareDemo {

// The yard, the dog, the feels stage and the backend, with a clock and a
// printer of what changes.
class FeelsDemoRig {
 public:
  explicit FeelsDemoRig(std::ostream& out);
  ~FeelsDemoRig();

  bool Start(const std::string& title);
  void Stop();
  void Line(const std::string& text);
  bool Fail(const std::string& why);
  // Frames of 1/30 s, watching the minigame and the panel.
  void Step(int frames);
  // Until the backend has answered everything (at most 10 s).
  void Settle();
  // A bubble of that minigame from the stage's template, at a point.
  FeelMinigameBall* MakeBubble(int minigame, engine::Vector3 at, bool forTutorial);
  // A finger down and up at a point of the world, routed as a tap.
  void Tap(engine::Vector3 at);
  // A finger through the input service: down, moved, held, up.
  void FingerDown(engine::Vector2 screen);
  void FingerMove(engine::Vector2 screen);
  void FingerUp();
  static engine::Vector2 ScreenOf(engine::Vector3 world);
  // Plays minigame K's script until its host hears the end; false on a failure.
  bool Play(int minigame);
  void Summary(const std::string& what, bool ok);

  FeelsStage stage;
  HomeYard yard;
  engine::GameObject* dog = nullptr;
  DogAnimator* animator = nullptr;
  Net::GameSparksManager* manager = nullptr;
  Data::DataManager* data = nullptr;
  int warnings = 0;
  float time = 0;

 private:
  void Watch();
  void Listen();

  std::ostream& out_;
  std::filesystem::path previousData_, folder_;
  TracedServices traced_;
  engine::Log::Sink previousSink_;
  Zelvo::I18n::LocalizationManager* ownI18n_ = nullptr;
  engine::PointerRouter router_;
  std::vector<engine::Connection> keep_;
  std::string phase_, levels_, stateText_;
  int bubblesMade_ = 0, plays_ = 0;
};

// kind: pet, love, bone, stick or whistle. 0 done, 1 failed.
int RunFeelsDemo(std::string_view kind, std::ostream& out);

}  // namespace CareDemo
