#pragma once
// The scene "Tutorial_Intro", made by code: the yard with one dog per breed
// and its camera, and the canvas with the intro's screens wired to the
// scripter's operations. Tests find the parts by their paths.

#include <memory>

#include "game/foundation/dog_list.h"
#include "game/tutorial/tutorial_intro.h"

// The authored values of the intro (assets/Tutorial/Intro.json).
struct TutorialIntroValues {
  int softCoinToGiveOnRegistration = 0;
  float timeForTip = 8;
};
// What the asset holds; the defaults above, logged, when it can't be read.
TutorialIntroValues LoadTutorialIntroValues();

// Builds the scene's objects; the dogs of the catalogue given (the authored
// one when none). The scripter starts when its object first runs a frame.
Tutorial_Intro* BuildTutorialIntro(std::shared_ptr<const DogList> breeds = nullptr);
