/*
 * Plays the two match tutorials by script and prints a timed line for what each step showed.
 * TutorialRun holds what both share, while GameplayRun and SkillsRun supply their scenes and
 * screens. A run begins either with Start, which sets up a backend, managers and a scene, or with
 * Attach, which takes the scene the game has loaded; both lead to Begin. The steps then form one
 * chain that ends at the first failure, and the end hook, the summary and Stop follow whatever the
 * outcome. Simulated time moves on through Frame, so waits are limited in frames, not in real
 * seconds.
 */
#include "game/tutorial/demo/tutorial_demo.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "engine/app/log.h"
#include "engine/math/random.h"
#include "engine/objects/world.h"
#include "engine/time/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_driver.h"
#include "framework/core/game.h"
#include "framework/core/random_helper.h"
#include "framework/core/notifications.h"
#include "framework/services/demo/demo_root.h"
#include "framework/services/i18n/localization_manager.h"
#include "game/care/demo/demo_backend.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/main_game.h"
#include "game/foundation/scene_loader.h"
#include "game/foundation/scenes_names.h"
#include "game/foundation/skill_id.h"
#include "game/foundation/used_events.h"
#include "game/match/camera_movement.h"
#include "game/match/glorp_counter.h"
#include "game/match/input/player_input.h"
#include "game/match/skills/dog_selector.h"
#include "game/match/skills/player_skills.h"
#include "game/match/skills/skill.h"
#include "game/screens/hud_panel_fade.h"
#include "game/tutorial/tutorial_gameplay_scene.h"
#include "game/tutorial/tutorial_skill_center.h"
#include "game/tutorial/tutorial_skill_scene.h"
#include "game/tutorial/tutorial_spawner_bonesticks.h"

namespace TutorialDemo {

namespace {

// A fixed step keeps the simulated time independent of the machine's speed; 30 frames make one
// second.
constexpr float kFrame = 1.0f / 30;
// The shared generator's seed: the rivals' draw, their play and the podiums' order.
constexpr std::uint32_t kSeed = 38;
// The usual limit of one wait: 1200 frames, which is 40 s of simulated time.
constexpr int kMaxFramesPerStep = 30 * 40;

// Phase cuts the last two characters off this text to drop the unit, so the ending " s" has to
// stay two characters long.
std::string Seconds(float s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", s);
  return text;
}

// Takes a fraction, not a percentage: 0.375 gives "37.5%".
std::string Percent(float share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%", share * 100);
  return text;
}

// What every match tutorial's run shares: the backend of its own, the
// frames, the taps, the start, the clock, the results, the end screen, the
// summary. A run builds its scene and plays its own screens.
class TutorialRun {
 public:
  TutorialRun(std::ostream& out, const Hooks& hooks) : out_(out), hooks_(hooks) {}
  virtual ~TutorialRun() = default;

 protected:
  // The scene built, tutorial_, match_ and results_ set; false when it cannot be.
  virtual bool Build() = 0;
  // tutorial_ and results_ found on the scene the game loaded; false when not there.
  virtual bool Find() = 0;
  // The prompt in the label typed out, hurried by taps.
  virtual bool Typed(const engine::Ref<engine::Text>& label) {
    // The part of a prompt not typed yet sits behind the kHiddenOpen marker in the label's text,
    // so the prompt is complete once the marker is gone. Each pass is one tap and one frame. A
    // missing label ends the loop at once and counts as not typed.
    for (int i = 0; i < kMaxFramesPerStep && label && label->text.find(TutorialPrompts::kHiddenOpen) != std::string::npos;
         ++i)
      TapScreen();
    return label && label->text.find(TutorialPrompts::kHiddenOpen) == std::string::npos;
  }

  void Line(const std::string& text) { CareDemo::TimedLine(out_, time_, text); }
  // Prints the reason and hands back a result that callers return as their own false, so a failed
  // step is one statement.
  bool Fail(const std::string& why) { return CareDemo::Failed(out_, why); }
  // Steps the world, the printed time and the frame count together. Waits in this file go through
  // here, because a step made elsewhere would leave the times in the lines behind the world.
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      engine::World::Get().Step(kFrame);
      time_ += kFrame;
      ++frames_;
    }
  }
  // Runs frames until the backend has no request outstanding. At least five frames pass (i must
  // reach 4), so a request first sent in one of the early frames is waited for too. After 100
  // frames it returns in any case.
  void Settle() {
    for (int i = 0; i < 100; ++i) {
      Frame();
      if (platform::BackendClient::Instance().Outstanding() == 0 && i > 3) break;
    }
  }
  // The condition is tested before each frame, so one that already holds costs no time. It is
  // tested again for the result, which means done must bear another call after it has first
  // returned true.
  bool Until(const std::function<bool()>& done, int frames = kMaxFramesPerStep) {
    for (int i = 0; i < frames && !done(); ++i) Frame();
    return done();
  }
  // A tap on the screen, as a person hurrying a prompt or ending a screen.
  void TapScreen() {
    // Goes straight to the scripter, with no event data, and not through the UI driver. The frame
    // after it lets the tap take effect before the caller looks at the scene.
    tutorial_->OnTouch(nullptr);
    Frame();
  }
  // Taps the control once it can be reached.
  bool Tap(std::string_view control) {
    // Looks the control up anew on each pass, so it may appear, or become clickable, while the
    // loop runs.
    for (int i = 0; i < kMaxFramesPerStep; ++i) {
      if (engine::UiDriver::IsClickable(engine::UiDriver::FindButton(control))) {
        Line("tap      " + std::string(control));
        // Taken before the click and its frame, so a wait measured from here includes that frame.
        tapped_ = time_;
        engine::UiDriver::Click(control);
        Frame();
        return true;
      }
      // Waiting here is not passive: each frame also taps the screen. Where a tap anywhere has an
      // effect of its own, such as starting the match, the script uses Until or a single TapScreen
      // instead.
      TapScreen();
    }
    return Fail("the control " + std::string(control) + " never became reachable");
  }
  // The line is printed after typing has ended, so it holds the final text. A prompt that never
  // finishes is not counted in the summary.
  bool Screen(int number, const engine::Ref<engine::Text>& label, const std::string& controls) {
    if (!Typed(label)) return Fail("the prompt of screen " + std::to_string(number) + " never finished typing");
    ++screens_;
    Line("screen   " + std::to_string(number) + ": \"" + (label ? label->text : std::string()) + "\" " + controls);
    return true;
  }
  // Puts a counting sink in front of the current one and passes each message on to it. The sink
  // captures this run, so Stop has to put the former one back before the run is destroyed.
  void CountWarnings() {
    // Allocated first because the new sink needs a place to find the former one, which SetSink
    // returns only once the new sink is installed.
    previousSink_ = std::make_shared<engine::Log::Sink>();
    *previousSink_ = engine::Log::SetSink([this, previous = previousSink_](engine::LogLevel level, std::string_view text) {
      warnings_ += level == engine::LogLevel::Warning;
      errors_ += level == engine::LogLevel::Error;
      if (*previous) (*previous)(level, text);
    });
  }

  bool Start() {
    Zelvo::Demo::EnsureRoot();
    // The folder is entered before the start hook and before the backend opens, so both find it in
    // place.
    backend_.EnterFolder("glorp-tutorial-demo");
    if (hooks_.start) hooks_.start(out_);
    // Open reports by text: an empty string means success, anything else is the reason. It is
    // given one callback for printing and one for letting frames pass until the backend is quiet.
    const std::string error = backend_.Open("TutorialDemo", [this](const std::string& text) { Line(text); },
                                            [this] { Settle(); });
    if (!error.empty()) return Fail(error);
    l10n_ = Zelvo::Game::AddManager<Zelvo::I18n::LocalizationManager>();
    l10n_->LoadLanguage("English");
    // The former pointers are kept here and for the scene loader below, so that Stop can put them
    // back.
    i18nBefore_ = std::exchange(Comp::MainGame::i18nManager, l10n_);
    loader_ = Zelvo::Game::AddManager<SceneLoader>();
    loaderBefore_ = std::exchange(Comp::MainGame::sceneLoader, loader_);
    engine::World& world = engine::World::Get();
    // The services outlive the tutorial's scene, as the game's do.
    for (auto* services : {&backend_.backend_, &backend_.services_})
      if (*services) world.DontDestroyOnLoad((*services)->Root());
    if (Zelvo::Game::Instance()) world.DontDestroyOnLoad(Zelvo::Game::Instance()->gameObject());
    if (world.BuildIndexOf(ScenesNames::MainMenu) < 0)
      world.AddSceneToBuild(std::string(ScenesNames::MainMenu), [](engine::Scene&) {});
    // EndScreen takes any name in loaded_ as home having come, and Stop takes it as the tutorial's
    // objects being gone. No other scene load may therefore be signalled between this connection
    // and the exit.
    onLoad_ = world.SceneLoaded().Connect([this](const engine::Scene& scene) {
      loaded_ = scene.name();
      Line("scene    \"" + loaded_ + "\" loaded");
    });
    // The player's name is sent and settled before tracing is switched on below, so the traced
    // traffic begins with the tutorial and not with the account's preparation.
    backend_.manager_->PlayerChangeData("Ann", {});
    Settle();
    Line("player   \"" + backend_.manager_->DisplayName() + "\" with the Labrador \"Rex\" (dog 0) adopted and selected");
    backend_.transport_->traced = true;

    if (!Build()) return false;
    return Begin();
  }

  // On the game's own services: the tutorial scene its play button loaded.
  bool Attach() {
    // Set first, because Stop and Summary go by it even when no tutorial scene is found.
    hosted_ = true;
    time_ = static_cast<float>(engine::Time::GameTime());  // the lines keep the game's time
    // The tutorial's scene is loaded already, so loaded_ stays empty until the next load, which is
    // the one EndScreen waits for.
    onLoad_ = engine::World::Get().SceneLoaded().Connect([this](const engine::Scene& scene) {
      loaded_ = scene.name();
      Line("scene    \"" + loaded_ + "\" loaded");
    });
    return Find() && Begin();
  }

  // The tutorial's start, and the rivals waiting.
  bool Begin() {
    // The scripter's start takes several calls: SetUp is called once a frame until it returns
    // true, and once more by the final test in Until.
    if (!Until([&] { return tutorial_->SetUp(); })) return Fail("the tutorial's start never ended");
    Line("start    the player's dog \"" + tutorial_->player->Name() + "\" at slot 0; its tank empty; the fountain's water on");
    for (std::size_t i = 0; i < tutorial_->iaPlayers.size(); ++i) {
      engine::GameObject* rival = tutorial_->iaPlayers[i].Get();
      // A rival without a selector is listed as dog -1 and does not end the run.
      const auto* selector = rival->GetComponent<DogSelector>();
      rivals_.push_back(rival->Name());
      Line("rival    " + std::to_string(i + 1) + ": \"" + rival->Name() + "\" (dog " +
           std::to_string(selector ? selector->DogID() : -1) + "), waiting off the field");
    }
    return true;
  }

  // The clock and the last seconds as they change, until the results come.
  bool Clock() {
    std::string clock, countdown;
    int lastTen = -1;
    // This wait spans a whole match, so it gets 6000 frames (200 s) in place of the usual 40 s.
    const bool ended = Until(
        [&] {
          const std::string shown = tutorial_->timerText ? tutorial_->timerText->text : std::string();
          const int seconds = static_cast<int>(tutorial_->matchTime);
          // Thins out the clock's lines: a new text is printed when the tens of seconds have
          // changed, or at each change below 4 s. Going from 50 to 49 the tens fall from 5 to 4
          // and a line comes; from 49 down to 40 nothing more is printed. lastTen starts at -1, so
          // the first text is printed whatever the time.
          if (shown != clock && (seconds / 10 != lastTen || tutorial_->matchTime < 4)) {
            lastTen = seconds / 10;
            Line("clock    " + shown);
          }
          // Updated even when nothing was printed, so each text is considered only in the frame it
          // appears.
          clock = shown;
          const std::string last = tutorial_->timeOutText ? tutorial_->timeOutText->text : std::string();
          // An empty text is passed over without clearing countdown, so the same number coming
          // back after a blank is not printed twice.
          if (!last.empty() && last != countdown) {
            Line("count    \"" + last + "\"" + (last == "3" ? " (the clock and score panels hide)" : ""));
            countdown = last;
          }
          return tutorial_->MatchEnded();
        },
        30 * 200);
    if (!ended) return Fail("the match never ended");
    Line("results  2 s after the clock passed 0: the results screen in its tutorial form, the four dogs on it");
    return true;
  }

  bool Results() {
    HUD_GameOverPanel* results = results_;
    GlorpCounter* counter = tutorial_->glorpManager.Get();
    // Both conditions matter: the count must be over, and the four places must be known, since the
    // first of them is read below. With no counter the wait runs out and fails, so the counter can
    // be used freely after this.
    if (!Until([&] { return counter && !counter->IsCounting() && results->PlayersPositions().size() == 4; }))
      return Fail("the count never reached the podiums");
    const GlorpCounter::GlorpMapData& map = counter->glorpMap;
    // A team without a count is printed as 0.
    Line("count    the glorp texture: " + std::to_string(map.team1.value_or(0)) + " | " +
         std::to_string(map.team2.value_or(0)) + " | " + std::to_string(map.team3.value_or(0)) + " | " +
         std::to_string(map.team4.value_or(0)) + " pixels of " + std::to_string(map.total.value_or(0)));
    // The two lists are indexed differently. The shares go by team, while PlayersPositions goes by
    // place and holds team numbers from 0. A first entry of 2 thus means that team 3 won, and 0 is
    // the player's team.
    const auto& shares = results->TeamsResult();
    Line("podiums  after the fake win: " + Percent(shares[0]) + " | " + Percent(shares[1]) + " | " +
         Percent(shares[2]) + " | " + Percent(shares[3]) + "; first: team " +
         std::to_string(results->PlayersPositions()[0] + 1) + (results->PlayersPositions()[0] == 0 ? " (the player)" : ""));
    if (!Until([&] { return results->popupButtons->activeSelf(); })) return Fail("the pop-up's buttons never showed");
    const auto shown = [](const engine::Ref<engine::Text>& label) {
      return label && label->gameObject()->activeSelf() ? "shown" : "hidden";
    };
    Line(std::string("pop-up   place ") + (results->popupPosition ? std::string(results->popupPosition->sprite) : "") +
         "; bones " + shown(results->softCoinsText) + ", rating " + shown(results->victoryPointsText) + ", crowns " +
         shown(results->crownText) + ", ad " + (results->adsButton->activeSelf() ? "offered" : "not offered") +
         "; paid: " + (results->Paid() ? "yes" : "nothing"));
    return true;
  }

  bool EndScreen(const std::string& event) {
    if (!Tap("TutorialCloseButton")) return false;
    Line("event    \"" + event + "\": the end screen");
    // Waits without tapping, so that the bar and the text can be read before the exit is pressed;
    // once home has loaded, the tutorial's objects are gone.
    if (!Until([&] { return engine::UiDriver::IsClickable(engine::UiDriver::FindButton("ExitButton")); }))
      return Fail("the end screen's exit never showed");
    char bar[16];
    std::snprintf(bar, sizeof bar, "%.2f", tutorial_->fillbar->fillAmount());
    Line(std::string("end      bar ") + bar + ", \"" + tutorial_->tutorialCompletedPartsText->text + "\", tick, exit [Home]");
    if (!Tap("ExitButton")) return false;
    if (!Until([&] { return !loaded_.empty(); })) return Fail("home never loaded");
    // Lets requests still under way at the exit get their answers before Summary reads the counts.
    Settle();
    return true;
  }

  // The end hook, told the rivals the run showed (home took their objects).
  bool Ended() { return !hooks_.end || hooks_.end(out_, rivals_); }

  // prompts: what was typed; the tutorial reported by its id.
  void Summary(bool ok, const std::string& prompts, int tutorial) {
    // If another kind of manager is in place, or none, the cast gives null and the tutorial is
    // printed as not reported.
    const auto* online = dynamic_cast<const Net::GameSparksManager*>(Comp::MainGame::gamesparksManager);
    const CareDemo::TracedTransport* traced = backend_.transport_.get();
    out_ << "summary: " << (ok ? "played to the end" : "stopped") << "; " << screens_
         << " prompts typed (" << prompts << "); tutorial " << tutorial << " "
         << (online && online->IsTutorialReported(tutorial) ? "reported" : "not reported");
    // A hosted run has no traced transport and no counting sink, so its summary leaves out the
    // requests, warnings and errors.
    if (hosted_) {
      out_ << "; scene " << (loaded_.empty() ? "none" : loaded_) << "; " << frames_ << " frames\n";
      return;
    }
    out_ << "; sent " << (traced ? traced->sent : 0) << " (TUTORIAL_COMPLETED "
         << (traced ? traced->Count("TUTORIAL_COMPLETED") : 0) << ", GRANT_SOFTCOIN "
         << (traced ? traced->Count("GRANT_SOFTCOIN") : 0) << "), refused " << (traced ? traced->refused : 0)
         << "; scene " << (loaded_.empty() ? "none" : loaded_) << "; " << frames_ << " frames; " << warnings_
         << " warnings, " << errors_ << " errors\n";
  }

  void Stop() {
    // Done for hosted runs as well: the connection's callback captures this run, which is about to
    // go.
    onLoad_.Disconnect();
    if (hosted_) return;  // the game's services and scenes stay the game's
    // Home took the scene's objects with it; a run stopped before is cleared here.
    if (match_ && loaded_.empty()) MatchScene::Destroy(match_->match);
    // The guards let Stop follow a Start that gave up early, undoing only what was added. The
    // former pointer goes back before the manager is removed, so the global never refers to a
    // removed one.
    if (l10n_) {
      Comp::MainGame::i18nManager = i18nBefore_;
      Zelvo::Game::RemoveManager<Zelvo::I18n::LocalizationManager>();
    }
    if (loader_) {
      Comp::MainGame::sceneLoader = loaderBefore_;
      Zelvo::Game::RemoveManager<SceneLoader>();
    }
    platform::BackendClient::Instance().Reset();
    backend_.Close();
    // Put back last, so messages logged while the services are taken down still pass through the
    // counting sink. The pointer is null when Run was not used.
    if (previousSink_) engine::Log::SetSink(*previousSink_);
  }

  std::ostream& out_;
  // Held by reference: the caller's hooks must live until the run has ended.
  const Hooks& hooks_;
  CareDemo::DemoBackend backend_;
  // Set by Build: the tutorial's scripter and match.
  TutorialMatchScripter* tutorial_ = nullptr;
  // Stays null in a hosted run, where Find leaves the match to the game.
  Tutorial_Match::Scene* match_ = nullptr;
  HUD_GameOverPanel* results_ = nullptr;
  bool hosted_ = false;  // on the game's services, not a backend of its own
  Zelvo::I18n::LocalizationManager* l10n_ = nullptr;
  Zelvo::I18n::LocalizationManager* i18nBefore_ = nullptr;
  SceneLoader* loader_ = nullptr;
  SceneLoader* loaderBefore_ = nullptr;
  engine::Connection onLoad_;
  // The last scene loaded since the run connected; empty means the tutorial's scene still stands.
  std::string loaded_;
  std::vector<std::string> rivals_;
  std::shared_ptr<engine::Log::Sink> previousSink_;
  float time_ = 0, tapped_ = 0;
  int frames_ = 0, screens_ = 0, warnings_ = 0, errors_ = 0;
};

// The gameplay tutorial's script, from the movement hint through the fountain and the glorp button
// to the match. s_ and the base's tutorial_ point at the same scripter; s_ gives access to the
// members that this tutorial alone has.
class GameplayRun : public TutorialRun {
 public:
  using TutorialRun::TutorialRun;

  int Run() {
    // Comes before Start, so that warnings logged while the backend and the scene are set up count
    // too.
    CountWarnings();
    out_ << "glorp: the gameplay tutorial, headless, on a backend of its own in this process (" << kFrame * 1000
         << " ms frames, seed " << kSeed << ")\n";
    return Play(Start()) ? 0 : 1;
  }

  bool PlayLoaded() { return Play(Attach()); }

 private:
  // The script once started, to its summary.
  bool Play(bool started) {
    // Each step relies on the state the one before it left, so the order is fixed and the first
    // failure skips the rest.
    bool ok = started && Screens() && Fountain() && Glorp() && Match() && Results() &&
              EndScreen("GameplayTutorial_Finished");
    // Ended stands first so that the end hook is called even when a step has failed; the other way
    // round, a false ok would skip it. Summary then comes before Stop because it reads the
    // backend's transport, which Stop closes.
    ok = Ended() && ok;
    Summary(ok, "the seven screens and the action screen", 1);
    Stop();
    return ok;
  }

  bool Build() override {
    scene_ = BuildTutorialGameplay();
    if (!scene_) return Fail("the scene \"Tutorial_Gameplay\" could not be built");
    s_ = scene_->scripter;
    // Seeded as the first screen comes, right before the rivals are drawn:
    // the backend's answers before it draw from the shared generator at
    // frames the wall clock picks.
    s_->onScreen = [](int screen, const std::string&) {
      if (screen == 1) engine::Random::InitState(kSeed);
    };
    tutorial_ = s_;
    // Points into scene_, so scene_ must not be reset or assigned again while the run still uses
    // the match.
    match_ = &scene_->match;
    results_ = match_->results;
    return true;
  }
  bool Find() override {
    s_ = engine::World::Get().FindObjectOfType<Tutorial_Gameplay_Scripter>();
    if (!s_) return Fail("no scene \"Tutorial_Gameplay\" is loaded");
    // Set before Begin calls SetUp, since the first screen must not come before the seeding is in
    // place.
    s_->onScreen = [](int screen, const std::string&) {
      if (screen == 1) engine::Random::InitState(kSeed);
    };
    tutorial_ = s_;
    results_ = engine::World::Get().FindObjectOfType<HUD_GameOverPanel>(true);
    return results_ || Fail("the tutorial's results screen is missing");
  }
  // This scripter tells by a flag of its own whether it is still printing, so the label is not
  // looked at. A missing label therefore does not fail here, and Screen prints an empty text for
  // it.
  bool Typed(const engine::Ref<engine::Text>&) override {
    for (int i = 0; i < kMaxFramesPerStep && s_->_printingMessage; ++i) TapScreen();
    return !s_->_printingMessage;
  }
  std::string Hint() const {
    return std::string("movement hint ") + (s_->movementInputZone->PanelEnabled() ? "shown" : "hidden") +
           ", joystick " + (s_->joystick->PanelEnabled() ? "shown" : "hidden");
  }
  std::string Phase() const {
    // Indexed by the phase's numeric value, so the names must follow the order of that enum and
    // cover each of its values.
    const char* names[] = {"first entry awaited", "second entry awaited", "done"};
    const engine::SphereCollider* trigger = s_->Trigger();
    // Seconds is borrowed for its two decimals and the unit cut off again: a radius of 1.5 becomes
    // "1.50 s" and then "1.50". A missing trigger is printed as "-".
    return std::string("fountain trigger: ") + names[static_cast<int>(s_->Phase())] + ", radius " +
           (trigger ? Seconds(trigger->radius()).substr(0, Seconds(trigger->radius()).size() - 2) : "-") +
           (trigger && !trigger->enabled() ? " (disabled)" : "");
  }

  bool Screens() {
    Line("hint     " + Hint());
    if (!Screen(1, s_->textScreen1, "[OK]") || !Tap("Screen1Button")) return false;
    Line("hint     " + Hint() + " (the hand sways over the zone to touch)");
    // The action screen shares the number 1 but counts as a prompt of its own, so a full run types
    // eight prompts for seven numbered screens.
    if (!Screen(1, s_->textScreen1Action, "(action screen: tap anywhere)")) return false;
    Line("hint     " + Hint() + " (the tap that hurried the prompt put it away)");
    // Read before the tap, so the line tells what the timer held before the tap's frame ran.
    const float timer = s_->teleportTime;
    TapScreen();
    Line("tap      the screen: the action screen goes; the dog may walk; fountain timer " + Seconds(timer));
    const float idle = time_;
    // Until steps frames without touching the screen. The dog has to stand idle here, and a tap
    // would disturb the very wait being timed.
    if (!Until([&] { return s_->movementInputZone->PanelEnabled(); })) return Fail("the movement hint never came back");
    Line("hint     " + Hint() + " again after " + Seconds(time_ - idle) + " standing idle");
    return true;
  }

  // The player never walks there: the fountain timer shows it, then the
  // tip, then the dog is walked into the water by the script.
  bool Fountain() {
    Line(Phase());
    const float before = time_;
    if (!Until([&] { return s_->_activeScreen == 2; })) return Fail("the fountain timer never ended");
    Line("timer    ran out after " + Seconds(time_ - before) +
         ": the fountain camera glides from the match camera's pose for 1 s; match camera off");
    Line(Phase());
    if (!Screen(2, s_->textScreen2, "[OK]")) return false;
    // The view's position is printed only after the glide, so the line holds the end pose and not
    // a point on the way.
    Until([&] { return !s_->auxCamera->Moving(); });
    Line("camera   at the fountain view " + CareDemo::VectorText(s_->auxCamera->transform()->position()));
    // Taken before the button is pressed, so the time printed for the tip includes the wait for
    // the button and the glide back.
    const float tipFrom = time_;
    if (!Tap("Screen2Button")) return false;
    Line("camera   glides back to the match camera (1 s)");
    Until([&] { return !s_->auxCamera->Moving(); });
    Line(std::string("camera   the match camera is on again: ") +
         (s_->cameraMov->gameObject()->GetComponent<engine::Camera>()->enabled() ? "yes" : "no"));
    if (!Until([&] { return s_->tipScreen->gameObject()->activeSelf(); })) return Fail("the tip never showed");
    Line("tip      after " + Seconds(time_ - tipFrom) + ": \"" + s_->tipText->text + "\"");
    Line("script   the dog is walked into the fountain's water");
    // The scripter's own object marks the spot in the water. The dog is set there in one move, not
    // steered.
    s_->player->transform()->SetPosition(s_->transform()->position());
    // A limit of 30 frames, one second: the dog is already in place, so being seen should not take
    // the usual 40 s.
    if (!Until([&] { return s_->_activeScreen == 3; }, 30)) return Fail("the dog in the water was not seen");
    Line(Phase());
    Line(std::string("tip      ") + (s_->tipScreen->PanelEnabled() ? "still shown" : "hidden with the third screen"));
    return Screen(3, s_->textScreen3, "[OK]");
  }

  bool Glorp() {
    if (!Tap("Screen3Continue") || !Screen(4, s_->textScreen4, "[OK]")) return false;
    Line(std::string("button   glorp ") + (s_->splashButton->interactable ? "interactable" : "greyed"));
    if (!Tap("Screen4Continue") || !Screen(5, s_->textScreen5, "[OK]")) return false;
    Line(std::string("button   glorp ") + (s_->splashButton->interactable ? "interactable" : "greyed") +
         "; the dog may glorp");
    if (!Tap("Screen5Continue")) return false;
    // tapped_ and not time_, which has already moved past the click's frame. It is copied because
    // the next Tap overwrites it.
    const float from = tapped_;
    if (!Until([&] { return s_->_activeScreen == 6; })) return Fail("the sixth screen never came");
    Line("wait     the sixth screen came " + Seconds(time_ - from) + " after the fifth");
    if (!Screen(6, s_->textScreen6, "[OK]") || !Tap("Screen6Continue")) return false;
    if (!Screen(7, s_->textScreen7, "(tap anywhere to start)")) return false;
    int active = 0;
    for (const auto& rival : s_->iaPlayers) active += rival->activeSelf() ? 1 : 0;
    Line("rivals   " + std::to_string(active) + " on the field, driven here");
    return true;
  }

  bool Match() {
    const float length = s_->matchTime;
    // One tap and no retry: the seventh screen has no button, and the match must have started by
    // the end of this tap's frame.
    TapScreen();
    if (!s_->_matchStarted) return Fail("the tap did not start the match");
    Line("tap      the screen: the match starts; " + Seconds(length) + " on the clock");
    return Clock();
  }

  std::optional<TutorialGameplayScene> scene_;
  Tutorial_Gameplay_Scripter* s_ = nullptr;
};

// The skills tutorial's script: the first bonestick, the dog's own skill, the skill buttons, then
// a match. It keeps the base's way of telling whether a prompt is typed, and also gathers the
// match's stick points, which Match waits on.
class SkillsRun : public TutorialRun {
 public:
  using TutorialRun::TutorialRun;

  int Run() {
    CountWarnings();
    out_ << "glorp: the skills tutorial, headless, on a backend of its own in this process (" << kFrame * 1000
         << " ms frames, seed " << kSeed << ")\n";
    return Play(Start()) ? 0 : 1;
  }

  bool PlayLoaded() { return Play(Attach()); }

 private:
  // The script once started, to its summary.
  bool Play(bool started) {
    bool ok = started && FirstStick() && OwnSkill() && Buttons() && Match() && Results() &&
              EndScreen("SkillTutorial_Finished");
    ok = Ended() && ok;
    Summary(ok, "the nine screens", 2);
    Stop();
    return ok;
  }

  bool Build() override {
    scene_ = BuildTutorialSkill();
    if (!scene_) return Fail("the scene \"Tutorial_Gameplay_Skills\" could not be built");
    s_ = scene_->scripter;
    // Seeded as the first screen comes, right before the rivals are drawn.
    // Both sources, as a seeded match is: the rivals' skill choices draw from
    // the gameplay one, which otherwise starts from the clock.
    s_->onScreen = [](int screen) {
      // Seeding on later screens as well would start both sequences over and repeat draws already
      // made.
      if (screen != 1) return;
      engine::Random::InitState(kSeed);
      Zelvo::RandomHelper::Seed(kSeed);
    };
    tutorial_ = s_;
    match_ = &scene_->match;
    results_ = match_->results;
    points_ = scene_->matchPoints;
    return true;
  }
  bool Find() override {
    s_ = engine::World::Get().FindObjectOfType<Tutorial_Skill_Scripter>();
    if (!s_) return Fail("no scene \"Tutorial_Gameplay_Skills\" is loaded");
    s_->onScreen = [](int screen) {
      if (screen != 1) return;
      engine::Random::InitState(kSeed);
      Zelvo::RandomHelper::Seed(kSeed);
    };
    tutorial_ = s_;
    results_ = engine::World::Get().FindObjectOfType<HUD_GameOverPanel>(true);
    // The match's points: every point but the first stick's.
    for (Tutorial_Spawner_Bonesticks* point : engine::World::Get().FindObjectsOfType<Tutorial_Spawner_Bonesticks>(true))
      if (point->gameObject() != s_->initialBonestickSpawner.Get()) points_.push_back(point);
    return results_ || Fail("the tutorial's results screen is missing");
  }

  std::string Bonesticks() const {
    const PlayerSkills* skills = s_->playerSkills.Get();
    // Prints -1 when the player's skills are missing, which no real count can be confused with.
    return std::to_string(skills ? skills->CurrentBonesticks() : -1);
  }
  static std::string SkillName(const Skill* skill) {
    return skill ? std::string(SkillIdName(skill->skillID)) : std::string("none");
  }
  std::string Participants() const {
    const SkillCenter* center = s_->skillCenter.Get();
    return "the skill center holds " + std::to_string(center ? center->playerList.size() : 0) + " dog(s)";
  }
  static const char* Shown(const engine::Ref<HUD_PanelFade>& panel) {
    return panel && panel->PanelEnabled() ? "shown" : "hidden";
  }

  // The player's dog stands, so the second screen comes; then the script
  // walks it onto the first stick.
  bool FirstStick() {
    Line(Participants() + " (the player alone)");
    if (!Screen(1, s_->textScreen1, "[OK]") || !Tap("Screen1Button")) return false;
    const float from = tapped_;
    // No taps in this wait: the second screen comes by itself while the dog stands still.
    if (!Until([&] { return s_->_screen2Enabled; })) return Fail("the second screen never came");
    Line("wait     the second screen came " + Seconds(time_ - from) + " after the first");
    if (!Screen(2, s_->textScreen2, "(no button: the stick is to be picked up)")) return false;
    Line("script   the dog is walked onto the first bonestick");
    s_->player->transform()->SetPosition(s_->bone->transform()->position());
    // The stick's pickup moves the tutorial on without a button, so the script watches the active
    // screen, for at most one second.
    if (!Until([&] { return s_->_activeScreen == 3; }, 30)) return Fail("the stick's pickup was not seen");
    const PlayerSkills* skills = s_->playerSkills.Get();
    Line("stick    picked up: bonesticks " + Bonesticks() + "; the dog celebrates; its skills: " +
         SkillName(skills->skill1) + ", " + SkillName(skills->skill2) + ", " + SkillName(skills->skill3));
    Line(std::string("button   the dog's own skill ") + Shown(s_->hud_DogSkill) + ", icon " +
         s_->dogSkillIcon->sprite.id() + ", " + (s_->dogSkillButton->interactable ? "interactable" : "greyed"));
    return Screen(3, s_->textScreen3, "[OK]");
  }

  bool OwnSkill() {
    if (!Tap("Screen3Button") || !Screen(4, s_->textScreen4, "[OK]") || !Tap("Screen4Button")) return false;
    if (!Screen(5, s_->textScreen5, "(tap the dog's own skill)")) return false;
    Line(std::string("button   the dog's own skill ") + (s_->dogSkillButton->interactable ? "interactable" : "greyed") +
         "; the dog may walk: " + (s_->_input->InputEnabled() ? "yes" : "no"));
    // Connected before the click, because the event may be sent during the click itself. It is let
    // go right after, so skills used later in the match print no such line.
    heard_ = Zelvo::Notifications<int, int>::Connect(
        UsedEvents::PlayerUsesSkill, Zelvo::Callback<int, int>([this](int player, int id) {
          Line("event    \"PlayerUsesSkill\" player " + std::to_string(player) + ", skill " + std::to_string(id));
        }));
    if (!Tap("DogSkillButton")) return false;
    heard_.Disconnect();
    Line("skill    " + SkillName(s_->playerSkills->skill1) + " used at once, no cost or cooldown: bonesticks " +
         Bonesticks() + "; " + Participants());
    return Screen(6, s_->textScreen6, "[OK]");
  }

  bool Buttons() {
    if (!Tap("Screen6Button") || !Screen(7, s_->textScreen7, "[OK]")) return false;
    Line(std::string("hud      the dog's own skill ") + Shown(s_->hud_DogSkill) + ", the three skill buttons " +
         Shown(s_->hud_Skills));
    if (!Tap("Screen7Button") || !Screen(8, s_->textScreen8, "[OK]")) return false;
    Line(std::string("hud      the bonestick counter ") + Shown(s_->hud_Bones));
    return Tap("Screen8Button") && Screen(9, s_->textScreen9, "[OK]");
  }

  bool Match() {
    // Read before the button is pressed, as the clock may already run in the click's frame.
    const float length = s_->matchTime;
    if (!Tap("Screen9Button")) return false;
    if (!s_->_matchStarted) return Fail("the last screen's button did not start the match");
    int active = 0;
    for (const auto& rival : s_->iaPlayers) active += rival->activeSelf() ? 1 : 0;
    Line("match    starts; " + Seconds(length) + " on the clock; " + std::to_string(active) +
         " rivals on the field, driven here; the first stick's point off, the match's " +
         std::to_string(points_.size()) + " points on");
    Frame(3);
    Line("skills   " + Participants() + " (two frames after the countdown)");
    const float from = time_;
    // The sticks must all be grown in the same frame. For an empty list all_of is true at once, so
    // the wait says something only if the number of points printed above is not 0.
    if (!Until([&] {
          return std::all_of(points_.begin(), points_.end(),
                             [](const Tutorial_Spawner_Bonesticks* p) { return p->BonestickEnabled(); });
        }))
      return Fail("the match's sticks never grew");
    Line("sticks   every point's stick grew within " + Seconds(time_ - from));
    return Clock();
  }

  std::optional<TutorialSkillScene> scene_;
  Tutorial_Skill_Scripter* s_ = nullptr;
  // Plain pointers into the scene, good only while it stands; they are not read after home has
  // loaded.
  std::vector<Tutorial_Spawner_Bonesticks*> points_;
  engine::Connection heard_;
};

}  // namespace

// The one table behind both the lookup and the list of kinds in the error text, so a new kind is
// added here alone.
const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"gameplay", "the gameplay tutorial: moving, the fountain, the glorp button, a match against three rivals",
       &RunGameplayDemo},
      {"skills", "the skills tutorial: the first bonestick, the dog's own skill, the skill buttons, a match with skills",
       &RunSkillsDemo},
  };
  return kinds;
}

// Returns 0 for a run played to the end, 1 for one that stopped early, and 2 for an unknown kind,
// which runs nothing and lists the names that exist.
int RunTutorialDemo(std::string_view kind, std::ostream& out, const Hooks& hooks) {
  for (const Kind& k : Kinds())
    if (k.name == kind) return k.run(out, hooks);
  out << "--tutorial-demo: no kind \"" << kind << "\"; the kinds are:";
  for (const Kind& k : Kinds()) out << " " << k.name;
  out << "\n";
  return 2;
}

int RunGameplayDemo(std::ostream& out, const Hooks& hooks) {
  // Each run gets a fresh world, current for as long as the local below lives. The run itself is a
  // temporary, destroyed at the end of the return statement, so its connections go before the
  // world does.
  engine::World world;
  auto current = world.MakeCurrent();
  return GameplayRun(out, hooks).Run();
}

int RunSkillsDemo(std::ostream& out, const Hooks& hooks) {
  engine::World world;
  auto current = world.MakeCurrent();
  return SkillsRun(out, hooks).Run();
}

// The first day's tutorials run on the game's services, with no hooks.
bool PlayLoadedGameplay(std::ostream& out) {
  // A named local and not a temporary, since the run keeps only a reference to it. No world is
  // made here: the script plays in the one that is current.
  const Hooks none;
  return GameplayRun(out, none).PlayLoaded();
}

bool PlayLoadedSkills(std::ostream& out) {
  const Hooks none;
  return SkillsRun(out, none).PlayLoaded();
}

}  // namespace TutorialDemo
