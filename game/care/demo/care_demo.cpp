/*
 * Plays whole care activities without a screen: it builds a home yard and a dog on a backend in
 * this process, moves a simulated finger and prints what happens with its time. RunCareDemo picks
 * a script by name; CareRun supplies the shared stage, and Exercise and Wash are the scripts. Time
 * advances by CareRun::Step, frame by frame, and the scripts wait by stepping until a condition
 * holds or a frame limit runs out. Listeners on the bus and a per-frame watch function turn the
 * activities' changes into printed lines and counters, which the scripts read to know when to go
 * on.
 */
#include "game/care/demo/care_demo.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "engine/input/input.h"
#include "engine/input/pointer_router.h"
#include "engine/math/random.h"
#include "engine/objects/world.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/services/demo/demo_root.h"
#include "game/care/ai_dog_activities.h"
#include "game/care/care_reports.h"
#include "game/care/demo/demo_backend.h"
#include "game/care/demo/feels_demo.h"
#include "game/care/dog_touchable_zones.h"
#include "game/care/exercise_activity.h"
#include "game/care/gain_soft_coin.h"
#include "game/care/feels/feels_stage.h"
#include "game/care/home_yard.h"
#include "game/care/wash_activity.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_model.h"
#include "game/foundation/dog_sounds.h"
#include "game/foundation/used_events.h"

namespace CareDemo {

namespace {

// Loops below count frames at this rate, so 30 * 5 frames is five seconds; a change here must be
// matched there.
constexpr float kFrame = 1.0f / 30;

const char* PhaseName(WashActivity::WashPhase p) {
  switch (p) {
    case WashActivity::WashPhase::SOAP: return "SOAP";
    case WashActivity::WashPhase::SHOWER: return "SHOWER";
    case WashActivity::WashPhase::BRUSH: return "BRUSH";
    default: return "COMPLETED";
  }
}

// The stage of one run: backend, yard, dog, finger, clock and counters. Start comes first, then a
// script, then Stop, which also has to clean up after a Start that gave up halfway.
class CareRun {
 public:
  explicit CareRun(std::ostream& out) : out_(out) {}

  bool Start(const char* what) {
    out_ << "glorp: " << what << " in the home yard, headless, on the backend in this process\n";
    home_.EnterFolder("glorp-care-demo");
    // A fixed seed makes the engine's random choices repeat from run to run.
    engine::Random::InitState(7);
    Zelvo::Demo::EnsureRoot();
    if (const std::string why = home_.Open("CareDemo", [this](const std::string& line) { Line(line); }, [this] { Settle(); });
        !why.empty())
      return Fail(why);
    out_ << "Signed in by device; adopted the Labrador \"Rex\"; bones " << home_.Record().SoftCurrency << "\n";
    yard_ = BuildHomeYard(nullptr);
    dog_ = DogModel::Create("Dogs/Models/Labrador_MainMenu", yard_.dogSpot);
    if (!dog_) return Fail("the home dog's model cannot be built");
    ai_ = SetUpHomeDog(dog_, "Labrador", yard_.settings);
    animator_ = dog_->GetComponent<DogAnimator>();
    Listen();
    // Two frames let the new components start and the dog take its home spot before an activity
    // uses them.
    Step(2);
    // Read after the sign-in and adoption, so Balance reports just what the activity earned.
    bonesBefore_ = home_.Record().SoftCurrency;
    home_.transport_->traced = true;
    return true;
  }

  void Stop(bool ok, const std::string& summary) {
    // Stop also runs after a failed Start, so the record is read only when the backend is ready,
    // and the yard and dog are tested before they are destroyed.
    out_ << "\nSummary: " << summary << "; " << home_.transport_->sent << " backend events, " << added_
         << " bone(s) counted, bones " << (home_.Ready() ? home_.Record().SoftCurrency : 0) << ", care reports pending "
         << CareReports::Get().Pending() << (ok ? "" : "; the demonstration FAILED") << "\n";
    // Connections go before the objects: the scripts' listeners refer to locals of functions that
    // have returned by now, so nothing raised by the teardown may reach them.
    keep_.clear();
    if (yard_.root) engine::World::Get().Destroy(yard_.root);
    if (dog_) engine::World::Get().Destroy(dog_);
    for (engine::GameObject* go : made_) engine::World::Get().Destroy(go);
    // The world is stepped directly, not through Step, because a script that stopped early leaves
    // watch_ set, and watch_ refers to that script's locals.
    engine::World::Get().Step(kFrame);
    home_.Close();
  }

  void Line(const std::string& text) { TimedLine(out_, time_, text); }
  bool Fail(const std::string& why) { return Failed(out_, why); }

  // One frame; a held finger is routed first, as the input service does.
  void Step(int n = 1) {
    // watch_ runs after the world's step and the clock, so it sees what this frame changed and
    // prints it with the new time.
    for (int i = 0; i < n; ++i) {
      if (down_) router_.Held(0, at_);
      engine::World::Get().Step(kFrame);
      time_ += kFrame;
      if (watch_) watch_();
      WatchPopups();
    }
  }
  void Settle() {
    // Takes at least four frames, since the backend is first asked at frame 3; this gives the
    // frames a chance to raise their requests. After 300 frames, ten seconds, it returns even if
    // requests are still outstanding.
    for (int frame = 0; frame < 300; ++frame) {
      Step();
      if (frame > 2 && platform::BackendClient::Instance().Outstanding() == 0) return;
    }
  }
  // The finger: on a point of the world, moved, lifted.
  engine::Vector2 Screen(engine::Vector3 world) const {
    const engine::Vector3 s = engine::Camera::main()->WorldToScreenPoint(world);
    return {s.x, s.y};
  }
  // The device's button goes with the finger, for what reads it.
  bool Press(engine::Vector3 world) {
    // The result tells whether the router found something under the finger. The finger counts as
    // down either way, so Step keeps routing it until Lift.
    at_ = Screen(world);
    down_ = true;
    engine::InputDevice::SetMouseButton(0, true);
    return router_.Down(0, at_);
  }
  void Lift() {
    // The finger is lifted at the last at_, so a script can shift at_ just before Lift to end a
    // touch in a swipe.
    down_ = false;
    engine::InputDevice::SetMouseButton(0, false);
    router_.Up(0, at_);
  }
  // Held over a point for `seconds` (re-aimed every frame) or until done().
  template <class Done>
  void Over(engine::Vector3 point, float seconds, Done done) {
    // done is tested before each frame, so a condition already met costs no time. A limit of 1.5 s
    // gives 45 frames. The point is projected again each frame because the camera may move.
    for (int i = 0; i < static_cast<int>(seconds * 30) && !done(); ++i) {
      at_ = Screen(point);
      Step();
    }
  }

  void Listen() {
    using Zelvo::Callback;
    using Zelvo::Notifications;
    keep_.push_back(Notifications<int>::Connect(UsedEvents::AddSoftCoins, Callback<int>([this](int n) {
      Line("bus      \"AddSoftCoins\" " + std::to_string(n) + " (the counter counts confirmed bones only)");
      added_ += n;
    })));
    // This listener plays the home screen's part by ending the activity. It also raises finished_,
    // which the scripts wait on.
    keep_.push_back(Notifications<bool>::Connect(UsedEvents::ActivityFinished, Callback<bool>([this](bool gift) {
      Line(std::string("bus      \"ActivityFinished\" ") + (gift ? "true" : "false") + "; the home screen ends the activity");
      ++finished_;
      if (activity_) activity_->EndActivity();
    })));
  }
  void WatchPopups() {
    for (Gain_SoftCoin* popup : Gain_SoftCoin::Shown()) {
      // A popup stays up for many frames; remembering its id makes it count once.
      if (std::find(seenPopups_.begin(), seenPopups_.end(), popup->Id()) != seenPopups_.end()) continue;
      seenPopups_.push_back(popup->Id());
      ++popups_;
      Line("popup    \"+" + std::to_string(popup->Value()) + "\" rises at " + VectorText(popup->transform()->position()));
    }
  }
  // After the finish: the popups' grants and the account read back.
  void Balance() {
    // Six seconds of frames let the popups run and ask for their grants. The first Settle waits
    // for those requests, and the second for the refresh, which is a request itself; only then is
    // the record current.
    for (int i = 0; i < 30 * 6; ++i) Step();
    Settle();
    home_.manager_->RefreshPlayerData({});
    Settle();
    out_ << "Balance: bones " << home_.Record().SoftCurrency << " (+" << home_.Record().SoftCurrency - bonesBefore_
         << "), " << popups_ << " popup(s)\n";
  }

  std::ostream& out_;
  DemoBackend home_;
  HomeYard yard_;
  engine::GameObject* dog_ = nullptr;
  AI_DogActivities* ai_ = nullptr;
  DogAnimator* animator_ = nullptr;
  DogActivity* activity_ = nullptr;
  // Activity objects made by the scripts, destroyed in Stop.
  std::vector<engine::GameObject*> made_;
  // Holds the bus connections for as long as the run needs them.
  std::vector<engine::Connection> keep_;
  // Set by a script to report changes after each frame; empty when there is nothing to watch.
  std::function<void()> watch_;
  engine::PointerRouter router_;
  // The finger's last screen position, in pixels, used by Step while it is held and by Lift.
  engine::Vector2 at_;
  bool down_ = false;
  float time_ = 0;
  int finished_ = 0, added_ = 0, popups_ = 0;
  std::int64_t bonesBefore_ = 0;
  std::vector<engine::ObjectId> seenPopups_;
};

// ---- exercise ----

bool Exercise(CareRun& run) {
  // Three throws, each one waiting for a ready ball, swiping it away and stepping until the dog
  // has brought it back; then the end of the activity and the balance. Any wait that runs out ends
  // the script with a failure.
  engine::GameObject* object = engine::GameObject::Create("Exercise Activity");
  // Inactive before the component is added, so the activity has its settings before it can run.
  object->SetActive(false);
  run.made_.push_back(object);
  auto* exercise = object->AddComponent<ExerciseActivity>();
  exercise->Configure(run.yard_.settings, run.yard_);
  run.activity_ = exercise;
  const CareSettings::Exercise& e = run.yard_.settings.exercise;
  char text[200];
  std::snprintf(text, sizeof text,
                "Exercise values: ball radius %.2f, mass %.1f, bounciness %.2f, friction %.2f; forces x %.2f/px, y %.0f..%.0f, z %.0f..%.0f; cameraAngle %.0f\n",
                e.ballRadius, e.ballMass, e.bounciness, e.friction, e.xForceFactor, e.minYForce, e.maxYForce, e.minZForce,
                e.maxZForce, e.cameraAngle);
  run.out_ << text;
  // No ball has -1 collisions, so the first look at a ball in play records its count; a count of 0
  // is stored but not printed.
  int arrivals = 0, lastCollisions = -1;
  bool asking = false;
  run.keep_.push_back(Zelvo::Notifications<int>::Connect(UsedEvents::Exercise_DogArrivedWithBall, Zelvo::Callback<int>([&](int n) {
    ++arrivals;
    run.Line("bus      \"Exercise_DogArrivedWithBall\" " + std::to_string(n) + " collision(s): fetch " + std::to_string(arrivals));
  })));
  run.keep_.push_back(Zelvo::Notifications<>::Connect(UsedEvents::ActivityFinished_Exercise, Zelvo::Callback<>([&] {
    run.Line("bus      \"ActivityFinished_Exercise\"");
  })));
  run.watch_ = [&] {
    ThrowableObject* ball = exercise->BallThrow();
    if (ball && ball->GetCollisions() != lastCollisions && !ball->Ready()) {
      lastCollisions = ball->GetCollisions();
      if (lastCollisions > 0)
        run.Line("ball     collision " + std::to_string(lastCollisions) + " at " + VectorText(exercise->Ball()->transform()->position()));
    }
    // The dog's calling state, whose relay raises "Activity_Exercise_Dog_Arrived".
    const engine::Animator* a = run.animator_->animator();
    // The line is printed on the change from false to true, not on every frame the flag stays set.
    const bool now = a && a->GetBool("Asking");
    if (now && !asking) {
      run.Line("dog      calls its owner (\"Asking\"); its calling state relays \"Activity_Exercise_Dog_Arrived\"");
    }
    asking = now;
  };

  run.out_ << "\nThe exercise button: the activity starts, then the dog is handed to it\n";
  run.animator_->StartExerciseActivity();
  exercise->StartActivity();
  exercise->SetDog(run.animator_, run.dog_->GetComponent<DogSounds>());
  run.Step();
  // Swipe lengths in pixels, different for each throw so that the forces differ too.
  const int swipes[3] = {120, 40, 200};
  for (int throwNo = 1; throwNo <= 3; ++throwNo) {
    // The ball's component may not exist yet, so each turn tests for it before asking whether it
    // is ready.
    for (int i = 0; i < 30 * 5 && !(exercise->BallThrow() && exercise->BallThrow()->Ready()); ++i) run.Step();
    ThrowableObject* ball = exercise->BallThrow();
    if (!ball || !ball->Ready()) return run.Fail("the ball is not ready for throw " + std::to_string(throwNo));
    const engine::Vector3 spawn = exercise->spawnPoint->position();
    run.out_ << "\nThrow " << throwNo << ": the finger on the ball, held 0.4 s, lifted after a swipe of " << swipes[throwNo - 1]
             << " px up\n";
    if (!run.Press(exercise->Ball()->transform()->position())) return run.Fail("the ball was not touched");
    run.Over(spawn, 0.4f, [] { return false; });
    // Over left at_ on the spawn point's screen position. Raising y by the swipe with no frame
    // between means the lift itself carries the whole movement: from y 300, the first throw lets
    // go at 420.
    run.at_.y += static_cast<float>(swipes[throwNo - 1]);
    run.Lift();
    // Starts the count afresh, so the first bounce of this throw is printed even if the last throw
    // ended on the same number.
    lastCollisions = 0;
    if (auto f = ball->LastForce()) run.Line("ball     thrown with the force " + VectorText(*f) + " from " + VectorText(exercise->Ball()->transform()->position()));
    // The listener raises arrivals during Step; comparing with the earlier value recognises this
    // throw's return, for up to 25 seconds.
    const int before = arrivals;
    for (int i = 0; i < 30 * 25 && arrivals == before; ++i) run.Step();
    if (arrivals == before) return run.Fail("the dog never brought the ball back");
    run.Line("score    fetch " + std::to_string(exercise->Fetches()) + " is worth " + std::to_string(exercise->LastFetchBones()) +
             " bone(s); " + std::to_string(exercise->TotalBones()) + " so far");
  }
  for (int i = 0; i < 30 * 5 && run.finished_ == 0; ++i) run.Step();
  if (run.finished_ == 0) return run.Fail("the exercise never finished");
  // The watch refers to this function's locals and must not outlast them.
  run.watch_ = nullptr;
  run.Balance();
  return true;
}

// ---- wash ----

bool Wash(CareRun& run) {
  // Walks the wash through soap, shower and brush, taking the tool on offer in each phase and
  // holding it over the dog's zones. It moves on when the activity reports a phase done, and fails
  // if a phase outlasts its limit.
  engine::GameObject* object = engine::GameObject::Create("Wash Activity");
  object->SetActive(false);
  run.made_.push_back(object);
  auto* wash = object->AddComponent<WashActivity>();
  wash->Configure(run.yard_.settings, run.yard_.dogSpot);
  run.activity_ = wash;
  const CareSettings::Wash& w = wash->tuning;
  char text[240];
  std::snprintf(text, sizeof text,
                "Wash values: soap %.0f..%.0f s (then %.0f..%.0f), a zone %.1f..%.1f s; brush %.0f..%.0f s (then %.0f..%.0f), speed band (%.1f, %.1f), %d samples\n",
                w.minSoapFallbackTime, w.maxSoapFallbackTime, w.minSoapExtraTime, w.maxSoapExtraTime, w.minSoapZoneTouchTime,
                w.maxSoapZoneTouchTime, w.minBrushFallbackTime, w.maxBrushFallbackTime, w.minBrushExtraTime,
                w.maxBrushExtraTime, w.brushMinSpeed, w.brushMaxSpeed, w.brushFramesBuffer);
  run.out_ << text;
  auto* zones = run.dog_->GetComponent<DogTouchableZones>();
  // Aims at a point of the zone that the camera can see; when there is none, the dog's own
  // position serves instead.
  auto zoneAt = [&](TouchZone zone) {
    return zones->VisibleWashPoint(zone, engine::Camera::main()).value_or(run.dog_->transform()->position());
  };
  // These hold what was last printed. SOAP is the starting value, so the watch stays quiet about
  // the first phase, which the script announces itself.
  WashActivity::WashPhase phase = WashActivity::WashPhase::SOAP;
  std::size_t bubbles = 0;
  int soaped = 0;
  bool extra = false;
  run.keep_.push_back(Zelvo::Notifications<>::Connect(UsedEvents::BrushCompleted, Zelvo::Callback<>([&] {
    run.Line("bus      \"BrushCompleted\" (the stretch's animation event)");
  })));
  run.watch_ = [&] {
    if (wash->Phase() != phase) {
      phase = wash->Phase();
      run.Line("phase    " + std::string(PhaseName(phase)));
    }
    // Thins out the lines: a count rising from 0 to 6 prints 1, 2 and 5. The remembered count
    // changes only when a line is printed, so going on to 6 and back to 5 prints nothing more.
    if (wash->BubbleCount() != bubbles && (wash->BubbleCount() % 5 == 0 || wash->BubbleCount() < 3)) {
      run.Line("bubbles  " + std::to_string(wash->BubbleCount()) + " on the dog (" + std::to_string(wash->BubblesMade()) + " made)");
      bubbles = wash->BubbleCount();
    }
    if (wash->ZonesSoaped() != soaped) {
      soaped = wash->ZonesSoaped();
      run.Line("soap     " + std::to_string(soaped) + " of 3 zones soaped; the tail wags");
    }
    if (wash->ExtraBrushDone() && !extra) {
      extra = true;
      // to_string writes six decimals, so four characters turn 12.345678 into 12.3.
      run.Line("brush    the extra brush: a popup, the budget cut to " + std::to_string(wash->BrushBudget()).substr(0, 4) + " s");
    }
  };

  run.out_ << "\nThe wash button: the bath pose, the activity, then the zones and the dog; the camera moves in\n";
  run.animator_->StartBathActivity();
  wash->StartActivity();
  wash->SetZones(zones);
  wash->SetDog(run.ai_);
  run.Line("phase    SOAP; the soap comes 0.65 s on");
  run.Step(30 * 3);
  // Presses whatever tool the activity holds out now; the name given is just for the printed
  // lines. It fails when there is no tool or the press touches nothing.
  auto take = [&](const char* tool) {
    if (!wash->Tool() || !run.Press(wash->Tool()->transform()->position())) return run.Fail(std::string("the ") + tool + " was not taken");
    run.Line(std::string("finger   takes the ") + tool);
    return true;
  };
  if (!take("soap")) return false;
  for (TouchZone zone : {TouchZone::FRONT_LEGS, TouchZone::NECK, TouchZone::BACK_LEGS}) {
    run.Line("finger   soaps the " + TouchZoneName(zone));
    const int before = wash->ZonesSoaped();
    // Leaves the zone as soon as the count of soaped zones rises, or after three seconds.
    run.Over(zoneAt(zone), 3, [&] { return wash->ZonesSoaped() > before; });
  }
  run.Line("finger   soaps the body until the soap's budget ends");
  run.Over(zoneAt(TouchZone::BODY), 15, [&] { return wash->SoapCompleted(); });
  run.Lift();
  if (!wash->SoapCompleted()) return run.Fail("the soap phase never ended");
  for (int i = 0; i < 30 * 3 && wash->Phase() != WashActivity::WashPhase::SHOWER; ++i) run.Step();
  if (!take("shower")) return false;
  for (TouchZone zone : {TouchZone::FRONT_LEGS, TouchZone::NECK, TouchZone::BACK_LEGS, TouchZone::BODY}) {
    run.Line("finger   showers the " + TouchZoneName(zone));
    // Each zone gets up to 45 frames; once the shower is complete, the zones left over take no
    // time.
    run.Over(zoneAt(zone), 1.5f, [&] { return wash->ShowerCompleted(); });
  }
  run.Lift();
  run.Line("finger   lifted; the bubbles left fade by themselves");
  // Bubbles the shower missed have to fade before the brush phase comes, hence the long limit of
  // 60 seconds.
  for (int i = 0; i < 30 * 60 && wash->Phase() != WashActivity::WashPhase::BRUSH; ++i) run.Step();
  if (wash->Phase() != WashActivity::WashPhase::BRUSH) return run.Fail("the shower phase never ended");
  if (!take("brush")) return false;
  // Strokes across the body along the screen: steady ones, then quicker ones.
  const engine::Vector3 body = zoneAt(TouchZone::BODY);
  const engine::Camera* camera = engine::Camera::main();
  // A stroke reaches 0.18 to either side of the body point, along the camera's right, so it runs
  // level on the screen.
  const engine::Vector3 across = camera->transform()->right() * 0.18f;
  for (int pass = 0; pass < 40 && !wash->BrushDone(); ++pass) {
    // A steady pass moves 0.4 of the half-width per frame, a quick one a whole half-width, two and
    // a half times as fast. That shows the activity both kinds of stroke to judge.
    const int frames = pass < 30 ? 5 : 2;  // steady, then quick
    const int g = wash->GoodStrokes(), b = wash->BadStrokes();
    for (int f = 0; f < frames && !wash->BrushDone(); ++f) {
      const float t = static_cast<float>(f) / static_cast<float>(frames);
      // Even passes run from +1 towards -1 and odd ones back. t stops short of 1, and the next
      // pass supplies the end point: a steady pass 0 visits 1, 0.6, 0.2, -0.2 and -0.6, then pass
      // 1 begins at -1, so the finger never jumps.
      run.at_ = run.Screen(body + across * ((pass % 2 ? 1.0f : -1.0f) * (2 * t - 1)));
      run.Step();
    }
    if (pass % 5 == 0 || pass == 30)
      run.Line("strokes  pass " + std::to_string(pass + 1) + (pass < 30 ? " steady" : " quick") + ": judged good " +
               std::to_string(wash->GoodStrokes() - g) + ", bad " + std::to_string(wash->BadStrokes() - b) + "; " +
               std::to_string(wash->StrokeSamples()) + " speed sample(s) kept");
  }
  run.Lift();
  run.Step();
  run.Line("finger   lifted: both stroke buffers emptied (" + std::to_string(wash->StrokeSamples()) + " and " +
           std::to_string(wash->VerticalSamples()) + " samples)");
  // The strokes may not have finished the phase. The finger was lifted, so the brush has to be
  // taken again before it is held over the body for the remaining time.
  if (!wash->BrushDone()) {
    run.Line("finger   brushes on until the brush's budget ends");
    if (!take("brush")) return false;
    run.Over(body, 15, [&] { return wash->BrushDone(); });
    run.Lift();
  }
  if (!wash->BrushDone()) return run.Fail("the brush phase never ended");
  for (int i = 0; i < 30 * 5 && run.finished_ == 0; ++i) run.Step();
  if (run.finished_ == 0) return run.Fail("the wash never finished");
  run.out_ << "The wash paid " << wash->TotalBones() << " popup(s): " << wash->ZonesSoaped() << " soaped zone(s), 3 phase ends, "
           << (wash->ExtraBrushDone() ? 1 : 0) << " extra brush; strokes judged good " << wash->GoodStrokes() << ", bad "
           << wash->BadStrokes() << "\n";
  run.watch_ = nullptr;
  run.Balance();
  return true;
}

// Ties the name a caller asks for to the text Start prints and the script to run.
struct Kind {
  std::string_view name;
  const char* what;
  bool (*run)(CareRun&);
};
// The sub-demonstrations; each runs on a yard and a backend of its own.
constexpr Kind kKinds[] = {
    {"wash", "washing the dog (soap, shower, brush)", Wash},
    {"exercise", "fetch with the dog (three throws)", Exercise},
};

}  // namespace

std::vector<std::string_view> CareDemoKinds() {
  std::vector<std::string_view> names;
  for (const Kind& k : kKinds) names.push_back(k.name);
  for (std::string_view minigame : FeelsStage::kNames) names.push_back(minigame);
  names.push_back("feelings");
  return names;
}

// Returns 0 when the demonstration succeeds and 1 when it fails or the kind is unknown. Minigame
// names go to RunFeelsDemo before this table is searched.
int RunCareDemo(std::string_view kind, std::ostream& out) {
  for (std::string_view minigame : FeelsStage::kNames)
    if (kind == minigame) return RunFeelsDemo(kind, out);
  for (const Kind& k : kKinds) {
    if (k.name != kind) continue;
    CareRun run(out);
    // A failed Start skips the script, but Stop follows in both cases to print the summary and
    // take the stage down.
    const bool ok = run.Start(k.what) && k.run(run);
    run.Stop(ok, std::string(k.name));
    return ok ? 0 : 1;
  }
  std::string names;
  for (const Kind& k : kKinds) names += (names.empty() ? "" : " or ") + std::string(k.name);
  out << "care demo: the kind is " << names << ", not \"" << kind << "\"\n";
  return 1;
}

}  // namespace CareDemo
