#pragma once
// A small sign-out panel: shown while the player is signed in or a match
// session is ready; its button signs out, after which the scene reloads.

#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/game_object.h"

namespace Net {

class DisconnectUI : public engine::Component {
 public:
  // Set when the scene is built.
  engine::GameObject* _disconnectPanel = nullptr;

  // The panel's button.
  void Logout();

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void OnLoggedIn();
  void OnLoggedOut();
  void OnGameSessionReady(const int& myPeerdId, const std::vector<int>& peerIds);
  void ShowPanel(bool show);
};

}  // namespace Net
