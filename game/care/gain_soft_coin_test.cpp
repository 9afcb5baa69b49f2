// The reward popup: it pays exactly once (at the end of its exit, or when
// disabled or destroyed before that), counts only bones the backend
// confirmed, and shows its entry and exit as authored.

#include "game/care/gain_soft_coin.h"

#include <gtest/gtest.h>

#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "framework/core/notifications.h"
#include "game/foundation/used_events.h"
#include "game/online/testing/online_test_support.h"

namespace {

class PopupTest : public Net::testing::ScriptedFixture {
 protected:
  void SetUp() override {
    ScriptedFixture::SetUp();
    SignInByDevice();
    Forget();
    added_ = Zelvo::Notifications<int>::Connect(UsedEvents::AddSoftCoins,
                                                Zelvo::Callback<int>([this](int n) { added.push_back(n); }));
  }

  // A popup from the template, with the given times.
  Gain_SoftCoin* Popup(float lifeTime, float timeExit, engine::Transform* parent = nullptr) {
    engine::GameObject* templ = Gain_SoftCoin::MakeTemplate(nullptr);
    auto* t = templ->GetComponent<Gain_SoftCoin>();
    t->lifeTime = lifeTime;
    t->timeExit = timeExit;
    t->timeEntry = 0.2f;
    engine::GameObject* copy = engine::GameObject::Instantiate(*templ, {0, 1, 0}, engine::Quaternion::Identity(), parent);
    copy->SetActive(true);
    return copy->GetComponent<Gain_SoftCoin>();
  }

  // The grants sent since the last Forget, by amount.
  std::vector<int> Grants() const {
    std::vector<int> out;
    for (std::size_t i = 0; i < SentCount(); ++i) {
      const Net::testing::Json request = Sent(i);
      if (request.value("eventKey", "") == "GRANT_SOFTCOIN") out.push_back(Attributes(request).value("AMOUNT", -1));
    }
    return out;
  }

  std::vector<int> added;
  engine::Connection added_;
};

TEST_F(PopupTest, PaysOnceAtTheEndOfItsExitAndCountsOnlyWhatTheBackendConfirmed) {
  Gain_SoftCoin* popup = Popup(0.5f, 0.3f);
  engine::Ref<Gain_SoftCoin> ref(popup);
  Frame(15);  // 0.5 s: still alive
  EXPECT_TRUE(Grants().empty());
  Frame(12);  // the exit's 0.3 s
  ASSERT_EQ(Grants(), std::vector<int>{1});
  EXPECT_FALSE(ref.Get());  // gone once paid
  EXPECT_TRUE(added.empty());  // nothing counted before the backend said yes
  AnswerOk();
  EXPECT_EQ(added, std::vector<int>{1});
  Frame(30);
  EXPECT_EQ(Grants(), std::vector<int>{1});
  EXPECT_EQ(added, std::vector<int>{1});
}

TEST_F(PopupTest, ARefusedGrantIsLoggedAndAddsNothing) {
  engine::LogCapture log;
  Gain_SoftCoin* popup = Popup(0, 0);
  popup->SetValue(3);
  Frame(2);
  ASSERT_EQ(Grants(), std::vector<int>{3});
  AnswerError();
  EXPECT_TRUE(added.empty());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "refused the grant of 3 bone(s)"));
}

// Left before its exit ended: the popup still pays, once.
TEST_F(PopupTest, PaysOnceWhenDisabledOrDestroyedBeforeItsExitEnds) {
  struct Case {
    const char* name;
    bool destroy;
  };
  for (const Case c : {Case{"parent deactivated", false}, Case{"destroyed with its scene", true}}) {
    SCOPED_TRACE(c.name);
    Forget();
    added.clear();
    engine::GameObject* parent = engine::GameObject::Create("Home");
    Gain_SoftCoin* popup = Popup(5, 1, parent->transform());
    engine::Ref<Gain_SoftCoin> ref(popup);
    Frame(3);
    EXPECT_TRUE(Grants().empty());
    if (c.destroy) engine::World::Get().Destroy(parent);
    else parent->SetActive(false);
    Frame();
    ASSERT_EQ(Grants(), std::vector<int>{1});
    AnswerOk();
    EXPECT_EQ(added, std::vector<int>{1});
    if (!c.destroy) {
      // Back on: paid already, it goes without a second grant.
      parent->SetActive(true);
      Frame(60);
      EXPECT_FALSE(ref.Get());
      EXPECT_EQ(Grants(), std::vector<int>{1});
      engine::World::Get().Destroy(parent);
      Frame();
    }
  }
}

TEST_F(PopupTest, EntryAndExitAsAuthored) {
  // Neither fade nor bounce: full opacity and the authored scale at once, drifting up.
  Gain_SoftCoin* plain = Popup(1, 0.3f);
  plain->fadeEntry = false;
  plain->bounceEntry = false;
  plain->movementSpeed = 3;
  engine::Transform* footprint = plain->transform()->Find("Footprint");
  Frame();
  EXPECT_FLOAT_EQ(plain->gameObject()->GetComponent<engine::CanvasGroup>()->alpha(), 1);
  EXPECT_EQ(footprint->localScale(), engine::Vector3::One());
  const float y = footprint->position().y;
  Frame(3);
  EXPECT_NEAR(footprint->position().y - y, 3 * 3.0f / 30, 1e-4f);

  // Fading and bouncing in: transparent and small first, then whole.
  Gain_SoftCoin* entering = Popup(1, 0.3f);
  engine::Transform* grown = entering->transform()->Find("Footprint");
  Frame();
  EXPECT_LT(entering->gameObject()->GetComponent<engine::CanvasGroup>()->alpha(), 1);
  Frame(8);
  EXPECT_FLOAT_EQ(entering->gameObject()->GetComponent<engine::CanvasGroup>()->alpha(), 1);
  EXPECT_NEAR(grown->localScale().x, 1, 1e-4f);

  // SetValue shows "+3"; without it the label stays as authored.
  Gain_SoftCoin* three = Popup(1, 0.3f);
  three->SetValue(3);
  EXPECT_EQ(three->transform()->Find("Footprint")->gameObject()->GetComponent<engine::Text>()->text, "+3");
  EXPECT_EQ(footprint->gameObject()->GetComponent<engine::Text>()->text, "+1");
  EXPECT_EQ(plain->Value(), 1);
}

}  // namespace
