/*
 * Runs the game once from start to exit code: picks the data folder, connects the client to a
 * server or to a backend in this process, registers the scenes, runs the frame loop and quits.
 * RunGame does this in a fixed order, since each step relies on those before it, and collects a
 * RunSummary on the way out, which PrintRunSummary writes as text. With tracing on, listeners on
 * the notification bus and on scene loads log each event they hear with the game time and frame.
 */
#include "game/tools/run_game.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/files/preferences.h"
#include "engine/objects/connection.h"
#include "engine/time/time.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/main_game.h"
#include "game/foundation/scenes_names.h"
#include "game/foundation/used_events.h"
#include "game/tools/game_scenes.h"
#include "platform/analytics_service.h"
#include "platform/backend_client.h"
#include "platform/games_services.h"
#include "platform/remote_settings.h"
#include "game/online/embedded_backend.h"

namespace GameRun {

namespace {

// Gives for example "[trace   12.500 s, frame 750] ", the seconds padded to eight characters so
// that lines align. snprintf cuts a longer text to the buffer.
std::string Stamp() {
  char buf[48];
  std::snprintf(buf, sizeof buf, "[trace %8.3f s, frame %lld] ", engine::Time::GameTime(),
                static_cast<long long>(engine::Time::FrameCount()));
  return buf;
}

// Names heard on the bus besides the game's own, as the framework raises them.
constexpr std::string_view kFrameworkEvents[] = {
    "OnLevelLoaded", "SessionEnded", "LanguageLoaded", "OnLanguageChange", "Ads_AdStarted", "Ads_AdCompleted",
    "Ads_RewardedAdCompleted", "Ads_LoadFailed", "PurchaseInitialized", "PurchaseProductPurchased",
    "PurchaseProductPurchaseFailed"};

// Notifications is a separate class for each list of argument types, so one listener hears one
// kind of payload and StartTrace calls this once per kind. The name is copied into the callback,
// which outlives the view; payload is kept as a bare pointer and so must be a string literal or
// live as long.
template <class... Args>
void TraceChannel(std::string_view name, const char* payload) {
  Zelvo::Notifications<Args...>::AddListener(
      name, Zelvo::Callback<Args...>([name = std::string(name), payload](const Args&... args) {
        std::string line = Stamp() + "bus " + name;
        (void)payload;  // no payload to name on the bare channel
        // Text is put in quotes and the rest goes through to_string, so true reads "(bool) 1" and
        // a half reads "(float) 0.500000".
        if constexpr (sizeof...(Args) > 0) {
          line += " (" + std::string(payload) + ")";
          ((line += " " + [](const auto& a) {
              if constexpr (std::is_same_v<std::decay_t<decltype(a)>, std::string>)
                return "\"" + a + "\"";
              else
                return std::to_string(a);
            }(args)),
           ...);
        }
        engine::Log::Info(line);
      }));
}

// Nothing here takes the listeners off again, so call it once in a process.
void StartTrace() {
  auto traceName = [](std::string_view name) {
    TraceChannel<>(name, "");
    TraceChannel<int>(name, "int");
    TraceChannel<bool>(name, "bool");
    TraceChannel<float>(name, "float");
    TraceChannel<std::string>(name, "text");
  };
  for (std::string_view name : UsedEvents::All) traceName(name);
  for (std::string_view name : kFrameworkEvents) traceName(name);
  // For the whole run.
  engine::World::Get().SceneLoaded().Connect([](const engine::Scene& scene) {
    engine::Log::Info(Stamp() + "scene loaded \"" + scene.name() + "\" (build index " +
                      std::to_string(scene.buildIndex()) + ")");
  }).Release();
}

}  // namespace

int RunGame(const GameOptions& options) {
  if (!options.scene.empty()) {
    // Checked before the data folder is set or a backend started, so a mistyped name leaves
    // nothing behind.
    const std::vector<std::string_view> names = GameScenes::SceneNames();
    if (std::find(names.begin(), names.end(), options.scene) == names.end()) {
      std::string listed;
      for (std::string_view name : names) listed += (listed.empty() ? "" : ", ") + std::string(name);
      engine::Log::Error("glorp: there is no scene \"" + options.scene + "\" in this build; its scenes: " + listed);
      return 2;
    }
  }
  // Has to come before the path is read below: the backend and the summary both use that folder.
  if (options.dataDir) engine::Application::SetDataPath(*options.dataDir);
  const auto folder = engine::Application::DataPath();
  engine::Log::Info("glorp: data folder " + folder.string());

  if (options.server) {
    engine::Log::Info("glorp: playing against the server at " + options.server->host + ":" +
                      std::to_string(options.server->port));
    Net::ConnectToServer(platform::BackendClient::Instance(), *options.server, folder);
  } else {
    server::BackendOptions backendOptions;
    // Games-services codes are the stand-in's own, each good once.
    backendOptions.gamesServicesVerifier = [](const std::string& code, const std::string&) {
      return platform::GamesServices::Get().RedeemServerAuthCode(code);
    };
    // Lives to process exit: the client may still send while the process ends.
    static std::unique_ptr<Net::EmbeddedBackend> backend;
    // Start has finished before the assignment destroys a backend left from an earlier call in
    // this process. On failure the pointer is null and the run ends before a scene is loaded.
    backend = Net::EmbeddedBackend::Start(folder, backendOptions);
    if (!backend) {
      engine::Log::Error("glorp: the backend could not start under " + folder.string());
      return 1;
    }
    backend->Connect(platform::BackendClient::Instance());
  }

  GameScenes::RegisterScenes();
  GameScenes::InstallUpperServices();
  // Before the first LoadScene, so that the trace has the Empty scene too.
  if (options.trace) StartTrace();

  auto& world = engine::World::Get();
  // The engine starts with the first scene of the build; the remote-settings
  // service fetches its values as the app starts.
  world.LoadScene(std::string(ScenesNames::Empty));
  platform::RemoteSettings::Get().Fetch();
  // The asked scene replaces the first one the boot goes to.
  engine::Connection toScene;
  if (!options.scene.empty())
    toScene = world.SceneLoaded().Connect([target = options.scene, done = false](const engine::Scene& scene) mutable {
      // Empty is let pass, and the first scene after it is replaced. done is set before LoadScene
      // because the target's own load comes back here, and would otherwise ask for the target
      // again without end.
      if (done || scene.name() == ScenesNames::Empty) return;
      done = true;
      engine::World::Get().LoadScene(target);
    });

  engine::RunOptions run;
  run.maxFrames = options.frames;
  run.maxSeconds = options.seconds;
  run.realTime = options.realTime;
  run.stop = options.stop;
  const std::int64_t frames = world.Run(run);
  // The name is copied now, as world.Quit() comes before the summary is printed.
  const std::string scene = world.ActiveScene().name();
  engine::Log::Info("glorp: quitting after " + std::to_string(frames) + " frames in scene \"" + scene + "\"");
  const auto& client = platform::BackendClient::Instance();
  RunSummary summary;
  summary.signedIn = client.Authenticated();
  summary.userId = client.UserId();
  // There is no data manager when the run ends before the game has made one; the name then stays
  // empty and the summary leaves it out.
  if (Data::DataManager* data = Comp::MainGame::dataManager) summary.displayName = data->GameData().DisplayName;
  summary.scene = scene;
  summary.frames = frames;
  summary.gameSeconds = engine::Time::GameTime();
  world.Quit();  // saves the record
  // Read only after Quit, which does the saving: changes still unsaved at this point mean that the
  // record did not reach its file.
  summary.recordSaved = !engine::Preferences::Get().HasUnsavedChanges();
  summary.preferencesFile = engine::Preferences::Get().File();
  summary.analyticsFile = platform::AnalyticsService::Get().LogFile();
  // Only one of the two is filled, and PrintRunSummary tells the cases apart by whether server is
  // empty.
  if (options.server)
    summary.server = options.server->host + ":" + std::to_string(options.server->port);
  else
    summary.backendFile = folder / "backend.sqlite";
  // Printed before the sign-in check, so a run that failed to sign in still has its summary. A run
  // ended through the stop flag is not counted as failed below.
  if (options.summary) PrintRunSummary(summary, *options.summary);
  // Against a server, a run that never signed in has failed: say why.
  if (options.server && !summary.signedIn && !(options.stop && *options.stop)) {
    const std::string why = client.LastFailure().empty() ? "no sign-in answer came" : client.LastFailure();
    engine::Log::Error("glorp: not signed in to the server at " + summary.server + ": " + why);
    return 1;
  }
  return 0;
}

void PrintRunSummary(const RunSummary& s, std::ostream& out) {
  char time[32];
  // Formatted apart from the stream, so the caller's stream keeps its own number settings.
  std::snprintf(time, sizeof time, "%.1f", s.gameSeconds);
  out << "glorp: run summary\n"
      << "  account:   "
      << (s.signedIn ? "user " + s.userId + (s.displayName.empty() ? "" : " (\"" + s.displayName + "\")")
                     : std::string("not signed in"))
      << "\n"
      << "  scene:     " << s.scene << " after " << s.frames << " frames (" << time << " s of game time)\n"
      << "  record:    " << s.preferencesFile.string() << " (key \"Gamedata\")"
      << (s.recordSaved ? "" : ", NOT saved: see the errors above") << "\n"
      << "  analytics: " << (s.analyticsFile.empty() ? std::string("not written") : s.analyticsFile.string()) << "\n"
      << "  backend:   " << (s.server.empty() ? s.backendFile.string() : "the server at " + s.server) << "\n"
      << "  log:       standard error (not kept in a file)\n";
}

}  // namespace GameRun
