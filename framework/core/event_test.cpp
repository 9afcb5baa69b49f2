#include "framework/core/event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/objects/world.h"

namespace Zelvo {
namespace {

// A subscriber as the game writes them: a method of a component, added
// and removed by an equal callback.
class Hud : public engine::Component {
 public:
  static inline std::vector<std::string> heard;
  void OnFrame() { heard.push_back(gameObject()->Name()); }
};

TEST(EventLifetime, AHandlerOfADestroyedObjectIsNeverCalled) {
  for (bool duringRaise : {false, true}) {
    Hud::heard.clear();
    Event<> onFrame;
    auto* first = engine::GameObject::Create("first")->AddComponent<Hud>();
    auto* second = engine::GameObject::Create("second")->AddComponent<Hud>();
    onFrame.Add(Callback<>::Bind<&Hud::OnFrame>(first));
    onFrame.Add(Callback<>(first, [&] {
      if (duringRaise) engine::DestroyImmediate(second->gameObject());
    }));
    onFrame.Add(Callback<>::Bind<&Hud::OnFrame>(second));
    if (!duringRaise) engine::DestroyImmediate(second->gameObject());
    onFrame.Raise();
    EXPECT_EQ(Hud::heard, std::vector<std::string>{"first"}) << (duringRaise ? "during" : "before");
    // The dead handler stays until removed with an equal one, and never runs.
    EXPECT_EQ(onFrame.Count(), 3u);
  }
}

}  // namespace
}  // namespace Zelvo
