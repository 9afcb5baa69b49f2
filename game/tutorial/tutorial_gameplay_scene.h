#pragma once
// The scene "Tutorial_Gameplay", made by code: the tutorial match
// (tutorial_match.h) with the scripter's trigger at the fountain, the
// fountain camera, the movement hint over the controls, and the canvas
// with the seven screens, the tip and the end screen wired to the
// scripter's operations. Tests find the parts by their names.

#include <memory>

#include "engine/math/vector.h"
#include "game/foundation/dog_list.h"
#include "game/tutorial/tutorial_gameplay.h"

// The authored values of the gameplay tutorial (assets/Tutorial/Gameplay.json).
struct TutorialGameplayValues {
  float matchTime = 60;
  float teleportTime = 20;
  float timeToShowTip = 10;
  float timeForShowMovementZone = 3;
  float triggerRadius = 5;  // the first; never the second's 3
  int fountain = 0;
  float handFrequency = 3, handXAmplitude = 40, handYAmplitude = 40;
  engine::Vector3 auxCameraPosition{-8, 9, -6};
  engine::Vector3 auxCameraEuler{50, 0, 0};
};
// What the asset holds; the defaults above, logged, for what it lacks or
// holds out of range.
TutorialGameplayValues LoadTutorialGameplayValues();

struct TutorialGameplayScene {
  Tutorial_Gameplay_Scripter* scripter = nullptr;
  Tutorial_Match::Scene match;
  engine::GameObject* canvas = nullptr;  // the screens
};

// Builds the scene's objects; the dogs of the catalogue given (the authored
// one when none). The scripter starts when its object first runs a frame.
// Nothing (logged) when the match cannot be built.
std::optional<TutorialGameplayScene> BuildTutorialGameplay(std::shared_ptr<const DogList> breeds = nullptr,
                                                           PanelMaker panels = {});
