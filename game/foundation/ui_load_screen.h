#pragma once
// The loading screen: a black fade shown at once on "EnableLoadingScreen"
// and the loading panel 0.2 s later; both fade out on
// "DisableLoadingScreen".

#include <memory>

#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/time/routine.h"
#include "game/foundation/panel_fade.h"

class DogList;

class UI_LoadScreen : public engine::Component {
 public:
  static constexpr float kLoadingPanelDelay = 0.2f;

  engine::Ref<PanelFade> blackFadePanel;
  engine::Ref<PanelFade> loadingScreenPanel;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void EnableLoadingScreen();
  void DisableLoadingScreen();
  engine::Routine ShowPanels();
};

// The loading screen, one for the whole run and kept across scene loads
// (the one already there when it was made before): the black fade and the
// loading panel with the selected dog's model and the rotating tips.
UI_LoadScreen* BuildLoadingScreen(const PanelMaker& panel, std::shared_ptr<const DogList> dogs);
