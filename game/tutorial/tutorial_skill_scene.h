#pragma once
// The scene "Tutorial_Gameplay_Skills", made by code: the tutorial match
// (tutorial_match.h) with this scene's skill center, the first stick in
// front of the player, the match's own bonestick points (off until the
// match), the dog's own skill button, the skill buttons and the bonestick
// counter over the controls, and the canvas with the nine screens and the
// end screen wired to the scripter's operations. Tests find the parts by
// their names.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "game/foundation/dog_list.h"
#include "game/tutorial/tutorial_skill.h"

class Tutorial_Spawner_Bonesticks;

// The authored values of the skills tutorial (assets/Tutorial/Skills.json).
struct TutorialSkillValues {
  float matchTime = 60;
  float timeToShowScreen2 = 5;
  int fountain = 0;
  // The first stick: its point's id, where it lies from the player's start
  // and how soon it is there (and back, until the match).
  int firstStickId = 100;
  engine::Vector3 firstStickOffset{0, 0, 4};
  float firstStickDelay = 0;
  // The match's points and the bounds of their sticks' wait.
  struct Point {
    int id = 0;
    engine::Vector3 position;
  };
  std::vector<Point> matchPoints{{101, {0, 0, 6}}, {102, {0, 0, -6}}, {103, {-16, 0, 4}}, {104, {16, 0, -5}}};
  float minTime = 4, maxTime = 8;
  std::string greenBarSprite = "Cards/BarFilled";
};
// What the asset holds; the defaults above, logged, for what it lacks or
// holds out of range.
TutorialSkillValues LoadTutorialSkillValues();

struct TutorialSkillScene {
  Tutorial_Skill_Scripter* scripter = nullptr;
  Tutorial_Match::Scene match;
  engine::GameObject* canvas = nullptr;  // the screens
  Tutorial_Spawner_Bonesticks* firstStick = nullptr;
  std::vector<Tutorial_Spawner_Bonesticks*> matchPoints;
};

// Builds the scene's objects; the dogs of the catalogue given (the authored
// one when none). The scripter starts when its object first runs a frame.
// Nothing (logged) when the match cannot be built.
std::optional<TutorialSkillScene> BuildTutorialSkill(std::shared_ptr<const DogList> breeds = nullptr,
                                                     PanelMaker panels = {});
