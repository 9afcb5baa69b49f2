/*
 * Tests which listeners a click still calls once a target is destroyed, and that a listener
 * without a call is harmless. Each listener that runs writes to a local list, so the list shows
 * both who ran and in what order.
 */
#include "engine/ui/button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/objects/world.h"

namespace engine {
namespace {

class Panel : public Component {
 public:
  std::vector<std::string>* calls = nullptr;
};

// A click whose earlier listener destroys the later one's target, at once or
// before the click: the later listener is not called either way.
TEST(ClickEventLifetime, AListenerOfADestroyedTargetIsNeverCalled) {
  // Both rounds expect the same calls, since the target's life is checked just before each
  // listener and not once per click.
  for (bool duringClick : {false, true}) {
    std::vector<std::string> calls;
    auto* button = GameObject::Create("Button")->AddComponent<Button>();
    auto* closer = GameObject::Create("Closer")->AddComponent<Panel>();
    auto* panel = GameObject::Create("Panel")->AddComponent<Panel>();
    button->onClick.AddListener(closer, "Close", [&] {
      calls.push_back("close");
      if (duringClick) DestroyImmediate(panel->gameObject());
    });
    // This call reads through panel, so running it after the panel is destroyed would touch a dead
    // object.
    button->onClick.AddListener(panel, "Refresh", [&calls, panel] { calls.push_back("refresh " + panel->gameObject()->Name()); });
    // A listener with no target has no life to check, so it runs even after the skipped one.
    button->onClick.AddListener(nullptr, "Sound", [&] { calls.push_back("sound"); });
    if (!duringClick) DestroyImmediate(panel->gameObject());
    button->Press();
    EXPECT_EQ(calls, (std::vector<std::string>{"close", "sound"})) << (duringClick ? "during" : "before");
  }
}

TEST(ClickEventLifetime, AListenerWithoutACallIsKeptAndDoesNothing) {
  auto* button = GameObject::Create("Button")->AddComponent<Button>();
  // A null function is stored like another and skipped when the click runs.
  button->onClick.AddListener(nullptr, "Nothing", nullptr);
  EXPECT_TRUE(button->onClick.HasListener(nullptr, "Nothing"));
  EXPECT_NO_THROW(button->Press());
  button->onClick.RemoveAllListeners();
  EXPECT_EQ(button->onClick.Count(), 0u);
}

}  // namespace
}  // namespace engine
