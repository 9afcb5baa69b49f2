/*
 * Plays one whole meal or drink in the home yard without a screen, then tries a grant that is too
 * large. Start builds the player, yard, dog and activity; Feed replays a touch script that drags
 * the bowl and waits for the dog to finish; Forge checks that the balance holds. Everything
 * advances through Step, which feeds touches in, moves the world and lets Watch print what
 * changed. Bus handlers set the counters that Feed and Forge wait on or compare.
 */
#include "game/care/demo/feed_demo.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/files/assets.h"
#include "engine/math/random.h"
#include "engine/objects/world.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/services/demo/demo_root.h"
#include "framework/services/demo/touch_script.h"
#include "framework/services/input/input_manager.h"
#include "game/care/ai_dog_activities.h"
#include "game/care/care_reports.h"
#include "game/care/demo/demo_backend.h"
#include "game/care/draggable_object.h"
#include "game/care/food_activity.h"
#include "game/care/gain_soft_coin.h"
#include "game/care/home_yard.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/dog_model.h"
#include "game/foundation/main_game.h"
#include "game/foundation/service_fields.h"
#include "game/foundation/used_events.h"
#include "game/match/grid/grid_generator.h"
#include "game/online/game_services.h"
#include "game/online/game_sparks_manager.h"
#include "platform/backend_client.h"

namespace CareDemo {

namespace {

// The waits in Feed are written as 30 frames times seconds, so they last as long as stated only
// while this stays at one thirtieth.
constexpr float kFrame = 1.0f / 30;
// One more bone than the backend lets one care popup pay (3).
constexpr int kForgedGrant = 4;

std::string Vec(engine::Vector3 v) {
  char text[64];
  std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
  return text;
}

// Serves a single run: the flags and counters start at their initial values and are not reset
// between steps, so a second meal needs a new object.
class FeedDemo {
 public:
  FeedDemo(bool water, std::ostream& out) : water_(water), out_(out) {}

  // A step that fails skips those after it, while the summary and the teardown follow either way.
  int Run() {
    const bool ok = Start() && Feed() && Forge();
    Summary(ok);
    Stop();
    return ok ? 0 : 1;
  }

 private:
  void Line(const std::string& text) { TimedLine(out_, time_, text); }
  bool Fail(const std::string& why) { return Failed(out_, why); }

  // The order matters: the data folder precedes the services, the services precede the yard, and
  // the listeners are connected before the first frame with a dog in it.
  bool Start() {
    out_ << "glorp: feeding the dog (" << (water_ ? "water" : "food")
         << ") in the home yard, headless, on the backend in this process\n";
    home_.EnterFolder("glorp-feed-demo");
    // A fixed seed makes the engine's random draws repeat from run to run.
    engine::Random::InitState(7);
    std::string error;
    scriptPath_ = std::string(kFeedScripts) + (water_ ? "water" : "food") + ".txt";
    const std::optional<std::string> text = engine::Assets::LoadText(scriptPath_);
    if (!text) return Fail("the shipped touch script " + scriptPath_ + " is missing");
    script_ = Zelvo::In::ParseTouchScript(*text, error);
    if (!script_) return Fail(scriptPath_ + ": " + error);
    Zelvo::Demo::EnsureRoot();
    input_ = Zelvo::Game::GetManager<Zelvo::In::InputManager>();
    // ownInput_ is set only when this run had to add the manager, so that Stop leaves one that was
    // already there.
    if (!input_) input_ = ownInput_ = Zelvo::Game::AddManager<Zelvo::In::InputManager>();

    // Open calls Settle, and so Step and Watch, before the dog or the activity exists; Watch
    // returns early for that reason.
    if (const std::string why = home_.Open("FeedDemo", [this](const std::string& line) { Line(line); }, [this] { Settle(); });
        !why.empty())
      return Fail(why);
    transport_ = home_.transport_.get();
    data_ = home_.data_;
    manager_ = home_.manager_;
    out_ << "Signed in by device; adopted the Labrador \"Rex\"; bones " << Record().SoftCurrency << "\n";

    yard_ = BuildHomeYard(nullptr);
    if (!yard_.grid) return Fail("the home yard has no grid");
    dog_ = DogModel::Create("Dogs/Models/Labrador_MainMenu", yard_.dogSpot);
    if (!dog_) return Fail("the home dog's model cannot be built");
    ai_ = SetUpHomeDog(dog_, "Labrador", yard_.settings);
    animator_ = dog_->GetComponent<DogAnimator>();
    engine::GameObject* object = engine::GameObject::Create(water_ ? "Water Activity" : "Food Activity");
    object->SetActive(false);
    if (water_) activity_ = object->AddComponent<WaterActivity>();
    else activity_ = object->AddComponent<FoodActivity>();
    activity_->Configure(yard_.settings, water_ ? yard_.waterSpawn : yard_.foodSpawn);
    const CareSettings& s = yard_.settings;
    out_ << "Yard: floor on \"DraggableSurface\", " << yard_.obstacles.size() << " obstacles on \"Obstacles\", grid "
         << yard_.grid->resolutionHorizontal << " x " << yard_.grid->resolutionVertical << "; bowl spawn "
         << Vec((water_ ? yard_.waterSpawn : yard_.foodSpawn)->position()) << "\n";
    char text2[160];
    std::snprintf(text2, sizeof text2, "Care values: minDragTime %.2f s, cancel distance %.2f, dog radius %.2f, bowl radius %.2f, verticalPosition %.2f\n",
                  s.minDragTime, s.cancelDistance, s.dogRadius, water_ ? s.waterRadius : s.foodRadius, s.verticalPosition);
    out_ << text2;
    out_ << "Dog on its spot " << Vec(dog_->transform()->position()) << "\n";
    Listen();
    Step(2);
    // Tracing begins only now, which keeps the sign-in and the adoption out of the printout and
    // out of the event count in the summary.
    transport_->traced = true;
    return true;
  }

  // The handlers use this object and its activity, so their connections are held in keep_ and Stop
  // drops them before destroying anything.
  void Listen() {
    using Zelvo::Callback;
    using Zelvo::Notifications;
    const char* move = water_ ? "AI_MoveToDrink" : "AI_MoveToEat";
    keep_.push_back(Notifications<engine::Vector3>::Connect(move, Callback<engine::Vector3>([this, move](engine::Vector3 p) {
      Line(std::string("bus      \"") + move + "\" " + Vec(p) + "; the dog's goal " +
           (ai_->TargetPosition() ? Vec(*ai_->TargetPosition()) : std::string("-")));
    })));
    for (const char* e : {"Bowl_StartEating", "Bowl_StartDrinking", "ActivityFinished_Food", "ActivityFinished_Water",
                          "IA_AskFontPath"}) {
      // The name is captured as a pointer, which is fine because it points to a string literal
      // that lasts as long as the program.
      keep_.push_back(Notifications<>::Connect(e, Callback<>([this, e] { Line(std::string("bus      \"") + e + "\""); })));
    }
    // Takes the home screen's part: it ends the activity itself, and the counter it raises is what
    // releases the waiting loop in Feed.
    keep_.push_back(Notifications<bool>::Connect(UsedEvents::ActivityFinished, Callback<bool>([this](bool gift) {
      Line(std::string("bus      \"ActivityFinished\" ") + (gift ? "true" : "false") +
           "; the home screen ends the activity: the bowl fades, destroyed 3 s on");
      ++finished_;
      activity_->EndActivity();
    })));
    keep_.push_back(Notifications<int>::Connect(UsedEvents::AddSoftCoins, Callback<int>([this](int n) {
      Line("bus      \"AddSoftCoins\" " + std::to_string(n) + " (the counter counts confirmed bones only)");
      added_ += n;
    })));
  }

  // Runs at least four frames, so that a request made during the first ones is not missed, and at
  // most 300, which is ten seconds of game time. Running out of frames is not reported; callers
  // check the state they were waiting for.
  void Settle() {
    for (int frame = 0; frame < 300; ++frame) {
      Step(1);
      if (frame > 2 && platform::BackendClient::Instance().Outstanding() == 0) return;
    }
  }

  // One frame: the touch script's events first (its frames count while a
  // script runs), then the world; what a person would see changing.
  void Step(int n) {
    for (int i = 0; i < n; ++i) {
      if (scriptFrame_ > 0) {
        Zelvo::In::ApplyTouchScriptFrame(*script_, scriptFrame_);
        ++scriptFrame_;
      }
      // The clock moves after the world does. A line printed by a bus handler during this step
      // thus carries the frame's starting time, and one printed by Watch its end, 0.03 s later.
      engine::World::Get().Step(kFrame);
      time_ += kFrame;
      Watch();
    }
  }

  // Called after every frame, it compares the present state with the last one printed and writes a
  // line only on a change. The remembered values are fields for that reason.
  void Watch() {
    if (!animator_ || !activity_) return;
    if (engine::Animator* a = animator_->animator()) {
      const std::string state(a->CurrentStateName(0));
      if (state != state_) {
        Line("dog      animator " + (state_.empty() ? std::string("-") : state_) + " -> " + state + " at " +
             Vec(dog_->transform()->position()));
        state_ = state;
      }
    }
    engine::GameObject* bowl = activity_->CurrentBowl();
    // Covers a new bowl as well as one that is gone; either way the drag state starts over.
    if (bowl != bowl_.Get()) {
      if (bowl) Line("bowl     a bowl at the spawn point " + Vec(bowl->transform()->position()) + ", the dog looks at it");
      bowl_ = bowl;
      dragged_ = false;
    }
    if (const DraggableObject* drag = activity_->CurrentDraggable()) {
      if (drag->BeingDragged() != dragged_) {
        dragged_ = drag->BeingDragged();
        const engine::Vector3 p = bowl->transform()->position();
        // The bowl's height is replaced by zero, so lifting it while dragging does not add to the
        // distance.
        const float gap = engine::Vector3::Distance({p.x, 0, p.z}, activity_->DogCenter());
        char text[160];
        std::snprintf(text, sizeof text, "%s at %s, %.2f from the dog's centre, dragged %.2f s", dragged_ ? "dragged" : "let go",
                      Vec(p).c_str(), gap, drag->DraggingTime());
        Line(std::string("bowl     ") + text);
      }
      if (drag->BeingDragged() && !heldSeen_) {
        const engine::Vector3 p = bowl->transform()->position();
        const float r = activity_->DogRadius() + activity_->bowlRadius;
        // Being held shows as a distance equal to the two radii added together, within a
        // thousandth. With radii 0.50 and 0.25, a distance of 0.7505 counts and 0.7520 does not.
        // It is reported once per run.
        if (std::abs(engine::Vector3::Distance({p.x, 0, p.z}, activity_->DogCenter()) - r) < 1e-3f) {
          heldSeen_ = true;
          char text[160];
          std::snprintf(text, sizeof text, "held on the dog's circle (radius %.2f) at %s while the finger is inside it",
                        r, Vec(p).c_str());
          Line(std::string("bowl     ") + text);
        }
      }
      if (drag->Placed() && !placedSeen_) {
        // Feed fails the run if this is still false when the script ends.
        placedSeen_ = true;
        Line("bowl     put down at " + Vec(bowl->transform()->position()));
      }
    }
    if (const FoodBowl* food = bowl ? bowl->GetComponent<FoodBowl>() : nullptr; food && food->Started()) {
      // Counts the portion objects still switched on. As portions_ starts at 3, a full bowl prints
      // nothing and the first line comes when one disappears.
      int left = 0;
      for (int i = 1; i <= 3; ++i)
        if (engine::Transform* t = bowl->transform()->Find("Portion " + std::to_string(i)); t && t->gameObject()->activeSelf())
          ++left;
      if (left != portions_) {
        Line("bowl     portions left " + std::to_string(left));
        portions_ = left;
      }
    }
    if (const WaterBowl* w = bowl ? bowl->GetComponent<WaterBowl>() : nullptr; w && w->Drinking() && w->Water()) {
      // The height in whole hundredths, rounded by the added half: 0.12 gives 12.
      const int level = static_cast<int>(w->Water()->localPosition().y * 100 + 0.5f);
      const float alpha = w->WaterRenderer() ? w->WaterRenderer()->material()->GetColor("_Color").a : 1;
      // Fully faded water gets the value -1, so its disappearance is printed once whatever its
      // height.
      const int shown = alpha <= 0 ? -1 : level;
      // Only every third hundredth is printed, to keep the list short: 12 and 9 make a line, 11
      // and 10 do not. The starting value of 1000 lets the first such level through.
      if (shown != waterShown_ && (shown < 0 || level % 3 == 0)) {
        char text[96];
        std::snprintf(text, sizeof text, "water surface at %.2f, opacity %.2f", w->Water()->localPosition().y, alpha);
        Line(std::string("bowl     ") + text);
        waterShown_ = shown;
      }
    }
    // The popup: made 3.5 s into the meal, paid at the end of its exit.
    WatchPopup();
  }

  void WatchPopup() {
    // Looks at the newest popup only; if two appear within one frame, the earlier one gets no
    // line.
    Gain_SoftCoin* popup = Gain_SoftCoin::Shown().empty() ? nullptr : Gain_SoftCoin::Shown().back();
    if (popup && popup != lastPopup_.Get()) {
      lastPopup_ = popup;
      Line("popup    \"+" + std::to_string(popup->Value()) + "\" rises at " + Vec(popup->transform()->position()));
    }
  }

  bool Feed() {
    out_ << "\nThe " << (water_ ? "water" : "food") << " button: the activity starts, then the dog is handed to it\n";
    // Taken before the activity starts, since the result is judged by whether the timer has moved
    // past this value.
    timerBefore_ = water_ ? Record().DogsData.at(0).healthState.lastDrink : Record().DogsData.at(0).healthState.lastFeed;
    activity_->StartActivity();
    activity_->SetDog(animator_);
    // One frame passes before the bowl is looked up and its place on the screen is printed.
    Step(1);
    if (engine::GameObject* bowl = activity_->CurrentBowl()) {
      const engine::Vector3 b = engine::Camera::main()->WorldToScreenPoint(bowl->transform()->position());
      const engine::Vector3 d = engine::Camera::main()->WorldToScreenPoint(dog_->transform()->position());
      char text[128];
      std::snprintf(text, sizeof text, "On the screen: the bowl at (%.0f, %.0f), the dog at (%.0f, %.0f)\n", b.x, b.y, d.x, d.y);
      out_ << text;
    }
    out_ << "\nThe touch script " << scriptPath_ << " (" << script_->lastFrame << " frames) drags the bowl\n";
    // Script frames count from 1 and zero means no script. Starting at 1 and stepping lastFrame
    // times applies each frame up to the last exactly once.
    scriptFrame_ = 1;
    Step(script_->lastFrame);
    scriptFrame_ = 0;
    if (!placedSeen_) return Fail("the bowl was never put down");
    out_ << "\nThe dog walks to the bowl and " << (water_ ? "drinks" : "eats") << "; the popup pays\n";
    // Waits up to 600 frames, 20 seconds of game time, and leaves as soon as the finish event
    // arrives.
    for (int i = 0; i < 30 * 20 && finished_ == 0; ++i) Step(1);
    if (finished_ == 0) return Fail("the dog never finished");
    // Four seconds outlast the three that the ended bowl takes to go.
    for (int i = 0; i < 30 * 4; ++i) Step(1);
    Settle();
    for (int i = 0; i < 30 * 8; ++i) Step(1);  // the walk home
    // Fetches the player again, so that the balance and timer printed below are what the backend
    // holds; the second Settle lets that answer arrive.
    manager_->RefreshPlayerData({});
    Settle();
    const Zelvo::DateTime booked =
        water_ ? Record().DogsData.at(0).healthState.lastDrink : Record().DogsData.at(0).healthState.lastFeed;
    out_ << "Balance: bones " << Record().SoftCurrency << "; the dog's " << (water_ ? "water" : "food") << " timer "
         << (booked > timerBefore_ ? "booked at the server's time" : "NOT booked") << "; dog home at "
         << Vec(dog_->transform()->position()) << "\n";
    return true;
  }

  // Sends one oversized grant through the ordinary popup and succeeds only if nothing was paid.
  bool Forge() {
    const int forged = kForgedGrant;
    out_ << "\nA forged care grant: a popup of " << forged << " bones, above the most one care popup pays (3)\n";
    const std::int64_t before = Record().SoftCurrency;
    const int addedBefore = added_;
    engine::GameObject* templ = Gain_SoftCoin::MakeTemplate(nullptr);
    // Set on the template before it is copied, so the copy starts with no lifetime and need not be
    // waited for.
    templ->GetComponent<Gain_SoftCoin>()->lifeTime = 0;
    engine::GameObject* copy = engine::GameObject::Instantiate(*templ, {0, 1, 0}, engine::Quaternion::Identity());
    copy->SetActive(true);
    copy->GetComponent<Gain_SoftCoin>()->SetValue(forged);
    // The value and this mark are both set before the next frame runs the popup.
    copy->GetComponent<Gain_SoftCoin>()->refusalExpected = true;
    Step(30);
    Settle();
    manager_->RefreshPlayerData({});
    Settle();
    // Both the counter and the freshly fetched balance must be unchanged. With 3 bones before, a
    // paid grant would show 7 and fail the run.
    refusedForged_ = added_ == addedBefore && Record().SoftCurrency == before;
    out_ << "Balance: bones " << Record().SoftCurrency << " (" << (refusedForged_ ? "unchanged: refused" : "CHANGED")
         << "), nothing added to the counter\n";
    engine::World::Get().Destroy(templ);
    return refusedForged_;
  }

  void Summary(bool ok) {
    out_ << "\nSummary: " << (water_ ? "water" : "food") << ", " << transport_->sent << " backend events, "
         << added_ << " bone(s) counted, bones " << (data_ ? Record().SoftCurrency : 0) << ", care reports pending "
         << CareReports::Get().Pending() << ", forged grant " << (refusedForged_ ? "refused" : "not refused")
         << (ok ? "" : "; the demonstration FAILED") << "\n";
  }

  // Handlers go first, then the objects they refer to. The extra frame runs while the services
  // still exist, ahead of Close, so objects leaving the world can still reach them.
  void Stop() {
    keep_.clear();
    // The yard (with the dog), the activity and its bowls go with the run.
    if (yard_.root) engine::World::Get().Destroy(yard_.root);
    if (activity_) engine::World::Get().Destroy(activity_->gameObject());
    engine::World::Get().Step(kFrame);
    home_.Close();
    if (ownInput_) Zelvo::Game::RemoveManager<Zelvo::In::InputManager>();
  }

  Data::GameData& Record() { return data_->GameData(); }

  bool water_;
  std::ostream& out_;
  float time_ = 0;
  // Owns the services; transport_, data_ and manager_ below are borrowed from it and are valid
  // only until Close.
  DemoBackend home_;
  std::string scriptPath_;
  std::optional<Zelvo::In::TouchScript> script_;
  int scriptFrame_ = 0;
  Zelvo::In::InputManager* input_ = nullptr;
  Zelvo::In::InputManager* ownInput_ = nullptr;
  TracedTransport* transport_ = nullptr;
  Data::DataManager* data_ = nullptr;
  Net::GameSparksManager* manager_ = nullptr;
  HomeYard yard_;
  engine::GameObject* dog_ = nullptr;
  AI_DogActivities* ai_ = nullptr;
  DogAnimator* animator_ = nullptr;
  // Points to either the water or the food activity; apart from its creation, the run treats both
  // alike.
  BowlActivity* activity_ = nullptr;
  std::vector<engine::Connection> keep_;
  std::string state_;
  // A reference rather than a plain pointer, because the bowl is destroyed during the run.
  engine::Ref<engine::GameObject> bowl_;
  bool dragged_ = false, placedSeen_ = false, heldSeen_ = false;
  int portions_ = 3, waterShown_ = 1000;
  engine::Ref<Gain_SoftCoin> lastPopup_;
  int finished_ = 0, added_ = 0;
  bool refusedForged_ = false;
  Zelvo::DateTime timerBefore_;
};

}  // namespace

// The kind is checked here because the class knows only water or not water, and would take any
// other word for food.
int RunFeedDemo(std::string_view kind, std::ostream& out) {
  if (kind != "food" && kind != "water") {
    out << "feed demo: the kind is food or water, not \"" << kind << "\"\n";
    return 1;
  }
  return FeedDemo(kind == "water", out).Run();
}

}  // namespace CareDemo
