#pragma once
// Test rig of the match: the backend client signed in with a found match
// whose relay the test plays (packets in, packets sent recorded), and the
// match scene without an arena: the controller with its start spots, the
// glorp counter, the roster and the HUD the controller drives.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/render/render_texture.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/foundation/color_info.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/panel_fade.h"
#include "game/match/game_over_screen.h"
#include "game/match/glorp_counter.h"
#include "game/match/level_match.h"
#include "game/match/match_scene.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/roster/net_players_controller.h"
#include "game/match/skills/dog_selector.h"
#include "game/online/online_test_support.h"
#include "game/online/realtime_test_support.h"
#include "wire/rt_ops.h"

namespace MatchTesting {

namespace op = wire::op;
using Json = Net::testing::Json;
using wire::Fields;
constexpr int kRelay = wire::kRelaySender;

// Four colours of whole 255ths, in palette order (orange, blue, green, purple).
inline std::shared_ptr<ColorInfo> Palette() {
  auto info = std::make_shared<ColorInfo>();
  const engine::Color colours[4] = {{1, 140 / 255.0f, 26 / 255.0f, 1},
                                    {38 / 255.0f, 115 / 255.0f, 1, 1},
                                    {64 / 255.0f, 204 / 255.0f, 64 / 255.0f, 1},
                                    {153 / 255.0f, 77 / 255.0f, 217 / 255.0f, 1}};
  for (std::size_t i = 0; i < 4; ++i) {
    info->teamColors[i] = colours[i];
    info->peeTeamColors[i] = std::make_shared<engine::Material>("Pee_" + std::to_string(i));
    info->peeTeamColors[i]->SetColor("_Color", colours[i]);
    info->spriteGradientMaterials[i] = std::make_shared<engine::Material>("Gradient_" + std::to_string(i));
  }
  info->matchTeamColors = info->teamColors;
  info->matchPeeTeamColors = info->peeTeamColors;
  info->matchSpriteGradientMaterials = info->spriteGradientMaterials;
  return info;
}

// Breeds without models, ids 0..n-1, weight 10 + id.
inline std::shared_ptr<const DogList> Breeds(int n = 4) {
  auto dogs = std::make_shared<DogList>();
  for (int i = 0; i < n; ++i) {
    DogInfo info;
    info.id = i;
    info.developmentName = "Breed" + std::to_string(i);
    info.radarIcon = "Icon" + std::to_string(i);
    info.weight = 10.0f + static_cast<float>(i);
    dogs->list.push_back(info);
  }
  return dogs;
}

// A panel that shows and hides at once.
class TestPanel : public PanelFade {
 public:
  void Enable(Zelvo::Callback<> callback) override {
    shown = true;
    ++enables;
    gameObject()->SetActive(true);
    if (callback) callback();
  }
  void Disable() override {
    shown = false;
    ++disables;
  }
  bool PanelEnabled() const override { return shown; }
  bool shown = false;
  int enables = 0, disables = 0;
};

// A results screen that keeps what it was given.
class TestResults : public engine::Component, public GameOverScreen {
 public:
  void SetPlayerNamesAndDogs(const std::array<NetPlayerController*, 4>& p, int extraBones) override {
    players = p;
    bones = extraBones;
    ++namesCalls;
  }
  void SetPodiumValues(float t1, float t2, float t3, float t4) override {
    shares = {t1, t2, t3, t4};
    ++podiumCalls;
  }
  std::array<NetPlayerController*, 4> players{};
  std::array<float, 4> shares{};
  int bones = -1, namesCalls = 0, podiumCalls = 0;
};

struct Scene {
  LevelMatch* match = nullptr;
  GlorpCounter* counter = nullptr;
  NetPlayersController* roster = nullptr;
  TestResults* results = nullptr;
  MatchHud::Hud hud;  // its panels are TestPanels
  std::shared_ptr<ColorInfo> palette;
  std::shared_ptr<engine::RenderTexture> texture;
};

// A panel of the rig's HUD, as the test panel it is.
inline TestPanel* Counted(PanelFade* panel) { return static_cast<TestPanel*>(panel); }

// The match scene without an arena: the controller on "LevelMatch" with
// four start spots at (±10, 0, ±10), a 64 x 48 glorp texture, the roster,
// the HUD with panels that show at once and a results screen that keeps
// what it is given. The roster's dogs are bare participants of breeds
// without models. The controller's authored values can be changed before
// the first frame.
inline Scene BuildScene() {
  Scene s;
  s.palette = Palette();
  MatchScene::Options o;
  o.arena.clear();
  o.spots = {{-10, 0, 10}, {10, 0, 10}, {-10, 0, -10}, {10, 0, -10}};
  o.colours = s.palette;
  o.breeds = Breeds();
  o.settings.timeFallbackForServerResults = 3;
  o.settings.glorpTextureWidth = 64;
  o.settings.glorpTextureHeight = 48;
  o.hudPanels = PanelOf<TestPanel>();
  o.results = [](const MatchScene::Scene&) {
    engine::GameObject* results = engine::GameObject::Create("Results");
    results->SetActive(false);
    return results->AddComponent<TestResults>();
  };
  o.skills = false;
  std::optional<MatchScene::Scene> scene = MatchScene::Build(o);
  EXPECT_TRUE(scene);
  if (!scene) return s;
  s.roster = scene->roster;
  s.roster->dogBuilder = [breeds = o.breeds, palette = s.palette](engine::Vector3 at) {
    engine::GameObject* dog = engine::GameObject::Create("Dog");
    dog->transform()->SetPosition(at);
    dog->AddComponent<NetPlayerController>();
    dog->AddComponent<NetTransform>();
    auto* selector = dog->AddComponent<DogSelector>();
    selector->dogsInfo = breeds;
    selector->colorInfo = palette;
    return dog;
  };
  s.match = scene->match;
  s.counter = scene->counter;
  s.texture = scene->glorpTexture;
  s.results = static_cast<TestResults*>(scene->results);
  s.hud = scene->hud;
  return s;
}

// The backend client signed in, with a found match of `humans` players
// (peer ids 1..humans, ratings 1000 + 100 x (peer - 1)) whose session is
// ready as peer `me`; the relay is played by the test.
class MatchFixture : public Net::testing::ScriptedFixture {
 protected:
  void SetUp() override {
    ScriptedFixture::SetUp();
    relay_.Install();
    SignInByDevice();
  }

  void FoundMatch(int humans, int me = 1, std::string matchId = "match-1") {
    Json participants = Json::array();
    for (int p = 1; p <= humans; ++p)
      participants.push_back(Json{{"peerId", p},
                                  {"displayName", "Human" + std::to_string(p)},
                                  {"id", "user-" + std::to_string(p)},
                                  {"scriptData", {{"ELO", 1000 + 100 * (p - 1)}, {"LAST_MATCHES", {1, 2}},
                                                  {"LOCATION", {{"country", p == 1 ? "ES" : "FR"}}}}}});
    transport_->Push(Json{{"@class", "MatchFoundMessage"}, {"port", 1}, {"accessToken", "t"}, {"matchId", matchId},
                          {"participants", participants}}
                         .dump());
    Frame();
    std::vector<int> peers;
    for (int p = 1; p <= humans; ++p) peers.push_back(p);
    relay_.Accept(me, peers);
    Frame();
    relay_.sent.clear();
  }

  void Receive(int opCode, int sender, const Fields& fields) {
    relay_.Packet(opCode, sender, fields);
    Frame();
  }
  void Clock(std::int64_t ms) {
    Fields f;
    f.SetLong(1, ms);
    Receive(op::kClock, kRelay, f);
  }
  void Results(int a, int b, int c, int d) {
    Fields f;
    f.SetInt(1, a), f.SetInt(2, b), f.SetInt(3, c), f.SetInt(4, d), f.SetInt(5, a + b + c + d);
    Receive(op::kResults, kRelay, f);
  }
  // Op 203 with four places, dog d for peer d + 1... as given.
  void Roster(const std::vector<int>& dogs) {
    Fields f;
    f.SetInt(1, static_cast<int>(dogs.size()));
    for (std::size_t i = 0; i < dogs.size(); ++i) {
      const int at = static_cast<int>(3 * i);
      f.SetInt(2 + at, static_cast<int>(i) + 1), f.SetInt(3 + at, static_cast<int>(i)), f.SetInt(4 + at, dogs[i]);
    }
    Receive(op::kRoster, kRelay, f);
  }
  struct Rival {
    int peer, driver, a, b;
  };
  void Rivals(const std::vector<Rival>& rivals) {
    Fields f;
    f.SetInt(1, static_cast<int>(rivals.size()));
    for (std::size_t i = 0; i < rivals.size(); ++i) {
      const int at = static_cast<int>(4 * i);
      f.SetInt(2 + at, rivals[i].peer), f.SetInt(3 + at, rivals[i].driver), f.SetInt(4 + at, rivals[i].a),
          f.SetInt(5 + at, rivals[i].b);
    }
    Receive(op::kRivals, kRelay, f);
  }
  void FourValues(int opCode, std::vector<int> values) {
    Fields f;
    for (std::size_t i = 0; i < values.size(); ++i) f.SetInt(static_cast<unsigned>(i + 1), values[i]);
    Receive(opCode, kRelay, f);
  }
  using ScriptedFixture::SentCount;
  std::size_t SentCount(int opCode) const {
    std::size_t n = 0;
    for (const auto& s : relay_.sent) n += s.opCode == opCode;
    return n;
  }
  std::vector<const Net::testing::FakeRelay::Sent*> SentOf(int opCode) const {
    std::vector<const Net::testing::FakeRelay::Sent*> out;
    for (const auto& s : relay_.sent)
      if (s.opCode == opCode) out.push_back(&s);
    return out;
  }

  Net::testing::FakeRelay relay_;
};

}  // namespace MatchTesting
