/*
 * Plays a scripted feeding or watering on the home screen with simulated touches and prints a
 * trace of what happens. Go builds its own services, clock and ads and runs the full script;
 * OnHome runs a shorter one on a scene it is given. Both advance the world through Frames, which
 * calls Watch after each step to print what changed, while the handlers from Listen keep the
 * counts that later steps wait for or compare. The steps depend on their order, and the first one
 * that fails ends the script.
 */
#include "game/screens/demo/feed_demo.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/math/random.h"
#include "engine/objects/world.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/time/time.h"
#include "engine/ui/tree.h"
#include "engine/ui/ui_driver.h"
#include "framework/core/date_time.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/services/ads/ad_mob_provider.h"
#include "framework/services/ads/ads_manager.h"
#include "framework/services/input/input_manager.h"
#include "game/care/care_reports.h"
#include "game/care/demo/demo_backend.h"
#include "game/care/draggable_object.h"
#include "game/care/food_activity.h"
#include "game/care/gain_soft_coin.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/online/game_sparks_manager.h"
#include "game/screens/coin_indicator.h"
#include "game/screens/demo/home_demo.h"
#include "game/screens/hud_main_menu.h"
#include "platform/ad_network.h"
#include "platform/backend_client.h"

namespace HomeDemo {

namespace {

namespace tree = engine::tree;

// Frame counts in the script follow from this: Frames(30) is one second of game time, and a limit
// of 200 frames is about 6.7 seconds.
constexpr float kFrame = 1.0f / 30;
// One more bone than the backend lets one care popup pay (3).
constexpr int kForgedGrant = 4;

std::string Pixel(engine::Vector3 v) {
  char text[48];
  std::snprintf(text, sizeof text, "(%.0f, %.0f)", v.x, v.y);
  return text;
}

class FeedDemo {
 public:
  FeedDemo(bool water, std::ostream& out) : water_(water), out_(out) { run_.out = &out; }
  // On a home screen the game loaded, on its services.
  FeedDemo(bool water, std::ostream& out, const MainMenuScene::Scene& home, int steps) : FeedDemo(water, out) {
    run_.home = home;
    run_.steps = steps;
  }
  int Steps() const { return run_.steps; }

  // Start is not run here, so transport_, ads_ and input_ stay null and the offer is ended with
  // CloseOffer, which needs no ad delivery. The connections are dropped before returning because
  // their handlers capture this object, which lives only as long as the call in FeedOnHome.
  bool OnHome() {
    screen_ = run_.home.screen;
    if (!screen_) return Fail("no home screen");
    Listen();
    run_.Step("The care buttons");
    *run_.out << "Bones " << TextAt("Currencies/Bones/Number") << "\n";
    PrintCareButtons();
    const bool ok = Feed() && CloseOffer() && Badges();
    keep_.clear();
    return ok;
  }

  // The fixed random seed keeps runs comparable. Summary comes before Stop because it reads the
  // player record and the transport while the services still run; Stop is reached after a failure
  // too, so it has to cope with a Start that got only part of the way.
  int Go() {
    folder_.EnterFolder("glorp-feed-demo");
    engine::Random::InitState(7);
    const bool ok = Start() && Feed() && Offer() && Badges() && Forge();
    Summary(ok);
    Stop();
    return ok ? 0 : 1;
  }

 private:
  void Line(const std::string& text) { CareDemo::TimedLine(out_, static_cast<float>(engine::Time::GameTime()), text); }
  bool Fail(const std::string& why) {
    run_.Fail(why);
    return false;
  }
  // Needs the data manager to be set. Summary can run after a failed Start, so it tests the
  // pointer before calling this.
  Data::GameData& Record() { return Comp::MainGame::dataManager->GameData(); }
  Data::PlayerDogData& Dog() { return Record().DogsData.at(static_cast<std::size_t>(Record().SelectedDog)); }
  engine::GameObject* Root() { return run_.home.root; }
  const char* Kind() const { return water_ ? "water" : "food"; }
  std::string ButtonPath() const { return water_ ? "Home/Activities/Water" : "Home/Activities/Food"; }
  bool Shown(std::string_view path) {
    const engine::GameObject* go = tree::Find(Root(), path);
    return go && go->activeInHierarchy();
  }
  // A missing text reads as "(none)" instead of failing, so the printout shows the gap and Watch
  // treats it as one more value to compare.
  std::string TextAt(std::string_view path) {
    const engine::Text* t = tree::Find<engine::Text>(Root(), path);
    return t ? t->text : std::string("(none)");
  }
  std::string ButtonState(std::string_view path) {
    return HomeDemo::ButtonState(tree::Find<engine::Button>(Root(), path));
  }
  Zelvo::Ads::AdMobProvider* AdMob() { return ads_ ? ads_->GetAdMobProvider() : nullptr; }

  // The order matters: the clock is in place before the services start, the ad is loaded before
  // the home screen opens, and Listen waits until the screen is there. A false return leaves the
  // later members null.
  bool Start() {
    *run_.out << "glorp: feeding the dog (" << Kind() << ") on the home scene, headless, on the backend in this process\n";
    // The device's clock: a winter afternoon, one hour east of UTC.
    const Zelvo::DateTime afternoon = *Zelvo::DateTime::FromParts(2026, 12, 27, 15, 0, 0);
    // Ticks are 100 ns, so dividing by 10'000 gives milliseconds. Taking off 60 * 60'000 =
    // 3'600'000 ms turns 15:00 local time into 14:00 UTC, and the final 60 is the offset from UTC
    // in minutes.
    run_.clock = std::make_shared<engine::ManualClock>(
        (afternoon.Ticks() - Zelvo::DateTime::UnixEpochTicks) / 10'000 - std::int64_t{60} * 60'000, 60);
    engine::Time::SetClock(run_.clock);
    if (!StartServices(run_)) return false;
    // Every event the client sends, and its answer, on the way to the backend.
    transport_ = std::make_shared<CareDemo::TracedTransport>(run_.services->Backend()->Transport(),
                                                             [this](const std::string& line) { Line(line); });
    // The wrapper needs the transport that StartServices set up, and it goes in before SignIn so
    // that the sign-in passes through it as well. Its traced flag is set only once the home screen
    // is open.
    platform::BackendClient::Instance().SetTransport(transport_);
    if (!SignIn(run_) || !EnsureAdoptedDog(run_)) return false;
    input_ = Zelvo::Game::GetManager<Zelvo::In::InputManager>();
    // ownInput_ is set only when this object adds the manager, so Stop leaves alone one that was
    // already there.
    if (!input_) input_ = ownInput_ = Zelvo::Game::AddManager<Zelvo::In::InputManager>();
    // The ad network's stand-in delivers when the demonstration says so.
    platform::AdNetwork::Get().SetManualDelivery(true);
    ads_ = Zelvo::Game::AddManager<Zelvo::Ads::AdsManager>();
    run_.services->Fields().Set(Comp::MainGame::adsManager, ads_);
    ads_->SetAdMobConfig("glorp-feed-demo", 0, {std::string("glorp-feed-demo-rewarded")});
    // With manual delivery on, the load completes through Deliver, which is why the loaded state
    // is printed after that call.
    AdMob()->LoadRewardedAd();
    Deliver();
    *run_.out << "Rewarded video " << (AdMob()->IsRewardedAdLoaded() ? "loaded" : "NOT loaded") << "\n";
    if (!OpenHome(run_)) return false;
    screen_ = run_.home.screen;
    Listen();
    transport_->traced = true;
    *run_.out << "Bones " << TextAt("Currencies/Bones/Number") << "\n";
    PrintCareButtons();
    return true;
  }

  // Hands over the waiting ad callbacks, then steps two frames more than the provider's
  // late-reward count, so that a reward arriving at the end of that wait is in before the caller
  // goes on.
  void Deliver() {
    platform::AdNetwork::Get().RunPending();
    Frames(Zelvo::Ads::AdMobProvider::kLateRewardFrames + 2);
  }

  void Listen() {
    using Zelvo::Callback;
    using Zelvo::Notifications;
    // The handlers below capture this pointer by value and run long after Listen returns. That
    // works because it points at a string literal.
    const char* move = water_ ? "AI_MoveToDrink" : "AI_MoveToEat";
    keep_.push_back(Notifications<engine::Vector3>::Connect(move, Callback<engine::Vector3>([this, move](engine::Vector3 p) {
      Line(std::string("bus      \"") + move + "\" " + CareDemo::VectorText(p));
    })));
    // All four events are traced whichever kind is playing, so one belonging to the other activity
    // would show in the printout.
    for (const char* e : {"Bowl_StartEating", "Bowl_StartDrinking", "ActivityFinished_Food", "ActivityFinished_Water"})
      keep_.push_back(Notifications<>::Connect(e, Callback<>([this, e] { Line(std::string("bus      \"") + e + "\""); })));
    keep_.push_back(Notifications<bool>::Connect(UsedEvents::ActivityFinished, Callback<bool>([this](bool gift) {
      Line(std::string("bus      \"ActivityFinished\" ") + (gift ? "true" : "false") +
           "; the home screen ends the activity, the offer comes 2.5 s on");
      // Feed waits for this count to leave zero. It is not reset, so one object can wait for one
      // meal only.
      ++finished_;
    })));
    keep_.push_back(Notifications<int>::Connect(UsedEvents::AddSoftCoins, Callback<int>([this](int n) {
      Line("bus      \"AddSoftCoins\" " + std::to_string(n) + " (granted bones, queued on the counter)");
      added_ += n;
    })));
  }

  // Frames of 1/30 s, with what a person would see changing.
  void Frames(int n) {
    // Watching after each single step, not once after the batch, catches states that last just one
    // frame.
    for (int i = 0; i < n; ++i) {
      engine::World::Get().Step(kFrame);
      Watch();
    }
  }
  // The condition is tested before each frame and once more after the last, so one that already
  // holds costs no frame and one met in the final frame still counts. Returns false when the limit
  // runs out.
  bool FramesUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      Frames(1);
    }
    return done();
  }
  // Waits up to 300 frames, ten seconds, until no backend request is outstanding. Running out of
  // time is not reported; the caller's own checks have to notice it.
  void Settle() {
    FramesUntil([] { return platform::BackendClient::Instance().Outstanding() == 0; }, 300);
    Frames(2);
  }

  BowlActivity* Activity() {
    if (!screen_) return nullptr;
    return water_ ? static_cast<BowlActivity*>(screen_->waterActivity.Get())
                  : static_cast<BowlActivity*>(screen_->foodActivity.Get());
  }

  // Each block compares the screen with the value it last printed and writes a line only on a
  // change. The screen is still null while Start delivers the ad, so those frames print nothing.
  void Watch() {
    if (!screen_) return;
    DogAnimator* dog = screen_->GetCurrentDogAnimator();
    if (engine::Animator* a = dog ? dog->animator() : nullptr) {
      const std::string state(a->CurrentStateName(0));
      if (state != state_) {
        Line("dog      animator " + (state_.empty() ? std::string("-") : state_) + " -> " + state + " at " +
             CareDemo::VectorText(dog->transform()->position()));
        state_ = state;
      }
    }
    // The first reading is stored without a line, because an empty bonesShown_ means that nothing
    // has been seen yet.
    if (const std::string bones = TextAt("Currencies/Bones/Number"); bones != bonesShown_) {
      if (!bonesShown_.empty()) Line("counter  bones " + bones);
      bonesShown_ = bones;
    }
    if (Shown("BonusOffer")) {
      const std::string offer = TextAt("BonusOffer/Bones");
      if (offer != offerShown_) {
        Line("offer    \"" + offer + "\" beside \"" + TextAt("BonusOffer/Factor") + "\"");
        offerShown_ = offer;
      }
    }
    if (Shown("CareMessage") && !messageSeen_) {
      messageSeen_ = true;
      Line("screen   \"CareMessage\": \"" + TextAt("CareMessage") + "\"");
    }
    WatchBowl();
    // Only the last popup in the list is looked at, so of several that appear in the same frame
    // just that one gets a line.
    Gain_SoftCoin* popup = Gain_SoftCoin::Shown().empty() ? nullptr : Gain_SoftCoin::Shown().back();
    if (popup && popup != lastPopup_.Get()) {
      lastPopup_ = popup;
      Line("popup    \"+" + std::to_string(popup->Value()) + "\" rises at " + CareDemo::VectorText(popup->transform()->position()));
    }
  }

  void WatchBowl() {
    BowlActivity* activity = Activity();
    if (!activity) return;
    engine::GameObject* bowl = activity->CurrentBowl();
    // A change of bowl covers the first one, a fresh one after an early release and its removal;
    // only real bowls are counted. The drag state starts over with the new bowl, while heldSeen_
    // and placedSeen_ stay set for the whole run.
    if (bowl != bowl_.Get()) {
      if (bowl) {
        ++bowls_;
        Line("bowl     a bowl at the spawn point " + CareDemo::VectorText(bowl->transform()->position()) + ", the dog looks at it");
      }
      bowl_ = bowl;
      dragged_ = false;
    }
    if (const DraggableObject* drag = activity->CurrentDraggable()) {
      if (drag->BeingDragged() != dragged_) {
        dragged_ = drag->BeingDragged();
        const engine::Vector3 p = bowl->transform()->position();
        // The bowl's height is dropped before measuring, so lifting it during the drag does not
        // add to the gap.
        const float gap = engine::Vector3::Distance({p.x, 0, p.z}, activity->DogCenter());
        char text[160];
        std::snprintf(text, sizeof text, "%s at %s, %.2f from the dog's centre, dragged %.2f s",
                      dragged_ ? "dragged" : "let go", CareDemo::VectorText(p).c_str(), gap, drag->DraggingTime());
        Line(std::string("bowl     ") + text);
      }
      if (drag->BeingDragged() && !heldSeen_) {
        const engine::Vector3 p = bowl->transform()->position();
        const float r = activity->DogRadius() + activity->bowlRadius;
        // On the circle means within 0.001 of the two radii added together. Were they 0.50 and
        // 0.30, a distance of 0.8004 would count and 0.802 would not. The line is printed once,
        // and only while the bowl is being dragged.
        if (std::abs(engine::Vector3::Distance({p.x, 0, p.z}, activity->DogCenter()) - r) < 1e-3f) {
          heldSeen_ = true;
          char text[160];
          std::snprintf(text, sizeof text, "held on the dog's circle (radius %.2f) at %s while the finger is inside it",
                        r, CareDemo::VectorText(p).c_str());
          Line(std::string("bowl     ") + text);
        }
      }
      if (drag->Placed() && !placedSeen_) {
        // Feed reads this flag to decide whether the drag succeeded, so it is more than a guard
        // against printing twice.
        placedSeen_ = true;
        Line("bowl     put down at " + CareDemo::VectorText(bowl->transform()->position()));
      }
    }
    // Counts the active children "Portion 1" to "Portion 3". portions_ starts at 3, so a full bowl
    // prints nothing and the first line comes when a portion has gone.
    if (const FoodBowl* food = bowl ? bowl->GetComponent<FoodBowl>() : nullptr; food && food->Started()) {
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
      // The height is rounded to hundredths and printed at multiples of three: 0.12 gives 12 and
      // is printed, 0.126 gives 13 and is passed over. A fully transparent surface becomes -1,
      // which is printed whatever its height. waterShown_ starts at 1000, far from such levels, so
      // the first one counts as new.
      const int level = static_cast<int>(w->Water()->localPosition().y * 100 + 0.5f);
      const float alpha = w->WaterRenderer() ? w->WaterRenderer()->material()->GetColor("_Color").a : 1;
      const int shown = alpha <= 0 ? -1 : level;
      if (shown != waterShown_ && (shown < 0 || level % 3 == 0)) {
        char text[96];
        std::snprintf(text, sizeof text, "water surface at %.2f, opacity %.2f", w->Water()->localPosition().y, alpha);
        Line(std::string("bowl     ") + text);
        waterShown_ = shown;
      }
    }
  }

  void PrintCareButtons() {
    Frames(2);  // the countdowns count each frame
    for (const char* name : {"Food", "Water", "Wash", "Exercise", "Gift"}) {
      const std::string path = std::string("Home/Activities/") + name;
      *run_.out << "  " << name << " button " << ButtonState(path);
      if (Shown(path + "/Notification")) *run_.out << ", badge (due)";
      if (Shown(path + "/Tick")) *run_.out << ", tick";
      if (Shown(path + "/Timer")) *run_.out << ", countdown " << TextAt(path + "/Timer/Text");
      *run_.out << "\n";
    }
  }

  engine::Vector3 OnScreen(engine::Vector3 world) {
    const engine::Camera* camera = engine::Camera::main();
    // Without a main camera this gives the zero vector, and touches aimed with it would land at
    // the screen's origin.
    return camera ? camera->WorldToScreenPoint(world) : engine::Vector3{};
  }

  // A finger from one screen point to another in steps of a few frames.
  void Slide(engine::Vector3 from, engine::Vector3 to, int steps, int framesEach) {
    // Starts at 1 because TouchDown has already put the finger at the first point; the last step
    // has f = 1 and ends on the target. From x 100 to 260 in 8 steps, the finger goes to 120, 140
    // and so on up to 260.
    for (int i = 1; i <= steps; ++i) {
      const float f = static_cast<float>(i) / static_cast<float>(steps);
      engine::InputDevice::TouchMove(0, from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f);
      Frames(framesEach);
    }
  }

  // Presses the care button, lets the bowl go too early once, then drags it beside the dog and
  // waits for the meal to end. It relies on Watch, run inside Frames, to set placedSeen_, and on
  // the bus handler to raise finished_.
  bool Feed() {
    run_.Step(std::string("The ") + Kind() + " button");
    const std::string button = ButtonPath();
    const bool pressed = engine::UiDriver::Click(tree::Find<engine::Button>(Root(), button));
    Frames(30);
    BowlActivity* activity = Activity();
    // Activity() returns the screen's food or water activity whether or not it is running, so only
    // the comparison with CurrentActivity() shows that the button started it.
    if (!pressed || !activity || screen_->CurrentActivity() != activity) return Fail("the care button started nothing");
    *run_.out << "Pressed: the activity panel " << (Shown("Activity") ? "shown" : "hidden") << ", home view "
              << (Shown("Home") ? "shown" : "hidden") << ", navigation " << (Shown("Navigation") ? "shown" : "hidden")
              << "\n";
    const DraggableObject* draggable = activity->CurrentDraggable();
    char values[200];
    std::snprintf(values, sizeof values, "Care values: minDragTime %.2f s, dog radius %.2f, bowl radius %.2f\n",
                  draggable ? draggable->minDragTime : 0.0f, activity->DogRadius(), activity->bowlRadius);
    *run_.out << values;
    // Taken before the meal, so that Badges can tell whether the dog's timer has moved.
    timerBefore_ = water_ ? Dog().healthState.lastDrink : Dog().healthState.lastFeed;

    run_.Step("The bowl dragged");
    engine::GameObject* bowl = activity->CurrentBowl();
    DogAnimator* dog = screen_->GetCurrentDogAnimator();
    if (!bowl || !dog) return Fail("no bowl or no dog on the home scene");
    const engine::Vector3 dogAt = dog->transform()->position();
    engine::Vector3 spot = OnScreen(bowl->transform()->position());
    const engine::Vector3 dogSpot = OnScreen(dogAt);
    *run_.out << "On the screen: the bowl at " << Pixel(spot) << ", the dog at " << Pixel(dogSpot) << "\n";
    // A touch let go before minDragTime: a fresh bowl at the spawn point.
    *run_.out << "A touch on the bowl, let go after 2 frames\n";
    // The finger is down for one frame here and one in Slide, 2/30 s or about 0.07 s. The release
    // is early only as long as minDragTime is longer than that.
    engine::InputDevice::TouchDown(0, spot.x, spot.y);
    Frames(1);
    Slide(spot, {spot.x + (dogSpot.x - spot.x) * 0.1f, spot.y + (dogSpot.y - spot.y) * 0.1f, 0}, 1, 1);
    engine::InputDevice::TouchUp(0);
    Frames(10);
    // Fetched again because the early release is expected to bring a new bowl; the old pointer and
    // its screen position must not be used for the second drag.
    bowl = activity->CurrentBowl();
    if (!bowl) return Fail("no fresh bowl after the early release");
    spot = OnScreen(bowl->transform()->position());
    // Then a drag to the dog, the finger inside its circle a while, and on
    // to a spot beside it, half-way back toward the spawn point.
    const engine::Vector3 from = bowl->transform()->position();
    // The target lies on the ground line from the dog toward the bowl, 0.4 beyond the point where
    // their circles touch. With away = (3, 0, 4) the length is 5, and a gap of 1.5 puts the spot
    // 0.9 and 1.2 from the dog in x and z. The bowl must spawn apart from the dog in x or z, or
    // there is no direction to scale.
    engine::Vector3 away{from.x - dogAt.x, 0, from.z - dogAt.z};
    const float length = std::sqrt(away.x * away.x + away.z * away.z);
    const float gap = activity->DogRadius() + activity->bowlRadius + 0.4f;
    const engine::Vector3 beside{dogAt.x + away.x / length * gap, from.y, dogAt.z + away.z / length * gap};
    const engine::Vector3 besideSpot = OnScreen(beside);
    *run_.out << "A drag from " << Pixel(spot) << " onto the dog " << Pixel(dogSpot) << ", held there, then to "
              << Pixel(besideSpot) << " and let go\n";
    engine::InputDevice::TouchDown(0, spot.x, spot.y);
    Frames(2);
    Slide(spot, dogSpot, 8, 4);
    // The finger rests on the dog for ten frames, which gives WatchBowl time to see the bowl held
    // at the circle's edge. The whole drag lasts 2 + 32 + 10 + 12 + 6 = 62 frames, about two
    // seconds.
    Frames(10);
    Slide(dogSpot, besideSpot, 4, 3);
    Frames(6);
    engine::InputDevice::TouchUp(0);
    Frames(5);
    if (!placedSeen_) return Fail("the bowl was never put down");

    run_.Step(std::string("The dog walks to the bowl and ") + (water_ ? "drinks" : "eats"));
    // Allows 600 frames, 20 seconds, for the walk and the meal together.
    FramesUntil([this] { return finished_ > 0; }, 30 * 20);
    if (finished_ == 0) return Fail("the dog never finished");
    Settle();
    return true;
  }

  // Fails only when the offer does not appear in time. What the video then pays is printed for the
  // reader and does not change the result.
  bool Offer() {
    run_.Step("The bonus offer");
    if (!FramesUntil([this] { return Shown("BonusOffer/Close"); }, 200)) return Fail("the bonus offer never came");
    Frames(10);
    *run_.out << "Offer: \"" << TextAt("BonusOffer/Bones") << "\" beside \"" << TextAt("BonusOffer/Factor")
              << "\"; watch " << ButtonState("BonusOffer/Watch") << ", close " << (Shown("BonusOffer/Close") ? "shown" : "hidden")
              << "; bones queued " << run_.home.bones->GetCoinsInQueue() << "\n";
    // Read before Watch is tapped, so the number does not include the ad's bonus; Summary prints
    // it beside the total in added_.
    queued_ = run_.home.bones->GetCoinsInQueue();
    *run_.out << "Watch tapped: the rewarded video plays to its end\n";
    engine::UiDriver::Click(tree::Find<engine::Button>(Root(), "BonusOffer/Watch"));
    Deliver();
    Settle();
    Frames(60);  // the counter counts up
    *run_.out << "Back home: home view " << (Shown("Home") ? "shown" : "hidden") << ", bones "
              << TextAt("Currencies/Bones/Number") << ", offer " << (Shown("BonusOffer") ? "shown" : "gone") << "\n";
    return true;
  }

  // The offer let go without a video.
  bool CloseOffer() {
    run_.Step("The bonus offer");
    if (!FramesUntil([this] { return Shown("BonusOffer/Close"); }, 200)) return Fail("the bonus offer never came");
    Frames(10);
    *run_.out << "Offer: \"" << TextAt("BonusOffer/Bones") << "\" beside \"" << TextAt("BonusOffer/Factor")
              << "\"; watch " << ButtonState("BonusOffer/Watch") << "\n";
    engine::Button* close = tree::Find<engine::Button>(Root(), "BonusOffer/Close/Button");
    // The close object being shown is not enough, as its button may not take a click yet, so this
    // waits up to another 200 frames for that.
    if (!FramesUntil([close] { return engine::UiDriver::IsClickable(close); }, 200))
      return Fail("the offer's close never became reachable");
    *run_.out << "Close tapped: no video\n";
    engine::UiDriver::Click(close);
    Settle();
    Frames(60);  // the counter counts up
    *run_.out << "Back home: home view " << (Shown("Home") ? "shown" : "hidden") << ", bones "
              << TextAt("Currencies/Bones/Number") << ", offer " << (Shown("BonusOffer") ? "shown" : "gone") << "\n";
    return true;
  }

  bool Badges() {
    run_.Step("The care buttons after the " + std::string(Kind()));
    Frames(30);  // the home view fades in
    PrintCareButtons();
    // Booked means strictly later than the time Feed noted. The outcome is printed only; this step
    // returns true either way.
    const Zelvo::DateTime booked =
        water_ ? Dog().healthState.lastDrink : Dog().healthState.lastFeed;
    *run_.out << "The dog's " << Kind() << " timer " << (booked > timerBefore_ ? "booked at the server's time" : "NOT booked")
              << "\n";
    return true;
  }

  bool Forge() {
    run_.Step("A forged care grant");
    *run_.out << "A popup of " << kForgedGrant << " bones, above the most one care popup pays (3)\n";
    const std::int64_t before = Record().SoftCurrency;
    const int addedBefore = added_;
    engine::GameObject* popup = Gain_SoftCoin::MakeTemplate(Root()->transform());
    // Both fields are set before the popup is activated and given its value, so they are in place
    // when it acts on the grant.
    popup->GetComponent<Gain_SoftCoin>()->lifeTime = 0;
    popup->GetComponent<Gain_SoftCoin>()->refusalExpected = true;
    popup->SetActive(true);
    popup->GetComponent<Gain_SoftCoin>()->SetValue(kForgedGrant);
    Frames(30);
    Settle();
    // The balance is compared only after this refresh has settled, so the check does not rest on
    // the record as it stood right after the popup.
    run_.services->Manager().RefreshPlayerData({});
    Settle();
    // Refusal takes all three signs together: no bones announced on the bus, the same balance as
    // before, and the message still on the screen.
    refusedForged_ = added_ == addedBefore && Record().SoftCurrency == before && Shown("CareMessage");
    *run_.out << "Bones " << Record().SoftCurrency << " (" << (refusedForged_ ? "unchanged: refused" : "CHANGED")
              << "), nothing added to the counter; \"CareMessage\" " << (Shown("CareMessage") ? "shown" : "hidden")
              << "\n";
    return refusedForged_;
  }

  // Builds the text now and leaves the printing to Stop, which writes it after Finish. The
  // transport and the data manager are tested because Start may have failed before setting them.
  void Summary(bool ok) {
    std::ostringstream line;
    line << "Feeding: " << Kind() << ": " << (transport_ ? transport_->sent : 0) << " backend events, " << bowls_ << " bowls, "
              << added_ << " bone(s) counted (" << queued_ << " from the popup, the rest the ad's bonus), bones "
              << (Comp::MainGame::dataManager ? Record().SoftCurrency : 0) << ", care reports pending "
              << CareReports::Get().Pending() << ", forged grant " << (refusedForged_ ? "refused" : "not refused")
              << (ok ? "" : "; the demonstration FAILED") << "\n";
    summary_ = line.str();
  }

  // Connections go first, so that events raised while the services shut down no longer reach this
  // object. The ad provider is removed before the manager it was obtained from, and the manual
  // clock and the data folder are let go after Finish, when the services are done with them.
  void Stop() {
    keep_.clear();
    if (ads_) {
      Zelvo::Game::RemoveManager<Zelvo::Ads::AdMobProvider>();
      Zelvo::Game::RemoveManager<Zelvo::Ads::AdsManager>();
      platform::AdNetwork::Get().Reset();
    }
    if (ownInput_) Zelvo::Game::RemoveManager<Zelvo::In::InputManager>();
    Finish(run_);
    *run_.out << summary_;
    engine::Time::SetClock(nullptr);
    folder_.Close();
  }

  bool water_;
  std::ostream& out_;
  Run run_;
  CareDemo::DemoBackend folder_;  // only its fresh data folder
  std::shared_ptr<CareDemo::TracedTransport> transport_;
  // Null until the home screen is open; Watch and Activity test it for that reason.
  HUD_MainMenu* screen_ = nullptr;
  Zelvo::In::InputManager* input_ = nullptr;
  Zelvo::In::InputManager* ownInput_ = nullptr;
  Zelvo::Ads::AdsManager* ads_ = nullptr;
  std::vector<engine::Connection> keep_;
  std::string summary_;
  // Last values printed by Watch; empty means none seen yet.
  std::string state_, bonesShown_, offerShown_;
  engine::Ref<engine::GameObject> bowl_;
  bool dragged_ = false, placedSeen_ = false, heldSeen_ = false, messageSeen_ = false;
  int portions_ = 3, waterShown_ = 1000, bowls_ = 0, queued_ = 0;
  engine::Ref<Gain_SoftCoin> lastPopup_;
  int finished_ = 0, added_ = 0;
  bool refusedForged_ = false;
  Zelvo::DateTime timerBefore_;
};

}  // namespace

// Plays the food version only. steps is written back on failure too, so the caller's headings go
// on from the right number.
bool FeedOnHome(const MainMenuScene::Scene& home, std::ostream& out, int& steps) {
  FeedDemo feed(false, out, home, steps);
  const bool ok = feed.OnHome();
  steps = feed.Steps();
  return ok;
}

int RunFeedDemo(std::string_view kind, std::ostream& out) {
  if (kind != "food" && kind != "water") {
    out << "feed demo: the kind is food or water, not \"" << kind << "\"\n";
    return 1;
  }
  // The world is made current before FeedDemo is built, and the temporary FeedDemo is destroyed at
  // the end of the return expression, while the world still exists.
  engine::World world;
  auto current = world.MakeCurrent();
  return FeedDemo(kind == "water", out).Go();
}

}  // namespace HomeDemo
