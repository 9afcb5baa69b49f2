/*
 * Builds dog models from the shipped assets and from small broken ones, and checks what
 * DogModel::Create returns, which components it attaches and what it logs. The first two tests run
 * on the real content: the operation names gathered from the animation graph and the timelines are
 * compared with what each catalogue model can receive. The BrokenModels fixture instead points the
 * application's asset path at a temporary folder that links to the shipped folders and adds a Test
 * folder. The path has to be restored before the next test loads anything.
 */
#include "game/foundation/dog_model.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/animation/animator.h"
#include "engine/app/application.h"
#include "engine/files/assets.h"
#include "engine/app/log.h"
#include "engine/testing/log_capture.h"
#include "game/foundation/dog_effects.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/testing/dog_test_support.h"

namespace {

using DogTesting::DogTest;

// Every operation a shipped animation or timeline calls by name has a
// receiver on the model, so no authored call is lost to a typo.
std::vector<std::string> CalledByName() {
  // Names are kept as found, duplicates included, since the caller only asks for each whether some
  // component receives it.
  std::vector<std::string> names;
  const auto graph = engine::Assets::LoadJson("Animation/Dog");
  for (const auto& layer : (*graph)["layers"])
    for (const auto& state : layer["states"])
      if (state.contains("events"))
        for (const auto& e : state["events"]) names.push_back(e["function"]);
  for (const auto& entry : std::filesystem::directory_iterator(engine::Application::AssetPath() / "Dogs/Timelines")) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    const auto t = nlohmann::json::parse(in);
    for (const auto& e : t["events"]) names.push_back(e["function"]);
  }
  return names;
}

TEST_F(DogTest, EveryCatalogueModelBuildsCleanlyWithItsParts) {
  const auto catalogue = DogList::Load("Dogs/DogList");
  ASSERT_TRUE(catalogue);
  // Gathered once, because the names depend on the graph and the timelines and not on the model
  // under test.
  const auto called = CalledByName();
  ASSERT_FALSE(called.empty());
  for (const DogInfo& info : catalogue->list) {
    for (const std::string& asset : {info.dogPrefab, info.dogPrefabMainMenu}) {
      SCOPED_TRACE(asset);
      // Opened before Create and anew for each asset, so the counts below cover this model's build
      // alone.
      engine::LogCapture log;
      engine::GameObject* model = DogModel::Create(asset);
      ASSERT_NE(model, nullptr);
      EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
      EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
      // With no name of its own, a model is called after the part behind the last slash:
      // "Dogs/Models/Labrador" has it at index 11, so the text from 12 on gives "Labrador".
      EXPECT_EQ(model->Name(), asset.substr(asset.rfind('/') + 1));
      // The animator comes first, so it poses the bones before the dog's late step.
      EXPECT_NE(dynamic_cast<engine::Animator*>(model->components()[1].get()), nullptr);
      auto* dog = model->GetComponent<DogAnimator>();
      ASSERT_NE(dog, nullptr);
      EXPECT_TRUE(dog->headTransform && dog->mouthSpot && dog->ballSocket && dog->endHead);
      EXPECT_EQ(dog->maxHeadLookAtPoints.size(), 2u);
      EXPECT_TRUE(dog->happyBreaker && dog->sadBreaker && dog->shakeTail && dog->callingBreaker);
      auto* particles = model->GetComponent<DogParticles>();
      ASSERT_NE(particles, nullptr);
      EXPECT_TRUE(particles->dogRenderer && particles->charmedParticles && particles->whistleParticles);
      // The path is the only sign used here of a home dog; the digging effects, the menu animator
      // and the sounds' flag must all agree with it.
      const bool home = asset.find("MainMenu") != std::string::npos;
      EXPECT_EQ(model->GetComponent<DogDiggingParticles>() != nullptr, home);
      EXPECT_EQ(model->GetComponent<DogAnimatorMenu>() != nullptr, home);
      EXPECT_EQ(model->GetComponent<DogSounds>()->isMenuDog, home);
      for (const std::string& name : called) {
        bool received = false;
        // One receiver among the components is enough, so the answers are or-ed together.
        for (const auto& c : model->components()) received |= c->HasMethod(name);
        EXPECT_TRUE(received) << name;
      }
      Frames(3);
      EXPECT_EQ(dog->animator()->CurrentStateName(), "Idle");
      // Counted again because the three frames ran the components' first updates, which can warn
      // about content that the build accepted.
      EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
      // Removed at once, so that this model does not run along during the next one's frames.
      engine::World::Get().DestroyImmediate(model);
    }
  }
}

TEST_F(DogTest, EachBreedHasItsOwnParticles) {
  // A dynamic_cast of a null pointer gives null, so a model without particles fails the check in
  // the same way as one with another breed's.
  const std::pair<const char*, bool (*)(DogParticles*)> breeds[] = {
      {"Dogs/Models/Labrador", [](DogParticles* p) { return dynamic_cast<LabradorParticles*>(p) != nullptr; }},
      {"Dogs/Models/SanBernardo", [](DogParticles* p) { return dynamic_cast<SanBernardoParticles*>(p) != nullptr; }},
      {"Dogs/Models/ShibaInu", [](DogParticles* p) { return dynamic_cast<ShibaInuParticles*>(p) != nullptr; }},
      {"Dogs/Models/Yorkshire", [](DogParticles* p) { return dynamic_cast<YorkshireParticles*>(p) != nullptr; }}};
  for (const auto& [asset, is] : breeds) {
    engine::GameObject* model = DogModel::Create(asset);
    ASSERT_NE(model, nullptr) << asset;
    EXPECT_TRUE(is(model->GetComponent<DogParticles>())) << asset;
  }
}

// A folder of test assets beside the shipped ones.
struct BrokenModels : DogTest {
  std::filesystem::path dir;
  // Read while the fixture is constructed, before SetUp redirects the asset path, so TearDown can
  // put the real one back.
  std::filesystem::path shipped = engine::Application::AssetPath();

  void SetUp() override {
    DogTest::SetUp();
    // The process id keeps test runs going on at the same time out of each other's folder.
    dir = std::filesystem::temp_directory_path() / ("glorp-models-" + std::to_string(::getpid()));
    // An aborted run may have left a folder of the same name, and creating a link over an existing
    // one would throw.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "Test");
    for (const char* sub : {"Dogs", "Animation", "Effects", "Sounds", "Colors"})
      std::filesystem::create_directory_symlink(shipped / sub, dir / sub);
    engine::Application::SetAssetPath(dir);
  }
  void TearDown() override {
    engine::Application::SetAssetPath(shipped);
    // remove_all deletes the links themselves and does not follow them, so the shipped folders
    // stay whole.
    std::filesystem::remove_all(dir);
    DogTest::TearDown();
  }
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before Create reads it.
  void Write(const std::string& name, const std::string& json) { std::ofstream(dir / "Test" / (name + ".json")) << json; }
};

TEST_F(BrokenModels, MissingPiecesAreLoggedAndTheModelStillBuilds) {
  // Each override breaks one kind of reference (bone, timeline, feeling, sound, template), while
  // the keys left out come from the Labrador.
  Write("Partial", R"({"model": "Dogs/Models/Labrador", "name": "Partial",
      "animator": {"headTransform": "Root/NoHead", "happyBreaker": "Dogs/Timelines/Nope",
                   "feelingIdleBreakers": [{"feeling": "GRUMPY", "zones": []}]},
      "sounds": "Sounds/Dogs/Nope",
      "particles": {"particleSystemGO": "Effects/Nope"}})");
  engine::LogCapture log;
  engine::GameObject* model = DogModel::Create("Test/Partial");
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->Name(), "Partial");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "bone \"Root/NoHead\" (headTransform) not found"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "timeline \"Dogs/Timelines/Nope\""));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "the feeling of an idle-breaker record"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "sound asset \"Sounds/Dogs/Nope\""));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "template \"Effects/Nope\""));
  auto* dog = model->GetComponent<DogAnimator>();
  EXPECT_FALSE(dog->headTransform);
  EXPECT_TRUE(dog->sadBreaker);  // the rest came from the base model
  Frames(3);
}

TEST_F(BrokenModels, AModelWithoutASkeletonOrAGraphBuildsNothing) {
  Write("NoSkeleton", R"({"graph": "Animation/Dog"})");
  Write("NoGraph", R"({"skeleton": "Dogs/Models/Skeleton", "graph": "Animation/Nope"})");
  // A model that names itself as its base must end in an error and not in endless loading.
  Write("Loop", R"({"model": "Test/Loop"})");
  // "Test/Missing" is never written, which covers an asset that does not exist.
  for (const char* asset : {"Test/NoSkeleton", "Test/NoGraph", "Test/Loop", "Test/Missing"}) {
    engine::LogCapture log;
    EXPECT_EQ(DogModel::Create(asset), nullptr) << asset;
    EXPECT_GE(log.Count(engine::LogLevel::Error), 1u) << asset;
  }
}

}  // namespace
