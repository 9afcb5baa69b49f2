/*
 * Checks the Utils helpers along with PlayerPrefs, DebugLog and Const. Screen size, clock, data
 * path and log sink are process-wide, so each test sets the ones it relies on, and the clock and
 * sink are taken out again afterwards. The ray test builds a small scene around a camera, and the
 * HTTP test steps the world until both of its requests have ended.
 */
#include "framework/core/utils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/app/application.h"
#include "engine/render/camera.h"
#include "engine/app/log.h"
#include "engine/testing/log_capture.h"
#include "engine/time/time.h"
#include "engine/objects/world.h"
#include "framework/core/const.h"
#include "framework/core/debug_log.h"
#include "framework/core/player_prefs.h"

namespace Zelvo {
namespace {

TEST(PlayerPrefs, BooleansAreOneOrZero) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("glorp-prefs-" + std::to_string(::getpid()));
  engine::Application::SetDataPath(dir);
  PlayerPrefs::SetInt("two", 2);
  // A stored 2 reads as false even with a default of true: only 1 is true, and the default serves
  // absent keys alone.
  EXPECT_FALSE(PlayerPrefs::GetBool("two", true));
  EXPECT_TRUE(PlayerPrefs::GetBool("absent", true));
  PlayerPrefs::SetBool("flag", true);
  EXPECT_EQ(PlayerPrefs::GetInt("flag", 0), 1);
  EXPECT_TRUE(PlayerPrefs::GetBool("flag"));
  PlayerPrefs::Save();
  std::filesystem::remove_all(dir);
}

TEST(DebugLog, IsSilentUnlessASinkIsInstalled) {
  engine::LogCapture log;
  DebugLog::LogError("Data saved");
  EXPECT_TRUE(log.Lines().empty());
  std::vector<std::string> seen;
  DebugLog::SetSink([&](DebugLog::Kind, std::string_view s) { seen.emplace_back(s); });
  DebugLog::Log("hello");
  // The sink holds a reference to the local vector, so it must be taken out before the test
  // returns.
  DebugLog::SetSink({});
  EXPECT_EQ(seen, (std::vector<std::string>{"hello"}));
}

TEST(Const, Values) {
  EXPECT_STREQ(Const::GAMEDATA_FILENAME, "data.xml");
  EXPECT_EQ(Const::MIN_TOUCH_DISTANCE_SQR, 400);
  EXPECT_STREQ(Const::PLAYER_PREFS_GAME_DATA_KEY, "Gamedata");
  EXPECT_EQ(Const::MAX_SFX_AUDIO_AT_TIME, 8);
}

TEST(Utils, IsURLValidAcceptsOnlyAbsoluteHttp) {
  struct Case {
    const char* url;
    bool valid;
  } cases[] = {
      {"http://example.com/path/file.json", true},
      {"HTTP://example.com/", true},
      {"https://example.com/path", false},
      {"ftp://example.com/", false},
      {"/relative/path", false},
      {"example.com/path", false},
      {"", false},
      {"http://", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Utils::IsURLValid(c.url), c.valid) << c.url;
}

// The last case lies just above the midpoint of the two ratios, about 1.556, and so counts as
// 16:9.
TEST(Utils, AspectRatio) {
  struct Case {
    int w, h;
    bool is16_9;
  } cases[] = {{1920, 1080, true}, {1024, 768, false}, {1560, 1000, true}};
  for (const auto& c : cases) {
    engine::Screen::SetResolution(c.w, c.h);
    EXPECT_EQ(Utils::AspectRatio16_9(), c.is16_9) << c.w << "x" << c.h;
  }
}

TEST(Utils, UnixTimestampDropsTheFractionAndPasses2038) {
  // 1900 ms is 1.9 seconds, of which the whole part, 1, must remain.
  auto clock = std::make_shared<engine::ManualClock>(1900);
  engine::Time::SetClock(clock);
  EXPECT_EQ(Utils::GetUnixTimestamp(), 1);
  // In seconds this is above 2147483647, the largest signed 32-bit value, so a narrower result
  // would fail here.
  clock->SetUtcNowUnixMs(4102444800000);  // 2100-01-01
  EXPECT_EQ(Utils::GetUnixTimestamp(), 4102444800);
  engine::Time::SetClock(nullptr);
}

TEST(Utils, PairsCompareByValueAndHashBySum) {
  using IntPair = Utils::Pair<int, int>;
  IntPair a(1, 2), b(2, 1), c(1, 2);
  EXPECT_EQ(a.GetHashCode(), 3);
  // The hash is a plain sum, so swapped pairs collide although they are not equal.
  EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a == c);
  // The cast gives the template a pair type to deduce; a bare nullptr has none.
  EXPECT_FALSE(a.Equals(static_cast<IntPair*>(nullptr)));

  using ObjPair = Utils::Pair<std::shared_ptr<int>, std::shared_ptr<int>>;
  // Shared pointers compare by address, so equal pairs must share the same object, not merely an
  // equal number.
  auto three = std::make_shared<int>(3), one = std::make_shared<int>(1), two = std::make_shared<int>(2);
  ObjPair p1(three, nullptr), p2(three, nullptr);
  EXPECT_TRUE(p1 == p2);
  ObjPair q1(nullptr, one), q2(two, one);
  // The second members match, but a first member missing on one side only already makes the pairs
  // differ.
  EXPECT_FALSE(q1 == q2);
  // The values are the same as in a, but int and long are different types, and Equals is false for
  // any type mismatch.
  Utils::Pair<int, long> other(1, 2);
  EXPECT_FALSE(a.Equals(&other));
}

TEST(Utils, LayerToInt) {
  EXPECT_EQ(Utilities::Utils::LayerToInt("Default"), 1);
  EXPECT_EQ(Utilities::Utils::LayerToInt("UI"), 1 << 5);
  // Bit 31 is the sign bit, so the mask comes back as a negative int.
  EXPECT_EQ(Utilities::Utils::LayerToInt("No such layer"), static_cast<int>(0x80000000u));
}

TEST(Utils, GetCopyOfCopiesOnlyBetweenTheSameType) {
  auto* go = engine::GameObject::Create("Colliders");
  auto* sphere = go->AddComponent<engine::SphereCollider>();
  auto* box = go->AddComponent<engine::BoxCollider>();
  engine::SphereCollider source;
  source.SetRadius(4);
  EXPECT_EQ(Utilities::Utils::GetCopyOf(sphere, &source), sphere);
  EXPECT_EQ(sphere->radius(), 4);
  // The types differ, so nothing is copied and the box keeps its size of 1, checked next.
  EXPECT_EQ(Utilities::Utils::GetCopyOf(box, &source), nullptr);
  EXPECT_EQ(box->size().x, 1);
  // Adds a second sphere collider to the same object and copies the radius into that one.
  auto* added = Utilities::Utils::AddComponent(go, &source);
  EXPECT_EQ(added->radius(), 4);
}

TEST(Utils, CameraRayHitsTheObjectUnderTheScreenPoint) {
  engine::Screen::SetResolution(1920, 1080);
  auto* cam = engine::GameObject::Create("Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<engine::Camera>();
  auto* target = engine::GameObject::Create("Target");
  target->transform()->SetPosition({0, 0, 10});
  target->AddComponent<engine::SphereCollider>();
  auto* ignored = engine::GameObject::Create("Ignored");
  // Stands in front of the target on the same ray, so the checks show both that its layer is not
  // reported and that it does not hide what lies behind.
  ignored->transform()->SetPosition({0, 0, 5});
  ignored->SetLayer(engine::LayerMask::kIgnoreRaycast);
  ignored->AddComponent<engine::SphereCollider>();
  // This point is the centre of the 1920x1080 screen, in line with the objects placed at x = y =
  // 0.
  EXPECT_TRUE(Utils::IsCameraRayHittingGameObject({960, 540, 0}, target));
  EXPECT_FALSE(Utils::IsCameraRayHittingGameObject({960, 540, 0}, ignored));
  EXPECT_FALSE(Utils::IsCameraRayHittingGameObject({10, 10, 0}, target));

  auto* flat = engine::GameObject::Create("Flat");
  flat->transform()->SetPosition({0, 0, 3});
  flat->AddComponent<engine::CircleCollider2D>();
  // The object sits at z 3 while the point is given z 10: the 2D test compares x and y only.
  EXPECT_TRUE(Utils::IsCameraRayHittingGameObject2D({960, 540, 10}, flat));
  EXPECT_FALSE(Utils::IsCameraRayHittingGameObject2D({0, 0, 10}, flat));
}


// An empty component, there only to run the routines.
struct Host : engine::Component {};

TEST(Utils, HttpGetByUrlDeliversTheBodyOrLogsTheError) {
  auto file = std::filesystem::temp_directory_path() / ("glorp-http-" + std::to_string(::getpid()) + ".txt");
  std::ofstream(file) << "hello body";
  auto* host = engine::GameObject::Create("Host")->AddComponent<Host>();
  std::string received;
  // A file address exercises the success path without a server.
  host->StartRoutine(Utils::HttpGetByUrl("file://" + file.string(),
                                         Callback<std::string>([&](const std::string& s) { received = s; })));
  // Set up before the failing request starts, so its log line cannot be missed.
  engine::LogCapture log;
  bool called = false;
  host->StartRoutine(Utils::HttpGetByUrl("http://127.0.0.1:1/", Callback<std::string>([&](const std::string&) {
                                           called = true;
                                         })));
  // Ends once the body has arrived and the error is logged, or after 600 rounds, so a stuck
  // request fails the checks instead of hanging the test.
  for (int i = 0; i < 600 && (received.empty() || !log.Contains("Error: ")); ++i) {
    engine::World::Get().Step(1.0f / 30.0f);
    // World steps advance game time only; the sleep gives the requests real time to finish.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(received, "hello body");
  EXPECT_FALSE(called);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Error: "));
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace Zelvo
