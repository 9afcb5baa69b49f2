#include "game/tools/match_run.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/application.h"
#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/math/random.h"
#include "engine/render/png_file.h"
#include "engine/time/time.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "framework/core/random_helper.h"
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
#include "game/match/skills/skill_use_tally.h"
#include "game/online/embedded_backend.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/network_backend.h"
#include "game/online/online_events.h"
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

// One team's line of the closing ranking.
struct Standing {
  int team = 0;  // the player number
  std::string name, breed;
  int level = 0;
  float share = 0;
  std::string who;  // "computer", "you", "you, autoplayed", "another player"
  std::string skills;  // the skills its dog used: "3 (TURBO_CHARGE 2, WHISTLE 1)"
};

struct Summary {
  std::vector<Standing> ranking;  // first place first
  std::string rewards;
  std::optional<std::filesystem::path> picture;
};

std::string Breed(const MatchScene::Scene& scene, const std::map<int, int>& dogOfPeer, int peer) {
  const auto it = dogOfPeer.find(peer);
  if (it == dogOfPeer.end() || !scene.breeds || it->second < 0 ||
      static_cast<std::size_t>(it->second) >= scene.breeds->list.size())
    return {};
  return scene.breeds->list[static_cast<std::size_t>(it->second)].developmentName;
}

// A rival as every client of the match sees it: its profile, drawn from the
// relay's seeds, the level its driver drew and sent, and who drives it.
std::string RivalText(const NetPlayerController& rival, const std::string& breed, int driver, int myPeer) {
  std::string recent;
  for (int place : rival.RecentPositions()) recent += " " + std::to_string(place);
  return "peer " + std::to_string(rival.PlayerNumber() + 1) + " \"" + rival.gameObject()->Name() + "\" " +
         rival.CountryCode() + ", rating " + std::to_string(rival.ELO()) + ", recent places" + recent + ", " + breed +
         " level " + std::to_string(rival.PlayerLevel()) + ", driven by peer " + std::to_string(driver) +
         (driver == myPeer ? " (this client)" : "");
}

Summary Summarise(const MatchScene::Scene& scene, const HUD_GameOverPanel& results, const std::map<int, int>& dogOfPeer,
                  const SkillUseTally& skillUses, bool autoplay) {
  std::map<int, const NetPlayerController*> byTeam;
  if (scene.roster)
    for (const auto& p : scene.roster->Players())
      if (const NetPlayerController* net = p.Get()) byTeam[net->PlayerNumber()] = net;
  Summary summary;
  for (const int team : results.PlayersPositions()) {
    Standing s;
    s.team = team;
    s.skills = SkillUseTally::Text(skillUses.Of(team));
    if (team >= 0 && team < 4) s.share = results.TeamsResult()[static_cast<std::size_t>(team)];
    s.breed = Breed(scene, dogOfPeer, team + 1);
    if (auto it = byTeam.find(team); it != byTeam.end()) {
      const NetPlayerController* net = it->second;
      s.name = net->gameObject()->Name();
      s.level = net->PlayerLevel();
      s.who = net->IsAI() ? "computer" : !net->IsPlayer() ? "another player" : autoplay ? "you, autoplayed" : "you";
    }
    summary.ranking.push_back(std::move(s));
  }
  return summary;
}

void PrintSummary(const Summary& summary, const std::filesystem::path& folder, const Options& options,
                  std::ostream& out) {
  out << "\nRanking (each team's share of the painted floor):" << std::endl;
  char line[256];
  int place = 0;
  for (const Standing& s : summary.ranking) {
    std::snprintf(line, sizeof line, "%d. team %d  %-16s %-11s level %2d  %6s  %s", ++place, s.team,
                  s.name.empty() ? "(no name)" : s.name.c_str(), s.breed.c_str(), s.level,
                  HUD_GameOverPanel::ShareText(s.share).c_str(), s.who.c_str());
    out << line << std::endl;
  }
  for (std::size_t i = 0; i < summary.ranking.size(); ++i)
    if (summary.ranking[i].who.starts_with("you"))
      out << "You placed " << i + 1 << " of " << summary.ranking.size() << " with "
          << HUD_GameOverPanel::ShareText(summary.ranking[i].share) << " of the floor." << std::endl;
  out << "Skills used (uses per dog):" << std::endl;
  for (const Standing& s : summary.ranking)
    out << "   team " << s.team << "  " << s.skills << std::endl;
  out << "Rewards: " << summary.rewards << std::endl;
  if (summary.picture) out << "picture: " << summary.picture->string() << std::endl;
  out << "record:  " << (folder / "preferences.json").string() << " (glorp --record --data-dir "
      << folder.string() << " prints it)" << std::endl;
  if (!options.server) out << "backend: " << (folder / "backend.sqlite").string() << std::endl;
  if (options.log)
    out << "log:     " << options.log->Path().string() << " (warnings: " << options.log->Warnings() << ", errors: "
        << options.log->Errors() << ")" << std::endl;
  else
    out << "log:     standard error" << std::endl;
  if (options.seed) out << "seed:    " << *options.seed << std::endl;
}

}  // namespace

int Run(const Options& options, std::ostream& out) {
  const auto folder = engine::Application::DataPath();
  if (options.server)
    out << "glorp: one whole match, headless, against the server " << options.server->host << ":"
        << options.server->port << "; computer rivals take the places no other player takes" << std::endl;
  else
    out << "glorp: one whole match against three computer rivals, headless, on the backend and relay in this process"
        << std::endl;
  if (options.seed && options.server)
    out << "Seed " << *options.seed << " (this client's draws; the server's relay draws its own)" << std::endl;
  else if (options.seed)
    out << "Seed " << *options.seed << " (--seed " << *options.seed << " plays this match again)" << std::endl;
  out << "Pace: "
      << (options.realTime || options.server ? "real time, 30 frames a second" : "as fast as the machine allows")
      << "; files in " << folder.string() << std::endl;
  if (options.seed) {
    engine::Random::InitState(*options.seed);
    Zelvo::RandomHelper::Seed(*options.seed);
  }
  platform::BackendClient& client = platform::BackendClient::Instance();
  std::unique_ptr<Net::EmbeddedBackend> embedded;
  if (options.server) {
    Net::ConnectToServer(client, *options.server, folder);
  } else {
    server::MatchmakingRules rules;
    rules.rivalsAfterSeconds = 1;  // nobody else plays in this process
    server::BackendOptions backend;
    backend.clock = Net::GameTimeClock();  // rewards and bookings on the match's own time
    server::RelayOptions relay;
    // Never 0, which would ask for the system's random source.
    if (options.seed) relay.seed = 0x9E3779B97F4A7C15ull * (std::uint64_t{*options.seed} + 1);
    embedded = Net::EmbeddedBackend::Start(folder, std::move(backend), rules, relay);
    if (!embedded) {
      out << "The backend could not start under " << folder.string() << std::endl;
      return 1;
    }
    embedded->Connect(client);
  }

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
  bool failed = false, booked = false, closing = false, pictureWritten = false;
  std::optional<double> readyAt;
  std::string lastCountdown, lastTimeOut;
  int clocks = 0;
  std::map<int, int> dogOfPeer;
  Summary summary;
  Zelvo::Subscriptions on;
  SkillUseTally skillUses;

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
        for (std::size_t i = 0; i < roster.peerId.size(); ++i) {
          line += (i ? " | " : "") + std::string("peer ") + std::to_string(roster.peerId[i]) + " dog " +
                  std::to_string(roster.dogId[i]);
          if (i < roster.dogId.size()) dogOfPeer[roster.peerId[i]] = static_cast<int>(roster.dogId[i]);
        }
        out << "Roster: " << line << std::endl;
      });
  on.On<int, std::int64_t>(UsedEvents::OnNetClockSync, [&](const int&, const std::int64_t&) {
    ++clocks;
    if (hud.timer && (clocks % 10 == 1)) out << "Clock " << clocks << ": " << hud.timer->text << std::endl;
  });
  on.On<>(UsedEvents::StartLevelCameraIntro, [&] { out << "Camera intro" << std::endl; });
  on.On<>(UsedEvents::OnFinishedLevelCameraIntro, [&] { out << "Intro finished" << std::endl; });
  // Who drives each rival, and this client's peer: every client prints the
  // same rivals, whoever drives them.
  std::map<int, int> driverOf;
  int myPeer = 0;
  on.On<int, std::vector<int>>(UsedEvents::OnNetGameSessionReady,
                               [&](const int& peer, const std::vector<int>&) { myPeer = peer; });
  on.On<int, int, int>(UsedEvents::OnNetAIPlayerConnected,
                       [&](const int& rival, const int& driver, const int&) { driverOf[rival] = driver; });
  auto printRival = [&](int peer, const char* prefix) {
    if (!scene || !scene->roster) return;
    for (const auto& p : scene->roster->Players())
      if (const NetPlayerController* net = p.Get(); net && net->PlayerNumber() == peer - 1)
        out << prefix << RivalText(*net, Breed(*scene, dogOfPeer, peer), driverOf[peer], myPeer) << std::endl;
  };
  on.On<>(UsedEvents::StartMatch, [&] {
    out << "StartMatch" << std::endl;
    for (const auto& [peer, driver] : driverOf) printRival(peer, "Rival ");
  });
  on.On<int, int>(UsedEvents::OnNetAIPlayerOwnership, [&](const int& rival, const int& driver) {
    driverOf[rival] = driver;
    out << "Rival peer " << rival << " now driven by peer " << driver << std::endl;
    if (driver == myPeer) printRival(rival, "Rival taken over: ");
  });
  on.On<int>(UsedEvents::OnNetPlayerDisconnected, [&](const int& peer) { out << "Peer " << peer << " left" << std::endl; });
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
  const double startedAt = engine::Time::GameTime();
  auto paced = std::chrono::steady_clock::now();
  for (std::int64_t frame = 0; !failed && !booked; ++frame) {
    if (options.stop && *options.stop) break;
    if (engine::Time::GameTime() - startedAt > options.maxGameSeconds) {
      out << "Timed out after " << options.maxGameSeconds << " s of game time" << std::endl;
      break;
    }
    engine::World::Get().Step(kFrame);
    if (options.realTime || options.server) {  // a server's relay keeps the wall clock's time
      paced += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(kFrame));
      std::this_thread::sleep_until(paced);
    }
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
        std::error_code ec;
        if (options.picture->has_parent_path()) std::filesystem::create_directories(options.picture->parent_path(), ec);
        pictureWritten = engine::WritePng(*options.picture, t.width(), t.height(), t.Words(), error);
        if (pictureWritten)
          out << "Picture: " << options.picture->string() << std::endl;
        else
          out << "Picture not written: " << error << std::endl;
      }
      summary = Summarise(*scene, *results, dogOfPeer, skillUses, options.autoplay);
      summary.rewards = std::to_string(results->FinalSoftCoins()) + " bones, rating " +
                        results->victoryPointsText->text + ", crowns " + results->crownText->text;
      if (pictureWritten) summary.picture = *options.picture;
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
  if (booked) PrintSummary(summary, folder, options, out);
  return booked && (pictureWritten || !options.picture) ? 0 : 1;
}

std::optional<std::filesystem::path> FreshFolder(const std::filesystem::path& dataFolder, std::string& error) {
  const std::filesystem::path folder = dataFolder / "match";
  std::error_code ec;
  // A data folder made here is its owner's alone, as the backend makes it.
  if (std::filesystem::create_directories(dataFolder, ec))
    std::filesystem::permissions(dataFolder, std::filesystem::perms::owner_all, ec);
  if (!ec) std::filesystem::remove_all(folder, ec);
  if (!ec) std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = "the match's folder " + folder.string() + " cannot be made afresh: " + ec.message();
    return std::nullopt;
  }
  return folder;
}

struct LogFile::State {
  std::mutex mutex;
  std::ofstream file;
  std::size_t warnings = 0, errors = 0;
};

LogFile::LogFile(std::filesystem::path file) : path_(std::move(file)), state_(std::make_shared<State>()) {
  state_->file.open(path_, std::ios::trunc);
  if (!state_->file) return;
  std::shared_ptr<State> state = state_;
  previous_ = engine::Log::SetSink([state](engine::LogLevel level, std::string_view message) {
    std::lock_guard lock(state->mutex);
    state->file << engine::LogLevelName(level) << ": " << message << '\n';
    if (level == engine::LogLevel::Warning) ++state->warnings;
    if (level == engine::LogLevel::Error) ++state->errors;
  });
}

LogFile::~LogFile() {
  if (!state_->file.is_open()) return;
  engine::Log::SetSink(std::move(previous_));
  state_->file.flush();
}

std::size_t LogFile::Warnings() const {
  std::lock_guard lock(state_->mutex);
  return state_->warnings;
}

std::size_t LogFile::Errors() const {
  std::lock_guard lock(state_->mutex);
  return state_->errors;
}

bool LogFile::Open() const { return state_->file.is_open(); }

}  // namespace MatchRun
