// glorp: the game, headless. Starts the root object with its services and
// runs frames until told to stop, printing the engine log.

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <iostream>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/world.h"
#include "framework/core/game.h"
#include "framework/core/player_prefs.h"
#include "framework/core/timer_manager.h"
#include "framework/services/demo/sound_demo.h"
#include "framework/services/demo/touch_script.h"
#include "game/tools/run_game.h"
#include "game/foundation/record_demo.h"
#include "game/online/account_demo.h"

namespace {

std::atomic<bool> g_stop{false};
extern "C" void OnSignal(int) { g_stop = true; }

struct Options {
  std::int64_t frames = 150;  // five seconds at 30 per second
  double seconds = -1;
  bool realTime = false;
  std::string touchScript;  // replay this script instead of running freely
  bool traceInput = false;
  bool soundDemo = false;
  bool trace = false;
  bool record = false;
  bool accountDemo = false;
};

void Usage() {
  std::puts(
      "usage: glorp [options]\n"
      "  --frames N     run N frames, then quit (0: until stopped; default 150)\n"
      "  --seconds S    run S seconds of game time, then quit\n"
      "  --realtime     pace frames to the target frame rate (30 per second)\n"
      "  --data-dir D   application-data folder (default: $GLORP_DATA_DIR or ~/.local/share/glorp)\n"
      "  --touch-script F  replay a touch script (format: framework/services/demo/touch_script.h)\n"
      "  --trace-input  with --touch-script, print every input event\n"
      "  --sound-demo   run a short sound scenario and print each frame's channels\n"
      "  --trace        print the bus events and scene loads with their times\n"
      "  --record       print the stored text and the decoded XML of the player record\n"
      "  --account-demo sign in by device against the embedded backend and print the account\n"
      "  --help         this text");
}

bool ParseNumber(std::string_view text, double& out) {
  char* end = nullptr;
  std::string s(text);
  out = std::strtod(s.c_str(), &end);
  return !s.empty() && end == s.c_str() + s.size();
}

// The root of this build: the framework's services, headless.
class GlorpRoot final : public Zelvo::Game {
 protected:
  void Initialize() override {
    engine::Log::Info("GlorpRoot::Initialize");
    AddManager<Zelvo::Timer::TimerManager>();
    engine::Application::SetTargetFrameRate(30);
  }
  void DeInitialize() override {
    RemoveManager<Zelvo::Timer::TimerManager>();
    Zelvo::PlayerPrefs::Save();
    engine::Log::Info("GlorpRoot::DeInitialize");
  }
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&](double& out) {
      if (i + 1 >= argc || !ParseNumber(argv[i + 1], out)) {
        std::fprintf(stderr, "glorp: %s needs a number\n", argv[i]);
        std::exit(2);
      }
      ++i;
    };
    if (arg == "--help" || arg == "-h") {
      Usage();
      return 0;
    } else if (arg == "--frames") {
      double n;
      value(n);
      options.frames = n <= 0 ? -1 : static_cast<std::int64_t>(n);
    } else if (arg == "--seconds") {
      value(options.seconds);
      options.frames = -1;
    } else if (arg == "--realtime") {
      options.realTime = true;
    } else if (arg == "--touch-script" && i + 1 < argc) {
      options.touchScript = argv[++i];
    } else if (arg == "--trace-input") {
      options.traceInput = true;
    } else if (arg == "--sound-demo") {
      options.soundDemo = true;
    } else if (arg == "--trace") {
      options.trace = true;
    } else if (arg == "--record") {
      options.record = true;
    } else if (arg == "--account-demo") {
      options.accountDemo = true;
    } else if (arg == "--data-dir" && i + 1 < argc) {
      engine::Application::SetDataPath(argv[++i]);
    } else {
      std::fprintf(stderr, "glorp: unknown option %s\n", argv[i]);
      Usage();
      return 2;
    }
  }

  auto& world = engine::World::Get();
  if (options.touchScript.empty() && !options.soundDemo && !options.record && !options.accountDemo) {
    // The game itself: the boot scene, the sign-in and the scene it chooses.
    GameRun::GameOptions game;
    game.frames = options.frames;
    game.seconds = options.seconds;
    game.realTime = options.realTime;
    game.trace = options.trace;
    game.stop = &g_stop;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    return GameRun::RunGame(game);
  }
  engine::Log::Info("glorp: data folder " + engine::Application::DataPath().string());
  if (options.accountDemo) return Net::RunAccountDemo(std::cout);
  engine::GameObject::Create("Root")->AddComponent<GlorpRoot>();

  if (!options.touchScript.empty()) {
    int rc = Zelvo::In::RunTouchScript(options.touchScript, options.traceInput, std::cout);
    world.Quit();
    return rc;
  }
  if (options.record) {
    Data::PrintRecordDemo(std::cout);
    world.Quit();
    return 0;
  }
  if (options.soundDemo) {
    Zelvo::Sound::PrintSoundDemo(Zelvo::Sound::RunSoundDemo(), std::cout);
    world.Quit();
    return 0;
  }

  engine::RunOptions run;
  run.maxFrames = options.frames;
  run.maxSeconds = options.seconds;
  run.realTime = options.realTime;
  run.stop = &g_stop;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::int64_t frames = world.Run(run);
  world.Quit();
  engine::Log::Info("glorp: stopped after " + std::to_string(frames) + " frames");
  return 0;
}
