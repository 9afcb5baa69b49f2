#pragma once
// The boot scene's controller: applies the remote settings, stops at the
// update panel when the installed version is not a published one, checks
// that the match scene exists, signs the player in (stored account, then
// games services, then device) and loads the intro tutorial or the home.
//
// One sign-in chain runs at a time: a remote-settings update during one
// applies the values but starts none; a retry tap starts a fresh chain and
// the replies of an earlier one are ignored. The retry button holds one
// retry handler at a time.

#include <cstdint>
#include <memory>

#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/time/routine.h"
#include "engine/ui/button.h"
#include "game/foundation/panel_fade.h"
#include "platform/backend_client.h"

class EmptyScene : public engine::Component {
 public:
  static constexpr float kRetryAfterSeconds = 10;
  static constexpr float kSignInDelay = 0.3f;

  engine::Ref<PanelFade> retryPanel;
  engine::Ref<engine::Button> retryButton;
  engine::Ref<PanelFade> updateGamePanel;

  bool IsGameplaySceneValid() const;
  void RetryTestConnection();
  void RetryLogin();
  // Opens the app's page in the phone's store.
  void OpenUpdateGame();

  // Chains started so far (a retry or a remote-settings update starts one).
  int SignInChainsStarted() const { return chainsStarted_; }
  bool SceneChosen() const { return sceneChosen_; }

 protected:
  void Awake() override;
  void Update() override;

 private:
  using Reply = platform::AuthenticationResponse;

  void HandleRemoteUpdate();
  void ApplyRemoteSettings();
  void StartSignInChain();
  engine::Routine DelayedSignIn(std::uint64_t chain);
  // A sign-in reply handler: success goes to the destination, a refusal to next.
  Zelvo::Callback<Reply> SignedInOr(std::uint64_t chain, const char* how, void (EmptyScene::*next)(std::uint64_t));
  void Login_UserPassword(std::uint64_t chain);
  void Login_Social(std::uint64_t chain);
  void DeviceLogin(std::uint64_t chain);
  void OnDeviceLogin(std::uint64_t chain, const Reply& reply);
  void LoadNextLevel(std::uint64_t chain, const Reply& reply, const char* how);
  bool PlayerHasAnyDog() const;
  void LoadScene(std::string_view scene);
  void ShowRetryPanel();
  // Detaches the other retry handler and attaches this one, once.
  void AttachRetryHandler(bool retryConnection);
  void DetachRetryHandlers();
  bool Current(std::uint64_t chain) const { return chain == chain_ && !sceneChosen_; }

  float elapsedTime_ = 0;
  float timeSinceStart_ = 0;
  bool gameplaySceneValid_ = false;
  std::uint64_t chain_ = 0;    // the running chain; 0 when none runs
  std::uint64_t lastChain_ = 0;
  int chainsStarted_ = 0;
  bool sceneChosen_ = false;
};

// The boot scene's canvas: the controller, authored inactive and set up,
// with its retry panel (a message and the retry button) and its update
// panel (a message and the button to the store page).
struct BootCanvas {
  EmptyScene* controller = nullptr;
  PanelFade* retryPanel = nullptr;
  engine::Button* retryButton = nullptr;
  PanelFade* updatePanel = nullptr;
  engine::Button* updateButton = nullptr;
};
BootCanvas BuildBootCanvas(const PanelMaker& panel);

// The boot scene: the game's root, the loading screen and the boot canvas.
void BuildBootScene(const PanelMaker& panel);
