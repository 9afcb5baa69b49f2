/*
 * Plays the feelings tutorial twice on one demo rig, writing each step as a line of text, and
 * returns 0 if both runs went as expected or 1 if not. In the first run the tutorial's bubble
 * drifts away and no report may follow; in the second it is tapped, its minigame is played and a
 * report must follow. The order matters, because both runs share the rig's manager and its list of
 * reported tutorials, which decides whether the demo expects another offer.
 */
#include "game/tutorial/demo/feelings_demo.h"

#include <string>

#include "engine/objects/world.h"
#include "engine/ui/graphic.h"
#include "game/care/demo/feels_demo.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/main_game.h"
#include "game/online/game_sparks_manager.h"
#include "game/tutorial/tutorial_feelings.h"

namespace TutorialDemo {

namespace {

// One playthrough. It keeps only a reference to the rig, which must outlive it.
class Run {
 public:
  explicit Run(CareDemo::FeelsDemoRig& rig) : rig_(rig) {}

  // Offers, starts and plays the tutorial; tapBubble false lets its bubble go.
  bool Play(bool tapBubble, bool& reported) {
    const bool offer = Tutorial_Feelings_Scripter::ShouldOffer(rig_.manager, false);
    rig_.Line(std::string("offer    the bubbles come on; tutorial 6 ") +
              (rig_.manager->IsTutorialReported(6) ? "reported" : "not reported") + ": " +
              (offer ? "the tutorial is offered" : "not offered"));
    // Not being offered is no failure here. The caller's flag stays false, which the caller
    // accepts for run 1 and turns into a failure for run 2.
    if (!offer) return true;
    scripter_ = Tutorial_Feelings_Scripter::Build(rig_.stage.root, PanelOf<FeelsStagePanel>(), rig_.stage.tutorialBubbleFrom,
                                                  rig_.stage.tutorialBubbleStop);
    scripter_->mainMenu = rig_.stage.host;
    scripter_->minigameBubblePrefab = rig_.stage.bubble;
    scripter_->StartFeelingsTutorial("Rex", Tutorial_Feelings_Scripter::SelectedDogStateText());
    // The list may already hold other tutorials, so a report of this run is recognised by the list
    // having grown.
    const std::size_t before = rig_.manager->TutorialsReported().size();
    // The counter only limits the passes, eight screens and one to spare; the screen really shown
    // is asked from the scripter each time.
    for (int screen = 1; screen <= 9 && scripter_->Running(); ++screen) {
      const int shown = scripter_->CurrentScreen();
      engine::Text* typed = shown >= 1 && shown <= 8 ? scripter_->screenTexts[static_cast<std::size_t>(shown - 1)].Get() : nullptr;
      rig_.Step(10);
      // Waits until the typed text no longer holds its hidden part, so the whole sentence is
      // printed; 300 steps at most, in case it never finishes.
      for (int i = 0; i < 300 && typed && typed->text.find(TutorialPrompts::kHiddenOpen) != std::string::npos; ++i)
        rig_.Step(1);
      if (shown >= 1 && shown <= 8) {
        engine::Text* text = scripter_->screenTexts[static_cast<std::size_t>(shown - 1)].Get();
        rig_.Line("screen   " + std::to_string(shown) + ": \"" + (text ? text->text : std::string()) + "\"" +
                  (shown == 5 ? " (no button: tap the bubble)" : " [continue]"));
      }
      if (shown == 5) {
        FeelMinigameBall* ball = scripter_->Bubble();
        if (!ball) return rig_.Fail("the tutorial made no bubble");
        if (!tapBubble) {
          rig_.Line("script   the bubble is left alone; it drifts past the stop point");
          ball->movementSpeed = 1.5f;
          // Moves the stop point far to the left so the bubble is not held there. The loop then
          // gives it up to 750 steps and ends early once the tutorial does.
          scripter_->minigamePositionStop->SetPosition({-50, 0, 0});
          for (int i = 0; i < 30 * 25 && scripter_->Running(); ++i) rig_.Step(1);
          rig_.Line(std::string("bubble   gone before its tap; the tutorial ") +
                    (scripter_->Running() ? "still runs" : "ends without a report"));
          break;
        }
        rig_.Step(30 * 4);
        rig_.Line("bubble   held at the stop point " + std::to_string(ball->transform()->position().x).substr(0, 4) +
                  "; alive " + std::to_string(ball->TimeAlive()).substr(0, 4) + " s (kept from expiring)");
        rig_.Line("tap      on the tutorial's bubble");
        // Taps where the bubble is now, after the steps that let it reach the stop point. The next
        // step lets the tap take effect before the minigame is played.
        rig_.Tap(ball->transform()->position());
        rig_.Step(1);
        if (!rig_.Play(Tutorial_Feelings_Scripter::kBubbleMinigame)) return false;
        rig_.Settle();
        continue;
      }
      // Screen 5 moves on through its bubble, not a button. With no screen up yet, the pass only
      // spends its ten steps.
      if (shown >= 1 && shown != 5) scripter_->NextScreen();
    }
    rig_.Settle();
    reported = rig_.manager->TutorialsReported().size() > before;
    return true;
  }

  // Stays null if the tutorial was not offered, so callers check it before use.
  Tutorial_Feelings_Scripter* scripter_ = nullptr;

 private:
  CareDemo::FeelsDemoRig& rig_;
};

}  // namespace

int RunFeelingsDemo(std::ostream& out) {
  CareDemo::FeelsDemoRig rig(out);
  bool ok = rig.Start("the feelings tutorial");
  bool firstReported = false, secondReported = false;
  if (ok) {
    Run expired(rig);
    rig.Line("run 1    the tutorial's bubble is not tapped");
    ok = expired.Play(false, firstReported);
    // The home screen drops a run that ended before it offers the next.
    if (expired.scripter_) engine::World::Get().Destroy(expired.scripter_->gameObject());
    if (ok && firstReported) ok = rig.Fail("a run whose bubble went was reported");
    if (ok) {
      Run whole(rig);
      rig.Line("run 2    the bubbles come on again");
      ok = whole.Play(true, secondReported);
      if (ok && !secondReported) ok = rig.Fail("the whole run sent no report");
    }
    if (ok) {
      // Printed for the reader only; the answer does not change the result.
      rig.Line(std::string("offer    the bubbles come on once more: ") +
               (Tutorial_Feelings_Scripter::ShouldOffer(rig.manager, false) ? "offered" : "not offered (tutorial 6 reported)"));
    }
  }
  // Reached after a failure as well, so the summary is written and the rig stopped in either case.
  rig.Summary(std::string("feelings tutorial; run 1 ") + (firstReported ? "reported" : "not reported") + ", run 2 " +
                  (secondReported ? "reported 6" : "not reported"),
              ok);
  rig.Stop();
  return ok ? 0 : 1;
}

}  // namespace TutorialDemo
