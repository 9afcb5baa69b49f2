/*
 * Plays one feels minigame by script, without a screen, and prints what changes. The rig's Start
 * builds the services, the signed-in player, the yard, the dog and the stage in that order, each
 * resting on the one before. From then on Step is the only clock: it advances the world by one
 * frame, adds to the time and lets Watch compare the stage with what was last printed. Input goes
 * in between steps, so a script is a chain of finger events and Step calls. Stop takes it all down
 * and puts back the log sink and the data path.
 */
#include "game/care/demo/feels_demo.h"

#include <unistd.h>

#include <cstdio>

#include "engine/app/application.h"
#include "engine/input/input.h"
#include "engine/math/random.h"
#include "engine/objects/world.h"
#include "engine/render/camera.h"
#include "engine/ui/graphic.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/services/demo/demo_root.h"
#include "framework/services/i18n/localization_manager.h"
#include "framework/services/input/input_manager.h"
#include "game/care/ai_dog_activities.h"
#include "game/care/demo/demo_backend.h"
#include "game/care/dog_touchable_zones.h"
#include "game/care/feels/feel_minigame_ball.h"
#include "game/care/feels/feels_minigames.h"
#include "game/care/feels/feels_panel.h"
#include "game/care/feels/gain_feel.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/dog_model.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/online/game_sparks_manager.h"
#include "platform/backend_client.h"

namespace CareDemo {

namespace {

// The scripts below count on 30 frames a second: 300 steps are 10 s of the world's time, however
// fast they really run.
constexpr float kFrame = 1.0f / 30;

// The format is applied to each number on its own, so it must hold exactly one floating-point
// conversion. (0, 2, 2) with "%.1f" gives "(0.0, 2.0, 2.0)"; the default rounds to whole numbers.
std::string Triple(engine::Vector3 v, const char* format = "%.0f") {
  char a[32], b[32], c[32];
  std::snprintf(a, sizeof a, format, v.x);
  std::snprintf(b, sizeof b, format, v.y);
  std::snprintf(c, sizeof c, format, v.z);
  return std::string("(") + a + ", " + b + ", " + c + ")";
}

// Love, joy and discipline in that order, with "-" for an indicator the panel does not have. Watch
// compares the whole string, so a change in one level is enough for a new line.
std::string LevelsOf(const FeelsPanelMinigameFeedback* panel) {
  auto one = [](const FeelingIndicator* i) { return i ? std::to_string(i->ShownLevel()) : std::string("-"); };
  return one(panel->loveIndicator.Get()) + " " + one(panel->joyIndicator.Get()) + " " +
         one(panel->disciplineIndicator.Get());
}

}  // namespace

FeelsDemoRig::FeelsDemoRig(std::ostream& out) : out_(out) {}
// Covers a caller that leaves without calling Stop; after an explicit Stop this second call finds
// nothing left to undo.
FeelsDemoRig::~FeelsDemoRig() { Stop(); }

void FeelsDemoRig::Line(const std::string& text) {
  char head[32];
  std::snprintf(head, sizeof head, "t=%6.2fs  ", time);
  out_ << head << text << "\n";
}

// Returns false so that a caller can print the reason and leave in one statement.
bool FeelsDemoRig::Fail(const std::string& why) {
  out_ << "FAILED: " << why << "\n";
  return false;
}

// Returns false at the first step that fails and leaves what was built so far standing; Stop
// clears it away. The caller must therefore run Stop after a failed start too.
bool FeelsDemoRig::Start(const std::string& title) {
  out_ << "glorp: " << title << " on the home yard's dog, headless, on the backend in this process\n";
  // The sink holds this rig's address, so Stop has to put the previous one back before the rig is
  // gone. Everything that is not Info adds to the count and is printed; Info passes only with one
  // of the prefixes below.
  previousSink_ = engine::Log::SetSink([this](engine::LogLevel level, std::string_view message) {
    if (level != engine::LogLevel::Info) ++warnings;
    // The services' start-up notes stay out; the feels' own notes and every
    // warning are part of the story.
    const bool ours = message.starts_with("StickMinigame") || message.starts_with("Tutorial_Feelings") ||
                      message.starts_with("ReloadDogState") || message.starts_with("Feel");
    if (level != engine::LogLevel::Info || ours) Line(std::string("log      ") + engine::LogLevelName(level) + ": " + std::string(message));
  });
  // The old path is read before it is replaced, and the folder is emptied before use, so a
  // leftover under the same process id cannot bring an old record into the run.
  previousData_ = engine::Application::DataPath();
  folder_ = std::filesystem::temp_directory_path() / ("glorp-feels-demo-" + std::to_string(::getpid()));
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
  engine::Application::SetDataPath(folder_);
  // A fixed seed makes the engine's random draws start from the same state on each run.
  engine::Random::InitState(11);
  Zelvo::Demo::EnsureRoot();
  if (!Zelvo::Game::GetManager<Zelvo::In::InputManager>()) Zelvo::Game::AddManager<Zelvo::In::InputManager>();
  if (!Comp::MainGame::i18nManager) {
    // ownI18n_ is set only when this rig added the manager. Stop uses it to decide whether to
    // remove one, so a manager that was there before stays.
    ownI18n_ = Zelvo::Game::AddManager<Zelvo::I18n::LocalizationManager>();
    ownI18n_->LoadLanguage("English");
    Comp::MainGame::i18nManager = ownI18n_;
  }

  if (const std::string error = traced_.Start(folder_, "FeelsDemo", [this](const std::string& s) { Line(s); });
      !error.empty())
    return Fail(error);
  data = &traced_.services->Record();
  manager = &traced_.services->Manager();
  manager->DeviceLoginPlayer({});
  // Requests are answered only while frames run, so the result of the sign-in can be read after
  // Settle and not straight after the call.
  Settle();
  if (!manager->IsPlayerAuthenticated()) return Fail("the sign-in by device was refused");
  manager->UnlockDog(0, "Rex", EnumKorvane::DogSex::BOY, "Tutorial", {});
  manager->Get_ServerTime();
  Settle();
  Data::GameData& record = data->GameData();
  if (!record.DogsData.at(0).adopted) return Fail("the first dog could not be adopted");
  record.SelectedDog = 0;
  out_ << "Signed in by device; adopted the Labrador \"Rex\"\n";

  yard = BuildHomeYard(nullptr);
  dog = DogModel::Create("Dogs/Models/Labrador_MainMenu", yard.dogSpot);
  if (!dog) return Fail("the home dog's model cannot be built");
  SetUpHomeDog(dog, "Labrador", yard.settings);
  animator = dog->GetComponent<DogAnimator>();
  engine::Camera* camera = engine::Camera::main();
  if (!camera) return Fail("the yard has no camera");
  stage = BuildFeelsStage(nullptr, animator, camera->gameObject(), PanelOf<FeelsStagePanel>());
  out_ << "Stage: minigames pet 0, love 1, bone 2, stick 3, whistle 4 (assets/Care/Feels.json)\n";
  Listen();
  Step(2);
  // Switched on last, after the sign-in and the adoption, so the printed requests begin with the
  // play itself.
  traced_.transport->traced = true;
  return true;
}

void FeelsDemoRig::Listen() {
  using Zelvo::Callback;
  using Zelvo::Notifications;
  // The lambda keeps only the pointer e. That holds because the names are string literals, which
  // outlive the list and the loop. The connections live in keep_, and clearing it is how Stop
  // silences them.
  for (const char* e : {"FeelsCelebration", "Tutorial_Feelings_MinigameStarted", "Tutorial_Feelings_MinigameFinished",
                        "FeelsMinigamesBubbleDisappear"})
    keep_.push_back(Notifications<>::Connect(e, Callback<>([this, e] { Line(std::string("bus      \"") + e + "\""); })));
  keep_.push_back(Notifications<bool>::Connect(UsedEvents::OnSoundsLoopUpdate, Callback<bool>([this](bool on) {
    Line(std::string("bus      \"OnSoundsLoopUpdate\" ") + (on ? "true" : "false"));
  })));
}

void FeelsDemoRig::Stop() {
  // True after a start, even one that failed early, and false once Stop has run, because the path
  // is cleared and the services are reset below. This makes a second call harmless.
  if (!previousData_.empty() || traced_.services) {
    // The listeners go first, so nothing sent during the teardown is printed. The frame after the
    // destroys runs while the services still exist, and the client's services go before the
    // backend they talk to.
    keep_.clear();
    if (stage.root) engine::World::Get().Destroy(stage.root);
    if (yard.root) engine::World::Get().Destroy(yard.root);
    stage = {};
    yard = {};
    engine::InputDevice::Reset();
    engine::World::Get().Step(kFrame);
    traced_.services.reset();
    traced_.backend.reset();
    Zelvo::Game::RemoveManager<Zelvo::In::InputManager>();
    if (ownI18n_) {
      Comp::MainGame::i18nManager = nullptr;
      Zelvo::Game::RemoveManager<Zelvo::I18n::LocalizationManager>();
      ownI18n_ = nullptr;
    }
    engine::Application::SetDataPath(previousData_);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    previousData_.clear();
    engine::Log::SetSink(previousSink_);
  }
}

void FeelsDemoRig::Settle() {
  for (int frame = 0; frame < 300; ++frame) {
    // At least four frames run before an empty queue counts as finished, which leaves a request
    // time to go out. After 300 frames it returns without a word, so callers check the result they
    // were waiting for.
    Step(1);
    if (frame > 2 && platform::BackendClient::Instance().Outstanding() == 0) return;
  }
}

void FeelsDemoRig::Step(int frames) {
  for (int i = 0; i < frames; ++i) {
    engine::World::Get().Step(kFrame);
    time += kFrame;
    Watch();
  }
}

// Prints on a change only, by keeping the last phase, levels and state text. Start already steps
// frames before the stage exists, hence the test for the host. The first "idle" is stored without
// a line, because nothing has closed yet.
void FeelsDemoRig::Watch() {
  if (!stage.host) return;
  FeelMinigame* running = stage.host->Running();
  std::string phase = "idle";
  if (running) phase = running->Completed() ? "won" : "running";
  if (phase != phase_) {
    if (phase == "won") {
      // Cutting the six-decimal text to four characters gives two decimals for a wait under 10 s:
      // 2.5 is "2.500000" and prints as "2.50".
      Line("phase    won: the wait is " + std::to_string(running->ExitWait()).substr(0, 4) + " s" +
           (!running->WasHappy() && running->IsHappy() ? " (the dog became happy: 5 s more)" : ""));
      const auto popups = engine::World::Get().FindObjectsOfType<Gain_Feel>();
      for (const Gain_Feel* popup : popups)
        Line("popup    change " + Triple(popup->Change()) + " labels " + Gain_Feel::Label(static_cast<int>(popup->Change().x)) +
             " " + Gain_Feel::Label(static_cast<int>(popup->Change().y)) + " " +
             Gain_Feel::Label(static_cast<int>(popup->Change().z)) + "; feelings now " + Triple(FeelMinigame::SelectedDogFeelings()));
    } else if (phase == "idle" && !phase_.empty()) {
      Line("phase    closed: the host hears the end; feelings " + Triple(FeelMinigame::SelectedDogFeelings()));
    } else if (phase == "running") {
      Line("phase    running; feelings " + Triple(FeelMinigame::SelectedDogFeelings()));
    }
    phase_ = phase;
  }
  if (FeelsPanelMinigameFeedback* panel = stage.panel) {
    const std::string levels = LevelsOf(panel);
    const std::string state = panel->feelState.Get() ? panel->feelState->text : "";
    if (levels != levels_ || state != stateText_) {
      Line("panel    indicator levels " + levels + "; state \"" + state + "\"");
      levels_ = levels;
      stateText_ = state;
    }
  }
}

// The minigame number must be an index into the stage's kNames, and the stage must have been
// built. The tutorial flag is set before InstantiateBall, so it already holds while the ball is
// being set up.
FeelMinigameBall* FeelsDemoRig::MakeBubble(int minigame, engine::Vector3 at, bool forTutorial) {
  engine::GameObject* bubble = engine::GameObject::Instantiate(*stage.bubble, at, engine::Quaternion::Identity());
  bubble->SetActive(true);
  auto* ball = bubble->GetComponent<FeelMinigameBall>();
  ball->tutorialBubble = forTutorial;
  ball->InstantiateBall(stage.host, minigame);
  ++bubblesMade_;
  Line("bubble   made: minigame " + std::to_string(minigame) + " (" + FeelsStage::kNames[minigame] + ") at " +
       Triple(at, "%.1f") + (forTutorial ? ", the tutorial's" : ""));
  return ball;
}

// Needs a main camera, which Start has checked for. The depth is dropped, so points in front of
// each other on one line of sight give the same finger position.
engine::Vector2 FeelsDemoRig::ScreenOf(engine::Vector3 world) {
  const engine::Vector3 s = engine::Camera::main()->WorldToScreenPoint(world);
  return {s.x, s.y};
}

// Goes through the rig's own pointer router, down and up at one point with no frame between. The
// minigames' fingers below take the other way, through the input device, where frames must pass
// for a press to be noticed.
void FeelsDemoRig::Tap(engine::Vector3 at) {
  const engine::Vector2 screen = ScreenOf(at);
  router_.Down(0, screen);
  router_.Up(0, screen);
}

void FeelsDemoRig::FingerDown(engine::Vector2 screen) {
  engine::InputDevice::TouchDown(0, screen.x, screen.y);
}
void FeelsDemoRig::FingerMove(engine::Vector2 screen) { engine::InputDevice::TouchMove(0, screen.x, screen.y); }
void FeelsDemoRig::FingerUp() { engine::InputDevice::TouchUp(0); }

// The number must be that of the minigame now running, because it decides the casts below. Success
// means that the host no longer has a running minigame, not merely that the play was won.
bool FeelsDemoRig::Play(int minigame) {
  ++plays_;
  FeelMinigame* m = stage.host->Running();
  if (!m) return Fail("no minigame started");
  Step(1);
  // The seconds are turned into frames, so 30 gives at most 900, and the wait stops early when the
  // host is idle.
  auto untilEnded = [&](float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 30) && stage.host->Running(); ++i) Step(1);
    return !stage.host->Running();
  };
  if (minigame == FeelsStage::Stick) {
    Line("script   no input: the dog plays with the stick");
  } else if (minigame == FeelsStage::Whistle) {
    auto* whistle = static_cast<WhistleMinigame*>(m);
    Line("script   one tap on the whistle");
    FingerDown(ScreenOf(whistle->Whistle()->transform()->position()));
    Step(2);
    FingerUp();
    Line(std::string("whistle  pressed ") + (whistle->Pressed() ? "yes" : "no") + "; the dog is frightened");
    Step(5);
    Line("script   a second tap: nothing more");
    // The whistle may be gone by the second tap, so it is asked for again and the press is left
    // out without it.
    if (whistle->Whistle()) FingerDown(ScreenOf(whistle->Whistle()->transform()->position()));
    Step(2);
    FingerUp();
  } else {
    auto* drag = static_cast<FeelDragMinigame*>(m);
    engine::GameObject* prop = drag->Prop();
    if (!prop) return Fail("the minigame has no prop");
    engine::Vector2 finger = ScreenOf(prop->transform()->position());
    FingerDown(finger);
    Step(1);
    Line(std::string("script   the finger picks the ") + prop->Name() + (drag->Held() ? ": held" : ": missed"));
    engine::Vector2 target = finger;
    if (minigame == FeelsStage::Pet) {
      // The head's zone is preferred; failing that, the first exercise collider serves, and with
      // neither there is nowhere to aim.
      DogTouchableZones* zones = dog->GetComponentInChildren<DogTouchableZones>(true);
      engine::Collider* zone = zones && zones->postMatchHead.Get() ? zones->postMatchHead.Get()
                               : zones && !zones->exerciseColliders.empty() ? zones->exerciseColliders[0].Get()
                                                                            : nullptr;
      if (!zone) return Fail("the dog has no touch zone");
      target = ScreenOf(zone->transform()->position());
      // The finger aims below the zone by the minigame's own offset, so that the hand, which is
      // held above the finger, comes to lie over the head.
      target.y -= PetMinigame::kFingerOffsetPixels;
      Line("script   the hand over the dog's head (the finger 50 px below it)");
    } else if (minigame == FeelsStage::Love) {
      target = ScreenOf(drag->sphereCollider->transform()->position());
      Line("script   the heart onto the dog's head");
    }
    for (int i = 0; i < 300 && !m->Completed(); ++i) {
      if (minigame == FeelsStage::Bone && drag->Prop()) {
        engine::Transform* mouth = dog->GetComponent<AI_DogActivities>()->mouthSpot.Get();
        // The bone is steered by what is seen: each frame the finger moves half of the remaining
        // gap on screen between bone and mouth. If the bone follows the finger, a gap of 80 pixels
        // becomes 40, then 20, then 10. The finger's own position need not match the bone's.
        finger = finger + (ScreenOf(mouth->position()) - ScreenOf(drag->Prop()->transform()->position())) * 0.5f;
        FingerMove(finger);
      } else {
        FingerMove(target);
      }
      Step(1);
    }
    if (minigame == FeelsStage::Bone) Line("script   the bone lined up with the mouth as the camera sees it");
    // Released after a win or after 300 frames, whichever comes first; the wait below then decides
    // whether the play counts as ended.
    FingerUp();
  }
  if (!untilEnded(30)) return Fail("the minigame did not end");
  return true;
}

void FeelsDemoRig::Summary(const std::string& what, bool ok) {
  // The transport is missing when the start failed early, and then the count of events is 0.
  out_ << "\nSummary: " << what << "; " << bubblesMade_ << " bubble(s) made, " << plays_ << " minigame(s) played; "
       << (traced_.transport ? traced_.transport->sent : 0) << " backend events; feelings "
       << Triple(FeelMinigame::SelectedDogFeelings()) << "; warnings and errors logged: " << warnings << "; "
       << (ok ? "done" : "FAILED") << "\n";
}

// The kind is checked before anything is built, so a wrong word costs no set-up and leaves nothing
// to clean.
int RunFeelsDemo(std::string_view kind, std::ostream& out) {
  int index = -1;
  for (int i = 0; i < 5; ++i)
    if (kind == FeelsStage::kNames[i]) index = i;
  if (index < 0) {
    out << "FAILED: --care-demo takes pet, love, bone, stick or whistle, not \"" << kind << "\"\n";
    return 1;
  }
  FeelsDemoRig rig(out);
  bool ok = rig.Start(std::string("the feels minigame \"") + std::string(kind) + "\"");
  if (ok) {
    DogFeelings& feelings = rig.data->GameData().DogsData.at(0).feelingsState;
    feelings.Love(-30);
    feelings.Joy(-20);
    feelings.Discipline(10);
    feelings.timeLastRefresh = rig.manager->ServerTimeNow();
    rig.Line("record   Rex's feelings (love, joy, discipline) (-30, -20, 10): " +
             std::string(DogFeelings::IsHappy({-30, -20, 10}) ? "happy" : "not happy"));
    FeelMinigameBall* ball = rig.MakeBubble(index, {0, 2, 2}, false);
    // A bubble that stands still is still under the point when the tap is worked out from its
    // position three frames later.
    ball->movementSpeed = 0;
    rig.Step(3);
    rig.Line("tap      on the bubble");
    rig.Tap(ball->transform()->position());
    rig.Step(1);
    rig.Line("bubble   cleared by the tap");
    ok = rig.Play(index);
    // Lets the answers to the play's last requests arrive, and be printed, before the summary. The
    // summary in turn must come before Stop, while the record it reads exists.
    rig.Settle();
  }
  rig.Summary(std::string(kind), ok);
  rig.Stop();
  return ok ? 0 : 1;
}

}  // namespace CareDemo
