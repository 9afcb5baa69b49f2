// The bus and the lifetime of its listeners: a listener whose object is
// destroyed, before a raise or by an earlier listener of the same raise,
// is never called; a component's kept connections go with it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"
#include "framework/core/notifications.h"
#include "framework/core/testing/bus_sweep.h"

namespace Zelvo {
namespace {

class Listener : public engine::Component {
 public:
  int heard = 0;
  void Hear(int) { ++heard; }
};

TEST(NotificationsLifetime, AListenerOfADestroyedObjectIsNeverCalled) {
  Testing::BusSweep sweep;
  sweep.Off<int>("Score_During").Off<int>("Score_Before");
  for (bool duringRaise : {false, true}) {
    auto* killer = engine::GameObject::Create("killer")->AddComponent<Listener>();
    auto* method = engine::GameObject::Create("method")->AddComponent<Listener>();
    auto* lambda = engine::GameObject::Create("lambda")->AddComponent<Listener>();
    const std::string name = duringRaise ? "Score_During" : "Score_Before";
    Notifications<int>::AddListener(name, Callback<int>(killer, [&](int v) {
      killer->Hear(v);
      if (!duringRaise) return;
      engine::DestroyImmediate(method->gameObject());
      engine::DestroyImmediate(lambda->gameObject());
    }));
    Notifications<int>::AddListener(name, Callback<int>::Bind<&Listener::Hear>(method));
    Notifications<int>::AddListener(name, Callback<int>(lambda, [lambda](int v) { lambda->Hear(v); }));
    if (!duringRaise) {
      engine::DestroyImmediate(method->gameObject());
      engine::DestroyImmediate(lambda->gameObject());
    }
    engine::LogCapture log;
    Notifications<int>::Invoke(name, 7);  // would touch freed memory if they were called
    EXPECT_EQ(killer->heard, 1);
    EXPECT_EQ(Notifications<int>::ListenerCount(name), 1u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "dropped 2 listener(s) of \"" + name + "\""));
  }
}

TEST(NotificationsLifetime, AConnectionRemovesItsHandlerAndAComponentsGoWithIt) {
  auto* listener = engine::GameObject::Create("l")->AddComponent<Listener>();
  {
    engine::Connection c = Notifications<int>::Connect("Tick", Callback<int>::Bind<&Listener::Hear>(listener));
    Notifications<int>::Invoke("Tick", 1);
  }
  EXPECT_EQ(Notifications<int>::ListenerCount("Tick"), 0u);
  listener->Keep(Notifications<int>::Connect("Tick", Callback<int>::Bind<&Listener::Hear>(listener)));
  Notifications<int>::Invoke("Tick", 2);
  EXPECT_EQ(listener->heard, 2);
  engine::LogCapture log;
  engine::DestroyImmediate(listener->gameObject());
  EXPECT_EQ(Notifications<int>::ListenerCount("Tick"), 0u);
  Notifications<int>::Invoke("Tick", 3);
  EXPECT_TRUE(log.Lines().empty());  // removed with its owner, not found dead later
}

}  // namespace
}  // namespace Zelvo
