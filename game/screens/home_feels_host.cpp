/*
 * Links the home screen to the feels minigames. Through the hooks set by Attach, the screen counts
 * the games, spawns bubbles and starts a game. PlayFeelsMinigame claims a game and tells the
 * screen, StartMinigame starts the one that is running, and FeelsMinigameEnded releases it and
 * passes the news on.
 */
#include "game/screens/home_feels_host.h"

#include <string>

#include "engine/app/log.h"
#include "engine/objects/game_object.h"
#include "game/care/feels/feel_minigame_ball.h"
#include "game/foundation/dog_animator.h"
#include "game/screens/hud_main_menu.h"

void HomeFeelsHost::Attach(HUD_MainMenu* home) {
  screen = home;
  // The hooks live in the screen and may outlast this host, so they hold a ref and test it at each
  // call.
  const engine::Ref<HomeFeelsHost> self = this;
  home->hooks.feelsMinigameCount = [self] {
    const HomeFeelsHost* host = self.Get();
    return host ? static_cast<int>(host->feelsMinigames.size()) : 0;
  };
  home->hooks.spawnFeelsBubble = [self](engine::Transform* at, int minigame) {
    if (HomeFeelsHost* host = self.Get()) host->SpawnBubble(at, minigame);
  };
  home->hooks.startFeelsMinigame = [self](int minigame) {
    if (HomeFeelsHost* host = self.Get()) host->StartMinigame(minigame);
  };
}

void HomeFeelsHost::SpawnBubble(engine::Transform* at, int minigameType) {
  const engine::GameObject* templ = bubbleTemplate.Get();
  if (!templ || !at) {
    engine::Log::Warning("HomeFeelsHost: no bubble template or spawn point; bubble " + std::to_string(minigameType) +
                         " not made");
    return;
  }
  engine::GameObject* bubble = engine::GameObject::Instantiate(*templ, at->position(), engine::Quaternion::Identity());
  // Switched on explicitly, so an inactive template still gives an active bubble.
  bubble->SetActive(true);
  if (FeelMinigameBall* ball = bubble->GetComponent<FeelMinigameBall>()) ball->InstantiateBall(this, minigameType);
}

FeelMinigame* HomeFeelsHost::PlayFeelsMinigame(int minigameType) {
  HUD_MainMenu* home = screen.Get();
  // Tested before the claim, so a missing screen leaves no game claimed.
  if (!home) return nullptr;
  FeelMinigame* minigame = Claim(minigameType, "HomeFeelsHost");
  if (!minigame) return nullptr;
  home->PlayFeelsMinigame(minigameType);
  return minigame;
}

void HomeFeelsHost::StartMinigame(int minigameType) {
  FeelMinigame* minigame = RunningAt(minigameType);
  HUD_MainMenu* home = screen.Get();
  if (!minigame || !home) return;
  minigame->MinigameStart(home->GetCurrentDogAnimator(), cameraObject.Get(), this);
}

void HomeFeelsHost::FeelsMinigameEnded() {
  // Released first, and even when the screen is gone.
  Release();
  if (HUD_MainMenu* home = screen.Get()) home->FeelsMinigameEnded();
}

void HomeFeelsHost::RefreshDogInfo() {
  if (HUD_MainMenu* home = screen.Get()) home->RefreshDogInfo();
}
