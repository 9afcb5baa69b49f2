/*
 * Drives the sign-out panel with notifications sent by hand, and once with a real sign-in through
 * the scripted backend. The fixture keeps the panel and the component on separate objects, so a
 * test can destroy one and still inspect the other.
 */
#include "game/online/disconnect_ui.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/core/notifications.h"
#include "game/online/testing/online_test_support.h"

namespace Net::testing {
namespace {

class DisconnectUITest : public ScriptedFixture {
 protected:
  void SetUp() override {
    ScriptedFixture::SetUp();
    panel_ = engine::GameObject::Create("DisconnectPanel");
    auto* holder = engine::GameObject::Create("Disconnect");
    ui_ = holder->AddComponent<DisconnectUI>();
    ui_->_disconnectPanel = panel_;
    // The panel has to be assigned before this frame, because Start hides it and registers the
    // listeners.
    Frame();  // Start
  }
  engine::GameObject* panel_ = nullptr;
  DisconnectUI* ui_ = nullptr;
};

TEST_F(DisconnectUITest, ShownWhileSignedInOrInASession) {
  EXPECT_FALSE(panel_->activeSelf());
  Zelvo::Notifications<>::Invoke("OnNetLoggedIn");
  EXPECT_TRUE(panel_->activeSelf());
  Zelvo::Notifications<>::Invoke("OnNetLoggedOut");
  EXPECT_FALSE(panel_->activeSelf());
  Zelvo::Notifications<int, std::vector<int>>::Invoke("OnNetGameSessionReady", 1, std::vector<int>{1, 2});
  EXPECT_TRUE(panel_->activeSelf());
}

TEST_F(DisconnectUITest, TheButtonSignsOut) {
  SignInByDevice();
  ASSERT_TRUE(panel_->activeSelf());
  ui_->Logout();
  // No frame is stepped after the button, so the sign-out must take effect within the call.
  EXPECT_FALSE(manager_->IsPlayerAuthenticated());
  EXPECT_FALSE(panel_->activeSelf());
}

TEST_F(DisconnectUITest, StopsListeningWhenDestroyed) {
  // Destroys the component's holder, not the panel, which stays hidden only if the listener is
  // gone.
  engine::World::Get().DestroyImmediate(ui_->gameObject());
  Zelvo::Notifications<>::Invoke("OnNetLoggedIn");
  EXPECT_FALSE(panel_->activeSelf());
}

}  // namespace
}  // namespace Net::testing
