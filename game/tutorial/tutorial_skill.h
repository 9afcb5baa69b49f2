#pragma once
// The skills tutorial: the player's dog picks up a first bonestick, is
// given its three skills, tries its own skill once (on the player alone),
// is shown the skill buttons and the bonestick counter, then plays a short
// match against three computer dogs with skills of their own, the sticks
// growing back at the scene's own points. Nine screens; the match itself
// is the tutorials' match (tutorial_match.h).
//
// The tutorial counts as done (id 2) when its results are left for the
// end screen and the end screen is left for home: a scene left before
// that reports nothing, so the home screen's play button brings the
// tutorial back.

#include <functional>
#include <memory>
#include <string>

#include "engine/objects/game_object.h"
#include "engine/objects/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"
#include "game/tutorial/tutorial_match.h"

class HUD_PanelFade;
class PlayerMovement;
class PlayerSkills;
class SkillSetScriptable;
class Tutorial_SkillCenter;

class Tutorial_Skill_Scripter : public TutorialMatchScripter {
 public:
  // What this tutorial is to the match it plays.
  static TutorialMatchKind SkillsKind();
  Tutorial_Skill_Scripter() : TutorialMatchScripter(SkillsKind()) {}

  // --- Set by the scene. ---
  engine::Ref<HUD_PanelFade> tutorialScreen1, tutorialScreen2, tutorialScreen3, tutorialScreen4, tutorialScreen5,
      tutorialScreen6, tutorialScreen7, tutorialScreen8, tutorialScreen9;
  engine::Ref<engine::Text> textScreen1, textScreen2, textScreen3, textScreen4, textScreen5, textScreen6, textScreen7,
      textScreen8, textScreen9;
  // Continue objects, hidden until their prompt is typed (screens 2 and 5 have none).
  engine::Ref<engine::GameObject> buttonScreen1, buttonScreen3, buttonScreen4, buttonScreen6, buttonScreen7,
      buttonScreen8, buttonScreen9;
  float timeToShowScreen2 = 5;
  // The first stick: its going inactive is its pickup.
  engine::Ref<engine::GameObject> bone;
  engine::Sprite greenBarSprite;
  engine::Ref<PlayerSkills> playerSkills;
  // The dog's own skill button (its Button made interactable on screen 5),
  // the three skill buttons, the bonestick counter.
  engine::Ref<HUD_PanelFade> hud_DogSkill, hud_Skills, hud_Bones;
  engine::Ref<engine::Button> dogSkillButton;
  std::shared_ptr<const SkillSetScriptable> skillSet;  // the shipped catalogue unless set
  engine::Ref<engine::Image> dogSkillIcon;
  engine::Ref<Tutorial_SkillCenter> skillCenter;
  engine::Ref<engine::GameObject> initialBonestickSpawner, matchBonestickSpawners;

  // --- State. ---
  engine::Ref<PlayerMovement> _playerMovement;
  bool _screen2Enabled = false;
  bool _bonePicked = false;

  // --- The controls. ---
  void Screen1Continue();
  void Screen3Continue();
  void Screen4Continue();
  // The dog's own skill button while screen 5 is up.
  void PlayerUsesSkill();
  void Screen6Continue();
  void Screen7Continue();
  void Screen8Continue();
  void Screen9Continue();
  // The end screen's exit: the tutorial is reported done, then home.
  void TutorialFinishedContinue() override;

  // --- The steps the scripter takes itself. ---
  void Enable1stScreen();
  void Enable2ndScreen();
  void Enable3rdScreen();
  void Enable4thScreen();
  void Enable5thScreen();
  void Enable6thScreen();
  void Enable7thScreen();
  void Enable8thScreen();
  void Enable9thScreen();
  void EnableIAPlayers();

  // Told each screen as it begins (the demonstration seeds and prints by it).
  std::function<void(int screen)> onScreen;

  // Whether the end screen's exit reported the tutorial.
  bool Reported() const { return reported_; }

 protected:
  void TakeParts() override;
  void FirstScreen() override { Enable1stScreen(); }
  void RivalReady(int index, engine::GameObject* rival, int dogId) override;
  void RivalsReady() override;
  void BeforeMatchFrame() override;
  void OnTutorialFinished() override;

 private:
  // Types the prompt into the label; the end object shows when it is
  // typed, and the player's input comes back on then when canMoveAtTheEnd
  // and the screen that typed it is still up.
  void Type(const engine::Ref<engine::Text>& label, const std::string& message,
            const engine::Ref<engine::GameObject>& endObject, bool canMoveAtTheEnd = false);
  // Runs beside the typewriter, after it in each frame: the input on in
  // the frame the label holds the whole message, if screen is still up.
  engine::Routine InputOnWhenTyped(engine::Ref<engine::Text> label, std::string message, int screen);
  engine::Routine RivalsCountdown();
  // The screen's step begins: it is the active one.
  void Begin(int screen);
  const SkillSetScriptable* Catalogue();

  bool reported_ = false;
};
