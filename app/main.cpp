// glorp: the game, headless. Without a mode option it plays the main job, a
// whole match against three computer rivals; the other modes are the game's
// boot run, demonstrations and tools.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>
#include <iostream>
#include <random>

#include "engine/app/asset_folder.h"
#include "engine/app/application.h"
#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "engine/ui/sprite.h"
#include "framework/core/game.h"
#include "framework/core/player_prefs.h"
#include "framework/core/timer_manager.h"
#include "framework/services/demo/sound_demo.h"
#include "framework/services/demo/touch_script.h"
#include "game/tools/arena_bake.h"
#include "game/tools/first_day.h"
#include "game/tools/match_run.h"
#include "game/tools/program_options.h"
#include "game/tools/game_scenes.h"
#include "game/tools/run_game.h"
#include "game/tools/tutorial_demo_log.h"
#include "game/foundation/demo/dog_demo.h"
#include "game/foundation/demo/record_demo.h"
#include "game/match/demo/arena_demo.h"
#include "game/match/demo/rivals_match.h"
#include "game/match/demo/skill_demo.h"
#include "game/online/demo/account_demo.h"
#include "game/online/demo/match_demo.h"
#include "game/care/demo/care_demo.h"
#include "game/screens/demo/feed_demo.h"
#include "game/care/demo/gift_demo.h"
#include "game/care/demo/feels_demo.h"
#include "game/tutorial/demo/feelings_demo.h"
#include "game/online/demo/shop_demo.h"
#include "game/screens/demo/home_demo.h"
#include "game/screens/demo/shelter_demo.h"
#include "game/tutorial/demo/upgrade_demo.h"
#include "game/screens/demo/shop_screen_demo.h"
#include "game/tutorial/demo/intro_demo.h"
#include "game/tutorial/demo/tutorial_demo.h"

namespace {

// The handler only sets the flags; the frame loops check g_stop.
std::atomic<bool> g_stop{false};
// A type that a signal handler may write. Finish reads it only to name the signal.
volatile std::sig_atomic_t g_signal = 0;
extern "C" void OnSignal(int sig) {
  // Stored before g_stop, so that whoever sees the flag set also finds the signal's number.
  g_signal = sig;
  g_stop = true;
}

// Called by a mode just before its long run. Modes that skip it keep the default action, where
// Ctrl-C ends the process at once without Quit or the message from Finish.
void StopOnSignals() {
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
}

// A run ended by SIGINT or SIGTERM says so and exits 130, whatever it reached.
int Finish(int rc) {
  // Without a signal the mode's own code passes through; with one it is dropped, so a run that
  // returned 0 still exits 130. SIGTERM gives the same code as SIGINT.
  if (!g_stop) return rc;
  std::fprintf(stderr, "glorp: stopped by %s before the run finished\n",
               g_signal == SIGTERM ? "SIGTERM" : "SIGINT (Ctrl-C)");
  return 130;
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
    // The counterpart of AddManager in Initialize: a manager added there needs its removal here.
    RemoveManager<Zelvo::Timer::TimerManager>();
    Zelvo::PlayerPrefs::Save();
    engine::Log::Info("GlorpRoot::DeInitialize");
  }
};

}  // namespace

// Sets up what the modes share, then tests the modes in a fixed order; the first one set runs and
// returns, and any later one is ignored. The plain frame loop at the end is what remains when none
// was chosen. Bad arguments exit with 2 and missing assets with 1; otherwise the code comes from
// the mode, or from Finish after a signal.
int main(int argc, char** argv) {
  // The views point into argv, which lives as long as the process, so the options parsed from them
  // need no copy of the text here.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const GameRun::ParsedOptions parsed = GameRun::ParseProgramOptions(args);
  if (!parsed.options) {
    std::fprintf(stderr, "%s\n\n%s", parsed.error.c_str(), GameRun::UsageText());
    return 2;
  }
  const GameRun::ProgramOptions& options = *parsed.options;
  // Help and version are answered before the assets are looked for, so they work where there are
  // none.
  if (options.help) {
    std::fputs(GameRun::UsageText(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("glorp " GLORP_VERSION);
    return 0;
  }
  const engine::AssetFolder::Found assets = engine::AssetFolder::ForThisProgram();
  if (!assets.folder) {
    std::fprintf(stderr, "glorp: %s\n", assets.error.c_str());
    return 1;
  }
  engine::Application::SetAssetPath(*assets.folder);
  // Must come before the modes below, which read DataPath for their log line, lock or folder.
  if (options.dataDir) engine::Application::SetDataPath(*options.dataDir);
  // Every image checks its sprite against the authored list from here on.
  engine::SpriteList::Use(engine::SpriteList::Load());
  // Used by the boot run and by the closing frame loop; the main job takes options.seconds
  // directly.
  const GameRun::RunLimits limits = GameRun::LimitsOf(options);

  auto& world = engine::World::Get();
  // Unlike the main job below, this plays in the data folder as it stands, with no lock, fresh
  // folder or Root object made here.
  if (options.matchDemo) {
    engine::Log::Info("glorp: data folder " + engine::Application::DataPath().string());
    Net::MatchDemoOptions match;
    match.server = options.server;
    match.countsAfterClocks = options.countsAfter;
    match.forge = options.forge;
    match.untilHandover = options.untilHandover;
    match.stop = &g_stop;
    StopOnSignals();
    const int rc = Net::RunMatchDemo(match, std::cout);
    world.Quit();
    return Finish(rc);
  }
  if (options.match) {
    // The main job: every match starts from a fresh folder, so that the
    // same seed plays the same match.
    std::string error;
    // Taken before the folder is made afresh, so a second run on the same data folder is turned
    // away before it can clear the first one's files. The lock is held until this block returns.
    const auto lock = MatchRun::FolderLock::Take(engine::Application::DataPath(), error);
    if (!lock) {
      std::fprintf(stderr, "glorp: %s\n", error.c_str());
      return 1;
    }
    const auto folder = MatchRun::FreshFolder(engine::Application::DataPath(), error);
    if (!folder) {
      std::fprintf(stderr, "glorp: %s\n", error.c_str());
      return 1;
    }
    // Moves the data path into the match's own folder. It has to follow the lock and FreshFolder,
    // which work from the outer path, and precede the Root object, whose services should find the
    // fresh folder.
    engine::Application::SetDataPath(*folder);
    // Must outlive the run, since match.log points to it. As a local of this block it is destroyed
    // after world.Quit, and before the lock.
    const MatchRun::LogFile log(*folder / "log.txt");
    engine::Log::Info("glorp: data folder " + folder->string());
    engine::GameObject::Create("Root")->AddComponent<GlorpRoot>();
    MatchRun::Options match;
    match.picture = options.picture ? *options.picture : *folder / "match.png";
    match.autoplay = !options.walk;
    // A seed is drawn when none is given; passing the same number with --seed plays that match
    // again.
    match.seed = options.seed ? *options.seed : std::random_device{}();
    match.realTime = options.realTime;
    match.server = options.server;
    if (options.seconds) match.maxGameSeconds = *options.seconds;
    // If the log file did not open, the pointer keeps its default and the match is still played.
    if (log.Open()) match.log = &log;
    match.stop = &g_stop;
    StopOnSignals();
    const int rc = MatchRun::Run(match, std::cout);
    world.Quit();
    return Finish(rc);
  }
  // The arena tools need no Root object or frame loop, so their result is the exit code directly.
  if (!options.bakeArena.empty()) return ArenaTool::Bake(options.bakeArena, true, std::cout);
  if (!options.viewArena.empty()) return ArenaTool::View(options.viewArena, std::cout);
  if (options.rivalsMatch) {
    engine::GameObject::Create("Root")->AddComponent<GlorpRoot>();
    RivalsMatch::Options match;
    // The cast keeps the low 32 bits of the clock's tick count, the part that changes from one run
    // to the next.
    match.seed = options.seed ? *options.seed
                              : static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
    match.realTime = options.realTime;
    match.autoplay = options.autoplay;
    match.picture = options.picture ? *options.picture : RivalsMatch::DefaultPicture();
    match.stop = &g_stop;
    StopOnSignals();
    const int rc = RivalsMatch::RunAndPrint(match, std::cout, std::cerr);
    world.Quit();
    return Finish(rc);
  }
  if (options.skillDemo) {
    engine::GameObject::Create("Root")->AddComponent<GlorpRoot>();
    // No handlers are installed for this mode, so its code is returned without going through
    // Finish.
    const int rc = SkillDemo::RunAndPrint(*options.skillDemo, std::cout, std::cerr);
    world.Quit();
    return rc;
  }
  if (options.arenaDemo) {
    engine::GameObject::Create("Root")->AddComponent<GlorpRoot>();
    const int rc = ArenaDemo::RunAndPrint(options.touchScript, std::cout, std::cerr);
    world.Quit();
    return rc;
  }
  if (options.boot) {
    // The game itself: the boot scene, the sign-in and the scene it chooses.
    GameRun::GameOptions game;
    game.frames = limits.maxFrames;
    game.seconds = limits.maxSeconds;
    game.realTime = options.realTime;
    game.trace = options.trace;
    game.scene = options.scene;
    game.server = options.server;
    game.stop = &g_stop;
    game.summary = &std::cout;
    StopOnSignals();
    // No Root object is made and world.Quit is not called here, in contrast to the modes around
    // it; RunGame is handed the limits, the stop flag and the stream for its summary.
    return Finish(GameRun::RunGame(game));
  }
  if (options.firstDay) {
    // A new player's first session through the game's own scenes.
    FirstDay::Options day;
    if (options.seed) day.seed = *options.seed;
    day.stop = &g_stop;
    StopOnSignals();
    const int rc = FirstDay::Run(day, std::cout);
    world.Quit();
    return Finish(rc);
  }
  // Placed after the match modes, which log their data folder themselves; the main job's is a
  // different one.
  engine::Log::Info("glorp: data folder " + engine::Application::DataPath().string());
  if (options.accountDemo) return Net::RunAccountDemo(std::cout);
  if (options.shopDemo) return Net::RunShopDemo(std::cout);
  if (options.homeDemo) {
    // A new player plays the intro first, in a world of its own; the next
    // run finds the adopted dog and goes straight home.
    if (!HomeDemo::HasAdoptedDog()) {
      std::cout << "A new player: the intro tutorial comes first\n";
      engine::World intro;
      // Declared after the world it refers to, so it is destroyed first. Both end with this block,
      // before the home demonstration starts.
      auto current = intro.MakeCurrent();
      GameScenes::RegisterScenes();
      engine::GameObject::Create("Root")->AddComponent<GlorpRoot>();
      // A failed intro ends the run here with its own code, and the home demonstration is not
      // tried.
      if (const int rc = IntroDemo::RunAndPrint(std::cout); rc != 0) return rc;
    }
    return HomeDemo::RunHomeDemo(std::cout);
  }
  if (options.introDemo) {
    // Comes first, so that the scenes and the Root object are set up on the fresh folder.
    IntroDemo::UseFreshFolder();
    GameScenes::RegisterScenes();
    engine::GameObject::Create("Root")->AddComponent<GlorpRoot>();
    const int rc = IntroDemo::RunAndPrint(std::cout);
    world.Quit();
    return rc;
  }
  if (options.feedDemo) return HomeDemo::RunFeedDemo(*options.feedDemo, std::cout);
  if (options.giftDemo) return CareDemo::RunGiftDemo(std::cout);
  if (options.shelterDemo) return ShelterDemo::RunShelterDemo(std::cout);
  // With the remote log of a debug build composed in (game/tools).
  if (options.tutorialDemo) return Tools::RunTutorialDemo(*options.tutorialDemo, std::cout);
  if (options.upgradeDemo) return UpgradeDemo::RunUpgradeDemo(std::cout);
  if (options.shopScreenDemo) return ShopScreenDemo::RunShopScreenDemo(std::cout);
  // The option's text picks the demonstration: "feelings" goes to the tutorial's, and whatever
  // else was given is passed on to RunCareDemo.
  if (options.careDemo) {
    // The feelings tutorial lives a layer above care, so it is picked here.
    return *options.careDemo == "feelings" ? TutorialDemo::RunFeelingsDemo(std::cout)
                                           : CareDemo::RunCareDemo(*options.careDemo, std::cout);
  }
  // Shared by the modes below and the plain loop. The modes above return before this line, and
  // those that need a Root object create their own, so one world does not get two.
  engine::GameObject::Create("Root")->AddComponent<GlorpRoot>();

  // An arena demonstration takes a touch script too, but it is tested earlier: with both options
  // set, the script is played there and this branch is not reached.
  if (!options.touchScript.empty()) {
    int rc = Zelvo::In::RunTouchScript(options.touchScript, options.traceInput, std::cout, std::cerr);
    world.Quit();
    return rc;
  }
  if (options.record) {
    const int rc = Data::PrintRecordDemo(std::cout, std::cerr);
    world.Quit();
    return rc;
  }
  if (options.soundDemo) {
    Zelvo::Sound::PrintSoundDemo(Zelvo::Sound::RunSoundDemo(), std::cout);
    world.Quit();
    return 0;
  }
  if (options.dogDemo) {
    Dogs::PrintDogDemo(Dogs::RunDogDemo(), std::cout);
    world.Quit();
    return 0;
  }

  // Reached when no mode above was chosen. The loop gets the frame and time limits and the stop
  // flag.
  engine::RunOptions run;
  run.maxFrames = limits.maxFrames;
  run.maxSeconds = limits.maxSeconds;
  run.realTime = options.realTime;
  run.stop = &g_stop;
  StopOnSignals();
  std::int64_t frames = world.Run(run);
  world.Quit();
  engine::Log::Info("glorp: stopped after " + std::to_string(frames) + " frames");
  // Running to a limit exits with 0; a signal turns that into 130.
  return Finish(0);
}
