#pragma once
// Decorations of the home screen: an image that fades in and out, and the
// trail of paw prints that walk across the home view in an endless loop;
// and the holder of the home screen for the scene's wiring.

#include <vector>

#include "engine/math/color.h"
#include "engine/objects/component.h"
#include "engine/time/routine.h"
#include "engine/ui/graphic.h"

class HUD_MainMenu;

class HUD_ImageFade final : public engine::Cloneable<HUD_ImageFade> {
 public:
  engine::Color visible{1, 1, 1, 1};
  engine::Color invisible{1, 1, 1, 0};

  // Start Fade on this component.
  void FadeIn(float time);
  void FadeOut(float time);
  // Blends the image's colour to visible (fade in) or invisible over time
  // seconds; time 0 sets the end colour at the first step.
  engine::Routine Fade(bool fadeIn, float time);

  engine::Image* FadedImage() const { return image.Get(); }

 protected:
  void Start() override;

 private:
  engine::Image* Image();
  engine::Ref<engine::Image> image;
};

class HUD_MM_DogSteps final : public engine::Cloneable<HUD_MM_DogSteps> {
 public:
  std::vector<engine::Ref<HUD_ImageFade>> dogSteps;  // in walking order
  float timeBetweenSteps = 0.3f;
  float timeToFadeIn = 0.2f;
  float timeEnabled = 0.5f;
  float timeToFadeOut = 0.4f;
  float timeWaitLoop = 1;

  engine::Routine Steps();
  engine::Routine StepTransition(int stepIndex);
  bool Walking() const { return walking_; }

 protected:
  // Every print hidden, the trail started from the first print.
  void OnEnable() override;
  // The trail's routines are this component's own and stop with it; fades
  // already started on the prints run to their end.
  void OnDisable() override;

 private:
  engine::RoutineHandle stepsRoutine_;
  bool walking_ = false;
};

// Holds the home screen for the scene's wiring; nothing else reads it.
class MainMenuReferencesHolder final : public engine::Cloneable<MainMenuReferencesHolder> {
 public:
  engine::Ref<HUD_MainMenu> mainMenu;
};
