/*
 * Checks the skill slots, the immunity, the aiming indicators and the bonestick pickups of match
 * dogs built from the shipped dog list. The fixture writes bus events and outgoing packets into
 * one list of strings, so a test can compare both what was announced and in which order. A typical
 * test makes its dogs, calls Ready to run their Start and empty the records, then acts and reads
 * the list. The pickup tests add spawn points with trigger colliders and let frames pass, so that
 * the touch comes from the physics and not from a direct call.
 */
#include "game/match/skills/player_skills.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/physics/physics.h"
#include "engine/testing/log_capture.h"
#include "game/match/skills/dog_selector.h"
#include "game/match/skills/skill_center.h"
#include "game/match/skills/skill_replication_super_glorp.h"
#include "game/match/skills/skill_packets.h"
#include "game/match/skills/skill_set_scriptable.h"
#include "game/match/spawner_bonestick.h"
#include "game/match/testing/match_dog_test_support.h"

namespace {

using engine::Vector3;

// Holds what the tests observe: sent has the raw packets, while bus mixes packets and events in
// order of arrival.
struct PlayerSkillsTest : MatchDogTesting::MatchDogTest {
  std::shared_ptr<DogList> dogs = DogList::Load("Dogs/DogList");
  std::vector<SkillPackets::Packet> sent;
  std::vector<std::string> bus;
  std::vector<engine::Connection> heard;

  void SetUp() override {
    MatchDogTest::SetUp();
    // Each packet goes into both records; the line in bus reads op code, player, value, so "op 505
    // 1 0" says that player 1 now has 0 bonesticks.
    SkillPackets::SetWatcher([this](const SkillPackets::Packet& p) {
      sent.push_back(p);
      bus.push_back("op " + std::to_string(p.opCode) + " " + std::to_string(p.player) + " " + std::to_string(p.value));
    });
    auto note = [this](std::string what) { bus.push_back(std::move(what)); };
    heard.push_back(Zelvo::Notifications<int, int>::Connect(
        "PlayerUsesSkill", Zelvo::Callback<int, int>([note](int p, int s) {
          note("uses " + std::to_string(p) + " " + std::to_string(s));
        })));
    heard.push_back(Zelvo::Notifications<int, int>::Connect(
        "PlayerClickSkill", Zelvo::Callback<int, int>([note](int p, int s) {
          note("click " + std::to_string(p) + " " + std::to_string(s));
        })));
    heard.push_back(Zelvo::Notifications<int, int>::Connect(
        "PlayerUnclickSkill", Zelvo::Callback<int, int>([note](int p, int s) {
          note("unclick " + std::to_string(p) + " " + std::to_string(s));
        })));
    // Listens to the one-vector form, which a use sends. The timed refresh in Update sends two
    // vectors under the same name and is not recorded, so passing frames add no "refresh" lines.
    heard.push_back(Zelvo::Notifications<Vector3>::Connect(
        "RefreshSkillInteractuable", Zelvo::Callback<Vector3>([note](Vector3) { note("refresh"); })));
    heard.push_back(Zelvo::Notifications<int>::Connect(
        "SetBonesCapacityHUD", Zelvo::Callback<int>([note](int n) { note("capacity " + std::to_string(n)); })));
    // Records the form that carries the count alone; a pickup also sends one with a position,
    // which leaves no line here.
    heard.push_back(Zelvo::Notifications<int>::Connect(
        "RefreshBonesHUD", Zelvo::Callback<int>([note](int n) { note("bones " + std::to_string(n)); })));
    heard.push_back(Zelvo::Notifications<>::Connect("Player_Get_Bone", Zelvo::Callback<>([note] { note("got bone"); })));
  }
  void TearDown() override {
    // The callbacks capture this fixture, so they are dropped before it is torn down.
    heard.clear();
    SkillPackets::SetWatcher({});
    MatchDogTest::TearDown();
  }

  // A participant of the shipped breed dogId, set up as the roster does:
  // identity first, then the breed.
  PlayerSkills* MakeDog(int player, int dogId, bool driven = true, bool isAI = false, Vector3 at = {}) {
    MatchDog::Options o;
    o.name = "Dog " + std::to_string(player);
    o.playerNumber = player;
    o.driven = driven;
    o.isAI = isAI;
    o.control = MatchDog::Control::None;
    o.model = false;
    // The aiming test asks for the range at this same level, so the two numbers have to change
    // together.
    o.level = 12;
    o.position = at;
    MatchDog::Parts parts = MatchDog::Create(dogs->list[static_cast<std::size_t>(dogId)], o);
    auto* skills = parts.object->GetComponent<PlayerSkills>();
    // Set before the breed is chosen, because DogInstantiated reads the flag when it decides
    // whether to announce a capacity.
    if (isAI) skills->SetAsAIPlayer();
    auto* selector = parts.object->GetComponent<DogSelector>();
    selector->dogsInfo = dogs;
    selector->SetDog(player, dogId);
    return skills;
  }
  // A step of zero seconds runs the pending Start calls without using up any cooldown. Start
  // itself announces a bone count for the local human, so the records are emptied afterwards.
  // Slots a test changes by hand must be set after this, as Start loads them again.
  void Ready() {
    engine::World::Get().Step(0);
    bus.clear();
    sent.clear();
  }
};

// Labrador: turbo charge (2 bonesticks, 20 s), green ball (2, 16 s), whistle (2, 22 s); capacity 3.
TEST_F(PlayerSkillsTest, AUseChecksCooldownAndCostThenPaysAnnouncesAndCoolsDown) {
  PlayerSkills* skills = MakeDog(1, 0);
  Ready();
  ASSERT_TRUE(skills->skill1 && skills->skill2 && skills->skill3);
  ASSERT_EQ(skills->skill1->skillID, Skill_ID::TURBO_CHARGE);

  // One short of the cost of 2.
  skills->SetCurrentBonesticks(1);
  skills->UseSkill(1);
  EXPECT_TRUE(bus.empty()) << "not affordable: nothing at all";

  skills->SetCurrentBonesticks(2);
  skills->UseSkill(1);
  // The skill announces itself and sends its packet first, then the controls get the new cooldown,
  // and the count goes out last, already paid: 2 - 2 = 0.
  EXPECT_EQ(bus, (std::vector<std::string>{"uses 1 5", "op 600 1 5", "refresh", "op 505 1 0"}));
  EXPECT_EQ(skills->CurrentBonesticks(), 0);
  EXPECT_FLOAT_EQ(skills->GetSkillCooldown(1), 20);
  EXPECT_TRUE(skills->Immunity()) << "the charge makes its user immune";

  bus.clear();
  // Enough to pay again, so the cooldown alone has to stop the second use.
  skills->SetCurrentBonesticks(3);
  skills->UseSkill(1);
  EXPECT_TRUE(bus.empty()) << "cooling down";
  // Numbers on either side of 1 to 3 find no slot and must leave no trace.
  skills->UseSkill(4);
  skills->UseSkill(0);
  EXPECT_TRUE(bus.empty());
  // Slot 3 has its own cooldown and is still ready while slot 1 runs.
  skills->UseSkill(3);
  EXPECT_EQ(bus.front(), "uses 1 0");
}

TEST_F(PlayerSkillsTest, ASlotWithExactlyNoTimeLeftIsUsableAndTheStartPrimesEachSlot) {
  PlayerSkills* skills = MakeDog(0, 0);
  skills->cooldownPercentageOnMatchStart = 0.25f;
  Ready();
  Zelvo::Notifications<>::Invoke(UsedEvents::StartMatch);
  // A quarter is already over: 20 * 0.75 = 15 here, and 16 * 0.75 = 12 for the second slot.
  EXPECT_FLOAT_EQ(skills->GetSkillCooldown(1), 15);
  EXPECT_FLOAT_EQ(skills->GetSkillCooldown(2), 12);
  skills->SetCurrentBonesticks(3);
  // 56 frames of 0.25 s make 14 s. Quarters are exact in binary floating point, so the last four
  // frames bring the rest to exactly 0, the boundary this test is about.
  Frames(14 * 4, 0.25f);
  skills->UseSkill(1);
  EXPECT_EQ(skills->CurrentBonesticks(), 3) << "1 s still to go";
  Frames(4, 0.25f);
  EXPECT_FLOAT_EQ(skills->GetSkillCooldown(1), 0);
  skills->UseSkill(1);
  EXPECT_EQ(skills->CurrentBonesticks(), 1);
}

TEST_F(PlayerSkillsTest, AfterTheEndNoSkillIsAimedOrUsedButTheTutorialsUseStillFires) {
  PlayerSkills* skills = MakeDog(2, 1);
  Ready();
  skills->SetCurrentBonesticks(3);
  Zelvo::Notifications<>::Invoke(UsedEvents::EndMatch);
  EXPECT_TRUE(skills->Immunity());
  skills->UseSkill(1);
  // Aiming is blocked by the same flag as using, so no click is sent either.
  skills->ShowSkillRange(2);
  EXPECT_TRUE(bus.empty());
  EXPECT_EQ(skills->CurrentBonesticks(), 3);
  skills->GodModeUseSkill(1);
  // No "refresh" line, because this use leaves the cooldowns alone. The count drops from 3
  // straight to 0, not by the skill's cost.
  EXPECT_EQ(bus, (std::vector<std::string>{"uses 2 4", "op 600 2 4", "op 505 2 0"}));
  EXPECT_EQ(skills->CurrentBonesticks(), 0);
}

// Breed 3: super glorp, fake stickbone, the cat (1 bonestick, 10 s).
TEST_F(PlayerSkillsTest, TheCatsUseIsRefusedWithALogLineAndCostsNothing) {
  PlayerSkills* skills = MakeDog(0, 3);
  Ready();
  ASSERT_EQ(skills->skill3->skillID, Skill_ID::CAT);
  // Three bonesticks cover the cat's cost of 1 and its slot is ready, so only the missing effect
  // can refuse it.
  skills->SetCurrentBonesticks(3);
  // Capturing starts after the set-up, so that the count of one line below covers the refused use
  // alone.
  engine::LogCapture log;
  skills->UseSkill(3);
  EXPECT_TRUE(bus.empty()) << "not announced, not sent";
  EXPECT_EQ(skills->CurrentBonesticks(), 3);
  EXPECT_EQ(skills->GetSkillCooldown(3), 0);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "skill 6 has no effect"));
  skills->UseSkill(1);
  // Super glorp costs 2, leaving 3 - 2 = 1.
  EXPECT_EQ(skills->CurrentBonesticks(), 1) << "a skill with an effect is paid as before";
}

TEST_F(PlayerSkillsTest, ASkillTheScenesCenterHasNoEffectForIsRefused) {
  // The center has to exist before Ready, since the dog looks for it in Start. It gets a single
  // effect, which makes slot 1 usable and slot 2 not.
  engine::GameObject* center = engine::GameObject::Create("SkillCenter");
  center->AddComponent<SkillCenter>();
  center->AddComponent<SkillReplication_SuperGlorp>();
  PlayerSkills* skills = MakeDog(0, 3);
  Ready();
  ASSERT_EQ(skills->skill2->skillID, Skill_ID::FAKE_STICKBONE);
  skills->SetCurrentBonesticks(3);
  engine::LogCapture log;
  skills->UseSkill(2);
  EXPECT_EQ(skills->CurrentBonesticks(), 3);
  EXPECT_EQ(skills->GetSkillCooldown(2), 0);
  // The warning names the skill's ID, not its slot: slot 2 holds skill 1.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "skill 1 has no effect"));
  EXPECT_FALSE(skills->HasEffect(*skills->skill2));
  EXPECT_TRUE(skills->HasEffect(*skills->skill1));
  skills->UseSkill(1);
  EXPECT_EQ(skills->CurrentBonesticks(), 1);
}

TEST_F(PlayerSkillsTest, EachImmunityReasonIsHeldAndReleasedOnItsOwn) {
  PlayerSkills* skills = MakeDog(0, 0);
  Ready();
  skills->SetImmunity(true);  // its own skill's start
  // With the two calls the hold count goes to 2, and each release takes one off, so the immunity
  // lasts until the second.
  skills->HoldImmunity();     // held in two lines
  skills->HoldImmunity();
  skills->SetImmunity(false);
  EXPECT_TRUE(skills->Immunity()) << "its own skill's end leaves the holds";
  skills->ReleaseImmunity();
  EXPECT_TRUE(skills->Immunity());
  skills->ReleaseImmunity();
  EXPECT_FALSE(skills->Immunity());
  skills->ReleaseImmunity();  // one too many: no negative count
  // Had the extra release taken the count to -1, this hold would only reach 0 and the next check
  // would fail.
  skills->HoldImmunity();
  EXPECT_TRUE(skills->Immunity());
  skills->ReleaseImmunity();
  // The match's end outlasts every later release.
  Zelvo::Notifications<>::Invoke(UsedEvents::EndMatch);
  // Both other reasons are set and cleared once more, to show that neither clears the one set by
  // the match's end.
  skills->SetImmunity(true);
  skills->SetImmunity(false);
  skills->HoldImmunity();
  skills->ReleaseImmunity();
  EXPECT_TRUE(skills->Immunity());
}

TEST_F(PlayerSkillsTest, AimingShowsTheSlotsIndicatorAndTheUseHidesOnlyTheCircle) {
  PlayerSkills* skills = MakeDog(0, 1);  // mega fart (circle), fake stickbone (arrow), green ball (arrow)
  engine::GameObject* circle = engine::GameObject::Create("Circle");
  engine::GameObject* arrow = engine::GameObject::Create("Arrow");
  engine::GameObject* cone = engine::GameObject::Create("Cone");
  // Hidden first, so that an active indicator later can only come from aiming.
  for (auto* g : {circle, arrow, cone}) g->SetActive(false);
  skills->skillRangeIndicatorCircle = circle;
  skills->skillRangeIndicatorArrow = arrow;
  skills->skillRangeIndicatorCone = cone;
  Ready();
  skills->SetCurrentBonesticks(3);

  skills->ShowSkillRange(1);
  EXPECT_TRUE(circle->activeSelf());
  const float r = skills->skill1->GetRange(12);
  // The width is twice the range, and the depth stays 1.
  EXPECT_EQ(circle->transform()->localScale(), Vector3(2 * r, 2 * r, 1));
  skills->UseSkill(1);
  EXPECT_FALSE(circle->activeSelf());

  skills->ShowSkillRange(2);
  EXPECT_TRUE(arrow->activeSelf());
  skills->UseSkill(2);
  // UseSkill switches off the circle alone; the other shapes wait for HideSkillRange.
  EXPECT_TRUE(arrow->activeSelf()) << "the arrow stays until the aim ends";
  bus.clear();
  skills->HideSkillRange(2);
  EXPECT_FALSE(arrow->activeSelf());
  // The packet leaves before the local event, and both name player 0 and skill 1.
  EXPECT_EQ(bus, (std::vector<std::string>{"op 602 0 1", "unclick 0 1"}));

  bus.clear();
  skills->ShowSkillRange(2);
  EXPECT_TRUE(bus.empty()) << "cooling down: nothing sent or shown";
  // Slot 3 was never aimed here, yet hiding it still sends the packet and the event.
  skills->HideSkillRange(3);
  EXPECT_EQ(bus, (std::vector<std::string>{"op 602 0 7", "unclick 0 7"})) << "no aim needed first";
}

TEST_F(PlayerSkillsTest, ACircleWithoutARadiusIsScaledByMinusTwo) {
  PlayerSkills* skills = MakeDog(0, 0);
  engine::GameObject* circle = engine::GameObject::Create("Circle");
  skills->skillRangeIndicatorCircle = circle;
  Ready();
  // The slot is a plain pointer, so this local owner must live until the test has finished with
  // it.
  auto whistle = std::make_shared<Skill_Whistle>();
  whistle->feedbackShape = Skill::FeedbackShape::CIRCLE;
  // Replaced after Ready, because Start would load the breed's own whistle over it.
  skills->skill3 = whistle.get();
  // The dog has 0 bonesticks here, so aiming gets through only because this whistle, made with
  // default values, costs nothing.
  skills->ShowSkillRange(3);
  EXPECT_EQ(bus, (std::vector<std::string>{"op 601 0 0", "click 0 0"}));
  // The whistle's range comes back as -1, and doubling it gives -2 on both axes.
  EXPECT_EQ(circle->transform()->localScale(), Vector3(-2, -2, 1));
}

TEST_F(PlayerSkillsTest, ACountReportOverwritesOnlyItsOwnDog) {
  PlayerSkills* mine = MakeDog(0, 0);
  PlayerSkills* theirs = MakeDog(1, 2, false);
  Ready();
  mine->SetCurrentBonesticks(2);
  // The arguments are the player and then the count: player 1 now has 3. Both dogs hear the event,
  // and each compares the number with its own.
  Zelvo::Notifications<int, int>::Invoke(UsedEvents::RefreshPlayerBonestickCount, 1, 3);
  EXPECT_EQ(mine->CurrentBonesticks(), 2);
  EXPECT_EQ(theirs->CurrentBonesticks(), 3);
  Zelvo::Notifications<int, int>::Invoke(UsedEvents::RefreshPlayerBonestickCount, 0, 1);
  EXPECT_EQ(mine->CurrentBonesticks(), 1) << "even on the device that drives it";
}

// The capacity is the local human's display: set-ups of other dogs leave it.
// Every dog gets its breed's slots, whoever drives it.
TEST_F(PlayerSkillsTest, OnlyTheLocalHumanSizesTheCounterAndEveryDogGetsItsSlots) {
  // Ready is not called in this test, so the capacity lines of the set-up itself stay in the
  // record.
  PlayerSkills* remote = MakeDog(1, 1, false);
  PlayerSkills* rival = MakeDog(2, 2, true, true);
  PlayerSkills* elsewhereRival = MakeDog(3, 3, false, true);
  EXPECT_TRUE(bus.empty()) << "no capacity from a remote human or a rival";
  PlayerSkills* local = MakeDog(0, 0);
  EXPECT_EQ(bus, (std::vector<std::string>{"capacity 3"}));
  EXPECT_EQ(local->MaxBones(), 3);
  EXPECT_EQ(remote->MaxBones(), dogs->list[1].maxBonesticks);
  // Listed by breed, 0 to 3; the loop below visits the dogs in that same order, not in the order
  // they were made.
  const Skill_ID own[] = {Skill_ID::TURBO_CHARGE, Skill_ID::MEGA_FART, Skill_ID::SPOOKY_HOWL, Skill_ID::SUPER_GLORP};
  int i = 0;
  for (PlayerSkills* s : {local, remote, rival, elsewhereRival}) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(s->skill1 && s->skill2 && s->skill3);
    EXPECT_EQ(s->skill1->skillID, own[i++]);
  }
  bus.clear();
  // Runs Start on all four dogs, of which one is driven here by a human, hence the single line.
  engine::World::Get().Step(0);
  EXPECT_EQ(bus, (std::vector<std::string>{"bones 0"})) << "the local human's skill buttons start once";
}

// The arena scenes make their dogs by code and never call SetDog: the
// selector still knows the breed, so each dog brings its own breed's skills
// (it used to bring a random one of the first two breeds' sets).
TEST_F(PlayerSkillsTest, ADogMadeByCodeBringsItsOwnBreedsSkills) {
  const Skill_ID own[] = {Skill_ID::TURBO_CHARGE, Skill_ID::MEGA_FART, Skill_ID::SPOOKY_HOWL, Skill_ID::SUPER_GLORP};
  std::vector<PlayerSkills*> made;
  for (int breed = 0; breed < 4; ++breed) {
    MatchDog::Options o;
    // Player number and breed are the same here, so one index serves for both.
    o.playerNumber = breed;
    o.control = MatchDog::Control::None;
    o.model = false;
    made.push_back(MatchDog::Create(dogs->list[static_cast<std::size_t>(breed)], o).object->GetComponent<PlayerSkills>());
  }
  // Start asks the selector for its breed and loads the slots from it.
  engine::World::Get().Step(0);
  for (int breed = 0; breed < 4; ++breed) {
    SCOPED_TRACE(breed);
    PlayerSkills* s = made[static_cast<std::size_t>(breed)];
    EXPECT_EQ(s->gameObject()->GetComponent<DogSelector>()->DogID(), breed);
    ASSERT_TRUE(s->skill1);
    EXPECT_EQ(s->skill1->skillID, own[breed]);
  }
}

// Adds spawn points built the way OnTriggerEnter expects them: a tagged stick with a trigger
// collider, directly under the object that carries the spawner.
struct PickupTest : PlayerSkillsTest {
  Spawner_Bonestick* Point(int id, Vector3 at) {
    engine::GameObject* point = engine::GameObject::Create("Point");
    point->transform()->SetPosition(at);
    engine::GameObject* stick = engine::GameObject::Create("Stick");
    stick->SetTag("BoneStick");
    // The dog finds the spawner through the stick's parent, so without this link a touch would
    // only make it bark.
    stick->transform()->SetParent(point->transform(), false);
    auto* trigger = stick->AddComponent<engine::SphereCollider>();
    trigger->SetRadius(0.5f);
    trigger->SetIsTrigger(true);
    auto* spawner = point->AddComponent<Spawner_Bonestick>();
    spawner->spawnerID = id;
    // Hidden until a spawn is announced, so that a dog already standing on the point has nothing
    // to touch.
    stick->SetActive(false);
    return spawner;
  }
  // Announces the spawn, then lets three frames run so that the physics can report the touch.
  void Appear(int id) {
    Zelvo::Notifications<int>::Invoke(UsedEvents::InstantiateBonestick, id);
    Frames(3);
  }
};

TEST_F(PickupTest, APickupAtCapacityTakesTheStickAndReportsTheFullCount) {
  PlayerSkills* skills = MakeDog(0, 0);
  // The same spot as the dog, which therefore touches the stick as soon as it appears.
  Spawner_Bonestick* point = Point(7, {0, 0, 0});
  Ready();
  skills->SetCurrentBonesticks(3);
  Appear(7);
  EXPECT_FALSE(point->BonestickEnabled());
  EXPECT_EQ(skills->CurrentBonesticks(), 3);
  ASSERT_EQ(sent.size(), 1u);
  // min(3 + 1, 3) keeps the count at 3, and it is reported although nothing changed.
  EXPECT_EQ(sent[0], (SkillPackets::Packet{505, 0, 3}));
  // The pay event depends on the stick being taken, not on the count going up.
  EXPECT_NE(std::find(bus.begin(), bus.end(), "got bone"), bus.end());
  EXPECT_NE(std::find(bus.begin(), bus.end(), "bones 3"), bus.end());
}

TEST_F(PickupTest, ADogDrivenElsewhereOnlyHidesTheStick) {
  // Not driven on this device: the touch goes to the spawner, and the handler returns before it
  // counts or sends.
  PlayerSkills* skills = MakeDog(1, 0, false, false);
  Spawner_Bonestick* point = Point(3, {0, 0, 0});
  Ready();
  Appear(3);
  EXPECT_FALSE(point->BonestickEnabled());
  EXPECT_EQ(skills->CurrentBonesticks(), 0);
  EXPECT_TRUE(sent.empty());
}

// A stick showing on a point the relay has not filled (as authored, before
// its first spawn) is no stick: touching it counts and sends nothing.
TEST_F(PickupTest, OnlyAStickThatWasThereIsCounted) {
  // Starts five units away, so that there is no touch before the test moves the dog.
  PlayerSkills* skills = MakeDog(0, 0, true, false, {5, 0, 0});
  Spawner_Bonestick* point = Point(5, {0, 0, 0});
  // Shown by hand, with no spawn announced: visible, but not there to be taken.
  point->Bonestick()->SetActive(true);
  Ready();
  skills->transform()->SetPosition({0, 0, 0});
  Frames(2);
  EXPECT_EQ(skills->CurrentBonesticks(), 0);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(std::find(bus.begin(), bus.end(), "got bone"), bus.end());
  // Now the spawn is announced and the dog, still on the point, gets its stick: 0 + 1 = 1. The
  // single packet below also confirms that the first touch sent none.
  Appear(5);
  EXPECT_EQ(skills->CurrentBonesticks(), 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (SkillPackets::Packet{505, 0, 1}));
}

}  // namespace
