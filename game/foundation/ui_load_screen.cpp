/*
 * Shows and hides the loading screen in answer to two bus events, and builds its object tree.
 * Enabling starts a routine that activates the black fade, counts frame time and then activates
 * the loading panel; disabling asks whichever panels are active to close. BuildLoadingScreen puts
 * everything together on an inactive object and activates it last, so Awake subscribes when both
 * panel references are already filled.
 */
#include "game/foundation/ui_load_screen.h"

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "engine/time/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/tree.h"
#include "framework/core/debug_log.h"
#include "framework/core/notifications.h"
#include "game/foundation/ls_load_selected_dog.h"
#include "game/foundation/matchmaking_tips.h"
#include "game/foundation/used_events.h"

namespace {
// A missing panel is logged and skipped, so the other one can still be shown.
void Activate(PanelFade* panel, const char* what) {
  if (panel)
    panel->gameObject()->SetActive(true);
  else
    engine::Log::Warning(std::string(what) + " not found!");
}
}  // namespace

void UI_LoadScreen::Awake() {
  engine::Log::Info("UI_LoadScreen::AddListeners");
  Zelvo::Notifications<>::AddListener(UsedEvents::EnableLoadingScreen,
                                      Zelvo::Callback<>::Bind<&UI_LoadScreen::EnableLoadingScreen>(this));
  Zelvo::Notifications<>::AddListener(UsedEvents::DisableLoadingScreen,
                                      Zelvo::Callback<>::Bind<&UI_LoadScreen::DisableLoadingScreen>(this));
}

void UI_LoadScreen::OnDestroy() {
  // The same method and object are bound as in Awake, since that pair is what identifies the
  // listener to remove. A listener left behind would point at a destroyed component.
  Zelvo::Notifications<>::RemoveListener(UsedEvents::EnableLoadingScreen,
                                         Zelvo::Callback<>::Bind<&UI_LoadScreen::EnableLoadingScreen>(this));
  Zelvo::Notifications<>::RemoveListener(UsedEvents::DisableLoadingScreen,
                                         Zelvo::Callback<>::Bind<&UI_LoadScreen::DisableLoadingScreen>(this));
  Zelvo::DebugLog::Log("UI_LoadScreen::OnDestroy " + gameObject()->Name());
}

void UI_LoadScreen::EnableLoadingScreen() {
  if (!gameObject()->activeInHierarchy()) return;  // routines need an active object
  StartRoutine(ShowPanels());
}

engine::Routine UI_LoadScreen::ShowPanels() {
  Activate(blackFadePanel.Get(), "blackFadePanel");
  float counted = 0;
  // The wait comes before the test, so at least one frame passes between the panels. At 0.08 s a
  // frame the count runs 0.08, 0.16, 0.24 and the loading panel appears after the third.
  do {
    co_await engine::NextFrame{};
    counted += engine::Time::DeltaTime();
  } while (counted < kLoadingPanelDelay);
  Activate(loadingScreenPanel.Get(), "loadingScreenPanel");
}

void UI_LoadScreen::DisableLoadingScreen() {
  engine::Log::Info("Received DisableLoadingScreen");
  // Only a panel whose own active flag is set is told to close, so the event is harmless when
  // nothing is showing.
  if (PanelFade* p = loadingScreenPanel.Get(); p && p->gameObject()->activeSelf()) {
    engine::Log::Info("loadingScreenPanel.DisableLoadingScreen");
    p->Disable();
  }
  if (PanelFade* p = blackFadePanel.Get(); p && p->gameObject()->activeSelf()) {
    engine::Log::Info("blackFadePanelDisableLoadingScreen");
    p->Disable();
  }
}

UI_LoadScreen* BuildLoadingScreen(const PanelMaker& panel, std::shared_ptr<const DogList> dogs) {
  namespace tree = engine::tree;
  // When the screen already exists, neither panel nor dogs is used.
  if (engine::GameObject* made = engine::GameObject::Find("LoadingScreen")) return made->GetComponent<UI_LoadScreen>();
  engine::GameObject* screen = engine::GameObject::Create("LoadingScreen");
  // Held inactive so that components added below do not wake before their fields are set.
  screen->SetActive(false);
  screen->AddComponent<engine::Canvas>();
  PanelFade* black = panel(tree::Panel(screen, "BlackFadePanel"));
  PanelFade* loading = panel(tree::Panel(screen, "LoadingScreenPanel"));
  loading->gameObject()->AddComponent<LS_LoadSelectedDog>()->dogList = std::move(dogs);
  engine::GameObject* tip = tree::Child(loading->gameObject(), "Tip");
  // The tip is switched off on its own account too, so its text list and refresh time are in place
  // before it wakes.
  tip->SetActive(false);
  tip->AddComponent<engine::Text>();
  auto* tips = tip->AddComponent<Matchmaking_Tips>();
  tips->PopulateTipsArray(5);
  tips->refreshTipTime = 4;
  // This sets only the tip's own flag; it stays asleep until the screen above it is activated.
  tip->SetActive(true);
  auto* ui = screen->AddComponent<UI_LoadScreen>();
  ui->blackFadePanel = black;
  ui->loadingScreenPanel = loading;
  screen->SetActive(true);
  engine::World::Get().DontDestroyOnLoad(screen);
  return ui;
}
