/*
 * Drives the developer tools in an engine world and checks what they leave behind: mixer levels,
 * screenshot files, log lines, child objects and scene roots. A test either attaches a component
 * to an object made by the fixture or builds a whole test scene, then calls it or steps frames and
 * reads the result from the component or from a LogCapture opened beforehand. The data path and
 * the debug flag belong to the whole process, so the tests that change them put them back.
 * Everything after the scene table test compiles only with GLORP_DEBUG_TOOLS.
 */
#include "game/tools/dev_tools.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/math/random.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "engine/render/render_texture.h"
#include "engine/testing/log_capture.h"
#include "engine/ui/tree.h"
#include "framework/services/testing/frame_test_support.h"
#include "framework/core/notifications.h"
#include "framework/services/input/input_manager.h"
#include "framework/services/input/touch_ex.h"
#include "game/care/feels/feel_minigame.h"
#include "game/foundation/dog_animator.h"
#include "game/tools/game_scenes.h"
#include "game/tools/test_scenes.h"
#include "game/tools/testing/tools_fixture.h"

namespace {

namespace fs = std::filesystem;

bool Lists(const std::vector<std::string_view>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A build without the developer tools (or one reporting none) has no test
// scene in its table; a debug build has every one.
TEST(DebugTools, TestScenesAreInTheTableOnlyOfADebugBuild) {
#if GLORP_DEBUG_TOOLS
  for (const TestScenes::Entry& test : TestScenes::All()) EXPECT_TRUE(Lists(GameScenes::SceneNames(), test.name));
  engine::Application::SetDebugBuild(false);
  // The list is copied while the debug flag is off, and the flag goes back on before the
  // expectations run, so a failing one cannot leave it off for the tests that follow.
  const std::vector<std::string_view> release = GameScenes::SceneNames();
  engine::Application::SetDebugBuild(true);
  for (const TestScenes::Entry& test : TestScenes::All()) EXPECT_FALSE(Lists(release, test.name)) << test.name;
#else
  EXPECT_FALSE(engine::Application::IsDebugBuild());
  EXPECT_FALSE(Lists(GameScenes::SceneNames(), "TestDogsPostmatchMinigames"));
#endif
  EXPECT_TRUE(Lists(GameScenes::SceneNames(), "MainMenu"));
}

#if GLORP_DEBUG_TOOLS

using DevToolsTest = ToolsTesting::ToolsTest;

// Music follows the negative square of the slider, SFX the slider itself, both held between -80
// and 0. A slider at -8 gives -(8 * 8) = -64 for music and -8 for SFX; at -10 the music's -100 is
// held at -80; at 3 both are 0, so a positive slider must not be squared into -9.
TEST_F(DevToolsTest, TheAudioPanelKeepsItsFormulaWithinTheMixersRange) {
  engine::GameObject* go = Make("DebugPanel");
  auto* panel = go->AddComponent<DebugPanel>();
  panel->audioMixer = engine::AudioMixer::Create("Mixer");
  panel->audioMixer->ExposeParameter("MusicVolume", 0);
  panel->audioMixer->ExposeParameter("SFXVolume", 0);
  auto* music = engine::tree::SliderOn(go, "Music");
  auto* sfx = engine::tree::SliderOn(go, "SFX");
  // The range reaches past every case, from -90 to 3, so a level held at -80 or 0 was held by the
  // panel and not by the slider.
  music->SetMinValue(-100);
  sfx->SetMinValue(-100);
  sfx->SetMaxValue(10);
  music->SetMaxValue(10);
  panel->musicSlider = music;
  panel->sfxSlider = sfx;
  const struct {
    float slider;
    float music;
    float sfx;
  } cases[] = {{-0.5f, -0.25f, -0.5f}, {0, 0, 0}, {-8, -64, -8}, {-10, -80, -10}, {-90, -80, -80}, {3, 0, 0}};
  for (const auto& c : cases) {
    music->SetValueWithoutNotify(c.slider);
    sfx->SetValueWithoutNotify(c.slider);
    panel->OnMusicVolumeChanged();
    panel->OnSFXVolumeChanged();
    // Starts at a level that no case expects, so a value left untouched cannot pass for a result.
    float db = 1;
    ASSERT_TRUE(panel->audioMixer->GetFloat("MusicVolume", db));
    EXPECT_FLOAT_EQ(db, c.music) << c.slider;
    ASSERT_TRUE(panel->audioMixer->GetFloat("SFXVolume", db));
    EXPECT_FLOAT_EQ(db, c.sfx) << c.slider;
  }
}

TEST_F(DevToolsTest, TheScreenshotSaverMakesItsFolderAndNumbersOnFromTheHighestFile) {
  const fs::path previous = engine::Application::DataPath();
  // The process id keeps two runs on one machine out of each other's folder. Ids are used again in
  // time, so leftovers are removed first; otherwise the numbering might not begin at 0.png.
  const fs::path data = fs::temp_directory_path() / ("dev-tools-test-" + std::to_string(::getpid()));
  fs::remove_all(data);
  engine::Application::SetDataPath(data);
  engine::GameObject* go = Make("Camera");
  auto* camera = go->AddComponent<engine::Camera>();
  camera->targetTexture = engine::RenderTexture::Create(8, 6);
  auto* saver = go->AddComponent<SaveRenderTextureToFile>();
  engine::RenderTexture* active = engine::RenderTexture::active();
  ASSERT_TRUE(saver->CamCapture());
  ASSERT_TRUE(saver->CamCapture());
  EXPECT_EQ(engine::RenderTexture::active(), active);  // the render target before is back
  EXPECT_TRUE(fs::exists(data / "PANTALLAZO" / "0.png"));
  EXPECT_TRUE(fs::exists(data / "PANTALLAZO" / "1.png"));
  // A later saver goes on from the highest number there, not over it.
  std::ofstream(data / "PANTALLAZO" / "7.png") << "x";
  // The folder now holds 0.png, 1.png, 7.png and a text file. The gap from 2 to 6 stays open, the
  // text file must not upset the count, and the next picture is 8.png, which leaves FileCounter at
  // 9.
  std::ofstream(data / "PANTALLAZO" / "notes.txt") << "x";
  auto* later = Make("Camera2")->AddComponent<SaveRenderTextureToFile>();
  later->gameObject()->AddComponent<engine::Camera>()->targetTexture = engine::RenderTexture::Create(4, 4);
  ASSERT_TRUE(later->CamCapture());
  EXPECT_TRUE(fs::exists(data / "PANTALLAZO" / "8.png"));
  EXPECT_EQ(later->FileCounter, 9);
  // Without a target texture nothing is written.
  engine::LogCapture log;
  auto* blind = Make("Blind")->AddComponent<SaveRenderTextureToFile>();
  EXPECT_FALSE(blind->CamCapture());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no camera with a target texture"));
  engine::Application::SetDataPath(previous);
  fs::remove_all(data);
}

TEST_F(DevToolsTest, TheRandomCheckReseedsTheSharedGeneratorAndLogsTenNumbersAndTheirSum) {
  // The test draws the same ten numbers itself, from the seed the component must set. It adds them
  // in float and in the order drawn, since another order could round differently and the sums are
  // compared as text.
  engine::Random::InitState(547888);
  float expected = 0;
  for (int i = 0; i < 10; ++i) expected += engine::Random::Range(0.0f, 100.0f);
  // Moves the shared generator to another sequence, so the sums agree only if the component sets
  // its seed again before drawing.
  engine::Random::InitState(1);
  engine::LogCapture log;
  Make("Random")->AddComponent<TestRandomGenerator>();
  Frame();
  ASSERT_EQ(log.Lines().size(), 11u);
  EXPECT_EQ(log.Lines().back().text, "Sum: " + std::to_string(expected));
}

TEST_F(DevToolsTest, TheVelocityCheckLogsAnErrorOutsideItsBand) {
  engine::GameObject* go = Make("Mover");
  go->AddComponent<TestDebugVelocity>();
  engine::LogCapture log;
  // The object stands still in this frame, and its lines are dropped so that the loop reads those
  // of a measured move.
  Frame();
  log.Clear();
  const struct {
    float step;
    engine::LogLevel level;
  } cases[] = {{0.06f, engine::LogLevel::Info}, {0.1f, engine::LogLevel::Error}, {0.01f, engine::LogLevel::Error}};
  for (const auto& c : cases) {
    // Added to the current position, so each frame covers exactly one step. Of the three, 0.06
    // lies within the band, 0.1 is too fast and 0.01 too slow, which tries both edges.
    go->transform()->SetPosition(go->transform()->position() + engine::Vector3{c.step, 0, 0});
    Frame();
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines().back().level, c.level) << c.step;
    EXPECT_TRUE(log.Lines().back().text.starts_with("V = ")) << c.step;
  }
}

// A minigame that only notes what it was started with.
class NotingMinigame final : public FeelMinigame {
 public:
  // Borrowed from the test and used without a null check, so it must be set before the first
  // start.
  std::vector<std::pair<std::string, std::string>>* starts = nullptr;
  void MinigameStart(DogAnimator* dog, engine::GameObject* cam, FeelsMinigameHost* menu) override {
    FeelMinigame::MinigameStart(dog, cam, menu);
    starts->emplace_back(gameObject()->Name(), dog ? dog->gameObject()->Name() : "none");
    EXPECT_EQ(menu, nullptr);
    EXPECT_TRUE(cam && cam->Name() == "Cam");
  }

 protected:
  void MinigameUpdate() override {}
};

TEST_F(DevToolsTest, TheBenchClearsTheCameraAndTheSticksThenStartsTheChosenMinigameOnTheChosenDog) {
  engine::GameObject* root = Make("Bench");
  auto* bench = root->AddComponent<TestMiniGame>();
  engine::GameObject* cam = engine::tree::Child(root, "Cam");
  bench->cam = cam->AddComponent<engine::Camera>();
  engine::tree::Child(cam, "LeftOver1");
  engine::tree::Child(cam, "LeftOver2");
  for (const char* name : {"Dog0", "Dog1"}) {
    engine::GameObject* dog = engine::tree::Child(root, name);
    dog->AddComponent<DogAnimator>();
    bench->dogs.emplace_back(dog);
  }
  std::vector<std::pair<std::string, std::string>> started;
  for (const char* name : {"Pet", "Stick"}) {
    auto* minigame = engine::tree::Child(root, name)->AddComponent<NotingMinigame>();
    minigame->starts = &started;
    bench->minigames.emplace_back(minigame);
  }
  engine::tree::Child(bench->dogs[1].Get(), "Stick(Clone)");
  // Both calls come before a frame runs. Two entries in the list would mean that the older reset
  // had gone on as well; the one expected pair is Stick with Dog1, index 1 in both lists.
  bench->EnableMinigame(1);
  bench->EnableDog(1);  // the newer reset takes over
  Frames(12);
  EXPECT_EQ(cam->transform()->childCount(), 0);
  EXPECT_EQ(bench->dogs[1]->transform()->childCount(), 0);
  EXPECT_FALSE(bench->dogs[0]->activeSelf());
  EXPECT_TRUE(bench->dogs[1]->activeSelf());
  EXPECT_FALSE(bench->minigames[0]->enabled());
  EXPECT_EQ(started, (std::vector<std::pair<std::string, std::string>>{{"Stick", "Dog1"}}));
  // No dog active: the minigame restarts without one.
  bench->dogs[1]->SetActive(false);
  // With both dogs inactive the minigame stays chosen and starts again with a null dog, which
  // NotingMinigame writes down as "none".
  bench->RestartDog();
  Frames(5);
  EXPECT_EQ(started.back(), (std::pair<std::string, std::string>{"Stick", "none"}));
  // An id out of range changes nothing.
  engine::LogCapture log;
  // The bench holds two dogs and two minigames, so 5 lies past the end and -1 before the start;
  // each call warns and leaves the current choice alone.
  bench->EnableDog(5);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "there is no dog 5"));
  bench->EnableMinigame(-1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "there is no minigame -1"));
  EXPECT_TRUE(bench->minigames[1]->enabled());
}

TEST_F(DevToolsTest, TheBenchWithNoMinigameChosenStartsNone) {
  auto* bench = Make("Bench")->AddComponent<TestMiniGame>();
  std::vector<std::pair<std::string, std::string>> started;
  auto* minigame = engine::tree::Child(bench->gameObject(), "Pet")->AddComponent<NotingMinigame>();
  // Set although no start is expected, so that a wrong one shows up as an entry in the list
  // instead of a null dereference.
  minigame->starts = &started;
  minigame->SetEnabled(false);
  bench->minigames.emplace_back(minigame);
  engine::LogCapture log;
  bench->RestartMinigame();
  Frames(2);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "no minigame is active"));
  EXPECT_TRUE(started.empty());
}

// Every feels minigame of the bench scene, restarted twice: what the camera
// holds afterwards is one play's props, nothing else stays in the world,
// and touches before and after the bench goes reach nothing destroyed.
TEST_F(DevToolsTest, ABenchMinigameRestartedTwiceLeavesNoStrayObject) {
  engine::LogCapture log;
  for (const TestScenes::Entry& test : TestScenes::All())
    if (test.name == TestScenes::PostmatchMinigames) test.build();
  engine::GameObject* root = engine::GameObject::Find("TestMiniGame");
  ASSERT_NE(root, nullptr);
  made.emplace_back(root);
  auto* bench = root->GetComponent<TestMiniGame>();
  ASSERT_EQ(bench->minigames.size(), 5u);
  ASSERT_EQ(bench->dogs.size(), 2u);
  engine::Transform* cam = bench->cam->transform();
  // Raises a press at (128, 96) and its release on the shared event bus. Whatever is still
  // subscribed hears them, including a play that was replaced or destroyed without unsubscribing.
  const auto touch = [] {
    Zelvo::Raise(Zelvo::In::InputManager::kTouchStartEvent, std::make_shared<Zelvo::In::TouchEx>(0, 128.0f, 96.0f));
    Zelvo::Raise(Zelvo::In::InputManager::kTouchEndEvent, std::make_shared<Zelvo::In::TouchEx>(0));
  };
  for (int id = 0; id < 5; ++id) {
    bench->EnableMinigame(id);
    Frames(12);
    ASSERT_TRUE(bench->minigames[static_cast<std::size_t>(id)]->Started()) << id;
    EXPECT_EQ(bench->selectedDog(), bench->dogs[0].Get());
    // The baseline is one running play. After two restarts the camera must hold exactly as many
    // children, while the world may hold fewer objects but not more.
    const std::size_t objects = engine::World::Get().AllObjects().size();
    const int props = cam->childCount();
    for (int again = 0; again < 2; ++again) {
      bench->RestartMinigame();
      touch();
      Frames(props + 3);
    }
    EXPECT_TRUE(bench->minigames[static_cast<std::size_t>(id)]->Started()) << id;
    EXPECT_EQ(cam->childCount(), props) << id;
    EXPECT_LE(engine::World::Get().AllObjects().size(), objects) << id;
  }
  engine::DestroyImmediate(root);
  touch();
  Frames(3);
  for (const auto& line : log.Lines()) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
}

TEST_F(DevToolsTest, TheBackendScreenShowsTheErrorFromTheSecondFailedSignIn) {
  engine::GameObject* go = Make("Screen");
  auto* screen = go->AddComponent<GameSparksUITest>();
  engine::Text* error = engine::tree::Label(go, "Error", "");
  error->gameObject()->SetActive(false);
  screen->_error = error;
  engine::GameObject* connect = engine::tree::Child(go, "Connect");
  connect->SetActive(false);
  screen->_connectPanel = connect;
  // The first failure only opens the connect panel and the second adds the error text, so the
  // screen has to remember the earlier one.
  screen->OnLoginError();
  EXPECT_TRUE(connect->activeSelf());
  EXPECT_FALSE(error->gameObject()->activeSelf());
  screen->OnLoginError();
  EXPECT_TRUE(error->gameObject()->activeSelf());
  EXPECT_EQ(error->text, "Error: Login unsuccessfully");
  screen->OnLoggedIn();
  EXPECT_FALSE(connect->activeSelf());
}

TEST_F(DevToolsTest, EveryTestSceneBuildsAndRunsItsFirstFrames) {
  engine::LogCapture log;
  // Rows stand in the order of TestScenes::All(), as the loop compares names index by index. A new
  // scene needs a row here; the size check fails until it has one.
  const struct {
    std::string_view scene;
    const char* root;
  } roots[] = {{TestScenes::PostmatchMinigames, "TestMiniGame"}, {TestScenes::Backend, "BackendTest"}, {TestScenes::Tools, "DebugTools"}};
  ASSERT_EQ(std::size(roots), TestScenes::kCount);
  for (std::size_t i = 0; i < TestScenes::kCount; ++i) {
    const TestScenes::Entry& test = TestScenes::All()[i];
    ASSERT_EQ(test.name, roots[i].scene);
    test.build();
    // Earlier roots stay in the world as the loop goes on, so each scene also runs beside those
    // before it and needs a root name of its own.
    engine::GameObject* root = engine::GameObject::Find(roots[i].root);
    ASSERT_NE(root, nullptr) << test.name;
    made.emplace_back(root);
    Frames(3);
  }
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
  EXPECT_TRUE(log.Contains("Sum: "));  // the random check ran
  auto* bench = engine::GameObject::Find("TestMiniGame")->GetComponent<TestMiniGame>();
  ASSERT_NE(bench, nullptr);
  EXPECT_EQ(bench->dogs.size(), 2u);
  EXPECT_EQ(bench->minigames.size(), 5u);
}

#endif  // GLORP_DEBUG_TOOLS

}  // namespace
