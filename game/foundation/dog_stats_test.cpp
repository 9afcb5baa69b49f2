/*
 * Checks the display stats against a dog whose figures lie exactly on the scale's bounds, so that
 * expected values can be worked out by hand. The fixture installs a data manager with two dog
 * records, and the tests set the level of the second before asking for stats.
 */
#include "game/foundation/dog_stats.h"

#include <gtest/gtest.h>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/testing/log_capture.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/testing/foundation_test_support.h"

namespace {

using FoundationTesting::FoundationTest;

// A dog at the bottom of every stat bound at level 1 and at the top at full level.
DogInfo BoundDog() {
  // For charge time and spread time the Min field holds the larger number, because it is the level
  // 1 value and shorter times score higher.
  DogInfo dog;
  dog.id = 1;
  dog.speedMovementMin = 6, dog.speedMovementMax = 13;
  dog.grassSpeedMovementMin = 4, dog.grassSpeedMovementMax = 8;
  dog.peeTankTimeMin = 8, dog.peeTankTimeMax = 16;
  dog.peeChargeTimeMin = 6, dog.peeChargeTimeMax = 2;
  dog.glorpMovementRadiusMin = 1.5f, dog.glorpMovementRadiusMax = 3.5f;
  dog.glorpStoppedRadiusMin = 2.5f, dog.glorpStoppedRadiusMax = 4.5f;
  dog.glorpSpreadTimeMin = 3, dog.glorpSpreadTimeMax = 1;
  return dog;
}

struct DogStatsTest : FoundationTest {
  Data::DataManager* data = nullptr;
  void SetUp() override {
    FoundationTest::SetUp();
    data = engine::GameObject::Create("Root")->AddComponent<Data::DataManager>();
    services.Set(Comp::MainGame::dataManager, data);
    // Two entries make index 1 valid, which is the id BoundDog uses, and leave id 5 outside the
    // record.
    data->GameData().DogsData.resize(2);
  }
  void SetLevel(int level) { data->GameData().DogsData[1].level = level; }
};

void ExpectStats(engine::Vector3 v, float speed, float capacity, float glorp) {
  EXPECT_NEAR(v.x, speed, 1e-3f);
  EXPECT_NEAR(v.y, capacity, 1e-3f);
  EXPECT_NEAR(v.z, glorp, 1e-3f);
}

TEST_F(DogStatsTest, TheScaleRunsFromLevelOneToLevelTen) {
  const DogInfo dog = BoundDog();
  SetLevel(1);
  ExpectStats(DogStats::GetStatsValues(dog), 300, 300, 300);
  SetLevel(10);
  ExpectStats(DogStats::GetStatsValues(dog), 1000, 1000, 1000);
  SetLevel(12);
  ExpectStats(DogStats::GetStatsValues(dog), 1000, 1000, 1000);
  SetLevel(9);
  EXPECT_NEAR(DogStats::GetStatsValuesNextLevel(dog).y, 1000, 1e-3f);
  // Level 4 gives (4 - 1) / 9, a third of the way, so each stat is 300 plus a third of 700.
  SetLevel(4);
  ExpectStats(DogStats::GetStatsValues(dog), 300 + 700.0f / 3, 300 + 700.0f / 3, 300 + 700.0f / 3);
}

TEST_F(DogStatsTest, ThePreviousLevelOfALevelOneDogIsLevelOne) {
  const DogInfo dog = BoundDog();
  SetLevel(1);
  const auto now = DogStats::GetStatsValues(dog);
  const auto previous = DogStats::GetStatsValuesPreviousLevel(dog);
  EXPECT_EQ(previous.x, now.x);
  EXPECT_EQ(previous.y, now.y);
  EXPECT_EQ(previous.z, now.z);
  SetLevel(5);
  EXPECT_NEAR(DogStats::GetStatsValuesPreviousLevel(dog).x, DogStats::GetStatsValuesAtLevel(dog, 4).x, 1e-4f);
}

TEST_F(DogStatsTest, ValuesOutsideTheBoundsAreNotClamped) {
  DogInfo dog = BoundDog();
  // Speed 5 lies a seventh of the range below its bound and scores 200. Averaged with the grass
  // part's 300 that is 250. At level 10 speed 14 scores 1100, and with 1000 the mean is 1050.
  dog.speedMovementMin = 5, dog.speedMovementMax = 14;
  SetLevel(1);
  EXPECT_NEAR(DogStats::GetStatsValues(dog).x, 250, 1e-3f);
  SetLevel(10);
  EXPECT_NEAR(DogStats::GetStatsValues(dog).x, 1050, 1e-3f);
}

TEST_F(DogStatsTest, ADogMissingFromTheRecordIsShownAtLevelOne) {
  DogInfo dog = BoundDog();
  dog.id = 5;
  engine::LogCapture log;
  // All three stats at 300 show that the fallback is level 1.
  ExpectStats(DogStats::GetStatsValues(dog), 300, 300, 300);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no dog 5"));
}

}  // namespace
