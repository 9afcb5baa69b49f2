/*
 * Puts the tutorial's skill center among a few test dogs, with a noting effect that writes a line
 * whenever it is readied or fired. The tests list dogs by player number, let frames pass, send
 * skill uses as notifications and compare the notes, tables and log. The tables go through two
 * stages: the player alone after the settling frames, then every participant once Initialize is
 * called.
 */
#include "game/tutorial/tutorial_skill_center.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/testing/log_capture.h"
#include "game/match/skills/skill_replication.h"
#include "game/match/testing/match_dog_test_support.h"

namespace {

// An effect that notes the table size it was readied with and who used it.
class NotingEffect : public SkillReplication {
 public:
  // Points at the fixture's list; it must be set before the effect is readied, as both overrides
  // use it unchecked.
  std::vector<std::string>* notes = nullptr;
  void Initialization() override {
    notes->push_back("init " + std::to_string(_skillCenter ? _skillCenter->playerList.size() : 0));
  }
  void Skill(int playerID) override { notes->push_back("skill by " + std::to_string(playerID)); }
};

struct TutorialSkillCenterTest : MatchDogTesting::MatchDogTest {
  std::vector<std::string> notes;
  Tutorial_SkillCenter* center = nullptr;
  std::vector<MatchDog::Parts> dogs;

  // Dogs with these player numbers, listed in this order.
  void Participants(const std::vector<int>& numbers) {
    DogInfo& breed = Breed();
    engine::GameObject* go = engine::GameObject::Create("SkillCenter");
    center = go->AddComponent<Tutorial_SkillCenter>();
    auto* effect = go->AddComponent<NotingEffect>();
    effect->skillID = Skill_ID::WHISTLE;
    effect->notes = &notes;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      // The index in dogs is the place in the list, not the player number: with {0, 3, 1, 5},
      // dogs[1] holds number 3.
      dogs.push_back(Dog(breed, {3.0f * static_cast<float>(i), 0, 0}, 0, numbers[i]));
      center->playerListArray.emplace_back(dogs.back().net);
    }
  }
  void Use(int player) {
    Zelvo::Notifications<int, int>::Invoke(UsedEvents::PlayerUsesSkill, player, static_cast<int>(Skill_ID::WHISTLE));
  }
};

TEST_F(TutorialSkillCenterTest, UntilInitializationASkillSeesOnlyThePlayer) {
  Participants({0, 1, 2, 3});
  engine::LogCapture log;
  Frames(1);
  Use(0);
  EXPECT_TRUE(notes.empty()) << "the dogs settle for three frames first";
  // Four frames have now run in all, one past the three for settling.
  Frames(3);
  ASSERT_EQ(center->playerList.size(), 1u);
  EXPECT_EQ(center->playerList[0].Get(), dogs[0].net);
  EXPECT_EQ(center->playerListMovement[0].Get(), dogs[0].movement);
  EXPECT_EQ(notes, (std::vector<std::string>{"init 1"}));

  // The match start is not this center's signal.
  Zelvo::Notifications<>::Invoke(UsedEvents::StartMatch);
  EXPECT_EQ(center->playerList.size(), 1u);
  notes.clear();
  log.Clear();
  Use(0);
  // Player 2 has no entry in the one-entry table, so this use ends in a warning and leaves no
  // note.
  Use(2);
  EXPECT_EQ(notes, (std::vector<std::string>{"skill by 0"}));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "player 2, who is not in this match"));

  notes.clear();
  center->Initialize();
  ASSERT_EQ(center->playerList.size(), 4u);
  EXPECT_EQ(center->playerListGlorp[3].Get(), dogs[3].glorp);
  EXPECT_EQ(center->StunTimer(3), 0);
  Use(2);
  EXPECT_EQ(notes, (std::vector<std::string>{"init 4", "skill by 2"}));
}

TEST_F(TutorialSkillCenterTest, ANumberNobodyHoldsIsFilledWithTheFirstParticipant) {
  Participants({0, 3, 1, 5});
  Frames(4);
  center->Initialize();
  // Numbers run from 0 to 3 here, so dogs[3], which holds 5, gets no entry.
  ASSERT_EQ(center->playerList.size(), 4u);
  EXPECT_EQ(center->playerList[0].Get(), dogs[0].net);
  EXPECT_EQ(center->playerList[1].Get(), dogs[2].net);
  EXPECT_EQ(center->playerList[2].Get(), dogs[0].net) << "nobody is number 2";
  EXPECT_EQ(center->playerList[3].Get(), dogs[1].net);
  EXPECT_EQ(center->playerListMovement[2].Get(), dogs[0].movement);
}

// Everyone let in while the dogs still settle stays in: the player-only
// table does not come after it.
TEST_F(TutorialSkillCenterTest, AnEarlyInitializationIsNotUndone) {
  Participants({0, 1, 2, 3});
  Frames(1);
  center->Initialize();
  // Runs past the moment the player-only step would come; a second "init" note would show that it
  // had.
  Frames(5);
  EXPECT_EQ(center->playerList.size(), 4u);
  EXPECT_EQ(notes, (std::vector<std::string>{"init 4"}));
}

TEST_F(TutorialSkillCenterTest, NoParticipantsIsLoggedAndUsesAreDropped) {
  Participants({});
  engine::LogCapture log;
  Frames(4);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no player among the participants"));
  center->Initialize();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "the tables stay as they are"));
  Use(0);
  // Even with nobody listed the effect is readied once with a table of one entry; the refused
  // Initialize adds no second note.
  EXPECT_EQ(notes, (std::vector<std::string>{"init 1"}));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "player 0, who is not in this match"));
}

}  // namespace
