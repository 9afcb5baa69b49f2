#include "game/match/match_runner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/math/color.h"
#include "engine/math/random.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "engine/render/png_file.h"
#include "engine/time/time.h"
#include "framework/core/notifications.h"
#include "framework/core/random_helper.h"
#include "framework/services/demo/demo_root.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/match/ai/ai_controller.h"
#include "game/match/arena/arena.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/input/player_input.h"
#include "game/match/match_picture.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/roster/net_players_controller.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/game_services.h"

namespace MatchRunner {

namespace {

using Clock = std::chrono::steady_clock;

// A whole match without a controller has its cues at these times left.
constexpr float kHalfTimeLeft = 60;
constexpr float kRushTimeLeft = 10;

// The player's stand-in: a slow loop, steered all the time.
class LoopWalk : public PlayerInput {
 protected:
  void Update() override {
    t_ += engine::Time::DeltaTime();
    const float a = t_ * 0.6f;
    _movementDirection = engine::Vector3{std::cos(a), 0, std::sin(a)};
  }

 private:
  float t_ = 0;
};

void Seed(const Options& o) {
  if (!o.seed) return;
  engine::Random::InitState(*o.seed);
  Zelvo::RandomHelper::Seed(*o.seed);
}

// Sleeps until the next frame's turn.
void Pace(Clock::time_point& paced) {
  paced += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameTime));
  std::this_thread::sleep_until(paced);
}

engine::Ref<PlayerInput> TakeLocalDog(const MatchScene::Scene& scene, LocalDog driver) {
  return TakeLocalDog(scene.roster, scene.match, driver);
}

}  // namespace

engine::Ref<PlayerInput> TakeLocalDog(const NetPlayersController* roster, const LevelMatch* match, LocalDog driver) {
  if (!roster) return {};
  for (const auto& p : roster->Players()) {
    NetPlayerController* net = p.Get();
    if (!net || !net->IsPlayer() || net->IsAI()) continue;
    engine::GameObject* dog = net->gameObject();
    for (PlayerInput* input : dog->GetComponents<PlayerInput>()) engine::World::Get().Destroy(input);
    AI_Controller* ai = nullptr;
    engine::Ref<PlayerInput> taken;
    if (driver == LocalDog::Computer) {
      ai = dog->AddComponent<AI_Controller>();
      taken = ai;
    } else {
      taken = dog->AddComponent<LoopWalk>();
    }
    if (PlayerMovement* movement = dog->GetComponent<PlayerMovement>()) movement->SetInputModule(taken.Get());
    // The match has started by now, so the controller is told itself.
    if (ai) {
      ai->SetFirstOwner(net->PlayerNumber());
      if (match && match->MatchStarted()) ai->MatchStarted();
    }
    if (PlayerGlorp* glorp = dog->GetComponent<PlayerGlorp>()) glorp->_input = taken;
    // What a rival's controller asks when it starts; it also makes the
    // grid take the dogs that came after it as painters.
    Zelvo::Notifications<>::Invoke(UsedEvents::AIAskAreaData);
    return taken;
  }
  return {};
}

namespace {

Outcome PlayOnline(const Options& o, Mode& mode) {
  Outcome outcome;
  const auto folder = engine::Application::DataPath();
  Seed(o);
  Zelvo::Demo::EnsureRoot();
  if (o.relay == Relay::Remote && !o.server) {
    engine::Log::Error("MatchRunner: a remote relay needs the server's address");
    mode.Finished();
    return outcome;
  }
  Net::GameServices::Options online;
  if (o.relay == Relay::Remote) online.server = o.server;
  online.matchmaking.rivalsAfterSeconds = 1;  // nobody else plays in this process
  online.backend.clock = Net::GameTimeClock();  // rewards and bookings on the match's own time
  // Never 0, which would ask for the system's random source.
  if (o.seed) online.relay.seed = 0x9E3779B97F4A7C15ull * (std::uint64_t{*o.seed} + 1);
  online.root = "MatchRun";
  MatchScene::Options build = o.scene;
  if (o.matchLength && *o.matchLength > 0) build.settings.matchLength = *o.matchLength;
  // The relay in this process plays the scene's match: its length, and the
  // floor the counts are taken over (the grid's cells, the glorp texture's pixels).
  if (o.relay == Relay::Embedded) {
    online.relay.script.matchLengthSeconds = build.settings.matchLength;
    online.relay.script.texturePixels = build.settings.glorpTextureWidth * build.settings.glorpTextureHeight;
    if (!build.arena.empty())
      if (const auto arena = Arena::Load(build.arena))
        online.relay.script.gridCells = arena->resolutionHorizontal * arena->resolutionVertical;
  }
  std::optional<Net::GameServices> run = Net::GameServices::Start(std::move(online));
  if (!run) {
    mode.BackendFailed(folder);
    mode.Finished();
    return outcome;
  }
  Data::DataManager* data = &run->Record();
  Net::GameSparksManager* manager = &run->Manager();
  mode.Prepared(data, manager);

  std::optional<MatchScene::Scene> scene;
  bool failed = false;
  std::optional<double> readyAt;
  Zelvo::Subscriptions on;
  on.On<>(UsedEvents::OnMatchFound, [&] {
    mode.MatchFound();
    scene = MatchScene::Build(build);
    if (!scene || !mode.SceneBuilt(*scene)) {
      failed = true;
      return;
    }
    outcome.built = true;
    readyAt = engine::Time::GameTime() + 2;  // the ready goes 2 s after the scene loaded
  });
  manager->DeviceLoginPlayer(Net::GameSparksClient::AuthenticationCallback([&](const platform::AuthenticationResponse& r) {
    mode.SignedIn(r);
    if (r.HasErrors()) {
      failed = true;
      return;
    }
    // The boot does this in the game: one record entry per catalogue dog.
    if (const auto dogs = DogList::Load("Dogs/DogList")) data->GameData().RefreshDogIndexing(*dogs);
    manager->StartMatchmaking(static_cast<int>(data->GameData().EloPoints));
  }));

  // A server's relay keeps the wall clock's time.
  const bool paced = o.realTime || o.relay == Relay::Remote;
  engine::Ref<PlayerInput> localDriver;
  const double startedAt = engine::Time::GameTime();
  Clock::time_point turn = Clock::now();
  for (int frame = 0; !failed && !outcome.done; ++frame) {
    if (o.stop && *o.stop) break;
    if (engine::Time::GameTime() - startedAt > o.maxGameSeconds) {
      mode.TimedOut(o.maxGameSeconds);
      break;
    }
    engine::World::Get().Step(kFrameTime);
    ++outcome.frames;
    if (paced) Pace(turn);
    if (readyAt && engine::Time::GameTime() >= *readyAt) {
      readyAt.reset();
      manager->SendPlayerReady(data->GameData().SelectedDog, {});
      mode.ReadySent(data->GameData().SelectedDog);
    }
    if (!scene) continue;
    // The local dog takes its driver once it is there (again, should it lose it).
    if (o.localDog != LocalDog::Control && !localDriver) localDriver = TakeLocalDog(*scene, o.localDog);
    outcome.done = mode.AfterFrame(frame);
  }
  // Let the backend take the bookings before it goes.
  for (int i = 0; i < 10; ++i) engine::World::Get().Step(kFrameTime);

  run->Close();
  mode.Finished();
  return outcome;
}

Outcome PlayAlone(const Options& o, Mode& mode) {
  Outcome outcome;
  Seed(o);
  Zelvo::Demo::EnsureRoot();
  mode.Prepared(nullptr, nullptr);
  std::optional<MatchScene::Scene> scene = MatchScene::Build(o.scene);
  if (!scene || !mode.SceneBuilt(*scene)) {
    mode.Finished();
    return outcome;
  }
  outcome.built = true;
  auto& world = engine::World::Get();
  world.Step(0);  // everything starts
  mode.Starting();
  Zelvo::Notifications<>::Invoke(UsedEvents::StartMatch);
  mode.Started();

  const std::optional<float> length = o.matchLength;
  const std::optional<int> frames = length ? std::optional<int>(static_cast<int>(*length / kFrameTime + 0.5f)) : o.frames;
  bool halfTime = false, rushTime = false;
  Clock::time_point turn = Clock::now();
  for (int f = 1; !frames || f <= *frames; ++f) {
    if (o.stop && o.stop->load()) break;
    if (length) {
      const float left = *length - static_cast<float>(f - 1) * kFrameTime;
      if (!halfTime && left <= kHalfTimeLeft) {
        halfTime = true;
        Zelvo::Notifications<>::Invoke(UsedEvents::HalfTimeMatch);
      }
      if (!rushTime && left <= kRushTimeLeft) {
        rushTime = true;
        Zelvo::Notifications<>::Invoke(UsedEvents::RushTimeMatch);
      }
    }
    mode.BeforeFrame(f);
    world.Step(kFrameTime);
    ++outcome.frames;
    outcome.done = mode.AfterFrame(f);
    if (o.realTime) Pace(turn);
    if (outcome.done) break;
  }
  if (length) Zelvo::Notifications<>::Invoke(UsedEvents::EndMatch);
  mode.Ended();
  if (o.clearAfter) {
    MatchScene::Destroy(*scene);
    world.Step(0);
  }
  mode.Finished();
  return outcome;
}

// Team colours of the grid's picture (orange, blue, green, purple).
constexpr std::array<engine::Color32, 4> kTeamColours{
    engine::Color32{255, 140, 26, 255}, engine::Color32{38, 115, 255, 255}, engine::Color32{64, 204, 64, 255},
    engine::Color32{153, 77, 217, 255}};
// Each grid cell a square of kScale pixels.
constexpr int kScale = 8;

Picture GridPicture(const GridGenerator& grid) {
  Picture p;
  p.width = grid.Columns() * kScale;
  p.height = grid.Rows() * kScale;
  p.words.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height), MatchPicture::kWall.Word());
  MatchPicture::Canvas canvas{p.width, p.height, p.words};
  // Row 0 of the grid is the far edge: the top of the picture, whose rows run from the bottom.
  MatchPicture::DrawGrid(
      canvas, grid,
      [&](const AStar::GridNode& node) {
        const int top = p.height - (node.Y() + 1) * kScale;
        return MatchPicture::Rect{node.X() * kScale, top, (node.X() + 1) * kScale, top + kScale};
      },
      kTeamColours);
  return p;
}

}  // namespace

Outcome Play(const Options& options, Mode& mode) {
  return options.relay == Relay::None ? PlayAlone(options, mode) : PlayOnline(options, mode);
}

Picture PictureOf(const MatchScene::Scene& scene) {
  if (const engine::RenderTexture* texture = scene.glorpTexture.get()) {
    const auto words = texture->Words();
    return {texture->width(), texture->height(), {words.begin(), words.end()}};
  }
  return scene.arena.grid ? GridPicture(*scene.arena.grid) : Picture{};
}

bool WritePicture(const Picture& picture, const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  return engine::WritePng(file, picture.width, picture.height, picture.words, error);
}

}  // namespace MatchRunner
