#pragma once
// Test support for the game foundation: a fresh application-data folder
// (preferences and keys), a manual device clock and a backend clock the
// test sets.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/application.h"
#include "engine/time/time.h"
#include "framework/core/player_prefs.h"
#include "game/foundation/game_sparks_client.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"
#include "game/foundation/scenes_names.h"
#include "game/foundation/service_fields.h"

namespace FoundationTesting {

// A backend client whose only behaviour is its clock.
class ClockOnlyBackend : public Net::GameSparksClient {
 public:
  Zelvo::DateTime now{0, Zelvo::DateTimeKind::Utc};
  bool hasTime = false;

  Zelvo::DateTime ServerTimeNow() const override { return now; }
  bool HasServerTime() const override { return hasTime; }
  void WhenServerTimeKnown(Zelvo::Callback<>) override {}
  bool IsPlayerAuthenticated() const override { return false; }
  bool IsMatchmakingActive() const override { return false; }
  void DeviceLoginPlayer(std::string, AuthenticationCallback) override {}
  void LoginPlayer(std::string, std::string, AuthenticationCallback) override {}
  void GooglePlayLogin(std::string, std::string, AuthenticationCallback) override {}
  void LogoutPlayer() override {}
  void RefreshPlayerData(Zelvo::Callback<bool>) override {}
  void RetrieveDogData(Zelvo::Callback<bool>) override {}
  void Get_ServerTime() override {}
  void UpdateDogTimer(int, int, Zelvo::DateTime, Zelvo::Callback<bool>) override {}
  void UpdateDogFeelings(int, engine::Vector3, Zelvo::Callback<bool>) override {}
  void UnlockCard(int) override {}
};

// The remote values (Remote's fields) a test or the boot it runs changes,
// put back when the scope ends.
class KeptRemoteValues {
 public:
  KeptRemoteValues() = default;
  KeptRemoteValues(const KeptRemoteValues&) = delete;
  KeptRemoteValues& operator=(const KeptRemoteValues&) = delete;
  ~KeptRemoteValues() {
    Remote::publishedVersion = published_;
    Remote::previewVersion = preview_;
    Remote::interstitial_Count_Min = interstitialMin_;
    Remote::interstitial_Count_Max = interstitialMax_;
    Remote::rewarded_EndGame_Count_Min = rewardedMin_;
    Remote::rewarded_EndGame_Count_Max = rewardedMax_;
    Remote::rewardedAdMultiplierFoodWater = foodWater_;
    Remote::rewardedAdMultiplierExercise = exercise_;
    Remote::rewardedAdMultiplierWash = wash_;
    Remote::rewardedAdMultiplierGameplay = gameplay_;
  }

 private:
  std::string published_ = Remote::publishedVersion, preview_ = Remote::previewVersion;
  int interstitialMin_ = Remote::interstitial_Count_Min, interstitialMax_ = Remote::interstitial_Count_Max;
  int rewardedMin_ = Remote::rewarded_EndGame_Count_Min, rewardedMax_ = Remote::rewarded_EndGame_Count_Max;
  int foodWater_ = Remote::rewardedAdMultiplierFoodWater, exercise_ = Remote::rewardedAdMultiplierExercise;
  int wash_ = Remote::rewardedAdMultiplierWash, gameplay_ = Remote::rewardedAdMultiplierGameplay;
};

// The match scene's name and the application's version and language, which
// a test or the boot it runs sets, put back when the scope ends.
class KeptBootFacts {
 public:
  KeptBootFacts() = default;
  KeptBootFacts(const KeptBootFacts&) = delete;
  KeptBootFacts& operator=(const KeptBootFacts&) = delete;
  ~KeptBootFacts() {
    if (gameplay_.empty())
      ScenesNames::ClearGameplay();
    else
      ScenesNames::SetGameplay(gameplay_);
    engine::Application::SetVersion(version_);
    engine::Application::SetSystemLanguage(language_);
  }

 private:
  std::string gameplay_ = ScenesNames::Gameplay();
  std::string version_ = engine::Application::Version();
  std::string language_ = engine::Application::SystemLanguage();
};

struct FoundationTest : ::testing::Test {
  KeptRemoteValues remoteValues;
  KeptBootFacts bootFacts;
  std::filesystem::path dataDir;
  std::shared_ptr<engine::ManualClock> clock;
  ClockOnlyBackend backend;
  Comp::ServiceFields services;  // what the test puts in MainGame's fields, until its end

  void SetUp() override {
    // Each test runs in its own process, so the folder is per test.
    dataDir = std::filesystem::temp_directory_path() / ("glorp-foundation-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    engine::Application::SetDataPath(dataDir);
    // The preference store is process-wide: each test starts with it empty.
    Zelvo::PlayerPrefs::DeleteAll();
    // 2024-03-01 10:00:00 UTC, one hour east of UTC.
    clock = std::make_shared<engine::ManualClock>(1709287200000, 60);
    engine::Time::SetClock(clock);
    KeepEveryField();
  }
  void TearDown() override {
    services.Restore();
    Zelvo::PlayerPrefs::DeleteAll();
    engine::Time::SetClock(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
  }

  // A root the test starts sets MainGame's fields and the backend clock
  // itself: the scope puts each back at the end all the same.
  void KeepEveryField() {
    using Comp::MainGame;
    services.Set(MainGame::inputManager, MainGame::inputManager)
        .Set(MainGame::i18nManager, MainGame::i18nManager)
        .Set(MainGame::soundManager, MainGame::soundManager)
        .Set(MainGame::dataManager, MainGame::dataManager)
        .Set(MainGame::sceneLoader, MainGame::sceneLoader)
        .Set(MainGame::localNotificationManager, MainGame::localNotificationManager)
        .Set(MainGame::gamesparksManager, MainGame::gamesparksManager)
        .Set(MainGame::adsManager, MainGame::adsManager)
        .Set(MainGame::analyticsManager, MainGame::analyticsManager)
        .Set(MainGame::purchaseManager, MainGame::purchaseManager)
        .BackendClock(nullptr);
  }

  // Puts the backend clock at the given UTC time.
  void SetServerTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    backend.now = *Zelvo::DateTime::FromParts(year, month, day, hour, minute, second, 0, Zelvo::DateTimeKind::Utc);
    backend.hasTime = true;
    services.Set(Comp::MainGame::gamesparksManager, &backend).BackendClock(&backend);
  }
  // Puts the device clock at the given local time (zone UTC+1).
  void SetLocalTime(int year, int month, int day, int hour, int minute = 0, int second = 0) {
    const auto local = *Zelvo::DateTime::FromParts(year, month, day, hour, minute, second);
    clock->SetUtcNowUnixMs((local.Ticks() - Zelvo::DateTime::UnixEpochTicks) / 10'000 - 60 * 60'000);
  }
};

}  // namespace FoundationTesting
