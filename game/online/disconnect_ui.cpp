/*
 * Shows or hides the sign-out panel as notifications arrive: a sign-in or a ready session shows
 * it, a sign-out hides it and reloads the scene. The button only asks the backend client to sign
 * out; the panel changes when the logged-out notification comes back.
 */
#include "game/online/disconnect_ui.h"

#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"

namespace Net {

void DisconnectUI::Start() {
  Zelvo::Notifications<>::AddListener(UsedEvents::OnNetLoggedIn, Zelvo::Callback<>::Bind<&DisconnectUI::OnLoggedIn>(this));
  Zelvo::Notifications<>::AddListener(UsedEvents::OnNetLoggedOut,
                                      Zelvo::Callback<>::Bind<&DisconnectUI::OnLoggedOut>(this));
  Zelvo::Notifications<int, std::vector<int>>::AddListener(
      UsedEvents::OnNetGameSessionReady,
      Zelvo::Callback<int, std::vector<int>>::Bind<&DisconnectUI::OnGameSessionReady>(this));
  ShowPanel(false);
}

void DisconnectUI::OnDestroy() {
  // Each removal mirrors an addition in Start, with the same event, method and object. One left
  // behind would call into a destroyed component.
  Zelvo::Notifications<>::RemoveListener(UsedEvents::OnNetLoggedIn,
                                         Zelvo::Callback<>::Bind<&DisconnectUI::OnLoggedIn>(this));
  Zelvo::Notifications<>::RemoveListener(UsedEvents::OnNetLoggedOut,
                                         Zelvo::Callback<>::Bind<&DisconnectUI::OnLoggedOut>(this));
  Zelvo::Notifications<int, std::vector<int>>::RemoveListener(
      UsedEvents::OnNetGameSessionReady,
      Zelvo::Callback<int, std::vector<int>>::Bind<&DisconnectUI::OnGameSessionReady>(this));
}

void DisconnectUI::Logout() {
  // Without a backend client the button does nothing.
  if (GameSparksClient* backend = Comp::MainGame::gamesparksManager) backend->LogoutPlayer();
}

void DisconnectUI::OnLoggedIn() { ShowPanel(true); }

void DisconnectUI::OnGameSessionReady(const int&, const std::vector<int>&) { ShowPanel(true); }

void DisconnectUI::OnLoggedOut() {
  ShowPanel(false);
  engine::World& world = engine::World::Get();
  world.LoadScene(world.ActiveScene().name());
}

void DisconnectUI::ShowPanel(bool show) {
  // The panel is a separate object and can be destroyed before this component, so a non-null
  // pointer is not enough.
  if (_disconnectPanel && engine::Object::IsAlive(_disconnectPanel)) _disconnectPanel->SetActive(show);
}

}  // namespace Net
