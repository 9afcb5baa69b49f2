#include "game/tools/match_run.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/png_file.h"
#include "engine/time.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"
#include "framework/core/notifications.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/match/ai/ai_controller.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/input/player_input.h"
#include "game/match/match_scene.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/roster/net_players_controller.h"
#include "game/online/embedded_backend.h"
#include "game/online/game_sparks_manager.h"
#include "game/screens/hud_game_over_panel.h"

namespace MatchRun {

namespace {

constexpr float kFrame = 1.0f / 30.0f;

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

engine::GameObject* Child(engine::GameObject* parent, const std::string& name) {
  engine::GameObject* go = engine::GameObject::Create(name);
  if (parent) go->transform()->SetParent(parent->transform(), false);
  return go;
}

template <class T>
T* Labelled(engine::GameObject* parent, const std::string& name) {
  return Child(parent, name)->AddComponent<T>();
}

// A panel that shows and hides at once.
class PlainPanel : public PanelFade {
 public:
  void Enable(Zelvo::Callback<> callback) override {
    shown_ = true;
    gameObject()->SetActive(true);
    if (callback) callback();
  }
  void Disable() override { shown_ = false; }
  bool PanelEnabled() const override { return shown_; }

 private:
  bool shown_ = false;
};

HUD_GameOverPanel* ResultsScreen(const MatchScene::Scene& scene) {
  engine::GameObject* root = engine::GameObject::Create("GameOverPanel");
  root->SetActive(false);
  auto* panel = root->AddComponent<HUD_GameOverPanel>();
  panel->colorList = scene.colours;
  panel->dogList = scene.breeds;
  panel->levelMatch = scene.match;
  for (std::size_t i = 0; i < 4; ++i) {
    engine::GameObject* spot = Child(nullptr, "Podium" + std::to_string(i));
    spot->transform()->SetPosition({static_cast<float>(i) * 4 - 6, 0, 40});
    Child(spot, "Block")->transform()->SetLocalPosition({0, 2, 0});
    panel->podiums[i] = spot->AddComponent<HUD_GameOver_PodiumSpot>();
    engine::GameObject* labels = Child(nullptr, "PlayerCanvas" + std::to_string(i));
    labels->SetActive(false);
    panel->playerCanvas[i] = labels;
    panel->playerNames[i] = Labelled<engine::Text>(labels, "Name");
    panel->playerScores[i] = Labelled<engine::Text>(labels, "Score");
    panel->playerScorePanels[i] = Labelled<engine::Image>(labels, "ScorePanel");
    engine::GameObject* medal = Child(labels, "Medal");
    medal->SetActive(false);
    panel->medals[i] = medal->AddComponent<engine::Image>();
    panel->playerCameras[i] = Labelled<engine::Camera>(nullptr, "PlayerCamera" + std::to_string(i));
  }
  panel->gameOverCamera = Labelled<engine::Camera>(nullptr, "GameOverCamera");
  panel->gameOverCamera->transform()->SetPosition({0, 6, 28});
  engine::GameObject* popup = Child(nullptr, "Popup");
  popup->SetActive(false);
  panel->popup = popup->AddComponent<PlainPanel>();
  panel->popupPosition = Labelled<engine::Image>(popup, "Place");
  panel->softCoinsText = Labelled<engine::Text>(popup, "Bones");
  panel->victoryPointsText = Labelled<engine::Text>(popup, "Elo");
  panel->crownText = Labelled<engine::Text>(popup, "Crowns");
  panel->crownTimerText = Labelled<engine::Text>(popup, "CrownTimer");
  engine::GameObject* crowns = Child(popup, "CrownImages");
  for (int i = 0; i < 3; ++i) panel->crownImages.push_back(Labelled<engine::Image>(crowns, "Crown"));
  panel->popupButtons = Child(popup, "Buttons");
  panel->popupButtons->SetActive(false);
  panel->adsButton = Child(popup, "AdButton");
  panel->adsButton->SetActive(false);
  return panel;
}

// The controller's interface elements that the run prints.
struct Hud {
  engine::Text *timer = nullptr, *countdown = nullptr, *timeOut = nullptr;
};

Hud Interface(LevelMatch& m) {
  Hud hud;
  engine::GameObject* canvas = engine::GameObject::Create("Canvas");
  engine::GameObject* timer = Child(canvas, "Timer");
  m.timerGroup = timer->AddComponent<engine::CanvasGroup>();
  m.timer = hud.timer = timer->AddComponent<engine::Text>();
  engine::GameObject* countdown = Child(canvas, "Countdown");
  m.countdownGroup = countdown->AddComponent<engine::CanvasGroup>();
  m.countdownText = hud.countdown = countdown->AddComponent<engine::Text>();
  engine::GameObject* timeOut = Child(canvas, "TimeOut");
  m.timeOutPanel = timeOut->AddComponent<engine::CanvasGroup>();
  m.timeOutText = hud.timeOut = timeOut->AddComponent<engine::Text>();
  return hud;
}

std::string Shares(const std::array<float, 4>& t) {
  std::string s;
  for (std::size_t i = 0; i < 4; ++i) s += (i ? " " : "") + HUD_GameOverPanel::ShareText(t[i]);
  return s;
}

}  // namespace

int Run(const Options& options, std::ostream& out) {
  const auto folder = engine::Application::DataPath();
  platform::BackendClient& client = platform::BackendClient::Instance();
  server::MatchmakingRules rules;
  rules.rivalsAfterSeconds = 1;  // nobody else plays in this process
  std::unique_ptr<Net::EmbeddedBackend> embedded = Net::EmbeddedBackend::Start(folder, {}, rules);
  if (!embedded) {
    out << "The backend could not start under " << folder.string() << std::endl;
    return 1;
  }
  embedded->Connect(client);

  engine::GameObject* root = engine::GameObject::Create("MatchRun");
  auto* data = root->AddComponent<Data::DataManager>();
  data->Initialize({});
  Comp::MainGame::dataManager = data;
  auto* manager = root->AddComponent<Net::GameSparksManager>();
  manager->Initialize({});
  Comp::MainGame::gamesparksManager = manager;

  MatchScene::Settings settings = MatchScene::LoadSettings();
  if (options.matchLength && *options.matchLength > 0) settings.matchLength = *options.matchLength;
  std::optional<MatchScene::Scene> scene;
  HUD_GameOverPanel* results = nullptr;
  Hud hud;
  bool failed = false, booked = false, closing = false;
  std::optional<double> readyAt;
  std::string lastCountdown, lastTimeOut;
  int clocks = 0;
  Zelvo::Subscriptions on;

  on.On<>(UsedEvents::OnMatchFound, [&] {
    out << "Match found: " << manager->SessionInfo().GetPlayerCount() << " player(s)" << std::endl;
    scene = MatchScene::Build(options.arena, settings);
    if (!scene) {
      failed = true;
      return;
    }
    hud = Interface(*scene->match);
    results = ResultsScreen(*scene);
    scene->match->_gameOverPanel = results;
    out << "Scene: arena " << options.arena << ", " << scene->arena.fountains.size() << " fountains, "
        << scene->arena.bonestickPoints.size() << " bonestick points, glorp texture " << settings.glorpTextureWidth
        << " x " << settings.glorpTextureHeight << ", match " << settings.matchLength << " s" << std::endl;
    readyAt = engine::Time::GameTime() + 2;  // the ready goes 2 s after the scene loaded
  });
  on.On<int, std::vector<int>, Net::PlayerListInfo>(
      UsedEvents::OnNetStartGame, [&](const int&, const std::vector<int>&, const Net::PlayerListInfo& roster) {
        std::string line;
        for (std::size_t i = 0; i < roster.peerId.size(); ++i)
          line += (i ? " | " : "") + std::string("peer ") + std::to_string(roster.peerId[i]) + " dog " +
                  std::to_string(roster.dogId[i]);
        out << "Roster: " << line << std::endl;
      });
  on.On<int, std::int64_t>(UsedEvents::OnNetClockSync, [&](const int&, const std::int64_t&) {
    ++clocks;
    if (hud.timer && (clocks % 10 == 1)) out << "Clock " << clocks << ": " << hud.timer->text << std::endl;
  });
  on.On<>(UsedEvents::StartLevelCameraIntro, [&] { out << "Camera intro" << std::endl; });
  on.On<>(UsedEvents::OnFinishedLevelCameraIntro, [&] { out << "Intro finished" << std::endl; });
  on.On<>(UsedEvents::StartMatch, [&] { out << "StartMatch" << std::endl; });
  on.On<>(UsedEvents::HalfTimeMatch, [&] { out << "HalfTimeMatch at " << hud.timer->text << std::endl; });
  on.On<>(UsedEvents::RushTimeMatch, [&] { out << "RushTimeMatch at " << hud.timer->text << std::endl; });
  on.On<Net::FontData>(UsedEvents::OnNetRefreshFontState, [&](const Net::FontData& f) {
    out << "Fountain " << f.fontId << (f.isOn ? " on" : " off") << std::endl;
  });
  on.On<int>(UsedEvents::InstantiateBonestick,
             [&](const int& id) { out << "Bonestick appears at point " << id << std::endl; });
  on.On<>(UsedEvents::EndMatch, [&] {
    const GlorpCounter::GlorpMapData grid = scene->arena.grid->GetGlorpMapData();
    out << "EndMatch; grid counts " << grid.team1.value_or(0) << " " << grid.team2.value_or(0) << " "
        << grid.team3.value_or(0) << " " << grid.team4.value_or(0) << " of " << grid.total.value_or(0) << std::endl;
  });
  on.On<int, GlorpCounter::GlorpMapData>(UsedEvents::OnNetGlobalResults,
                                         [&](const int&, const GlorpCounter::GlorpMapData& r) {
                                           out << "Results from the relay: " << r.team1.value_or(0) << " "
                                               << r.team2.value_or(0) << " " << r.team3.value_or(0) << " "
                                               << r.team4.value_or(0) << " (sum "
                                               << r.team1.value_or(0) + r.team2.value_or(0) + r.team3.value_or(0) +
                                                      r.team4.value_or(0)
                                               << ")" << std::endl;
                                         });

  manager->DeviceLoginPlayer(Net::GameSparksClient::AuthenticationCallback([&](const platform::AuthenticationResponse& r) {
    if (r.HasErrors()) {
      out << "Sign-in refused: " << r.Errors().dump() << std::endl;
      failed = true;
      return;
    }
    out << "Signed in as \"" << r.DisplayName() << "\"" << std::endl;
    // The boot does this in the game: one record entry per catalogue dog.
    if (const auto dogs = DogList::Load("Dogs/DogList")) data->GameData().RefreshDogIndexing(*dogs);
    manager->StartMatchmaking(static_cast<int>(data->GameData().EloPoints));
  }));

  engine::Ref<PlayerInput> walk;
  int bonesBefore = 0;
  for (std::int64_t frame = 0; !failed && !booked; ++frame) {
    if (options.stop && *options.stop) break;
    if (engine::Time::GameTime() > options.maxGameSeconds) {
      out << "Timed out after " << options.maxGameSeconds << " s of game time" << std::endl;
      break;
    }
    engine::World::Get().Step(kFrame);
    if (readyAt && engine::Time::GameTime() >= *readyAt) {
      readyAt.reset();
      bonesBefore = data->GameData().bonesticksGainsToday;
      manager->SendPlayerReady(data->GameData().SelectedDog, {});
      out << "Ready sent (dog " << data->GameData().SelectedDog << ")" << std::endl;
    }
    if (!scene) continue;
    // The local dog walks its loop once it is there.
    if (!walk && scene->roster)
      for (const auto& p : scene->roster->Players())
        if (NetPlayerController* net = p.Get(); net && net->IsPlayer() && !net->IsAI()) {
          // The touch control goes, so the movement and the tank both read the loop.
          for (PlayerInput* input : net->gameObject()->GetComponents<PlayerInput>()) engine::World::Get().Destroy(input);
          AI_Controller* ai = nullptr;
          if (options.autoplay) {
            ai = net->gameObject()->AddComponent<AI_Controller>();
            walk = ai;
          } else {
            walk = net->gameObject()->AddComponent<LoopWalk>();
          }
          if (PlayerMovement* movement = net->gameObject()->GetComponent<PlayerMovement>())
            movement->SetInputModule(walk.Get());
          // The match has started by now, so the controller is told itself.
          if (ai) {
            ai->SetFirstOwner(net->PlayerNumber());
            if (scene->match && scene->match->MatchStarted()) ai->MatchStarted();
          }
          if (PlayerGlorp* glorp = net->gameObject()->GetComponent<PlayerGlorp>()) glorp->_input = walk;
          // What a rival's controller asks when it starts; it also makes the
          // grid take the dogs that came after it as painters.
          Zelvo::Notifications<>::Invoke(UsedEvents::AIAskAreaData);
        }
    if (hud.countdown && hud.countdown->text != lastCountdown) {
      lastCountdown = hud.countdown->text;
      if (!lastCountdown.empty()) out << "Countdown: " << lastCountdown << std::endl;
    }
    if (hud.timeOut && hud.timeOut->text != lastTimeOut) {
      lastTimeOut = hud.timeOut->text;
      if (!lastTimeOut.empty()) out << "Last seconds: " << lastTimeOut << std::endl;
    }
    if (results && results->popupButtons && results->popupButtons->activeSelf() && !closing) {
      closing = true;
      const auto& order = results->CustomOrder();
      out << "Podium shares by team: " << Shares(results->TeamsResult()) << std::endl;
      std::string ranking;
      for (std::size_t i = 0; i < results->PlayersPositions().size(); ++i)
        ranking += (i ? ", " : "") + std::to_string(i + 1) + ". team " +
                   std::to_string(results->PlayersPositions()[i]);
      out << "Ranking: " << ranking << std::endl;
      std::string slots;
      for (std::size_t i = 0; i < order.size(); ++i) slots += (i ? " " : "") + std::to_string(order[i]);
      out << "Podium slots show teams " << slots << std::endl;
      out << "Paid " << results->FinalSoftCoins() << " bones (" << results->softCoinsText->text << "), rating "
          << results->victoryPointsText->text << ", crowns " << results->crownText->text
          << "; gains today " << bonesBefore << " -> " << data->GameData().bonesticksGainsToday << std::endl;
      if (options.picture) {
        std::string error;
        const auto& t = *scene->glorpTexture;
        if (engine::WritePng(*options.picture, t.width(), t.height(), t.Words(), error))
          out << "Picture: " << options.picture->string() << std::endl;
        else
          out << "Picture not written: " << error << std::endl;
      }
      results->OnPopUpClose(false);
      const auto& places = data->GameData().LastMatchesPositions;
      out << "Booked: place " << (places.empty() ? 0 : places.back()) << ", recent places " << places.size()
          << std::endl;
      booked = true;
    }
  }
  // Let the backend take the bookings before it goes.
  for (int i = 0; i < 10; ++i) engine::World::Get().Step(kFrame);

  manager->DeInitialize();
  Comp::MainGame::gamesparksManager = nullptr;
  Comp::MainGame::dataManager = nullptr;
  engine::World::Get().DestroyImmediate(root);
  client.SetTransport(nullptr);
  platform::RTSession::SetConnectionFactory(nullptr);
  return booked ? 0 : 1;
}

}  // namespace MatchRun
