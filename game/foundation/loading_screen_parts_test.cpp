// The loading screen's dog model and the rotating tips.
#include <gtest/gtest.h>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/ui/graphic.h"
#include "engine/objects/world.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/ls_load_selected_dog.h"
#include "game/foundation/matchmaking_tips.h"
#include "game/foundation/testing/foundation_test_support.h"

namespace {

// Gives each test a fresh data manager with the dog catalogue and makes it the one that the
// components under test look up.
struct LoadingScreenPartsTest : FoundationTesting::FoundationTest {
  Data::DataManager* data = nullptr;
  std::shared_ptr<const DogList> dogs;

  void SetUp() override {
    FoundationTest::SetUp();
    dogs = DogList::Load("Dogs/DogList");
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with a null
    // catalogue.
    ASSERT_TRUE(dogs);
    data = engine::GameObject::Create("Root")->AddComponent<Data::DataManager>();
    data->dogList = dogs;
    data->Initialize({});
    // LS_LoadSelectedDog reads this field when enabled and does nothing while it is null.
    services.Set(Comp::MainGame::dataManager, data);
  }

  // Authored inactive, set up, then shown: as a scene builder does.
  Matchmaking_Tips* Tips(int count, float refresh) {
    auto* go = engine::GameObject::Create("Tip");
    go->SetActive(false);
    go->AddComponent<engine::Text>();
    auto* tips = go->AddComponent<Matchmaking_Tips>();
    tips->PopulateTipsArray(count);
    tips->refreshTipTime = refresh;
    go->SetActive(true);
    return tips;
  }
  std::string Shown(Matchmaking_Tips* tips) { return tips->gameObject()->GetComponent<engine::Text>()->text; }
};

TEST_F(LoadingScreenPartsTest, TheSelectedDogsModelIsMadeOncePerSelection) {
  auto* panel = engine::GameObject::Create("LoadingPanel");
  panel->SetActive(false);
  auto* dog = panel->AddComponent<LS_LoadSelectedDog>();
  dog->dogList = dogs;
  data->GameData().SelectedDog = 2;

  // Enabling runs OnEnable; the component starts with dog -1, so selecting 2 counts as a change
  // and makes the model.
  panel->SetActive(true);
  engine::GameObject* model = dog->Model();
  ASSERT_NE(model, nullptr);
  // The id is kept because the pointer may not be used once the model is destroyed.
  const engine::ObjectId modelId = model->Id();
  EXPECT_EQ(model->Name(), dogs->GetDog(2)->dogPrefab);
  EXPECT_EQ(model->transform()->parent(), panel->transform());

  panel->SetActive(false);
  panel->SetActive(true);
  EXPECT_EQ(dog->Model(), model) << "same dog: the model is kept";

  panel->SetActive(false);
  data->GameData().SelectedDog = 0;
  panel->SetActive(true);
  // The old model is destroyed with Destroy, not at once, so a step has to pass before its id is
  // checked.
  engine::World::Get().Step();
  EXPECT_FALSE(engine::Object::IsAlive(modelId));
  ASSERT_NE(dog->Model(), nullptr);
  EXPECT_EQ(dog->Model()->Name(), dogs->GetDog(0)->dogPrefab);
  EXPECT_EQ(dog->ShownDogId(), 0);
}

TEST_F(LoadingScreenPartsTest, TipsGoOnFromTheLastOneSeen) {
  struct Case {
    int lastSeen;
    int firstShown;
  };
  // With five tips the valid indices are 0 to 4. Last seen 1 goes on to 2, 4 runs past the end and
  // wraps to 0, and -1, 99 and -7 also begin at 0.
  for (Case c : {Case{4, 0}, Case{-1, 0}, Case{1, 2}, Case{99, 0}, Case{-7, 0}}) {
    data->GameData().LastTipSeen = c.lastSeen;
    auto* tips = Tips(5, 3);
    EXPECT_EQ(tips->TipCounter(), c.firstShown) << c.lastSeen;
    EXPECT_EQ(Shown(tips), "LOADING_TIP_00" + std::to_string(c.firstShown)) << "no text loaded: the id";
    EXPECT_EQ(data->GameData().LastTipSeen, c.firstShown);
    // Removed before the next case, so that one tip object at a time works on LastTipSeen.
    engine::DestroyImmediate(tips->gameObject());
  }
}

TEST_F(LoadingScreenPartsTest, TipsRotateAndPauseAfterTheLastOne) {
  data->GameData().LastTipSeen = 0;
  // Tip 0 was seen last, so the run starts on tip 1, which is the last of two.
  auto* tips = Tips(2, 1.0f);
  EXPECT_EQ(Shown(tips), "LOADING_TIP_001");
  // Eleven steps of 0.1 make 1.1, just past the refresh time of 1.0, which leaves room for float
  // rounding.
  for (int i = 0; i < 11; ++i) engine::World::Get().Step(0.1f);
  EXPECT_EQ(tips->TipCounter(), -1) << "past the last tip";
  EXPECT_EQ(Shown(tips), "LOADING_TIP_001");
  EXPECT_EQ(data->GameData().LastTipSeen, -1);
  // Ten more steps reach 2.1 and pass the second refresh. Between the two, the counter is -1 while
  // the label keeps tip 1, so the pause lasts one refresh time.
  for (int i = 0; i < 10; ++i) engine::World::Get().Step(0.1f);
  EXPECT_EQ(Shown(tips), "LOADING_TIP_000");
  EXPECT_EQ(data->GameData().LastTipSeen, 0);
}

TEST_F(LoadingScreenPartsTest, NoTipsShowNothing) {
  auto* tips = Tips(0, 1.0f);
  // Three refresh times pass, so a rotation over an empty list would have shown itself.
  for (int i = 0; i < 30; ++i) engine::World::Get().Step(0.1f);
  EXPECT_EQ(Shown(tips), "");
}

}  // namespace
