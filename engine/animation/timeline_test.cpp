/*
 * Checks loading and playback of timelines by stepping the world and reading what a listener on
 * the same object heard. The fixture puts the player and the listener on one dog, because events
 * are sent to the components of the player's own object.
 */
#include "engine/animation/timeline.h"

#include <gtest/gtest.h>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"

namespace engine {
namespace {

class Listener : public Component {
 public:
  std::vector<std::string> heard;

 protected:
  void Awake() override {
    // An int argument is appended, so 2 gives "Wag2"; with any other argument the entry is plain
    // "Wag".
    RegisterMethod("Wag", [this](const std::any& a) {
      const int* n = std::any_cast<int>(&a);
      heard.push_back("Wag" + (n ? std::to_string(*n) : std::string()));
    });
    RegisterMethod("Bark", [this] { heard.push_back("Bark"); });
  }
};

// Bark is listed before Wag although it is due later, so the order heard also tests the sorting.
std::shared_ptr<const TimelineAsset> Asset() {
  return TimelineAsset::FromJson(nlohmann::json::parse(R"({"name": "ShakeTail", "duration": 0.5,
      "events": [{"time": 0.3, "function": "Bark"}, {"time": 0, "function": "Wag", "int": 2}]})"),
                                 "test");
}

struct Timelines : ::testing::Test {
  GameObject* dog = GameObject::Create("dog");
  TimelinePlayer* player = dog->AddComponent<TimelinePlayer>();
  Listener* listener = dog->AddComponent<Listener>();
  void Frames(int n) {
    for (int i = 0; i < n; ++i) World::Get().Step(0.1f);
  }
};

// Wag at 0 comes with the first frame, Bark at 0.3 with the third, and the fifth reaches 0.5 and
// stops the player. Three more frames must add nothing.
TEST_F(Timelines, PlaysItsEventsInOrderOnceAndStopsAtTheEnd) {
  auto asset = Asset();
  ASSERT_NE(asset, nullptr);
  EXPECT_FALSE(player->isPlaying());
  player->Play(asset);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_DOUBLE_EQ(player->duration(), 0.5);
  Frames(1);
  EXPECT_EQ(listener->heard, std::vector<std::string>({"Wag2"}));
  Frames(2);
  EXPECT_EQ(listener->heard, std::vector<std::string>({"Wag2", "Bark"}));
  EXPECT_TRUE(player->isPlaying());
  Frames(2);
  EXPECT_FALSE(player->isPlaying());
  Frames(3);
  EXPECT_EQ(listener->heard.size(), 2u);
  EXPECT_EQ(player->playCount(), 1);
}

TEST_F(Timelines, PlayAgainRestartsFromTheBeginning) {
  player->Play(Asset());
  Frames(4);
  player->Play();
  EXPECT_EQ(player->time(), 0);
  Frames(1);
  EXPECT_EQ(listener->heard.back(), "Wag2");
  EXPECT_EQ(player->playCount(), 2);
}

// Switching off stops the play for good: only Wag was heard, and Bark does not follow when the
// object is on again.
TEST_F(Timelines, SwitchingTheObjectOffStopsIt) {
  player->Play(Asset());
  Frames(1);
  dog->SetActive(false);
  EXPECT_FALSE(player->isPlaying());
  dog->SetActive(true);
  Frames(5);
  EXPECT_EQ(listener->heard.size(), 1u);
  // A player that is off does not start.
  dog->SetActive(false);
  player->Play(Asset());
  EXPECT_FALSE(player->isPlaying());
}

TEST(TimelineAssets, MalformedAssetsAreRefused) {
  const char* bad[] = {R"([])", R"({"duration": 1})", R"({"name": "x", "duration": -1})",
                       R"({"name": "x", "duration": 1, "events": [{"time": 1}]})",
                       R"({"name": "x", "duration": 1, "events": {}})"};
  for (const char* json : bad) {
    LogCapture log;
    EXPECT_EQ(TimelineAsset::FromJson(nlohmann::json::parse(json), "case"), nullptr) << json;
    // Loading gives up at the first problem, hence exactly one error.
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << json;
  }
}

}  // namespace
}  // namespace engine
