/*
 * Runs the skills tutorial as a chain of nine screens. An Enable step makes its screen the active
 * one, types the prompt and brings up the panel; a Continue handler hides it and moves on. Screens
 * 2 and 3 come from BeforeMatchFrame instead, by a timer and by the first stick's pickup, and
 * screen 5 is left by using the skill. The timer, the skill button and the routine that returns
 * the input all go by _activeScreen. Leaving screen 9 sets it to 0 and starts the match, whose end
 * screen reports the tutorial once.
 */
#include "game/tutorial/tutorial_skill.h"

#include "engine/app/log.h"
#include "engine/time/time.h"
#include "engine/ui/button.h"
#include "framework/core/notifications.h"
#include "framework/core/rich_text.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/input/player_input.h"
#include "game/match/skills/player_skills.h"
#include "game/match/skills/skill_set_scriptable.h"
#include "game/online/game_sparks_manager.h"
#include "game/screens/hud_panel_fade.h"
#include "game/tutorial/tutorial_skill_center.h"

namespace {

using Zelvo::Notifications;
using TutorialPrompts::Activate;
using TutorialPrompts::Hide;
using TutorialPrompts::Show;

}  // namespace

TutorialMatchKind Tutorial_Skill_Scripter::SkillsKind() {
  TutorialMatchKind kind;
  kind.tutorialId = 2;
  kind.finishedEvent = UsedEvents::SkillTutorial_Finished.text.data();
  kind.results = HUD_GameOverPanel::Tutorial::Skills;
  // Reported when the end screen is left, not when the match ends.
  kind.reportsAtMatchEnd = false;
  // The bar is in fifths: from 2/5 = 0.4 to 3/5 = 0.6. The end value and the part count must
  // change together.
  kind.barFrom = 0.4f;
  kind.barTo = 0.6f;
  kind.partCount = "3/5";
  return kind;
}

// Fetches the shipped catalogue on first need and keeps it in skillSet, which also keeps the
// returned pointer valid. It can still be null, so callers check.
const SkillSetScriptable* Tutorial_Skill_Scripter::Catalogue() {
  if (!skillSet) skillSet = SkillSetScriptable::Shipped();
  return skillSet.get();
}

void Tutorial_Skill_Scripter::Type(const engine::Ref<engine::Text>& label, const std::string& message,
                                   const engine::Ref<engine::GameObject>& endObject, bool canMoveAtTheEnd) {
  PrintMessage(label.Get(), message, endObject.Get());
  // Started after the typewriter, so that it sees each frame's text already updated. The screen
  // number is taken now, which is why Begin must come before Type in a step.
  if (canMoveAtTheEnd) StartRoutine(InputOnWhenTyped(label, message, _activeScreen));
}

// The typing's end gives the input back only while its screen is still the
// one up: a screen left before its prompt is typed (screen 5's skill used
// early) has handed the input to the screens after it, and the prompt,
// still typing behind them, must not turn it on under screens 6 to 9.
engine::Routine Tutorial_Skill_Scripter::InputOnWhenTyped(engine::Ref<engine::Text> label, std::string message,
                                                          int screen) {
  // The label is looked up anew each frame because it may be destroyed meanwhile. That ends the
  // wait as well, and the input still comes back if the screen is up, so the player is not left
  // without control.
  for (engine::Text* text = label.Get(); text && text->text != message && _activeScreen == screen; text = label.Get())
    co_await engine::NextFrame{};
  if (_activeScreen == screen) SetPlayerInput(true);
}

// --- The start's differences ---

void Tutorial_Skill_Scripter::TakeParts() {
  // The scene's own playerSkills wins over the dog's component, while the movement is taken from
  // the dog each time.
  if (engine::GameObject* dog = player.Get()) {
    _playerMovement = dog->GetComponent<PlayerMovement>();
    if (!playerSkills) playerSkills = dog->GetComponent<PlayerSkills>();
  }
}

// Gives a rival the skills of its dog id. A rival without the component, or a dog the catalogue
// lacks, is passed over without a log. The pointers handed on are raw ones from the catalogue, so
// skillSet has to outlast their use.
void Tutorial_Skill_Scripter::RivalReady(int /*index*/, engine::GameObject* rival, int dogId) {
  auto* skills = rival->GetComponent<PlayerSkills>();
  const SkillSetScriptable* catalogue = Catalogue();
  const SkillSetScriptable::SkillSet* set = catalogue ? catalogue->GetSkillSet(dogId) : nullptr;
  if (!skills || !set) return;
  skills->skill1 = set->skill1.get();
  skills->skill2 = set->skill2.get();
  skills->skill3 = set->skill3.get();
}

void Tutorial_Skill_Scripter::RivalsReady() {
  if (PlayerGlorp* tank = _playerGlorp.Get()) tank->PlayerCanPee();
}

// --- The screens ---

void Tutorial_Skill_Scripter::Begin(int screen) {
  // Set before the callback, so a listener that looks at the scripter finds the new screen.
  _activeScreen = screen;
  if (onScreen) onScreen(screen);
}

void Tutorial_Skill_Scripter::Enable1stScreen() {
  Begin(1);
  SetPlayerInput(false);
  Type(textScreen1, TutorialPrompts::Message("TUTORIAL_041"), buttonScreen1);
  Show(tutorialScreen1);
}

void Tutorial_Skill_Scripter::Screen1Continue() {
  // Set directly and not through Begin: screen 2 is not up yet, only its countdown starts, and
  // onScreen hears of it when the panel really shows.
  _activeScreen = 2;
  Hide(tutorialScreen1);
  SetPlayerInput(true);
}

void Tutorial_Skill_Scripter::BeforeMatchFrame() {
  if (_activeScreen == 2) {
    // The time stays below zero once it has run out, so _screen2Enabled keeps the screen from
    // starting again each frame. A stick picked up within the 5 s makes screen 3 active and screen
    // 2 is skipped.
    timeToShowScreen2 -= engine::Time::DeltaTime();
    if (timeToShowScreen2 <= 0 && !_screen2Enabled) Enable2ndScreen();
  }
  // The stick stays inactive after its pickup, so without _bonePicked screen 3 would restart every
  // frame. A reference that no longer finds the stick does not count as a pickup. If the timer
  // runs out in the same frame, screen 2 opens first and screen 3 then hides it.
  if (!_bonePicked)
    if (const engine::GameObject* stick = bone.Get(); stick && !stick->activeSelf()) {
      _bonePicked = true;
      Enable3rdScreen();
    }
}

void Tutorial_Skill_Scripter::Enable2ndScreen() {
  _screen2Enabled = true;
  Begin(2);
  Type(textScreen2, TutorialPrompts::Message("TUTORIAL_042"), {});
  Show(tutorialScreen2);
}

void Tutorial_Skill_Scripter::Enable3rdScreen() {
  if (_screen2Enabled) Hide(tutorialScreen2);
  Begin(3);
  // The input stays off from here until screen 5's prompt is typed.
  SetPlayerInput(false);
  Type(textScreen3, TutorialPrompts::Message("TUTORIAL_043"), buttonScreen3);
  Show(tutorialScreen3);
  if (PlayerMovement* movement = _playerMovement.Get())
    if (DogAnimator* animator = movement->dogAnimator.Get()) animator->Celebrate();
  // The player's dog gets its skills only now, as the prompt presents them. When the component or
  // the set is missing this is logged and the screens go on, with the icon unchanged.
  const SkillSetScriptable* catalogue = Catalogue();
  const SkillSetScriptable::SkillSet* set = catalogue ? catalogue->GetSkillSet(SelectedDog()) : nullptr;
  PlayerSkills* skills = playerSkills.Get();
  if (skills && set) {
    skills->skill1 = set->skill1.get();
    skills->skill2 = set->skill2.get();
    skills->skill3 = set->skill3.get();
    if (engine::Image* icon = dogSkillIcon.Get(); icon && skills->skill1) icon->sprite = skills->skill1->sprite;
  } else {
    engine::Log::Error("Tutorial_Skill_Scripter: no skills for the player's dog " + std::to_string(SelectedDog()));
  }
  Show(hud_DogSkill);
}

void Tutorial_Skill_Scripter::Screen3Continue() {
  Hide(tutorialScreen3);
  Enable4thScreen();
}

void Tutorial_Skill_Scripter::Enable4thScreen() {
  Begin(4);
  SetPlayerInput(false);
  // The name is escaped because the label reads markup: a dog called "<b>Rex" would otherwise turn
  // the text bold.
  Type(textScreen4,
       Zelvo::FillPlaceholders(TutorialPrompts::Message("TUTORIAL_044"),
                               {{"<dogname>", Zelvo::EscapeRichText(SelectedDogName())}}),
       buttonScreen4);
  Show(tutorialScreen4);
}

void Tutorial_Skill_Scripter::Screen4Continue() {
  Hide(tutorialScreen4);
  Enable5thScreen();
}

void Tutorial_Skill_Scripter::Enable5thScreen() {
  Begin(5);
  Type(textScreen5,
       Zelvo::FillPlaceholders(TutorialPrompts::Message("TUTORIAL_045"),
                               {{"<dogname>", Zelvo::EscapeRichText(SelectedDogName())}}),
       {}, true);
  Show(tutorialScreen5);
  // The button works at once, not when the prompt is typed, so the skill can be used in the middle
  // of the typing. InputOnWhenTyped covers that case.
  if (engine::Button* button = dogSkillButton.Get()) button->interactable = true;
}

void Tutorial_Skill_Scripter::PlayerUsesSkill() {
  // The button answers on screen 5 only; it is one use.
  if (_activeScreen != 5) {
    engine::Log::Warning("Tutorial_Skill_Scripter: the dog's skill pressed with screen " +
                         std::to_string(_activeScreen) + " up; ignored");
    return;
  }
  Hide(tutorialScreen5);
  // The input may have come back with the typed prompt. It goes off again here and stays off until
  // Screen9Continue.
  SetPlayerInput(false);
  if (engine::Button* button = dogSkillButton.Get()) button->interactable = false;
  if (PlayerSkills* skills = playerSkills.Get()) skills->GodModeUseSkill(1);
  // Makes screen 6 active within the same call, so a second press fails the check above.
  Enable6thScreen();
}

void Tutorial_Skill_Scripter::Enable6thScreen() {
  Begin(6);
  Type(textScreen6, TutorialPrompts::Message("TUTORIAL_046"), buttonScreen6);
  Show(tutorialScreen6);
}

void Tutorial_Skill_Scripter::Screen6Continue() {
  Hide(tutorialScreen6);
  Enable7thScreen();
}

void Tutorial_Skill_Scripter::Enable7thScreen() {
  Begin(7);
  Type(textScreen7, TutorialPrompts::Message("TUTORIAL_047"), buttonScreen7);
  Activate(tutorialScreen7);
  // The single skill button gives way to the three. These and the bonestick counter of screen 8
  // are not hidden by the later steps, so they stay for the match.
  Hide(hud_DogSkill);
  Show(hud_Skills);
}

void Tutorial_Skill_Scripter::Screen7Continue() {
  Hide(tutorialScreen7);
  Enable8thScreen();
}

void Tutorial_Skill_Scripter::Enable8thScreen() {
  Begin(8);
  Type(textScreen8, TutorialPrompts::Message("TUTORIAL_048"), buttonScreen8);
  Show(tutorialScreen8);
  Show(hud_Bones);
}

void Tutorial_Skill_Scripter::Screen8Continue() {
  Hide(tutorialScreen8);
  Enable9thScreen();
}

void Tutorial_Skill_Scripter::Enable9thScreen() {
  Begin(9);
  Type(textScreen9, TutorialPrompts::Message("TUTORIAL_049"), buttonScreen9);
  Show(tutorialScreen9);
}

void Tutorial_Skill_Scripter::Screen9Continue() {
  Hide(tutorialScreen9);
  // No screen is up from here on: 0 keeps both the screen 2 timer and the skill button from
  // answering during the match.
  _activeScreen = 0;
  EnableIAPlayers();
  SetPlayerInput(true);
  if (engine::GameObject* first = initialBonestickSpawner.Get()) first->SetActive(false);
  if (engine::GameObject* points = matchBonestickSpawners.Get()) points->SetActive(true);
  // The clock, "StartMatch", the match's layer and clock, the rivals' tanks.
  StartMatchClock();
  Notifications<>::Invoke(UsedEvents::Tutorial_Skill_EnableHUD);
}

void Tutorial_Skill_Scripter::EnableIAPlayers() {
  ActivateRivals();
  StartRoutine(RivalsCountdown());
}

engine::Routine Tutorial_Skill_Scripter::RivalsCountdown() {
  // Waiting a frame first lets Screen9Continue finish, with the clock started and the HUD event
  // sent, before the countdown is announced.
  co_await engine::NextFrame{};
  Notifications<>::Invoke(UsedEvents::StartCountdown);
  // Two more frames make three since the rivals were activated, time for them to start up before
  // the center reads the participants and their numbers.
  co_await engine::NextFrame{};
  co_await engine::NextFrame{};
  // From now on the skills' effects see every dog.
  if (Tutorial_SkillCenter* center = skillCenter.Get())
    center->Initialization();
  else
    engine::Log::Error("Tutorial_Skill_Scripter: the scene has no skill center; the skills see only the player");
}

// --- The end ---

void Tutorial_Skill_Scripter::OnTutorialFinished() {
  if (PanelFade* screen = endTutorialScreen.Get()) screen->Enable({});
  // Runs when the bar reaches its end value, before the tick shows. The image is looked up only
  // then, as it may have gone during the fill.
  StartRoutine(EndScreenAnimation(Kind().barFrom, Kind().barTo, Kind().partCount, [this] {
    if (engine::Image* bar = fillbar.Get()) bar->sprite = greenBarSprite;
  }));
}

void Tutorial_Skill_Scripter::TutorialFinishedContinue() {
  // The flag is set before the call, so a second press of the exit only repeats the way home
  // below.
  if (!reported_) {
    reported_ = true;
    // The cast gives null both for no manager and for one of another type, so either ends in the
    // warning.
    if (auto* online = dynamic_cast<Net::GameSparksManager*>(Comp::MainGame::gamesparksManager))
      online->TutorialCompleted(Kind().tutorialId, {});
    else
      engine::Log::Warning("Tutorial_Skill_Scripter: no backend client; tutorial 2 is not reported");
  }
  TutorialMatchScripter::TutorialFinishedContinue();
}
