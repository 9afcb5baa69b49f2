// A backend reply arrives frames after its request. A completion callback
// bound to a component that has been destroyed by then, or by an earlier
// callback of the same frame, is never called.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "game/online/testing/online_test_support.h"

namespace Net::testing {
namespace {

class Screen : public engine::Component {
 public:
  static inline std::vector<std::string> answers;
  engine::GameObject* closes = nullptr;
  void OnRefreshed(bool ok) {
    answers.push_back(gameObject()->Name() + (ok ? " ok" : " failed"));
    if (closes) engine::DestroyImmediate(std::exchange(closes, nullptr));
  }
};

using ReplyLifetimeTest = ScriptedFixture;

TEST_F(ReplyLifetimeTest, ACallbackWhoseOwnerWasDestroyedBeforeTheReplyIsNotCalled) {
  auto* byMethod = engine::GameObject::Create("by method")->AddComponent<Screen>();
  auto* byLambda = engine::GameObject::Create("by lambda")->AddComponent<Screen>();
  manager_->RefreshPlayerData(Zelvo::Callback<bool>::Bind<&Screen::OnRefreshed>(byMethod));
  manager_->RetrieveDogData(Zelvo::Callback<bool>(byLambda, [byLambda](bool ok) { byLambda->OnRefreshed(ok); }));
  engine::DestroyImmediate(byMethod->gameObject());
  engine::DestroyImmediate(byLambda->gameObject());
  Screen::answers.clear();
  Answer(Json::object());
  Answer(Json::object());
  EXPECT_TRUE(Screen::answers.empty());
}

TEST_F(ReplyLifetimeTest, ACallbackWhoseOwnerAnEarlierReplyDestroyedIsNotCalled) {
  auto* first = engine::GameObject::Create("first")->AddComponent<Screen>();
  auto* second = engine::GameObject::Create("second")->AddComponent<Screen>();
  first->closes = second->gameObject();
  manager_->RefreshPlayerData(Zelvo::Callback<bool>::Bind<&Screen::OnRefreshed>(first));
  manager_->RefreshPlayerData(Zelvo::Callback<bool>::Bind<&Screen::OnRefreshed>(second));
  Screen::answers.clear();
  // Both replies are handed over in one frame.
  ASSERT_TRUE(transport_->Reply(Json::object().dump()));
  ASSERT_TRUE(transport_->Reply(Json::object().dump()));
  Frame();
  EXPECT_EQ(Screen::answers, std::vector<std::string>{"first ok"});
}

}  // namespace
}  // namespace Net::testing
