/*
 * Builds small match scenes in code and records what the dogs send. A test makes a breed, creates
 * dogs from it, adds walls, grass or fountains, and then calls StartMatch. From there it steers
 * through Steering and steps the world. Packets gather in one list from SetUp to TearDown, and the
 * Sent overloads count them.
 */
#pragma once
// Test support for the match dog: the frame fixture with the input and
// sound services, breeds with chosen values, dogs steered by a direction the
// test sets, walls, grass and fountains, and the packets the dogs send.

#include <memory>
#include <string>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/objects/layers.h"
#include "engine/physics/physics.h"
#include "framework/core/notifications.h"
#include "framework/services/input/input_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/testing/dog_test_support.h"
#include "game/foundation/used_events.h"
#include "game/match/arena/arena.h"
#include "game/match/dog/match_dog.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/font_dynamic.h"
#include "game/match/input/player_input.h"
#include "game/match/match_packets.h"
#include "game/match/roster/net_player_controller.h"

namespace MatchDogTesting {

// An input whose direction the test sets.
class SteeredInput : public PlayerInput {
 public:
  void Steer(engine::Vector3 direction) { _movementDirection = direction; }
};

struct MatchDogTest : DogTesting::DogTest {
  Zelvo::In::InputManager* inputService = nullptr;
  // Held by pointer so that the references Breed returns stay valid when a later breed makes the
  // vector grow.
  std::vector<std::unique_ptr<DogInfo>> breeds;
  std::vector<MatchPackets::Packet> packets;

  // The base fixture is set up first, before the input manager is added and entered in services.
  void SetUp() override {
    DogTest::SetUp();
    inputService = Zelvo::Game::AddManager<Zelvo::In::InputManager>();
    services.Set(Comp::MainGame::inputManager, inputService);
    MatchPackets::SetWatcher([this](const MatchPackets::Packet& p) { packets.push_back(p); });
  }
  // The watcher captures this fixture, so it is taken off first; a packet sent later would
  // otherwise be written to a list that no longer exists.
  void TearDown() override {
    MatchPackets::SetWatcher({});
    DogTest::TearDown();
  }

  // A breed whose values do not change with the level unless given ranges.
  DogInfo& Breed(float speed = 6, float grassSpeed = 3, float weight = 30) {
    auto b = std::make_unique<DogInfo>();
    // The id is the breed's index in the list: the first breed gets 0, the next 1.
    b->id = static_cast<int>(breeds.size());
    // Equal ends make each range a single value, so a test can work out speeds, radii and times
    // without regard to level. A test that wants a level's effect sets the ends apart on the
    // returned breed, before it creates the dog.
    b->speedMovementMin = b->speedMovementMax = speed;
    b->grassSpeedMovementMin = b->grassSpeedMovementMax = grassSpeed;
    b->weight = weight;
    b->glorpMovementRadiusMin = b->glorpMovementRadiusMax = 2;
    b->glorpStoppedRadiusMin = b->glorpStoppedRadiusMax = 4;
    b->glorpSpreadTimeMin = b->glorpSpreadTimeMax = 2;
    b->peeTankTimeMin = b->peeTankTimeMax = 10;
    b->peeChargeTimeMin = b->peeChargeTimeMax = 4;
    b->peeTerrainOwnerFactor = 0.5f;
    b->dogPrefab = "Dogs/Models/Labrador";
    breeds.push_back(std::move(b));
    return *breeds.back();
  }

  // A dog driven here, steered by the test, without a model unless asked.
  MatchDog::Parts Dog(const DogInfo& breed, engine::Vector3 position, float yaw = 0, int player = 0,
                      bool model = false) {
    MatchDog::Options o;
    o.name = "Dog " + std::to_string(player);
    o.playerNumber = player;
    o.position = position;
    o.yawDegrees = yaw;
    o.control = MatchDog::Control::None;
    o.model = model;
    o.level = 1;
    MatchDog::Parts parts = MatchDog::Create(breed, o);
    // The parts Create returned get the steered input by hand, so the test alone sets the
    // direction.
    parts.input = parts.object->AddComponent<SteeredInput>();
    return parts;
  }
  // The cast is unchecked and holds only for parts that came from Dog, where the input is a
  // SteeredInput.
  static SteeredInput* Steering(const MatchDog::Parts& dog) { return static_cast<SteeredInput*>(dog.input); }

  static engine::GameObject* Wall(engine::Vector3 center, engine::Vector3 size, const char* name = "Wall") {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->SetTag("Obstacle");
    go->SetLayer(MatchDog::ObstacleLayer());
    go->transform()->SetPosition(center);
    go->AddComponent<engine::BoxCollider>()->SetSize(size);
    return go;
  }
  static engine::GameObject* Grass(engine::Vector3 center, engine::Vector3 size) {
    engine::GameObject* go = engine::GameObject::Create("Grass");
    go->SetLayer(Arena::EnsureLayer("Grass"));
    go->transform()->SetPosition(center);
    go->AddComponent<engine::BoxCollider>()->SetSize(size);
    return go;
  }
  // A fountain body with its drinking trigger (radius r) as first child.
  static FontDynamic* Fountain(engine::Vector3 position, float r, bool open,
                               FountainType type = FountainType::MEDIUM) {
    // The body is a wall under another name, so it has the Obstacle tag, the obstacle layer and a
    // solid box. Only the child's sphere is a trigger.
    engine::GameObject* body = Wall(position, {1.4f, 1.2f, 1.4f}, "Fountain");
    engine::GameObject* drink = engine::GameObject::Create("Drink");
    drink->transform()->SetParent(body->transform(), false);
    drink->SetTag("Font");
    auto* trigger = drink->AddComponent<engine::SphereCollider>();
    trigger->SetRadius(r);
    trigger->SetIsTrigger(true);
    auto* font = body->AddComponent<FontDynamic>();
    font->fountainType = type;
    // Comes last, when the drinking trigger and the fountain type are in place.
    font->SwitchCollider(open);
    return font;
  }

  // Starts the components, then the match.
  void StartMatch() {
    // The frame of no length comes before the event: a component that subscribes as it starts
    // would miss an event raised earlier. Dogs and scenery that should hear the start must
    // therefore exist before this call.
    engine::World::Get().Step(0);
    Zelvo::Notifications<>::Invoke(UsedEvents::StartMatch);
  }

  // Counts since SetUp, as the fixture does not empty the list between steps. To count one step
  // alone, a test compares the numbers before and after it or clears packets itself.
  int Sent(int op, int flag) const {
    int n = 0;
    for (const auto& p : packets)
      if (p.opCode == op && p.flag == flag) ++n;
    return n;
  }
  // Takes packets of the op whatever their flag, so it is at least as large as the count for one
  // flag.
  int Sent(int op) const {
    int n = 0;
    for (const auto& p : packets)
      if (p.opCode == op) ++n;
    return n;
  }
};

inline engine::Vector3 Pos(const MatchDog::Parts& dog) { return dog.object->transform()->position(); }

}  // namespace MatchDogTesting
