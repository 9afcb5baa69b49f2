/*
 * Plays a new player's first session, from boot to the balances after a match, and prints it as a
 * transcript. The game, its backend and its relay run in one process on game time. Day::Go chains
 * the steps, and each relies on what earlier ones left: a signed-in manager, an adopted dog, an
 * attached home screen, both tutorials reported. Steps learn of scene changes through loaded_,
 * which a listener sets, and of the backend's answers by running frames until nothing is
 * outstanding. Whatever the outcome, a summary follows and the hooks are taken off.
 */
#include "game/tools/first_day.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/math/random.h"
#include "engine/objects/world.h"
#include "engine/time/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/tree.h"
#include "engine/ui/ui_driver.h"
#include "framework/core/notifications.h"
#include "framework/core/random_helper.h"
#include "game/care/demo/demo_backend.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/main_game.h"
#include "game/foundation/scenes_names.h"
#include "game/foundation/used_events.h"
#include "game/match/arena/arena.h"
#include "game/match/level_match.h"
#include "game/match/match_runner.h"
#include "game/match/match_scene.h"
#include "game/match/roster/net_players_controller.h"
#include "game/online/embedded_backend.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/online_events.h"
#include "game/screens/demo/feed_demo.h"
#include "game/screens/demo/home_demo.h"
#include "game/screens/hud_game_over_panel.h"
#include "game/screens/hud_main_menu.h"
#include "game/tools/game_scenes.h"
#include "game/tutorial/demo/gift_tutorial_walk.h"
#include "game/tutorial/demo/intro_demo.h"
#include "game/tutorial/demo/tutorial_demo.h"
#include "game/tutorial/tutorial_intro.h"
#include "platform/backend_client.h"
#include "platform/games_services.h"
#include "platform/remote_settings.h"

namespace FirstDay {

namespace {

namespace tree = engine::tree;
using Json = platform::BackendData;

// The day starts on a winter afternoon, 15:00 on a device one hour east of
// UTC, and moves on with the frames alone: the device, the backend and the
// relay all read this time.
constexpr std::int64_t kStartUtcMs = 1798380000000;  // 2026-12-27 14:00:00 UTC
constexpr int kOffsetMinutes = 60;

class DayClock final : public engine::DeviceClock {
 public:
  std::int64_t UtcNowUnixMs() const override { return kStartUtcMs + GameMs(); }
  // The offset is the same for every instant asked about, so no change to or from summer time can
  // occur during the day.
  int LocalOffsetMinutes(std::int64_t) const override { return kOffsetMinutes; }
  double RealtimeSinceStartup() const override { return engine::Time::GameTime(); }

 private:
  // Rounded and not cut off, because frame times add up with small errors: a game time of
  // 0.9999999 s gives 1000 ms, where a plain cast would give 999.
  static std::int64_t GameMs() { return static_cast<std::int64_t>(std::llround(engine::Time::GameTime() * 1000.0)); }
};

// What is worth printing of a request that is not an event: its kind and
// attributes; never a token, a password or a device id.
std::string DescribeRequest(const Json& request) {
  if (!request.is_object()) return "?";
  // An event returns here with its key and attributes alone, such as ADD_VICTORY followed by its
  // attributes as JSON. The list of left-out fields below concerns the other kinds of request.
  if (request.contains("eventKey"))
    return request.value("eventKey", "") + " " + request.value("attributes", Json::object()).dump();
  std::string line = request.value("@class", "?");
  Json shown = Json::object();
  for (const auto& [key, value] : request.items())
    if (key != "@class" && key != "authToken" && key != "deviceId" && key != "password" && key != "requestId")
      shown[key] = value;
  if (!shown.empty()) line += " " + shown.dump();
  return line;
}

// The printing transport, polled as the client polls its backend: the
// backend's matchmaking and relay move on with each poll.
class DayTransport final : public CareDemo::TracedTransport {
 public:
  // The base is initialised before backend_, so it must get a copy of the pointer; moving it there
  // would leave nothing for the member that Poll uses.
  DayTransport(std::shared_ptr<platform::Transport> backend, std::function<void(const std::string&)> print)
      : TracedTransport(backend, std::move(print), &DescribeRequest), backend_(std::move(backend)) {}
  void Poll() override { backend_->Poll(); }

 private:
  std::shared_ptr<platform::Transport> backend_;
};

// One run of the day. It keeps references to the options and the stream, so both must outlive it,
// and several callbacks capture its address, so Stop has to detach them before it is destroyed.
class Day {
 public:
  Day(const Options& options, std::ostream& out) : options_(options), out_(out) { day_.out = &out; }

  int Go() {
    CountWarnings();
    // The chain ends at the first step that returns false, be it a failure or a requested stop.
    // The order matters: the play button leads to the first tutorial, then the second, and to
    // matchmaking only once both are reported, while the gift needs both as well.
    const bool ok = Boot() && Intro() && Home() &&
                    Tutorial(1, ScenesNames::Tutorial_Gameplay, &TutorialDemo::PlayLoadedGameplay) &&
                    Tutorial(2, ScenesNames::Tutorial_Skill, &TutorialDemo::PlayLoadedSkills) && Gift() && Feed() && Match() &&
                    Record();
    // Runs after a broken chain too. The summary comes before Stop, so the requests the game sends
    // while quitting are not in its numbers. A day cut short by the stop flag also returns 1.
    Summary(ok);
    Stop();
    return ok ? 0 : 1;
  }

 private:
  // A reference to the live record, not a snapshot: later answers from the backend can change what
  // it shows. A value needed for comparison, such as eloBefore_, has to be copied out.
  Data::GameData& GameData() { return Comp::MainGame::dataManager->GameData(); }
  // Null if the installed manager is of another type. Boot checks for that once, and the later
  // steps rely on it and use the result directly.
  Net::GameSparksManager* Online() {
    return dynamic_cast<Net::GameSparksManager*>(Comp::MainGame::gamesparksManager);
  }
  // The flag is optional; with a null pointer the day cannot be stopped from outside.
  bool Stopped() { return options_.stop && *options_.stop; }
  bool Fail(const std::string& why) {
    day_.Fail(why);
    return false;
  }
  void Line(const std::string& text) { CareDemo::TimedLine(out_, static_cast<float>(engine::Time::GameTime()), text); }
  // Frames until the backend has answered everything sent.
  void Settle() {
    // The outcome of the wait is not passed on, so callers test for themselves what they were
    // waiting for. The two extra frames leave time for whatever the last answers set off.
    day_.Until([] { return platform::BackendClient::Instance().Outstanding() == 0; });
    day_.Frames(2);
  }

  // The log stays where it goes; the run counts what it hears.
  void CountWarnings() {
    // Asserts and exceptions count as errors. The counters are atomic, so messages logged on
    // another thread are added correctly too.
    heard_ = engine::Log::Listen([this](const engine::LogMessage& message) {
      warnings_ += message.kind == engine::LogKind::Warning;
      errors_ += message.kind == engine::LogKind::Error || message.kind == engine::LogKind::Assert ||
                 message.kind == engine::LogKind::Exception;
    });
  }

  // A fresh folder, the day's clock, the backend and relay in this
  // process behind a printing transport, the seed, the boot scene.
  bool Boot() {
    out_ << "glorp: a new player's first day, headless, on the backend and relay in this process (seed "
         << options_.seed << ")\n";
    day_.Step("Boot and sign-in");
    // Taken from the data path before it is switched, so only this subfolder is emptied and other
    // saved data beside it stays. Each file operation runs only if the one before succeeded, so ec
    // still holds the first failure when it is reported. A folder that does not exist yet is no
    // error for remove_all.
    const std::filesystem::path folder = engine::Application::DataPath() / "first-day";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (!ec) std::filesystem::create_directories(folder, ec);
    if (!ec) std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
    if (ec) return Fail("the folder " + folder.string() + " cannot be made afresh: " + ec.message());
    engine::Application::SetDataPath(folder);
    engine::Time::SetClock(std::make_shared<DayClock>());
    out_ << "A fresh data folder \"first-day\"; the device's clock at 15:00 local (one hour east of UTC)\n";

    // The game draws from two generators. Both get the seed before the backend starts and the
    // first scene loads, so that a run can be repeated with the same seed.
    engine::Random::InitState(options_.seed);
    Zelvo::RandomHelper::Seed(options_.seed);
    server::BackendOptions backendOptions;
    backendOptions.clock = Net::GameTimeClock();  // the day's time, as the device's
    backendOptions.gamesServicesVerifier = [](const std::string& code, const std::string&) {
      return platform::GamesServices::Get().RedeemServerAuthCode(code);
    };
    server::MatchmakingRules matchmaking;
    matchmaking.rivalsAfterSeconds = 1;  // nobody else plays in this process
    server::RelayOptions relay;
    // Never 0, which would ask for the system's random source.
    relay.seed = 0x9E3779B97F4A7C15ull * (std::uint64_t{options_.seed} + 1);
    // The relay plays the match scene's match: its length and its floor.
    const MatchScene::Settings settings = MatchScene::LoadSettings();
    relay.script.matchLengthSeconds = settings.matchLength;
    relay.script.texturePixels = settings.glorpTextureWidth * settings.glorpTextureHeight;
    // If the arena cannot be loaded, the relay keeps its own default for the number of cells.
    if (const auto arena = Arena::Load("Backyard"))
      relay.script.gridCells = arena->resolutionHorizontal * arena->resolutionVertical;
    // Lives to the process's exit: the client may still send while it ends.
    static std::unique_ptr<Net::EmbeddedBackend> backend;
    backend = Net::EmbeddedBackend::Start(folder, backendOptions, matchmaking, relay);
    // A borrowed pointer; the static above owns the backend, so it stays valid after this Day has
    // gone.
    backend_ = backend.get();
    if (!backend_) return Fail("the backend could not start under " + folder.string());
    platform::BackendClient& client = platform::BackendClient::Instance();
    backend_->Connect(client);
    transport_ = std::make_shared<DayTransport>(backend_->Transport(), [this](const std::string& line) { Line(line); });
    transport_->traced = true;
    // Set after Connect and before the first scene loads, so the printing transport is the one in
    // place when the boot sends its sign-in.
    client.SetTransport(transport_);
    out_ << "Backend and relay in this process; every request and its answer is printed\n";

    GameScenes::RegisterScenes();
    GameScenes::InstallUpperServices();
    engine::World& world = engine::World::Get();
    // Connected before the first load, so that loaded_ misses no scene. While quiet_ is set only
    // the printing stops; loaded_ is still kept up to date, and the tutorial step reads it
    // afterwards.
    onLoad_ = world.SceneLoaded().Connect([this](const engine::Scene& scene) {
      loaded_ = scene.name();
      if (!quiet_) Line("scene    \"" + loaded_ + "\" loaded");
    });
    // This load sets loaded_ to the empty scene first. The wait below passes over that name, as it
    // does over no name at all, and ends with the scene the boot chose.
    world.LoadScene(std::string(ScenesNames::Empty));
    platform::RemoteSettings::Get().Fetch();
    // The boot signs in by device and chooses the scene: a new player's is the intro.
    if (!day_.Until([this] { return loaded_ != ScenesNames::Empty && !loaded_.empty(); }, 30 * 30))
      return Fail("the boot chose no scene");
    Net::GameSparksManager* online = Online();
    if (!online || !online->IsPlayerAuthenticated()) return Fail("the boot did not sign in");
    out_ << "Signed in by device: a new player; the boot chose \"" << loaded_ << "\"\n";
    return loaded_ == ScenesNames::Tutorial_Intro || Fail("a new player's boot did not choose the intro");
  }

  bool Intro() {
    day_.Step("The intro and the first dog");
    if (!day_.Until([] { return engine::World::Get().FindObjectOfType<Tutorial_Intro>() != nullptr; }))
      return Fail("the intro's scripter never came");
    Tutorial_Intro* intro = engine::World::Get().FindObjectOfType<Tutorial_Intro>();
    if (!IntroDemo::PlayIntro(intro, out_, [this] { return loaded_ == ScenesNames::MainMenu; }))
      return Fail("the intro was not played to its end");
    if (loaded_ != ScenesNames::MainMenu) return Fail("the intro did not lead home");
    // The adoption and the name reach the record through the backend, so its answers must be in
    // before the record is read.
    Settle();
    const Data::GameData& record = GameData();
    const int selected = record.SelectedDog;
    // The range is checked before the cast, since a selection of -1 would turn into a huge index.
    if (selected < 0 || selected >= static_cast<int>(record.DogsData.size()) ||
        !record.DogsData[static_cast<std::size_t>(selected)].adopted)
      return Fail("no dog was adopted");
    const Data::PlayerDogData& dog = record.DogsData[static_cast<std::size_t>(selected)];
    out_ << "The first dog: #" << dog.id << " \"" << dog.name << "\", adopted; the player \"" << record.DisplayName
         << "\"\n";
    return true;
  }

  bool Home() {
    if (!HomeDemo::AttachHome(day_)) return false;
    HomeDemo::PrintHeader(day_);
    HomeDemo::PrintDogPanel(day_);
    HomeDemo::PrintCarousel(day_);
    return !Stopped();
  }

  std::string Route() {
    Net::GameSparksManager* online = Online();
    // Only describes where the button will lead, by asking the menu's own rule; the tap itself
    // decides. With tutorial 1 reported and 2 not, the day expects the skills scene.
    switch (HUD_MainMenu::RouteOfPlay(online->IsTutorialReported(1), online->IsTutorialReported(2))) {
      case HUD_MainMenu::PlayRoute::GameplayTutorial:
        return "the scene \"" + std::string(ScenesNames::Tutorial_Gameplay) + "\" (tutorial 1 not reported)";
      case HUD_MainMenu::PlayRoute::SkillsTutorial:
        return "the scene \"" + std::string(ScenesNames::Tutorial_Skill) + "\" (tutorial 2 not reported)";
      case HUD_MainMenu::PlayRoute::Matchmaking: break;
    }
    return "matchmaking (both tutorials reported)";
  }

  bool TapPlay() {
    engine::Button* play = tree::Find<engine::Button>(day_.home.root, "Home/Play");
    out_ << "Play button: " << HomeDemo::ButtonState(play) << "; it leads to " << Route() << "\n";
    if (!engine::UiDriver::Click(play)) return Fail("the play button could not be tapped");
    out_ << "tap Home/Play\n";
    return true;
  }

  // The play button, the tutorial it loads played by script to its end
  // screen, and home again.
  bool Tutorial(int id, std::string_view scene, bool (*play)(std::ostream&)) {
    day_.Step(std::string("Play: the tutorial \"") + std::string(scene) + "\"");
    if (!TapPlay()) return false;
    if (!day_.Until([&] { return loaded_ == scene; }, 30 * 20)) return Fail("the play button did not load " + std::string(scene));
    // The home screen went with its scene, so the references to it are dropped here; AttachHome
    // fills them again once the menu is back.
    day_.home = {};
    quiet_ = true;  // the script prints its own scene loads
    const bool played = play(out_);
    quiet_ = false;
    if (!played) return Fail("the tutorial was not played to its end");
    Settle();
    if (!Online()->IsTutorialReported(id))
      return Fail("the backend did not confirm tutorial " + std::to_string(id));
    out_ << "Tutorial " << id << " reported, as the backend confirmed\n";
    if (loaded_ != ScenesNames::MainMenu || !HomeDemo::AttachHome(day_)) return Fail("home did not come back");
    return !Stopped();
  }

  // The gift tutorial home offered once both match tutorials were reported,
  // walked as a person would.
  bool Gift() {
    day_.Step("The gift and an upgrade: the victories the gift tutorial asked for");
    // The victories are requested as home opens. Waiting for the answers first makes the count
    // printed below complete.
    Settle();
    const Data::PlayerDogData& dog = GameData().DogsData.at(static_cast<std::size_t>(GameData().SelectedDog));
    // The victories that open the gift are the tutorial's: no match was won yet.
    out_ << "As home opened, the gift tutorial asked the backend for " << transport_->Count("ADD_VICTORY")
         << " victories of \"" << dog.name << "\" (ADD_VICTORY above) before any match was won: the gift's "
         << "victories come from the tutorial\n";
    GiftTutorialWalk::Options walk;
    // The walk gets the plain transport and does its own tracing, so these requests pass by
    // transport_ and its counters. They are kept in giftRequests_ and giftRefused_, and the
    // printing transport goes back in place even if the walk failed.
    walk.transport = backend_->Transport();  // the walk prints the tutorial's own requests
    GiftTutorialWalk::Result result;
    const bool walked = GiftTutorialWalk::Walk(day_, out_, walk, &result);
    platform::BackendClient::Instance().SetTransport(transport_);
    giftRequests_ = result.requests;
    giftRefused_ = result.refused;
    if (!walked) return false;
    // Reads the player's data again, so the test below sees what the backend holds and not what
    // the client assumed.
    Online()->RefreshPlayerData({});
    Settle();
    // The backend marks the gift tutorial done with the account's first box.
    if (!Online()->Tutorial_Gift()) return Fail("the backend does not hold the gift tutorial as done");
    out_ << "Gift tutorial done, as the backend holds it (marked with the first gift); the end screens said";
    for (const std::string& parts : result.parts) out_ << " \"" << parts << "\"";
    out_ << "\n";
    return !Stopped();
  }

  bool Feed() {
    if (!HomeDemo::FeedOnHome(day_.home, out_, day_.steps)) {
      // FeedOnHome reports by its return value alone, so the run is marked as failed here, without
      // going through Fail.
      day_.failed = true;
      return false;
    }
    return !Stopped();
  }

  bool Match() {
    day_.Step("A match against three computer rivals");
    // Subscribed before the tap, or a match found quickly could go by unprinted.
    Listen();
    eloBefore_ = GameData().EloPoints;
    if (!TapPlay()) return false;
    out_ << "sent matchmaking with ELO " << GameData().EloPoints << "\n";
    engine::Ref<PlayerInput> driver;
    HUD_GameOverPanel* results = nullptr;
    bool closed = false;
    // At most 12000 frames of 1/30 s, that is 400 s of game time. The loop steps the world itself
    // because it has to take over the dog, watch for the results and close them along the way.
    for (int frame = 0; frame < 30 * 400; ++frame) {
      if (Stopped()) return false;
      engine::World::Get().Step(1.0f / 30.0f);
      // The main menu is the loaded scene both before the match and after it. Only closed tells
      // the two apart; without it the loop would end on its first frame.
      if (loaded_ != GameScenes::kMatchScene) {
        if (closed && loaded_ == ScenesNames::MainMenu) break;
        continue;
      }
      engine::World& world = engine::World::Get();
      // The local dog autoplayed, as the main job plays it.
      if (!driver)
        if ((driver = MatchRunner::TakeLocalDog(world.FindObjectOfType<NetPlayersController>(),
                                                world.FindObjectOfType<LevelMatch>(), MatchRunner::LocalDog::Computer)))
          Line("dog      the player's dog is driven by the rivals' controller (autoplay)");
      if (!results) results = world.FindObjectOfType<HUD_GameOverPanel>();
      // Waits until the pop-up shows and every claim has its answer, so the printed payment is
      // final. Testing closed first also keeps the results panel from being touched again once it
      // has been dismissed.
      if (closed || !results || !results->popupButtons || !results->popupButtons->activeSelf() ||
          results->ClaimsUnanswered() > 0)
        continue;
      PrintResults(*results);
      Line("tap      continue: the results are booked and the game goes home");
      results->OnPopUpClose(false);
      closed = true;
    }
    if (!closed) return Fail("the match did not reach its results");
    if (loaded_ != ScenesNames::MainMenu) return Fail("home did not come back after the match");
    Settle();
    on_.reset();
    if (!HomeDemo::AttachHome(day_)) return false;
    HomeDemo::PrintHeader(day_);
    return !Stopped();
  }

  void Listen() {
    // Replaces any earlier set of subscriptions, so listening twice would not print each event
    // twice.
    Zelvo::Subscriptions* on = &on_.emplace();
    on->On<>(UsedEvents::OnMatchFound, [this] { Line("answered a match found (computer rivals in the empty places)"); });
    on->On<int, std::vector<int>, Net::PlayerListInfo>(
        UsedEvents::OnNetStartGame, [this](const int&, const std::vector<int>&, const Net::PlayerListInfo& roster) {
          // Stops at the shorter of the two lists and puts a bar between entries, as in "peer 1
          // dog 4 | peer 2 dog 7".
          std::string line;
          for (std::size_t i = 0; i < roster.peerId.size() && i < roster.dogId.size(); ++i)
            line += (i ? " | " : "") + std::string("peer ") + std::to_string(roster.peerId[i]) + " dog " +
                    std::to_string(roster.dogId[i]);
          Line("roster   " + line);
        });
    on->On<>(UsedEvents::StartMatch, [this] { Line("bus      \"StartMatch\""); });
    on->On<>(UsedEvents::HalfTimeMatch, [this] { Line("bus      \"HalfTimeMatch\""); });
    on->On<>(UsedEvents::RushTimeMatch, [this] { Line("bus      \"RushTimeMatch\""); });
    on->On<>(UsedEvents::EndMatch, [this] { Line("bus      \"EndMatch\""); });
    on->On<int, GlorpCounter::GlorpMapData>(
        UsedEvents::OnNetGlobalResults, [this](const int&, const GlorpCounter::GlorpMapData& r) {
          // A team without a value in the relay's message is printed as 0.
          Line("results  from the relay: " + std::to_string(r.team1.value_or(0)) + " " +
               std::to_string(r.team2.value_or(0)) + " " + std::to_string(r.team3.value_or(0)) + " " +
               std::to_string(r.team4.value_or(0)));
        });
  }

  void PrintResults(const HUD_GameOverPanel& results) {
    std::string shares;
    for (std::size_t i = 0; i < 4; ++i) shares += (i ? " | " : "") + HUD_GameOverPanel::ShareText(results.TeamsResult()[i]);
    Line("podiums  " + shares);
    const auto shown = [](const engine::Ref<engine::Text>& label) {
      return label && label->gameObject()->activeSelf() ? "\"" + label->text + "\"" : std::string("hidden");
    };
    // A sum is printed only for an accepted payment; any other state reads "nothing", whatever
    // amount the panel shows.
    Line(std::string("pop-up   place ") + (results.popupPosition ? std::string(results.popupPosition->sprite) : "") +
         "; bones " + shown(results.softCoinsText) + ", rating " + shown(results.victoryPointsText) + ", crowns " +
         shown(results.crownText) + "; paid by the backend: " +
         (results.PayAccepted() == true ? std::to_string(results.FinalSoftCoins()) + " bones" : std::string("nothing")));
  }

  // The record and balances as the backend holds them, read back from it.
  bool Record() {
    day_.Step("The record and the balances the backend holds");
    // Empty until the callback runs, so a missing answer and a refusal both fail the test below.
    // The callback writes to this local, which is why Settle has to come before the function
    // returns.
    std::optional<bool> read;
    Online()->RefreshPlayerData(Zelvo::Callback<bool>([&read](bool ok) { read = ok; }));
    Online()->RetrieveDogData(Zelvo::Callback<bool>([](bool) {}));
    Settle();
    if (read != true) return Fail("the backend's balances could not be read");
    const Data::GameData& record = GameData();
    // A plus sign is added by hand, as a negative number brings its own: from 1000 to 1025 prints
    // +25, to 990 prints -10.
    out_ << "Player \"" << record.DisplayName << "\": ELO " << record.EloPoints << " (" << (record.EloPoints - eloBefore_ >= 0 ? "+" : "")
         << record.EloPoints - eloBefore_ << " from the match), bones " << record.SoftCurrency << ", coins "
         << record.HardCurrency << "\n";
    for (const Data::PlayerDogData& dog : record.DogsData)
      if (dog.adopted)
        out_ << "Dog #" << dog.id << " \"" << dog.name << "\": level " << dog.level << ", cards " << dog.cards
             << ", victories " << dog.victories << "\n";
    std::string places;
    for (int place : record.LastMatchesPositions) places += " " + std::to_string(place);
    out_ << "Recent places:" << (places.empty() ? " none" : places) << "\n";
    std::string reported;
    for (int id = 1; id <= 2; ++id)
      reported += std::string(id > 1 ? ", " : "") + std::to_string(id) + (Online()->IsTutorialReported(id) ? " yes" : " no");
    out_ << "Tutorials reported: " << reported << "; the gift tutorial " << (Online()->Tutorial_Gift() ? "done" : "not done")
         << "\n";
    return true;
  }

  void Summary(bool ok) {
    day_.Step("Summary");
    // There is no transport yet if Boot failed early, and then its share is 0. With 40 requests
    // traced here and 12 in the gift walk the summary says 52. The step opened for the summary
    // itself is taken off the number of steps.
    const int sent = (transport_ ? transport_->sent : 0) + giftRequests_;
    const int refused = (transport_ ? transport_->refused : 0) + giftRefused_;
    out_ << (ok ? "The first day played to its end" : "The first day stopped") << "; " << sent << " requests ("
         << refused << " refused); " << day_.steps - 1 << " steps; "
         << warnings_ << " warnings, " << errors_ << " errors\n";
  }

  void Stop() {
    // The game's quit still talks to the backend: plainly, from here on.
    if (transport_) {
      transport_->traced = false;
      // The printing transport calls back into this Day, which ends when Run returns. The client
      // outlives it, so it is given the backend's plain transport instead.
      platform::BackendClient::Instance().SetTransport(backend_->Transport());
    }
    on_.reset();
    onLoad_.Disconnect();
    heard_.Reset();
  }

  const Options& options_;
  std::ostream& out_;
  HomeDemo::Run day_;  // the steps, the frames and the home screen in view
  Net::EmbeddedBackend* backend_ = nullptr;
  std::shared_ptr<DayTransport> transport_;
  engine::LogListener heard_;
  engine::Connection onLoad_;
  std::optional<Zelvo::Subscriptions> on_;
  // Empty until the first scene has loaded, then the name of the latest one.
  std::string loaded_;
  int giftRequests_ = 0, giftRefused_ = 0;  // sent through the walk's own trace
  bool quiet_ = false;
  std::atomic<int> warnings_ = 0, errors_ = 0;
  std::int64_t eloBefore_ = 0;
};

}  // namespace

// The Day is a temporary that lives until Go has returned; the result is 0 for a day played to its
// end and 1 otherwise.
int Run(const Options& options, std::ostream& out) { return Day(options, out).Go(); }

}  // namespace FirstDay
