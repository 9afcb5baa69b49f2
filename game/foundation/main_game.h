#pragma once
// The game's root. Every part of the game reaches the services through these
// static fields; each stays empty until the root's start-up stores the
// service it has just added, and is never cleared afterwards.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/objects/connection.h"
#include "framework/core/bus_event.h"
#include "framework/core/game.h"
#include "framework/services/sound/audio_clip_wrapper.h"
#include "game/foundation/analytics_events.h"
#include "game/foundation/game_sparks_client.h"

namespace Zelvo::In {
class InputManager;
}
namespace Zelvo::I18n {
class LocalizationManager;
}
namespace Zelvo::Sound {
class SoundManager;
}
namespace Zelvo::Ads {
class AdsManager;
}
namespace Zelvo::Analytics {
class AnalyticsManager;
}
namespace Zelvo::Purchase {
class PurchaseManager2;
}
namespace Data {
class DataManager;
}
// Services of later layers, known here by name only.
class SceneLoader;
class LocalNotificationManager;
class DogList;

namespace Comp {

class MainGame : public Zelvo::Game {
 public:
  static inline Zelvo::In::InputManager* inputManager = nullptr;
  static inline Zelvo::I18n::LocalizationManager* i18nManager = nullptr;
  static inline Zelvo::Sound::SoundManager* soundManager = nullptr;
  static inline Data::DataManager* dataManager = nullptr;
  static inline SceneLoader* sceneLoader = nullptr;
  static inline LocalNotificationManager* localNotificationManager = nullptr;
  static inline Net::GameSparksClient* gamesparksManager = nullptr;
  static inline Zelvo::Ads::AdsManager* adsManager = nullptr;
  static inline Zelvo::Analytics::AnalyticsManager* analyticsManager = nullptr;
  // Stays empty when the purchase service could not be added.
  static inline Zelvo::Purchase::PurchaseManager2* purchaseManager = nullptr;

  // The languages the options panel offers, in this order.
  static constexpr std::array<std::string_view, 3> supportedLanguages{"English", "Spanish", "Portuguese"};

  // How the root adds and removes the services that live in the layers
  // above the foundation, each in its place in the start-up order. The
  // program sets them before the boot scene loads; a missing one is logged
  // and its field stays empty.
  struct UpperServices {
    std::function<LocalNotificationManager*()> addLocalNotificationManager;
    std::function<void()> removeLocalNotificationManager;
    std::function<Net::GameSparksClient*()> addGameSparksManager;
    std::function<void()> removeGameSparksManager;
  };
  static void SetUpperServices(UpperServices services) { upperServices_ = std::move(services); }

  // Authored on the component; set before its object is first activated.
  std::shared_ptr<const DogList> dogList;
  std::shared_ptr<engine::AudioMixer> audioMixer;
  Zelvo::Sound::AudioClipWrapperPtr menuMusic;
  Zelvo::Sound::AudioClipWrapperPtr splashMusic;

  void PlayMenuMusic();
  void PlaySplashScreenMusic();

  // False until the remote-settings service has reported an update; until
  // then the root's label says that no remote value arrived.
  bool RemoteSettingsUpdated() const { return remoteSettingsUpdated_; }
  // Raised with the build index after every scene load.
  static constexpr Zelvo::BusEvent<"OnLevelLoaded", int> kOnLevelLoadedEvent{};
  static constexpr std::string_view kNoRemoteSettingsLabel = "Remote settings did not update any values";
  // The first-session event of this run, or none.
  const Analytics_Events::FirstSession* FirstSessionAnalytics() const { return firstSessionAnalytics.get(); }

 protected:
  void Setup() override {}
  void Initialize() override;
  void DeInitialize() override;
  void GameOnGUI() override;
  void Start() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

 private:
  void LevelLoaded(int level);
  void AddServices();
  void AddPurchaseService();
  void FileSessionEvents();
  void FillFirstSessionCounts();

  static inline UpperServices upperServices_;

  std::unique_ptr<Analytics_Events::FirstSession> firstSessionAnalytics;
  // The session events of this run, kept until the analytics service has sent them.
  std::vector<std::unique_ptr<Analytics_Events::Session>> sessionEvents_;
  bool remoteSettingsUpdated_ = false;
  bool setFields_ = false;  // this root filled the service fields
  // The music events' listeners: they go at quit, or with the root when it
  // is destroyed without one.
  engine::Connection menuMusicListener_, splashListener_;
};

// The game's root as the boot scene makes it: "Root" with MainGame, the dog
// catalogue, the master mixer with its three exposed volumes and the menu
// and splash music. A second root (the boot scene loaded again) ends itself
// in its Awake.
MainGame* BuildRoot(std::shared_ptr<const DogList> dogs);

}  // namespace Comp
