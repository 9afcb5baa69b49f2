#pragma once
// Test support for the computer dogs: match dogs driven by the AI
// controller, skills that name their states, and the path requests the
// states raise.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/log.h"
#include "framework/core/notifications.h"
#include "framework/core/random_helper.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/used_events.h"
#include "game/match/ai/ai_controller.h"
#include "game/match/ai/ai_states.h"
#include "game/match/dog/match_dog_test_support.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/match_events.h"
#include "game/match/skills/player_skills.h"
#include "game/match/skills/skill.h"

namespace AITesting {

using FontRequest = GridGenerator::FountainPathRequestData;
using AreaRequest = GridGenerator::GlorpPathRequestData;

// A dog's skills that count the uses asked of them and keep the slots the
// test gives (not the breed's).
class CountingSkills : public PlayerSkills {
 public:
  int uses[3] = {0, 0, 0};
  int Uses() const { return uses[0] + uses[1] + uses[2]; }
  void SetAll(const std::shared_ptr<Skill>& s) { skill1 = skill2 = skill3 = s.get(); }
  void UseSkill(int slot) override {
    ++uses[slot - 1];
    PlayerSkills::UseSkill(slot);
  }

 protected:
  void Start() override {
    const auto kept = std::array{skill1, skill2, skill3};
    PlayerSkills::Start();
    skill1 = kept[0];
    skill2 = kept[1];
    skill3 = kept[2];
  }
};

struct AIDog {
  MatchDog::Parts parts;
  AI_Controller* ai = nullptr;
  CountingSkills* skills = nullptr;
  engine::Vector3 Position() const { return parts.object->transform()->position(); }
};

struct AITest : MatchDogTesting::MatchDogTest {
  std::vector<std::shared_ptr<Skill>> skillAssets;
  std::vector<FontRequest> fontRequests;
  std::vector<AreaRequest> areaRequests;
  engine::Connection fontListener, areaListener;

  void SetUp() override {
    MatchDogTest::SetUp();
    Zelvo::RandomHelper::Seed(99);
    fontListener = Zelvo::Notifications<FontRequest>::Connect(
        UsedEvents::IA_AskFontPath, Zelvo::Callback<FontRequest>([this](FontRequest r) { fontRequests.push_back(r); }));
    areaListener = Zelvo::Notifications<AreaRequest>::Connect(
        UsedEvents::IA_AskPath, Zelvo::Callback<AreaRequest>([this](AreaRequest r) { areaRequests.push_back(r); }));
  }
  void TearDown() override {
    fontListener.Disconnect();
    areaListener.Disconnect();
    MatchDogTest::TearDown();
  }

  // A skill asset naming its trigger state: a painted radius when given
  // one, else a whistle, which has none.
  std::shared_ptr<Skill> MakeSkill(std::string triggerState, float cooldown = 5, float radius = -1) {
    std::shared_ptr<Skill> s;
    if (radius >= 0) {
      auto glorp = std::make_shared<Skill_SuperGlorp>();
      glorp->param1Name = GlobalVariables::Skill_Param_Name_Radius;
      glorp->minRadius = glorp->maxRadius = radius;
      s = glorp;
    } else {
      s = std::make_shared<Skill_Whistle>();
    }
    s->ai_State_Trigger = std::move(triggerState);
    s->cooldown = cooldown;
    skillAssets.push_back(s);
    return s;
  }

  // A computer dog driven here, not yet owned unless told.
  AIDog Rival(engine::Vector3 position, int player, int level = 1, bool owned = true) {
    MatchDog::Options o;
    o.name = "Rival " + std::to_string(player);
    o.playerNumber = player;
    o.position = position;
    o.control = MatchDog::Control::None;
    o.isAI = true;
    o.model = false;
    o.level = level;
    AIDog dog;
    dog.parts = MatchDog::Create(Breed(), o);
    if (auto* made = dog.parts.object->GetComponent<PlayerSkills>()) engine::World::Get().DestroyImmediate(made);
    dog.skills = dog.parts.object->AddComponent<CountingSkills>();
    // Ready at the start: the slots' cooldowns are over when the match starts.
    dog.skills->cooldownPercentageOnMatchStart = 1;
    dog.ai = dog.parts.object->AddComponent<AI_Controller>();
    dog.parts.movement->SetInputModule(dog.ai);
    if (owned) dog.ai->SetFirstOwner(player);
    return dog;
  }

  // The local human, standing.
  MatchDog::Parts Human(engine::Vector3 position, int player = 0) { return Dog(Breed(), position, 0, player); }

  // A grid of one row whose nodes are the points, kept switched off so that
  // it answers no requests: the paths the tests hand out are its nodes.
  GridGenerator* PathGrid(const std::vector<engine::Vector3>& points) {
    if (!pathGrid) {
      engine::GameObject* holder = engine::GameObject::Create("Paths");
      holder->SetActive(false);
      pathGrid = holder->AddComponent<GridGenerator>();
    }
    std::vector<AStar::GridNode>& nodes = pathGrid->Nodes();
    nodes.clear();
    for (std::size_t i = 0; i < points.size(); ++i) {
      nodes.emplace_back(pathGrid.Get(), static_cast<int>(i), 0, false);
      nodes.back().id = static_cast<int>(i);
      nodes.back().position = points[i];
    }
    return pathGrid.Get();
  }
  void GivePath(int player, const std::vector<engine::Vector3>& points, bool found = true) {
    AStar::GridPath path;
    for (AStar::GridNode& n : PathGrid(points)->Nodes()) path.nodes.push_back(&n);
    path.found = found;
    Zelvo::Notifications<int, AStar::GridPath>::Invoke(UsedEvents::IA_ReceivePath, player, path);
  }
  engine::Ref<GridGenerator> pathGrid;
};

}  // namespace AITesting
